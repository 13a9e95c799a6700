// Writes the example apartment building shipped in examples/: an IFC4 file that a
// reader can check by hand. Three storeys of four flats at the corners of a 24 x 12 m
// plate in Sydney, model +Y turned 20 degrees east of true north, with a tall
// neighbour to the north-west that overshadows the lower north-west flats.
//
// Usage: make_example_model OUTPUT.ifc
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Box {
  double x0, y0, z0, x1, y1, z1;
};

// Entities are numbered in the order they are written.
class StepFile {
 public:
  int add(const std::string& entity) {
    lines_.push_back(entity);
    return static_cast<int>(lines_.size());
  }

  std::string text(const std::string& name) const {
    std::ostringstream out;
    out << "ISO-10303-21;\nHEADER;\n"
        << "FILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
        << "FILE_NAME('" << name << "','2024-06-21T09:00:00',('Quembra'),('Quembra'),'','make_example_model','');\n"
        << "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n";
    for (std::size_t i = 0; i < lines_.size(); ++i) out << '#' << (i + 1) << '=' << lines_[i] << ";\n";
    out << "ENDSEC;\nEND-ISO-10303-21;\n";
    return out.str();
  }

 private:
  std::vector<std::string> lines_;
};

std::string ref(int id) {
  std::string out = "#";
  out += std::to_string(id);
  return out;
}

std::string real(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();  // STEP reals keep their point: "3." not "3"
  return s;
}

std::string refs(const std::vector<int>& ids) {
  std::string out = "(";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    out += ref(ids[i]);
  }
  return out + ")";
}

// Deterministic 22-character GlobalIds in the IFC base-64 alphabet.
std::string global_id(int serial) {
  static const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
  std::string id = "2QuembraExample";
  unsigned value = static_cast<unsigned>(serial);
  std::string tail(7, '0');
  for (int i = 6; i >= 0; --i) {
    tail[static_cast<std::size_t>(i)] = alphabet[value % 64];
    value /= 64;
  }
  return id + tail;
}

