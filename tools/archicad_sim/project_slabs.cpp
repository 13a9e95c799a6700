// Slabs and meshes, through the add-on and through Tapir. Archicad refuses an
// outline it cannot triangulate, and one refused slab cancels the whole request
// (it is one undo step). Levels are kept relative to the element's home storey;
// each element also records its absolute heights under "absolute".
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace {

constexpr double SHORTEST_EDGE_M = 0.001;
constexpr double NEEDLE_DEG = 0.5;
// A node whose outline turns by less than this is one of three collinear nodes.
constexpr double STRAIGHT_RAD = 1e-4;

struct Pt {
  double x, y;
};
using Outline = std::vector<Pt>;

// The closing point is dropped only when it equals the first exactly. One that is merely close
// stays and is caught by ring_fault as an edge under 1 mm.
Outline outline_of(const Json& points) {
  Outline out;
  for (const auto& p : points) out.push_back({p.value("x", 0.0), p.value("y", 0.0)});
  // A repeated closing point is the same ring.
  if (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y) out.pop_back();
  return out;
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a. For (0,0), (1,0), (0,1) it is 1.
double cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Each segment's ends must lie strictly on opposite sides of the other. Segments that merely touch
// or overlap along one line give a zero and do not count.
bool proper_crossing(Pt a, Pt b, Pt c, Pt d) {
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Counts the edges that a ray from p towards larger x crosses; an odd count means inside. The test
// on y comes first and also rules out horizontal edges, for which the division would be by zero.
bool inside(Pt p, const Outline& ring) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Pt a = ring[i], b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Why Archicad would refuse this ring, or none. A mesh outline is only refused
// for too few points, an edge under 1 mm or a self-crossing.
std::optional<std::string> ring_fault(const Outline& ring, bool slab = true) {
  const std::size_t n = ring.size();
  if (n < 3) return "it has fewer than 3 points";
  for (std::size_t i = 0; i < n; ++i) {
    // b is the node under test, a and c its neighbours; the modulo wraps around the ring, so node
    // 0 has node n - 1 before it.
    const Pt a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
    const double ab = std::hypot(b.x - a.x, b.y - a.y), bc = std::hypot(c.x - b.x, c.y - b.y);
    if (bc < SHORTEST_EDGE_M) return "edge " + std::to_string(i) + " is shorter than 1 mm";
    // A short edge before the node gives no usable angle, so the turn is skipped. That edge is
    // still reported, as bc of the node it starts from.
    if (ab < SHORTEST_EDGE_M || !slab) continue;
    // The turn is the change of direction at b: 0 for straight on, 90 degrees at the corner of a
    // square, 180 for doubling back. A needle turns by more than 179.5 degrees.
    const double turn = std::atan2(std::abs(cross(a, b, c)), (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y));
    if (turn > std::acos(-1.0) * (1.0 - NEEDLE_DEG / 180.0)) return "node " + std::to_string(i) + " is a needle";
    if (turn < STRAIGHT_RAD) return "node " + std::to_string(i) + " is collinear with its neighbours";
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 2; j < n; ++j) {
      // Edge n - 1 ends at node 0, where edge 0 starts, so the two are neighbours. Starting j at i
      // + 2 leaves out the other neighbouring pairs.
      if (i == 0 && j == n - 1) continue;
      if (proper_crossing(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n])) return "its outline crosses itself";
    }
  }
  return std::nullopt;
}

// The outline is tested before the holes because the inside test needs a sound ring. The first
// fault found is returned, with the hole's index in front of it.
std::optional<std::string> slab_fault(const Outline& outline, const std::vector<Outline>& holes) {
  if (auto fault = ring_fault(outline)) return fault;
  for (std::size_t h = 0; h < holes.size(); ++h) {
    if (auto fault = ring_fault(holes[h])) return "hole " + std::to_string(h) + ": " + *fault;
    for (const Pt& p : holes[h])
      if (!inside(p, outline)) return "hole " + std::to_string(h) + " lies outside its outline";
  }
  return std::nullopt;
}

// The order is the three minima, then the three maxima. The ring must have at least one point,
// which the callers ensure by running ring_fault first.
Json box(const Outline& ring, double bottom, double top) {
  double x0 = ring[0].x, y0 = ring[0].y, x1 = x0, y1 = y0;
  for (const Pt& p : ring)
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return Json::array({x0, y0, bottom, x1, y1, top});
}

Json points_json(const Outline& ring) {
  Json out = Json::array();
  for (const Pt& p : ring) out.push_back({{"x", p.x}, {"y", p.y}});
  return out;
}

}  // namespace

