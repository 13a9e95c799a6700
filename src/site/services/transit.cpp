/*
 * Fetches bus stops and walking catchments over HTTP and turns each service's JSON into Stop and
 * Isochrone values. The stops come from four overlapping circles, one for each quarter of the
 * extent, joined by id and clustered at the end. The catchments come from one request, whose JSON
 * text isochrone_request builds and isochrones sends inside the URL. Answers are read leniently:
 * an entry without usable coordinates or minutes is skipped and the rest are kept.
 */
#include "site/services/transit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "core/text.hpp"
#include "site/http/fetch_error.hpp"
#include "site/http/form.hpp"
#include "site/http/get_json.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/bundles/json_text.hpp"
#include "site/services/osm.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

// Returns a reference into `object`, or to one shared empty array when the member is missing or of
// another type, so callers can loop without a check. The object must outlive the reference.
const ojson& array_member(const ojson& object, const char* member) {
  static const ojson none = ojson::array();
  if (!object.is_object()) return none;
  const auto it = object.find(member);
  return it != object.end() && it->is_array() ? *it : none;
}

// A value that isn't a string comes back as its JSON text, so a numeric id 2000 becomes "2000" and
// can still serve as a map key.
std::string text_or_empty(const ojson& object, const char* member) {
  const auto it = object.find(member);
  if (it == object.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// The rings of a GeoJSON polygon's coordinates, from each position's first two numbers.
void add_rings(const ojson& polygon, std::vector<Ring>& rings) {
  if (!polygon.is_array()) return;
  for (const auto& ring : polygon) {
    if (!ring.is_array()) continue;
    Ring points;
    for (const auto& position : ring)
      if (position.is_array() && position.size() >= 2 && position[0].is_number() && position[1].is_number())
        points.push_back({position[0].get<double>(), position[1].get<double>()});
    // A ring whose positions were all unusable is still added, as an empty ring.
    rings.push_back(std::move(points));
  }
}

}  // namespace

std::optional<std::string> tfnsw_key(const EnvironmentLookup& lookup) {
  const char* raw = lookup(TFNSW_KEY_VARIABLE);
  if (raw == nullptr) return std::nullopt;
  const std::string_view text = raw;
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return std::nullopt;
  // Both ends are inclusive, hence the + 1: for "  ab " first is 2 and last is 3, which gives a
  // length of 2.
  return std::string{text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1)};
}

