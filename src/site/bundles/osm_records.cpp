/*
 * Saves and restores records of stops, routes, buildings, utilities and street furniture as JSON
 * objects. Each to_json has a from_dict that reads the same member names, and the containers nest
 * the smaller records through dicts and records_from. Reading is lenient about whole lists that
 * are absent, which become empty, but strict inside them: a bad point or a missing required member
 * throws, and that ends the reading of the enclosing record too. A member renamed on one side must
 * be renamed on the other.
 */
#include "site/bundles/osm_records.hpp"

#include "site/bundles/json_fields.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

ojson points_json(const std::vector<Point2>& points) { return line_json(points); }

// An absent list gives no points, but one that is present and malformed is refused.
std::vector<Point2> points_from(const ojson& object, std::string_view member, std::string_view record) {
  const ojson& value = member_or_null(object, member);
  return value.is_null() ? std::vector<Point2>{} : line_from_json(value, member, record);
}

std::vector<Line> lines_member(const ojson& object, std::string_view member, std::string_view record) {
  return lines_from(member_or_null(object, member), member, record);
}

// The mean of the vertices, not the centroid of the area. A closing point that repeats the first
// counts twice: the closed square (0,0), (4,0), (4,4), (0,4), (0,0) gives (1.6, 1.6), not (2, 2).
Point2 mean_of(const Ring& ring) {
  Point2 sum{0.0, 0.0};
  for (const Point2& p : ring) {
    sum[0] += p[0];
    sum[1] += p[1];
  }
  // Returns (0, 0) for an empty ring and so avoids dividing by zero.
  if (ring.empty()) return sum;
  return {sum[0] / static_cast<double>(ring.size()), sum[1] / static_cast<double>(ring.size())};
}

}  // namespace

Stop::Stop(double lon, double lat, std::optional<std::string> name) : lon_(lon), lat_(lat), name_(std::move(name)) {}

ojson Stop::to_json() const { return {{"lon", lon_}, {"lat", lat_}, {"name", optional_json(name_)}}; }

Stop Stop::from_dict(const ojson& object) {
  return Stop(required_number(object, "lon", "stop"), required_number(object, "lat", "stop"),
              optional_text(member_or_null(object, "name")));
}

// Bus and tram arguments have the same types, so a swapped pair would compile without complaint.
BusData::BusData(std::vector<Stop> stops, std::vector<Line> routes, std::vector<Stop> tram_stops,
                 std::vector<Line> tram_routes)
    : stops_(std::move(stops)),
      routes_(std::move(routes)),
      tram_stops_(std::move(tram_stops)),
      tram_routes_(std::move(tram_routes)) {}

ojson BusData::to_json() const {
  return {{"stops", dicts(stops_)},
          {"routes", lines_json(routes_)},
          {"tram_stops", dicts(tram_stops_)},
          {"tram_routes", lines_json(tram_routes_)}};
}

BusData BusData::from_dict(const ojson& object) {
  // The two kinds of list differ on bad input: "stops" that is not a list reads as empty, while
  // "routes" that is neither null nor a list throws.
  return BusData(records_from<Stop>(object, "stops"), lines_member(object, "routes", "bus data"),
                 records_from<Stop>(object, "tram_stops"), lines_member(object, "tram_routes", "bus data"));
}

// The centre is computed from the ring before the ring is moved away. Members initialise in the
// order the class declares them, not the order written here, so lon_ and lat_ have to be declared
// before ring_.
Building::Building(Ring ring, std::optional<int> levels, std::optional<double> height_m, std::vector<Ring> holes)
    : lon_(mean_of(ring)[0]),
      lat_(mean_of(ring)[1]),
      ring_(std::move(ring)),
      levels_(levels),
      height_m_(height_m),
      holes_(std::move(holes)) {}

// Takes the centre as given, so from_dict restores the saved position instead of working it out
// again from the ring.
Building::Building(double lon, double lat, Ring ring, std::optional<int> levels, std::optional<double> height_m,
                   std::vector<Ring> holes)
    : lon_(lon), lat_(lat), ring_(std::move(ring)), levels_(levels), height_m_(height_m), holes_(std::move(holes)) {}