// Each of the four create commands calls this first, so a wrong current database is refused before
// the request is even read.
void Project::check_model_database(const std::string& what) {
  const std::string type = current_database().value("windowType", "");
  if (!holds_model(current_database()))
    throw CommandRefusal{BAD_DATABASE, what + " cannot be created while a " + type + " is the current database."};
}

double Project::storey_level(long long floor) const {
  for (const auto& s : f_["stories"])
    if (s["index"].get<long long>() == floor) return s.value("level", 0.0);
  return 0.0;
}

// The storey a level falls on: the highest whose own level is not above it.
long long Project::storey_of_level(double level) const {
  // Keeps the last storey that fits, so "stories" must be non-empty and sorted by rising level.
  // With levels 0, 3 and 6, a level of 4 gives the storey at 3; a level below them all gives the
  // first. The tiny tolerance keeps a level equal to a storey's from falling to the one below.
  const Json& all = f_["stories"];
  long long floor = all.front()["index"].get<long long>();
  for (const auto& s : all)
    if (s.value("level", 0.0) <= level + 1e-9) floor = s["index"].get<long long>();
  return floor;
}

// Expects rings that have passed slab_fault, and a level that is the slab's underside relative to
// its storey. With the storey at 3.0, level -0.3 and thickness 0.3, the absolute bottom is 2.7 and
// the top 3.0.
Json Project::store_slab(const Json& outline_points, const Json& hole_rings, double level, double thickness,
                         long long floor, long long layer, const std::string& id) {
  const Outline outline = outline_of(outline_points);
  Json holes = Json::array();
  for (const auto& h : hole_rings) holes.push_back({{"polygonCoordinates", points_json(outline_of(h))}});
  Json item = {{"level", level},
               {"thickness", thickness},
               {"floorIndex", floor},
               {"polygonCoordinates", points_json(outline)},
               {"holes", holes}};
  Json ref = store_element("Slab", item, layer);
  if (Json* e = element(guid_in(ref, "elementId"))) {
    const double bottom = storey_level(floor) + level;
    (*e)["elementId"] = id;
    (*e)["ifcClass"] = "IfcSlab";
    (*e)["absolute"] = {{"bottom", bottom}, {"top", bottom + thickness}};
    (*e)["geometry"] = {{"box", box(outline, bottom, bottom + thickness)}};
  }
  return ref;
}

