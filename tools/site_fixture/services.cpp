/*
 * Answers three map services from the request, the data set and the script, keeping no state
 * between calls. service_answer picks a handler by path, and the handler checks its parameters
 * before it builds a successful body. Parameters come through given_param and numbers through
 * number_in, which both report a missing or unreadable value as an empty optional; bad_request
 * shapes the 400 replies the handlers share.
 */
#include "services.hpp"

#include <fmt/format.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace quembra::site_fixture {
namespace {

using json = nlohmann::json;

constexpr double R = 20037508.342789244;
// A brisk walk, for the invented catchments.
constexpr double WALK_M_PER_MINUTE = 80.0;

// The first match wins when a name is repeated. An empty value still counts as given, unlike a
// missing one.
std::optional<std::string> given_param(const Incoming& incoming, std::string_view name) {
  for (const auto& [key, value] : incoming.params)
    if (key == name) return value;
  return std::nullopt;
}

// Web Mercator metres, x then y: longitude 180 maps to R and latitude 0 to y = 0.
std::array<double, 2> mercator_of(double lon, double lat) {
  return {lon * R / 180.0, std::log(std::tan((90.0 + lat) * std::numbers::pi / 360.0)) * R / std::numbers::pi};
}

Answer bad_request(const std::string& message) {
  return {.status = 400, .body = json{{"error", {{"code", 400}, {"message", message}}}}.dump()};
}

std::optional<double> number_in(const std::string& text) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    // stod stops at the first character it can't use, so "12px" would otherwise pass as 12.
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Answer stop_finder(const Incoming& incoming, const DataSet& data) {
  // Tested before the parameters, so a bad key gets 401 even when the query is wrong too.
  if (!incoming.key_matched)
    return {.status = 401, .body = R"({"error":{"message":"Invalid API key or no key supplied"}})"};
  const auto format = given_param(incoming, "outputFormat"), coord = given_param(incoming, "coord"),
             out = given_param(incoming, "coordOutputFormat"), type = given_param(incoming, "type_1"),
             radius_text = given_param(incoming, "radius_1");
  // An empty optional never equals a literal, so these comparisons also refuse missing parameters.
  if (format != "rapidJSON" || out != "EPSG:4326" || type != "BUS_POINT" || !coord || !radius_text)
    return bad_request("the stop finder wants outputFormat, coord, coordOutputFormat, type_1 and radius_1");
  // For "151.2:-33.9:EPSG:4326" these are 5 and 11, and the rest after 11 is the reference system.
  // With no colon, first + 1 wraps to 0 and second is npos as well.
  const auto first = coord->find(':'), second = coord->find(':', first + 1);
  const auto lon = number_in(coord->substr(0, first));
  const auto lat = first == std::string::npos ? std::nullopt : number_in(coord->substr(first + 1, second - first - 1));
  const auto radius = number_in(*radius_text);
  if (!lon || !lat || second == std::string::npos || coord->substr(second + 1) != "EPSG:4326" || !radius ||
      *radius != std::floor(*radius))
    return bad_request("coord is <lon>:<lat>:EPSG:4326 and radius_1 a whole number, not " + *coord + " and " +
                       *radius_text);
  const auto centre = mercator_of(*lon, *lat);
  json found = json::array();
  for (const auto& location : data.tfnsw().value("locations", json::array())) {
    const json& at = location.value("coord", json::array());
    if (at.size() < 2) {
      found.push_back(location);  // sent as the register would, for the client to skip
      continue;
    }
    // The data set stores latitude first, while mercator_of takes longitude first, hence the
    // swapped indices.
    const auto p = mercator_of(at[1].get<double>(), at[0].get<double>());
    // The radius is measured in projected metres, edge included; at latitude 60 a projected metre
    // is about half a metre on the ground.
    if (std::hypot(p[0] - centre[0], p[1] - centre[1]) <= *radius) found.push_back(location);
  }
  return {.status = 200, .body = json{{"version", "10.2.1.42"}, {"locations", found}}.dump()};
}

Answer isochrones(const Incoming& incoming) {
  const auto text = given_param(incoming, "json");
  if (!text) return bad_request("no json parameter");
  // With exceptions turned off, malformed text yields a discarded value, which the next line
  // tests.
  const json request = json::parse(*text, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return bad_request("json is not a JSON object");
  if (request.value("costing", "") != "pedestrian" || request.value("polygons", false) != true)
    return bad_request("this server draws pedestrian polygons only");
  const json& locations = request.value("locations", json::array());
  if (locations.empty() || !locations[0].contains("lat") || !locations[0].contains("lon"))
    return bad_request("no location");
  const double lat = locations[0]["lat"].get<double>(), lon = locations[0]["lon"].get<double>();
  json features = json::array();
  // Walked backwards without sorting, so longest first relies on the request listing times in
  // ascending order. No contours gives an empty collection.
  const json& contours = request.value("contours", json::array());
  // Longest first, as the public server answers.
  for (auto it = contours.rbegin(); it != contours.rend(); ++it) {
    const int minutes = it->value("time", 0);
    const double half = minutes * WALK_M_PER_MINUTE;
    // Metres to degrees: 15 minutes is 1200 m, about 0.0108 degrees of latitude. Degrees of
    // longitude shrink with the cosine, so at latitude 60 dlon is twice dlat.
    const double dlat = half / 111320.0, dlon = half / (111320.0 * std::cos(lat * std::numbers::pi / 180.0));
    // GeoJSON wants longitude first and a closed ring, so the first corner is repeated at the end.
    const json ring = json::array({{lon - dlon, lat - dlat},
                                   {lon + dlon, lat - dlat},
                                   {lon + dlon, lat + dlat},
                                   {lon - dlon, lat + dlat},
                                   {lon - dlon, lat - dlat}});
    features.push_back({{"type", "Feature"},
                        {"properties", {{"contour", minutes}, {"metric", "time"}}},
                        {"geometry", {{"type", "Polygon"}, {"coordinates", json::array({ring})}}}});
  }
  return {.status = 200, .body = json{{"type", "FeatureCollection"}, {"features", features}}.dump()};
}

Answer imagery(const Incoming& incoming, const DataSet& data, const ServiceScript& script) {
  if (data.aerial_jpeg().empty()) return {.status = 404, .body = R"({"error":{"code":404,"message":"no imagery"}})"};
  const auto size = given_param(incoming, "size");
  // npos stands for both a missing size and one without a comma, so either leaves width and height
  // empty.
  const auto comma = size ? size->find(',') : std::string::npos;
  const auto width = comma == std::string::npos ? std::nullopt : number_in(size->substr(0, comma));
  const auto height = comma == std::string::npos ? std::nullopt : number_in(size->substr(comma + 1));
  if (!width || !height || given_param(incoming, "bboxSR") != "3857" || given_param(incoming, "imageSR") != "3857" ||
      given_param(incoming, "format") != "jpg" || given_param(incoming, "f") != "image" ||
      !given_param(incoming, "bbox"))
    return bad_request("the export wants bbox, bboxSR=3857, imageSR=3857, size=w,h, format=jpg and f=image");
  // A negative ceiling means no limit. Only the width is compared, and a width equal to the
  // ceiling passes.
  if (script.imagery_ceiling >= 0 && *width > script.imagery_ceiling) {
    // This refusal looks like success by status and content type; only the 200-byte body gives it
    // away.
    if (script.small_refusal) return {.status = 200, .body = std::string(200, '\xFF'), .content_type = "image/jpeg"};
    return bad_request(fmt::format("Requested image exceeds the size limit of {} pixels.", script.imagery_ceiling));
  }
  return {.status = 200, .body = data.aerial_jpeg(), .content_type = "image/jpeg"};
}

}  // namespace

bool is_service_path(std::string_view path) {
  return path == STOP_FINDER_PATH || path == ISOCHRONE_PATH || path == IMAGERY_EXPORT_PATH;
}

// Call only when is_service_path holds, since any path other than the first two falls through to
// imagery.
Answer service_answer(const Incoming& incoming, const DataSet& data, const ServiceScript& script) {
  if (incoming.path == STOP_FINDER_PATH) return stop_finder(incoming, data);
  if (incoming.path == ISOCHRONE_PATH) return isochrones(incoming);
  return imagery(incoming, data, script);
}

}  // namespace quembra::site_fixture