std::optional<std::string> tfnsw_key() {
  return tfnsw_key([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

std::vector<Stop> bus_stops_tfnsw(const Http& http, const Extent& extent, const std::string& key) {
  // A quarter's centre lies a quarter of the width and height from the extent's centre. For an
  // extent of 400 by 300 the offsets are 100 and 75, the distance to a quarter's corner is 125,
  // and the radius sent is 125 + 150 = 275.
  const double qw = extent.width() / 4.0, qh = extent.height() / 4.0;
  const Point2 c = extent.centre();
  const Point2 centres[] = {
      {c[0] - qw, c[1] - qh}, {c[0] + qw, c[1] - qh}, {c[0] - qw, c[1] + qh}, {c[0] + qw, c[1] + qh}};
  // Each circle covers its whole quarter with room to spare.
  const auto radius = static_cast<long long>(std::ceil(std::sqrt(qw * qw + qh * qh)) + STOP_SEARCH_MARGIN);
  const JsonOptions options{
      .attempts = 4, .timeout = 45.0, .headers = {{"Authorization", "apikey " + key}}, .label = STOP_FINDER_LABEL};
  // A stop met again (the same id from another quarter) replaces the first and keeps its place.
  std::vector<Stop> stops;
  // Maps a stop's id to its index in `stops`. Indices stay right while the vector grows, because
  // nothing is erased from it.
  std::unordered_map<std::string, std::size_t> place;
  for (const Point2& centre : centres) {
    const Point2 ll = mercator_to_lonlat(centre[0], centre[1]);
    // The request writes longitude before latitude, the reverse of the order read from the answer
    // below.
    const Params params = {{"outputFormat", "rapidJSON"},
                           {"coord", core::real_text(ll[0]) + ":" + core::real_text(ll[1]) + ":EPSG:4326"},
                           {"coordOutputFormat", "EPSG:4326"},
                           {"inclFilter", "1"},
                           {"type_1", "BUS_POINT"},
                           {"radius_1", std::to_string(radius)},
                           {"version", "10.2.1.42"}};
    const ojson answer = get_json(http, http.settings().coord_api(), params, options);
    for (const auto& location : array_member(answer, "locations")) {
      // "coord" is latitude first.
      const ojson& coord = array_member(location, "coord");
      // This test also drops a location that isn't an object, since array_member then gives the
      // empty array. It has to come before the text_or_empty calls.
      if (coord.size() < 2 || !coord[0].is_number() || !coord[1].is_number()) continue;
      const double lat = coord[0].get<double>(), lon = coord[1].get<double>();
      std::string id = text_or_empty(location, "id");
      // A stop without an id is known by its coordinates, so it is still recognised when another
      // circle returns the same position.
      if (id.empty()) id = core::real_text(lat) + "," + core::real_text(lon);
      const std::string name = text_or_empty(location, "name");
      Stop stop(lon, lat, name.empty() ? std::nullopt : std::optional<std::string>(name));
      if (const auto it = place.find(id); it != place.end()) {
        stops[it->second] = std::move(stop);
      } else {
        place.emplace(id, stops.size());
        stops.push_back(std::move(stop));
      }
    }
  }
  // Clustering waits for all four answers, so that stops on either side of a quarter's edge can be
  // grouped.
  return cluster_stops(stops);
}

Isochrone::Isochrone(int minutes, std::vector<Ring> rings) : minutes_(minutes), rings_(std::move(rings)) {}

ojson Isochrone::to_json() const { return {{"minutes", minutes_}, {"rings", lines_json(rings_)}}; }

// Reads the two members that to_json writes. Minutes are read as a double and cut to a whole
// number, so 10.0 becomes 10.
Isochrone Isochrone::from_dict(const ojson& object) {
  const double minutes = required_number(object, "minutes", "isochrone");
  return Isochrone(static_cast<int>(minutes),
                   lines_from(required_member(object, "rings", "isochrone"), "rings", "isochrone"));
}

std::string isochrone_request(double lon, double lat, const std::vector<int>& minutes) {
  auto contours = ojson::array();
  // Minutes of 5 and 10 give [{"time": 5}, {"time": 10}].
  for (const int m : minutes) contours.push_back({{"time", m}});
  // "polygons" asks for areas instead of lines; isochrones skips any geometry that is neither
  // Polygon nor MultiPolygon.
  const ojson request = {{"locations", ojson::array({{{"lat", lat}, {"lon", lon}}})},
                         {"costing", "pedestrian"},
                         {"contours", contours},
                         {"polygons", true}};
  return json_text(request);
}

std::vector<Isochrone> isochrones(const Http& http, double lon, double lat, const std::vector<int>& minutes) {
  constexpr const char* label = "isochrones";
  // The JSON holds quotes and braces, so it must be percent-encoded before it can stand in a query
  // string.
  const std::string url = http.settings().valhalla() +
                          "?json=" + percent_encode(isochrone_request(lon, lat, minutes), "/");
  const ojson answer = json_body(label, fetch(http, url, {.attempts = 4, .timeout = 60.0, .label = label}));
  std::vector<Isochrone> out;
  for (const auto& feature : array_member(answer, "features")) {
    if (!feature.is_object()) continue;
    const auto properties = feature.find("properties");
    if (properties == feature.end() || !properties->is_object()) continue;
    const auto contour = properties->find("contour");
    if (contour == properties->end() || !contour->is_number()) continue;
    const auto geometry = feature.find("geometry");
    if (geometry == feature.end() || !geometry->is_object()) continue;
    const std::string type = text_or_empty(*geometry, "type");
    const ojson& coordinates = array_member(*geometry, "coordinates");
    std::vector<Ring> rings;
    // A MultiPolygon's coordinates are nested one level deeper, as a list of polygons, so each of
    // them goes through add_rings and all their rings end up in one Isochrone.
    if (type == "Polygon") {
      add_rings(coordinates, rings);
    } else if (type == "MultiPolygon") {
      for (const auto& polygon : coordinates) add_rings(polygon, rings);
    } else {
      continue;
    }
    out.emplace_back(static_cast<int>(contour->get<double>()), std::move(rings));
  }
  // The order of the features in the answer isn't relied on. Equal minutes keep the order in which
  // they arrived.
  std::stable_sort(out.begin(), out.end(),
                   [](const Isochrone& a, const Isochrone& b) { return a.minutes() < b.minutes(); });
  return out;
}

}  // namespace quembra::site