// {"slabs": [{"contours": [{"points"}...], level, thickness, referencePlane, layerIndex, floorIndex, elementId}]}
Json Project::addon_slabs(const Json& p) {
  check_model_database("Slabs");
  const Json& slabs = list_in(p, "slabs");
  check_create_cap(slabs.size());
  // All slabs are checked before the loop further down stores the first, so a refusal leaves none
  // of them behind.
  for (std::size_t i = 0; i < slabs.size(); ++i) {
    const Json& contours = list_in(slabs[i], "contours");
    std::vector<Outline> holes;
    // The first contour is the outline and the later ones are holes. A slab without contours gets
    // an empty outline, which is refused for having fewer than 3 points.
    for (std::size_t c = 1; c < contours.size(); ++c) holes.push_back(outline_of(list_in(contours[c], "points")));
    const Outline outline = contours.empty() ? Outline{} : outline_of(list_in(contours[0], "points"));
    if (auto fault = slab_fault(outline, holes))
      throw CommandRefusal{COMMAND_FAILED, "Slab " + std::to_string(i) + " could not be created: " + *fault + "."};
  }
  const long long home = current_database().value("storey", 0LL);
  Json ids = Json::array();
  for (const auto& slab : slabs) {
    const Json& contours = slab["contours"];
    Json holes = Json::array();
    for (std::size_t c = 1; c < contours.size(); ++c) holes.push_back(list_in(contours[c], "points"));
    const double thickness = slab.value("thickness", 0.3);
    double level = slab.value("level", 0.0);
    // store_slab wants the underside, so a level given for the top is lowered by the thickness.
    // The default here is the bottom, while tapir_slabs defaults to the top.
    if (slab.value("referencePlane", "bottom") == "top") level -= thickness;
    Json ref = store_slab(list_in(contours[0], "points"), holes, level, thickness, slab.value("floorIndex", home),
                          slab.value("layerIndex", 1LL), slab.value("elementId", ""));
    ids.push_back({{"guid", guid_in(ref, "elementId")}});
  }
  return {{"elements", ids}};
}

// Tapir's: a slab without floorIndex takes its floor from its level, which is
// then absolute; one refused slab makes none of the request.
Json Project::tapir_slabs(const Json& p) {
  check_model_database("Slabs");
  const Json& slabs = list_in(p, "slabsData");
  check_create_cap(slabs.size());
  for (std::size_t i = 0; i < slabs.size(); ++i) {
    std::vector<Outline> holes;
    for (const auto& h : list_in(slabs[i], "holes")) holes.push_back(outline_of(list_in(h, "polygonOutline")));
    if (auto fault = slab_fault(outline_of(list_in(slabs[i], "polygonCoordinates")), holes)) {
      // Where addon_slabs throws, this command answers with one error row per slab, and the
      // refused one carries the reason. Nothing has been stored yet at this point.
      Json rows = Json::array();
      for (std::size_t k = 0; k < slabs.size(); ++k) {
        rows.push_back(k == i ? error_item(COMMAND_FAILED, "Failed to create slab: " + *fault + ".")
                              : error_item(COMMAND_FAILED, "Not created: another slab of the request was refused."));
      }
      return {{"elements", rows}};
    }
  }
  Json ids = Json::array();
  for (const auto& slab : slabs) {
    const double thickness = slab.value("thickness", 0.3);
    double level = slab.value("level", 0.0);
    long long floor;
    if (slab.contains("floorIndex")) {
      floor = slab["floorIndex"].get<long long>();
    } else {
      // With storeys at 0 and 3.2, level 3.5 picks the storey at 3.2 and leaves 0.3. The storey is
      // chosen before the thickness comes off, so a slab whose top lies at 3.2 still belongs to
      // that storey although its body hangs below it.
      floor = storey_of_level(level);
      level -= storey_level(floor);
    }
    const std::string plane = slab.value("referencePlaneLocation", "Top");
    if (plane == "Top" || plane == "CoreTop") level -= thickness;
    Json holes = Json::array();
    for (const auto& h : list_in(slab, "holes")) holes.push_back(list_in(h, "polygonOutline"));
    // The Slab tool's default layer.
    ids.push_back(store_slab(list_in(slab, "polygonCoordinates"), holes, level, thickness, floor, 1, ""));
  }
  return {{"elements", ids}};
}