class Model {
 public:
  Model() {
    origin_ = file_.add("IFCCARTESIANPOINT((0.,0.,0.))");
    z_axis_ = file_.add("IFCDIRECTION((0.,0.,1.))");
    x_axis_ = file_.add("IFCDIRECTION((1.,0.,0.))");
    world_ = file_.add("IFCAXIS2PLACEMENT3D(" + ref(origin_) + "," + ref(z_axis_) + "," + ref(x_axis_) + ")");
    // Model +Y lies 20 degrees east of true north: north sits at 110 degrees from +X.
    const int north = file_.add("IFCDIRECTION((-0.342020143325669,0.939692620785908))");
    context_ = file_.add("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05," + ref(world_) + "," + ref(north) + ")");
    body_ = file_.add("IFCGEOMETRICREPRESENTATIONSUBCONTEXT('Body','Model',*,*,*,*," + ref(context_) +
                      ",$,.MODEL_VIEW.,$)");
    const int metre = file_.add("IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)");
    const int area = file_.add("IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)");
    const int angle = file_.add("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
    const int units = file_.add("IFCUNITASSIGNMENT(" + refs({metre, area, angle}) + ")");
    project_ = file_.add("IFCPROJECT('" + next_id() + "',$,'Quembra example',$,$,'Harbour Apartments',$,(" +
                         ref(context_) + ")," + ref(units) + ")");
    site_placement_ = placement(0, 0, 0, 0);
    // 33 deg 52' 6" S, 151 deg 12' 36" E, as IFC compound angles of one sign.
    site_ = file_.add("IFCSITE('" + next_id() + "',$,'Site',$,$," + ref(site_placement_) +
                      ",$,$,.ELEMENT.,(-33,-52,-6,0),(151,12,36,0),25.,$,$)");
    building_placement_ = placement(site_placement_, 0, 0, 0);
    building_ = file_.add("IFCBUILDING('" + next_id() + "',$,'Harbour Apartments',$,$," + ref(building_placement_) +
                          ",$,$,.ELEMENT.,$,$,$)");
    aggregate(project_, {site_});
    aggregate(site_, {building_});
  }

  int storey(const std::string& name, double elevation) {
    const int at = placement(building_placement_, 0, 0, elevation);
    const int id = file_.add("IFCBUILDINGSTOREY('" + next_id() + "',$,'" + name + "',$,$," + ref(at) +
                             ",$,$,.ELEMENT.," + real(elevation) + ")");
    storeys_.push_back(id);
    storey_placements_.push_back(at);
    storey_elevations_.push_back(elevation);
    return static_cast<int>(storeys_.size()) - 1;
  }

  // A product whose body is one box, placed in storey `s` (or on the site when s < 0).
  // `head` is the entity up to and including its Name; `tail` follows the Representation.
  int product(const std::string& head, int s, const Box& b, const std::string& tail, const std::string& layer) {
    const double base = s >= 0 ? storey_elevations_[static_cast<std::size_t>(s)] : 0.0;
    const int parent = s >= 0 ? storey_placements_[static_cast<std::size_t>(s)] : site_placement_;
    const int at = placement(parent, b.x0, b.y0, b.z0 - base);
    const int centre = file_.add("IFCCARTESIANPOINT((" + real((b.x1 - b.x0) / 2) + "," + real((b.y1 - b.y0) / 2) + "))");
    const int profile_at = file_.add("IFCAXIS2PLACEMENT2D(" + ref(centre) + ",$)");
    const int profile = file_.add("IFCRECTANGLEPROFILEDEF(.AREA.,$," + ref(profile_at) + "," + real(b.x1 - b.x0) + "," +
                                  real(b.y1 - b.y0) + ")");
    const int solid_at = file_.add("IFCAXIS2PLACEMENT3D(" + ref(origin_) + ",$,$)");
    const int solid = file_.add("IFCEXTRUDEDAREASOLID(" + ref(profile) + "," + ref(solid_at) + "," + ref(z_axis_) +
                                "," + real(b.z1 - b.z0) + ")");
    const int shape = file_.add("IFCSHAPEREPRESENTATION(" + ref(body_) + ",'Body','SweptSolid',(" + ref(solid) + "))");
    const int definition = file_.add("IFCPRODUCTDEFINITIONSHAPE($,$,(" + ref(shape) + "))");
    // head ends with the Description; the ObjectType follows, then the placement.
    const int id = file_.add(head + ",$," + ref(at) + "," + ref(definition) + tail);
    layers_[layer].push_back(shape);
    if (s >= 0) members_[static_cast<std::size_t>(s)].push_back(id);
    return id;
  }

  int wall(int s, const std::string& name, const Box& b) {
    return product("IFCWALL('" + next_id() + "',$,'" + name + "',$", s, b, ",$,.STANDARD.)", "A-Walls");
  }
  int slab(int s, const std::string& name, const Box& b, const std::string& type, const std::string& layer) {
    return product("IFCSLAB('" + next_id() + "',$,'" + name + "',$", s, b, ",$,." + type + ".)", layer);
  }
  int space(int s, const std::string& name, const std::string& long_name, const Box& b) {
    const int id = product("IFCSPACE('" + next_id() + "',$,'" + name + "',$", s, b,
                           ",'" + long_name + "',.ELEMENT.,.SPACE.,$)", "A-Zones");
    // Zones are aggregated into their storey, as Archicad writes them.
    members_[static_cast<std::size_t>(s)].pop_back();
    spaces_[static_cast<std::size_t>(s)].push_back(id);
    return id;
  }

  // A window flush with the outer face of `host`, in an opening cut through it.
  int window(int s, const std::string& name, int host, const Box& hole, const Box& glass) {
    const int opening = product("IFCOPENINGELEMENT('" + next_id() + "',$,'" + name + " opening',$", s, hole,
                                ",$,.OPENING.)", "A-Openings");
    members_[static_cast<std::size_t>(s)].pop_back();
    file_.add("IFCRELVOIDSELEMENT('" + next_id() + "',$,$,$," + ref(host) + "," + ref(opening) + ")");
    const double height = glass.z1 - glass.z0;
    const double width = std::max(glass.x1 - glass.x0, glass.y1 - glass.y0);
    const int id = product("IFCWINDOW('" + next_id() + "',$,'" + name + "',$", s, glass,
                           ",$," + real(height) + "," + real(width) + ",.WINDOW.,.SINGLE_PANEL.,$)", "A-Windows");
    file_.add("IFCRELFILLSELEMENT('" + next_id() + "',$,$,$," + ref(opening) + "," + ref(id) + ")");
    return id;
  }

  void space_boundary(int space_id, int element) {
    file_.add("IFCRELSPACEBOUNDARY('" + next_id() + "',$,$,$," + ref(space_id) + "," + ref(element) +
              ",$,.PHYSICAL.,.EXTERNAL.)");
  }

  int proxy(const std::string& name, const Box& b) {
    const int id = product("IFCBUILDINGELEMENTPROXY('" + next_id() + "',$,'" + name + "',$", -1, b, ",$,.ELEMENT.)",
                           "Context");
    site_members_.push_back(id);
    return id;
  }

  std::string finish(const std::string& name) {
    aggregate(building_, storeys_);
    for (std::size_t s = 0; s < storeys_.size(); ++s) {
      if (!members_[s].empty()) contain(storeys_[s], members_[s]);
      if (!spaces_[s].empty()) aggregate(storeys_[s], spaces_[s]);
    }
    if (!site_members_.empty()) contain(site_, site_members_);
    for (const auto& [layer, items] : layers_.entries) {
      file_.add("IFCPRESENTATIONLAYERASSIGNMENT('" + layer + "',$," + refs(items) + ",$)");
    }
    return file_.text(name);
  }

 private:
  std::string next_id() { return global_id(++serial_); }

  int placement(int parent, double x, double y, double z) {
    const int point = file_.add("IFCCARTESIANPOINT((" + real(x) + "," + real(y) + "," + real(z) + "))");
    const int axes = file_.add("IFCAXIS2PLACEMENT3D(" + ref(point) + "," + ref(z_axis_) + "," + ref(x_axis_) + ")");
    return file_.add("IFCLOCALPLACEMENT(" + (parent ? ref(parent) : std::string("$")) + "," + ref(axes) + ")");
  }

  void aggregate(int whole, const std::vector<int>& parts) {
    file_.add("IFCRELAGGREGATES('" + next_id() + "',$,$,$," + ref(whole) + "," + refs(parts) + ")");
  }
  void contain(int structure, const std::vector<int>& elements) {
    file_.add("IFCRELCONTAINEDINSPATIALSTRUCTURE('" + next_id() + "',$,$,$," + refs(elements) + "," + ref(structure) +
              ")");
  }

  StepFile file_;
  int serial_ = 0;
  int origin_, z_axis_, x_axis_, world_, context_, body_, project_, site_placement_, site_, building_placement_,
      building_;
  std::vector<int> storeys_, storey_placements_;
  std::vector<double> storey_elevations_;
  std::vector<int> site_members_;
  std::vector<std::vector<int>> members_ = std::vector<std::vector<int>>(8);
  std::vector<std::vector<int>> spaces_ = std::vector<std::vector<int>>(8);
  // Layer name to shape representations, in the order layers were first used.
  struct LayerMap {
    std::vector<std::pair<std::string, std::vector<int>>> entries;
    std::vector<int>& operator[](const std::string& key) {
      for (auto& e : entries)
        if (e.first == key) return e.second;
      entries.emplace_back(key, std::vector<int>{});
      return entries.back().second;
    }
  } layers_;
};

// Plate 24 x 12 m, exterior walls 0.2 m, storeys 3 m with 0.3 m slabs under each floor.
constexpr double W = 24.0, D = 12.0, T = 0.2, H = 3.0, SLAB = 0.3, CEILING = 2.7;
constexpr double SILL = 0.9, HEAD = 2.4, PANE = 0.1;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_example_model OUTPUT.ifc\n";
    return 2;
  }
  Model m;
  for (int k = 0; k < 3; ++k) {
    const double e = k * H;
    const std::string level = "Level " + std::to_string(k + 1);
    const int s = m.storey(level, e);
    const std::string flat = "A" + std::to_string(k + 1) + "0";
    m.slab(s, level + " floor", {0, 0, e - SLAB, W, D, e}, "FLOOR", "A-Slabs");
    const int north = m.wall(s, level + " north wall", {0, D - T, e, W, D, e + CEILING});
    const int south = m.wall(s, level + " south wall", {0, 0, e, W, T, e + CEILING});
    m.wall(s, level + " west wall", {0, T, e, T, D - T, e + CEILING});
    const int east = m.wall(s, level + " east wall", {W - T, T, e, W, D - T, e + CEILING});
    m.wall(s, level + " party wall 1-2", {7.95, 6.05, e, 8.05, D - T, e + CEILING});
    m.wall(s, level + " party wall 2-3", {15.95, T, e, 16.05, D - T, e + CEILING});
    m.wall(s, level + " party wall 1-4", {T, 5.95, e, 15.95, 6.05, e + CEILING});

    // Flat 1, north-west: looks north towards the neighbour.
    const int a1 = m.space(s, flat + "1", "Living Room", {T, 6.05, e, 7.95, D - T, e + CEILING});
    const int w1 = m.window(s, "W" + flat + "1", north, {3.0, D - T - 0.05, e + SILL, 5.0, D + 0.05, e + HEAD},
                            {3.0, D - PANE, e + SILL, 5.0, D, e + HEAD});
    m.space_boundary(a1, w1);
    // Flat 2, north-east: looks north over its own balcony; nothing stands in its way.
    const int a2 = m.space(s, flat + "2", "Living Room", {8.05, 6.05, e, 15.95, D - T, e + CEILING});
    const int w2 = m.window(s, "W" + flat + "2", north, {11.0, D - T - 0.05, e + SILL, 13.0, D + 0.05, e + HEAD},
                            {11.0, D - PANE, e + SILL, 13.0, D, e + HEAD});
    m.space_boundary(a2, w2);
    m.slab(s, "Balcony " + flat + "2", {9.0, D, e - 0.2, 15.0, D + 1.5, e}, "FLOOR", "A-Slabs");
    // Flat 3, east: morning sun only.
    const int a3 = m.space(s, flat + "3", "Living Room", {16.05, T, e, W - T, D - T, e + CEILING});
    const int w3 = m.window(s, "W" + flat + "3", east, {W - T - 0.05, 5.0, e + SILL, W + 0.05, 7.0, e + HEAD},
                            {W - PANE, 5.0, e + SILL, W, 7.0, e + HEAD});
    m.space_boundary(a3, w3);
    // Flat 4, south: no direct sun in June. No space boundary: tied to its Zone by distance.
    m.space(s, flat + "4", "Living Room", {T, T, e, 15.95, 5.95, e + CEILING});
    m.window(s, "W" + flat + "4", south, {7.0, -0.05, e + SILL, 9.0, T + 0.05, e + HEAD},
             {7.0, 0.0, e + SILL, 9.0, PANE, e + HEAD});
  }
  m.slab(2, "Roof", {0, 0, 3 * H - SLAB, W, D, 3 * H}, "ROOF", "A-Slabs");
  // The neighbour: 15 m tall, 18 m north of the plate, across the north-west corner.
  m.proxy("Neighbour", {-14.0, 30.0, 0.0, 10.0, 40.0, 15.0});

  std::ofstream out(argv[1], std::ios::binary);
  out << m.finish("apartments.ifc");
  if (!out) {
    std::cerr << "could not write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
