/*
 * Writes Overpass queries for an extent, sends them through overpass() and turns the JSON answers
 * into stops, routes, street furniture and building outlines. bus_data, furniture and buildings
 * each chain a query builder, answer_for and a reader whose name ends in _in; a reader can also be
 * called alone on an answer already at hand. Elements and positions of the wrong JSON type are
 * skipped without an error. Building relations pass through multipolygon and stitched to become
 * closed rings, and stops through cluster_stops. The only shared state is a pair of constant empty
 * JSON values.
 */
#include "site/services/osm.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <set>
#include <unordered_set>

#include "core/text.hpp"
#include "site/services/overpass.hpp"
#include "site/plane/plane.hpp"

namespace quembra::site {
namespace {

using json = nlohmann::ordered_json;

// Degrees to metres, as the stop clustering measures them.
constexpr double METRES_PER_DEGREE = 111320.0;
// An outline's identity: its distinct points at this many decimals.
constexpr int IDENTITY_DECIMALS = 6;

// The functions below return references, so their fallback must outlive the call; a static value
// does, where a local one would dangle.
const json& empty_array() {
  static const json none = json::array();
  return none;
}

const json& empty_object() {
  static const json none = json::object();
  return none;
}

// The result refers into the answer, which must stay alive while the elements are read. An answer
// without an "elements" array reads as one with no elements.
const json& elements_of(const json& answer) {
  if (!answer.is_object()) return empty_array();
  const auto it = answer.find("elements");
  return it != answer.end() && it->is_array() ? *it : empty_array();
}

const json& tags_of(const json& element) {
  const auto it = element.find("tags");
  return it != element.end() && it->is_object() ? *it : empty_object();
}

// A tag's text; absent when the tag is missing or not text.
std::optional<std::string> tag(const json& tags, const char* key) {
  const auto it = tags.find(key);
  if (it == tags.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// An absent tag compares unequal to every value, since an empty optional never equals a string.
bool tagged(const json& tags, const char* key, std::string_view value) { return tag(tags, key) == value; }

bool has_tag(const json& tags, const char* key) { return tags.contains(key); }

bool is(const json& element, std::string_view type) {
  const auto it = element.find("type");
  return it != element.end() && it->is_string() && it->get_ref<const std::string&>() == type;
}

// Gives longitude first, as Point2 is used throughout here, while overpass_box writes latitude
// first. Whole numbers are accepted as well as decimals.
std::optional<Point2> node_point(const json& node) {
  const auto lon = node.find("lon"), lat = node.find("lat");
  if (lon == node.end() || lat == node.end() || !lon->is_number() || !lat->is_number()) return std::nullopt;
  return Point2{lon->get<double>(), lat->get<double>()};
}

// A way's or member's "geometry", entries without a position skipped.
Line line_of(const json& element) {
  Line line;
  const auto it = element.find("geometry");
  if (it == element.end() || !it->is_array()) return line;
  for (const auto& entry : *it)
    if (entry.is_object())
      if (const auto p = node_point(entry)) line.push_back(*p);
  return line;
}

const json& members_of(const json& relation) {
  const auto it = relation.find("members");
  return it != relation.end() && it->is_array() ? *it : empty_array();
}

// Each statement gets the same box, and the brackets unite their results into one answer. "out
// geom" is essential: it puts the coordinates on ways and relation members, where line_of looks
// for them. One statement gives the head, "(", way["building"](s,w,n,e);, ");" and "out geom;" on
// lines of their own.
std::string query_text(std::string_view head, std::initializer_list<std::string_view> statements,
                       const Extent& extent) {
  const std::string box = overpass_box(extent);
  std::string text = std::string{head} + "\n(";
  for (const std::string_view statement : statements) text += "\n  " + std::string{statement} + "(" + box + ");";
  return text + "\n);\nout geom;";
}

json answer_for(const Http& http, const std::string& query, double server_timeout_s, const Log& log,
                const CacheFolder& cache) {
  OverpassOptions options;
  // The client waits longer than the server: 60 + 10 = 70 s for features and 120 + 10 = 130 s for
  // buildings. The server's own limit is written as [timeout:...] in the query text, so that
  // number and the constant passed in here must be changed together.
  options.timeout = server_timeout_s + OVERPASS_GRACE_S;
  options.cache_dir = cache;
  options.log = log;
  return overpass(http, query, options);
}

// Appends the line to the ring when an end of each is the same point.
bool join(Line& ring, const Line& line) {
  // Both lines must have at least one point. The four cases cover either end of the ring meeting
  // either end of the line; where two like ends meet, the line goes in reversed. The shared point
  // is left out of what is inserted, so it does not appear twice.
  if (ring.back() == line.front()) {
    ring.insert(ring.end(), line.begin() + 1, line.end());
  } else if (ring.back() == line.back()) {
    ring.insert(ring.end(), line.rbegin() + 1, line.rend());
  } else if (ring.front() == line.back()) {
    ring.insert(ring.begin(), line.begin(), line.end() - 1);
  } else if (ring.front() == line.front()) {
    ring.insert(ring.begin(), line.rbegin(), line.rend() - 1);
  } else {
    return false;
  }
  return true;
}

// The first open ring that joins `line`, joined and taken off the list.
std::optional<Line> take_joined(std::vector<Line>& open, const Line& line) {
  for (auto it = open.begin(); it != open.end(); ++it) {
    // Works on a copy, so a ring that does not join stays in the list as it was.
    Line ring = *it;
    if (!join(ring, line)) continue;
    open.erase(it);
    return ring;
  }
  return std::nullopt;
}

// One outer ring with the holes that lie in it.
struct Outline {
  Ring ring;
  std::vector<Ring> holes;
};

// Gathers a relation's way members by role, stitches each group into closed rings and gives each
// hole to an outline. A relation can have several separate outer rings, and each becomes an
// outline of its own.
std::vector<Outline> multipolygon(const json& relation) {
  std::vector<Line> outer, inner;
  for (const auto& member : members_of(relation)) {
    if (!member.is_object() || !is(member, "way")) continue;
    Line line = line_of(member);
    if (line.empty()) continue;
    (tagged(member, "role", "inner") ? inner : outer).push_back(std::move(line));
  }
  std::vector<Outline> outlines;
  for (Ring& ring : stitched(outer)) outlines.push_back({std::move(ring), {}});
  for (Ring& hole : stitched(inner)) {
    // A hole inside no outline belongs to a part the box cut away.
    for (Outline& outline : outlines) {
      // Only the hole's first point is tested, and the first outline that contains it takes the
      // hole. stitched returns rings of four points or more, so front() has a point to give.
      if (!point_in_ring(hole.front()[0], hole.front()[1], outline.ring)) continue;
      outline.holes.push_back(std::move(hole));
      break;
    }
  }
  return outlines;
}

// Sorting and removing repeats makes the result independent of where the ring starts and which way
// it runs: A B C D A and C B A D C both give the same four points. Six decimals of a degree are
// about 0.11 m, so tiny differences in rounding do not usually separate two copies.
std::vector<Point2> identity_of(const Ring& ring) {
  std::vector<Point2> points;
  points.reserve(ring.size());
  for (const Point2& p : ring)
    points.push_back({core::round_to(p[0], IDENTITY_DECIMALS), core::round_to(p[1], IDENTITY_DECIMALS)});
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// A tag can be present to say that there is no parking, so "no", "none" and an empty text count as
// unset.
bool parking_set(const std::optional<std::string>& value) {
  return value && !value->empty() && *value != "no" && *value != "none";
}

// A tag, else the other one when the first is absent.
std::optional<std::string> tag_or(const json& tags, const char* first, const char* second) {
  // Presence decides, not the value: with parking:lane:left=no and parking:left=lane the result is
  // "no", and the second tag is not looked at.
  return has_tag(tags, first) ? tag(tags, first) : tag(tags, second);
}

std::optional<std::string> parking_side(const json& tags) {
  const bool left = parking_set(tag_or(tags, "parking:lane:left", "parking:left"));
  const bool right = parking_set(tag_or(tags, "parking:lane:right", "parking:right"));
  const bool both = parking_set(tag(tags, "parking:both"));
  if (both) return "both";
  if (left) return "left";
  if (right) return "right";
  return std::nullopt;
}

// Case is ignored, so "Gas" gives gas. A missing substance, or one other than gas and sewage,
// counts as water.
std::string pipeline_kind(const json& tags) {
  std::string substance = tag(tags, "substance").value_or("");
  // tolower needs a value in the range of unsigned char; a plain char from a non-ASCII byte may be
  // negative.
  std::transform(substance.begin(), substance.end(), substance.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (substance == "gas") return "gas";
  if (substance == "sewage") return "sewer";
  return "water";
}

}  // namespace

std::string overpass_box(const Extent& extent) {
  const auto [south, west, north, east] = extent.lonlat_bbox();
  return core::real_text(south) + "," + core::real_text(west) + "," + core::real_text(north) + "," +
         core::real_text(east);
}

// bus_data_in sorts the answer by these same tags, so a new kind of stop or route needs a change
// in both places.
std::string bus_query(const Extent& extent) {
  return query_text("[out:json][timeout:60];",
                    {R"(node["highway"="bus_stop"])", R"(node["railway"="tram_stop"])", R"(relation["route"="bus"])",
                     R"(relation["route"~"^(tram|light_rail)$"])"},
                    extent);
}

// Includes the building statements of buildings_query, so one answer serves both the furniture and
// the footprints. A way that matches several statements still comes back once, because the union
// removes repeats.
std::string furniture_query(const Extent& extent) {
  return query_text("[out:json][timeout:60];",
                    {R"(node["natural"="tree"])", R"(way["natural"="tree_row"])", R"(node["emergency"="fire_hydrant"])",
                     R"(node["power"="pole"])", R"(node["highway"="street_lamp"])", R"(way["highway"]["oneway"="yes"])",
                     R"(way["building"])", R"(relation["building"]["type"="multipolygon"])", R"(way["power"="line"])",
                     R"(way["power"="minor_line"])", R"(way["man_made"="pipeline"])", R"(way["service"="driveway"])",
                     R"(way["highway"]["parking:lane:left"])", R"(way["highway"]["parking:lane:right"])",
                     R"(way["highway"]["parking:both"])", R"(way["highway"]["parking:left"])",
                     R"(way["highway"]["parking:right"])"},
                    extent);
}

std::string buildings_query(const Extent& extent) {
  return query_text("[out:json][timeout:120];",
                    {R"(way["building"])", R"(relation["building"]["type"="multipolygon"])"}, extent);
}

std::vector<Stop> cluster_stops(std::span<const Stop> stops, double within_m) {
  std::vector<Stop> out;
  std::vector<bool> used(stops.size(), false);
  for (std::size_t seed = 0; seed < stops.size(); ++seed) {
    if (used[seed]) continue;
    used[seed] = true;
    const Stop& s = stops[seed];
    // A degree of longitude shrinks with latitude. At 33.9 degrees south it is about 111320 * 0.83
    // = 92400 m, so stops 0.0003 degrees apart are 27.7 m apart east to west but 33.4 m north to
    // south: under the 30 m limit only the first pair merges.
    const double across = METRES_PER_DEGREE * std::cos(s.lat() * std::numbers::pi / 180.0);
    double lon = s.lon(), lat = s.lat();
    int members = 1;
    for (std::size_t j = seed + 1; j < stops.size(); ++j) {
      if (used[j]) continue;
      const double dx = (stops[j].lon() - s.lon()) * across;
      const double dy = (stops[j].lat() - s.lat()) * METRES_PER_DEGREE;
      // Distance is taken from the seed, not from the running mean, so a group cannot creep along
      // a street. With stops at 0, 20 and 40 m, the first two merge at 10 m and the third stays
      // alone.
      if (std::hypot(dx, dy) >= within_m) continue;
      used[j] = true;
      lon += stops[j].lon();
      lat += stops[j].lat();
      ++members;
    }
    out.emplace_back(lon / members, lat / members, s.name());
  }
  return out;
}

// Leading blanks are skipped and the text after the first word is ignored.
std::optional<double> number(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  const std::string_view word = text.substr(0, text.find_first_of(blanks));
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, which is what refuses "12m". from_chars also accepts "inf" and
  // "nan", so the finite check keeps those out of heights and storey counts.
  if (error != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> levels(const json& tags) {
  const auto text = tag(tags, "building:levels");
  if (!text) return std::nullopt;
  std::optional<double> largest;
  std::string_view rest = *text;
  while (true) {
    // Each separator ends a part, and a part that is empty or not a number is passed over. "3-4;2"
    // is read as 3, 4 and 2, and 4 is kept.
    const auto cut = rest.find_first_of(";,-");
    if (const auto n = number(rest.substr(0, cut)); n && *n >= 0.0 && (!largest || *n > *largest)) largest = n;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (!largest) return std::nullopt;
  // A storey in the roof is a storey of height all the same.
  const auto roof_text = tag(tags, "roof:levels");
  const auto roof = roof_text ? number(*roof_text) : std::nullopt;
  // The sum is rounded down, not its parts: 4 storeys with roof:levels 1.5 give 5.5 and so 5, and
  // 2.5 with 0.5 give 3. A roof value that is unreadable or not positive adds nothing.
  return static_cast<int>(std::floor(*largest + (roof && *roof > 0.0 ? *roof : 0.0)));
}

std::vector<Ring> stitched(const std::vector<Line>& lines) {
  std::vector<Line> open;
  std::vector<Ring> closed;
  for (const Line& line : lines) {
    // join reads both ends of a line, and a single point has no second end to join by.
    if (line.size() < 2) continue;
    // A line that meets an open piece extends it, and otherwise starts a piece of its own. The
    // loop after it is needed because a line can bridge two pieces: with AB and CD open, BC first
    // makes ABC and then ABCD, and a later DA closes it.
    Line ring = take_joined(open, line).value_or(line);
    while (auto longer = take_joined(open, ring)) ring = std::move(*longer);
    // The first point is repeated at the end, so four points is the smallest closed ring, a
    // triangle.
    if (ring.size() >= 4 && ring.front() == ring.back()) closed.push_back(std::move(ring));
    else open.push_back(std::move(ring));
  }
  // Rings still open belong to a relation the box cut: half a building is worse than none.
  return closed;
}

// Reads ways and multipolygon relations into buildings, each outline once. The same tags apply to
// every outline of a relation, so its parts share one height and storey count.
std::vector<Building> buildings_in(const json& answer) {
  std::vector<Building> out;
  std::set<std::vector<Point2>> seen;
  const auto add = [&](Ring ring, std::vector<Ring> holes, const json& tags) {
    // The identity is taken from the outer ring alone, before the ring is moved away. When two
    // elements have the same outline, the first in the answer is kept with its tags and holes.
    if (!seen.insert(identity_of(ring)).second) return;
    const auto height = tag(tags, "height");
    out.emplace_back(std::move(ring), levels(tags), height ? number(*height) : std::nullopt, std::move(holes));
  };
  for (const auto& element : elements_of(answer)) {
    if (!element.is_object()) continue;
    const json& tags = tags_of(element);
    if (tag(tags, "building").value_or("").empty()) continue;
    if (is(element, "relation")) {
      for (Outline& outline : multipolygon(element)) add(std::move(outline.ring), std::move(outline.holes), tags);
    } else if (is(element, "way")) {
      // A way is taken as drawn, without stitching; fewer than three points enclose no area.
      if (Line line = line_of(element); line.size() >= 3) add(std::move(line), {}, tags);
    }
  }
  return out;
}

BusData bus_data_in(const json& answer) {
  std::vector<Stop> stops, tram_stops;
  std::vector<Line> routes, tram_routes;
  // Kept apart for buses and trams, so a street used by both appears in each list of routes.
  std::unordered_set<std::string> bus_refs, tram_refs;
  for (const auto& element : elements_of(answer)) {
    if (!element.is_object()) continue;
    const json& tags = tags_of(element);
    if (is(element, "node")) {
      const auto point = node_point(element);
      if (!point) continue;
      if (tagged(tags, "highway", "bus_stop")) stops.emplace_back((*point)[0], (*point)[1], tag(tags, "name"));
      else if (tagged(tags, "railway", "tram_stop"))
        tram_stops.emplace_back((*point)[0], (*point)[1], tag(tags, "name"));
    } else if (is(element, "relation")) {
      // Tram and light rail share one list; a relation with another route value is skipped.
      const bool bus = tagged(tags, "route", "bus");
      if (!bus && !tagged(tags, "route", "tram") && !tagged(tags, "route", "light_rail")) continue;
      auto& refs = bus ? bus_refs : tram_refs;
      auto& lines = bus ? routes : tram_routes;
      // A street shared by several routes is drawn once.
      for (const auto& member : members_of(element)) {
        if (!member.is_object() || !is(member, "way")) continue;
        Line line = line_of(member);
        // Tested before the reference is recorded, so a member without geometry does not block a
        // later one that has it.
        if (line.empty()) continue;
        const auto ref = member.find("ref");
        // The reference is compared as JSON text, which works for a number or a string. A member
        // without one is kept each time.
        if (ref != member.end() && !refs.insert(ref->dump()).second) continue;
        lines.push_back(std::move(line));
      }
    }
  }
  return BusData(cluster_stops(stops), std::move(routes), cluster_stops(tram_stops), std::move(tram_routes));
}

// Sorts nodes and ways into groups by tag. The branches are tried in order and the first match
// takes the element, so their order is part of the result.
Furniture furniture_in(const json& answer) {
  std::vector<Tree> trees;
  std::vector<Point2> hydrants, poles, lamps;
  std::vector<NamedLine> oneway;
  std::vector<Utility> utilities;
  std::vector<Line> driveways;
  std::vector<SidedLine> parking;
  for (const auto& element : elements_of(answer)) {
    if (!element.is_object()) continue;
    const json& tags = tags_of(element);
    if (is(element, "node")) {
      const auto point = node_point(element);
      if (!point) continue;
      if (tagged(tags, "natural", "tree")) trees.push_back(tree_from_osm((*point)[0], (*point)[1], tags));
      else if (tagged(tags, "emergency", "fire_hydrant")) hydrants.push_back(*point);
      else if (tagged(tags, "power", "pole")) poles.push_back(*point);
      else if (tagged(tags, "highway", "street_lamp")) lamps.push_back(*point);
      continue;
    }
    if (!is(element, "way")) continue;
    Line line = line_of(element);
    if (line.empty()) continue;
    if (tagged(tags, "natural", "tree_row")) {
      for (Tree& tree : trees_along_row(line)) trees.push_back(std::move(tree));
    } else if (tagged(tags, "service", "driveway")) {
      driveways.push_back(std::move(line));
    } else if (const auto side = has_tag(tags, "highway") ? parking_side(tags) : std::nullopt) {
      parking.emplace_back(*side, std::move(line));
    } else if (has_tag(tags, "building")) {
      // Footprints come from the whole answer below.
    } else if (tagged(tags, "power", "line") || tagged(tags, "power", "minor_line")) {
      utilities.emplace_back("power", std::move(line));
    } else if (tagged(tags, "man_made", "pipeline")) {
      utilities.emplace_back(pipeline_kind(tags), std::move(line));
    } else if (has_tag(tags, "highway") && tagged(tags, "oneway", "yes")) {
      oneway.emplace_back(tag(tags, "name"), std::move(line));
    }
  }
  // buildings_in walks the same answer again, which is how relations, skipped by the loop above,
  // still give their footprints.
  return Furniture(std::move(trees), std::move(hydrants), std::move(poles), std::move(lamps), std::move(oneway),
                   buildings_in(answer), std::move(utilities), std::move(driveways), std::move(parking));
}

BusData bus_data(const Http& http, const Extent& extent, const Log& log, const CacheFolder& cache) {
  return bus_data_in(answer_for(http, bus_query(extent), FEATURES_SERVER_TIMEOUT_S, log, cache));
}

Furniture furniture(const Http& http, const Extent& extent, const Log& log, const CacheFolder& cache) {
  return furniture_in(answer_for(http, furniture_query(extent), FEATURES_SERVER_TIMEOUT_S, log, cache));
}

std::vector<Building> buildings(const Http& http, const Extent& extent, const Log& log, const CacheFolder& cache) {
  return buildings_in(answer_for(http, buildings_query(extent), BUILDINGS_SERVER_TIMEOUT_S, log, cache));
}

}  // namespace quembra::site