Json Project::store_mesh(const Json& outline, const Json& lines, double skirt, long long floor, long long layer,
                         const std::string& id) {
  // The heights that come in are relative to the storey; base turns them into the absolute ones
  // kept under "absolute". With base 3.0 and skirt 0.5 the bottom is at 2.5.
  const double base = storey_level(floor);
  Json absolute_outline = Json::array(), absolute_lines = Json::array();
  double lowest = 0.0;
  bool first = true;
  auto lifted = [&](const Json& p) {
    const double z = base + p.value("z", 0.0);
    lowest = first ? z : std::min(lowest, z);
    first = false;
    return Json{{"x", p.value("x", 0.0)}, {"y", p.value("y", 0.0)}, {"z", z}};
  };
  for (const auto& p : outline) absolute_outline.push_back(lifted(p));
  for (const auto& line : lines) {
    Json out = Json::array();
    for (const auto& p : line) out.push_back(lifted(p));
    absolute_lines.push_back(out);
  }
  Json item = {{"floorIndex", floor}, {"polygonCoordinates", outline}};
  Json ref = store_element("Mesh", item, layer);
  if (Json* e = element(guid_in(ref, "elementId"))) {
    (*e)["elementId"] = id;
    (*e)["absolute"] = {{"outline", absolute_outline}, {"levelLines", absolute_lines}, {"bottom", base - skirt}};
    (*e)["geometry"] = {{"box", box(outline_of(outline), base - skirt, lowest)}};
  }
  return ref;
}

// {outline: [{x, y, z}], levelLines: [[{x, y, z}]], skirt, skirtLevel, layerIndex, floorIndex, elementId}
Json Project::addon_mesh(const Json& p) {
  check_model_database("Meshes");
  // The false switches off the needle and collinear tests. The check runs before store_mesh, which
  // does not look at the outline's shape itself.
  if (auto fault = ring_fault(outline_of(list_in(p, "outline")), false))
    throw CommandRefusal{COMMAND_FAILED, "The mesh could not be created: " + *fault + "."};
  Json lines = Json::array();
  for (const auto& line : list_in(p, "levelLines")) lines.push_back(line);
  const long long floor = p.value("floorIndex", current_database().value("storey", 0LL));
  Json ref = store_mesh(p["outline"], lines, p.value("skirtLevel", 0.0), floor, p.value("layerIndex", 1LL),
                        p.value("elementId", ""));
  return {{"guid", guid_in(ref, "elementId")}};
}

Json Project::tapir_meshes(const Json& p) {
  check_model_database("Meshes");
  const Json& meshes = list_in(p, "meshesData");
  check_create_cap(meshes.size());
  Json ids = Json::array();
  for (const auto& mesh : meshes) {
    if (auto fault = ring_fault(outline_of(list_in(mesh, "polygonCoordinates")), false)) {
      // A refused mesh gets its own error item and the others are still made, unlike slabs, where
      // one refusal cancels all.
      ids.push_back(error_item(COMMAND_FAILED, "Failed to create mesh: " + *fault + "."));
      continue;
    }
    const long long floor = mesh.contains("floorIndex") ? mesh["floorIndex"].get<long long>()
                                                        : storey_of_level(mesh.value("level", 0.0));
    Json outline = Json::array(), lines = Json::array();
    // Without floorIndex the level is absolute, so the level of the storey it fell on is taken
    // off: 3.5 on a storey at 3.0 leaves 0.5. With floorIndex it is relative already and is used
    // whole.
    const double level = mesh.value("level", 0.0) - (mesh.contains("floorIndex") ? 0.0 : storey_level(floor));
    // Takes the point by value, so the request is not changed. The mesh's level is added to each z
    // because store_mesh has no level of its own.
    auto raised = [level](Json q) {
      q["z"] = q.value("z", 0.0) + level;
      return q;
    };
    for (const auto& q : list_in(mesh, "polygonCoordinates")) outline.push_back(raised(q));
    for (const auto& s : list_in(mesh, "sublines")) {
      Json line = Json::array();
      for (const auto& q : list_in(s, "coordinates")) line.push_back(raised(q));
      lines.push_back(line);
    }
    ids.push_back(store_mesh(outline, lines, mesh.value("skirtLevel", 0.0), floor, 1, ""));
  }
  return {{"elements", ids}};
}

}  // namespace quembra::archicad_sim