ojson Building::to_json() const {
  ojson out = {{"lon", lon_},
               {"lat", lat_},
               {"ring", line_json(ring_)},
               {"levels", optional_json(levels_)},
               {"height_m", optional_json(height_m_)}};
  // Holes are written only when there are some; from_dict reads the absent member as none, so the
  // record still comes back the same.
  if (!holes_.empty()) out["holes"] = lines_json(holes_);
  return out;
}

Building Building::from_dict(const ojson& object) {
  const ojson& ring = member_or_null(object, "ring");
  return Building(required_number(object, "lon", "building"), required_number(object, "lat", "building"),
                  ring.is_null() ? Ring{} : line_from_json(ring, "ring", "building"),
                  optional_integer(member_or_null(object, "levels")),
                  optional_number(member_or_null(object, "height_m")), lines_member(object, "holes", "building"));
}

Utility::Utility(std::string kind, Line coords) : kind_(std::move(kind)), coords_(std::move(coords)) {}

ojson Utility::to_json() const { return {{"kind", kind_}, {"coords", line_json(coords_)}}; }

Utility Utility::from_dict(const ojson& object) {
  // The kind need not be a string: a number there is taken as its JSON text.
  return Utility(text_of(required_member(object, "kind", "utility")),
                 line_from_json(required_member(object, "coords", "utility"), "coords", "utility"));
}

// Hydrants, power poles and street lamps share one type, so the compiler cannot catch a mistake in
// their order.
Furniture::Furniture(std::vector<Tree> trees, std::vector<Point2> hydrants, std::vector<Point2> power_poles,
                     std::vector<Point2> street_lamps, std::vector<NamedLine> oneway_roads,
                     std::vector<Building> buildings, std::vector<Utility> utilities, std::vector<Line> driveways,
                     std::vector<SidedLine> parking_lanes)
    : trees_(std::move(trees)),
      hydrants_(std::move(hydrants)),
      power_poles_(std::move(power_poles)),
      street_lamps_(std::move(street_lamps)),
      oneway_roads_(std::move(oneway_roads)),
      buildings_(std::move(buildings)),
      utilities_(std::move(utilities)),
      driveways_(std::move(driveways)),
      parking_lanes_(std::move(parking_lanes)) {}

ojson Furniture::to_json() const {
  auto oneway = ojson::array();
  // The name is written as null when the road has none, whereas the side of a parking lane is
  // always written.
  for (const auto& [name, coords] : oneway_roads_)
    oneway.push_back({{"name", optional_json(name)}, {"coords", line_json(coords)}});
  auto parking = ojson::array();
  for (const auto& [side, coords] : parking_lanes_) parking.push_back({{"side", side}, {"coords", line_json(coords)}});
  return {{"trees", dicts(trees_)},
          {"hydrants", points_json(hydrants_)},
          {"power_poles", points_json(power_poles_)},
          {"street_lamps", points_json(street_lamps_)},
          {"oneway_roads", oneway},
          {"buildings", dicts(buildings_)},
          {"utilities", dicts(utilities_)},
          {"driveways", lines_json(driveways_)},
          {"parking_lanes", parking}};
}

Furniture Furniture::from_dict(const ojson& object) {
  std::vector<NamedLine> oneway;
  // Entries are checked one by one: a missing name is accepted, but an entry without coordinates
  // throws and no Furniture is built.
  if (const ojson& items = member_or_null(object, "oneway_roads"); items.is_array())
    for (const auto& item : items)
      oneway.emplace_back(optional_text(member_or_null(item, "name")),
                          line_from_json(required_member(item, "coords", "one-way road"), "coords", "one-way road"));
  std::vector<SidedLine> parking;
  if (const ojson& items = member_or_null(object, "parking_lanes"); items.is_array())
    for (const auto& item : items)
      parking.emplace_back(text_of(required_member(item, "side", "parking lane")),
                           line_from_json(required_member(item, "coords", "parking lane"), "coords", "parking lane"));
  // The arguments must follow the constructor's order, not that of the saved members, which are
  // found by name.
  return Furniture(records_from<Tree>(object, "trees"), points_from(object, "hydrants", "furniture"),
                   points_from(object, "power_poles", "furniture"), points_from(object, "street_lamps", "furniture"),
                   std::move(oneway), records_from<Building>(object, "buildings"),
                   records_from<Utility>(object, "utilities"), lines_member(object, "driveways", "furniture"),
                   std::move(parking));
}

}  // namespace quembra::site
