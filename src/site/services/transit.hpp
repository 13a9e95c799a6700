// The two public services beside the registers: the Transport for NSW trip
// planner's stop finder, which needs a free key, and a Valhalla server's
// walking catchments around the site.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/http/fetch.hpp"
#include "site/plane/frames.hpp"
#include "site/bundles/osm_records.hpp"
#include "site/http/service_settings.hpp"

namespace quembra::site {

inline constexpr const char* TFNSW_KEY_VARIABLE = "TFNSW_API_KEY";
inline constexpr const char* STOP_FINDER_LABEL = "TfNSW coord";
// Each stop finder circle reaches this far past its quarter's corners.
inline constexpr double STOP_SEARCH_MARGIN = 150.0;

// The key trimmed of white space; nothing when absent or blank. The key goes
// only into the stop finder's Authorization header: never into a URL, label,
// message, log line, bundle or cache.
std::optional<std::string> tfnsw_key(const EnvironmentLookup& lookup);
std::optional<std::string> tfnsw_key();

// The stop finder's bus stops in the extent, asked at the four quarters'
// centres and clustered. Throws FetchError labelled "TfNSW coord".
std::vector<Stop> bus_stops_tfnsw(const Http& http, const Extent& extent, const std::string& key);

class Isochrone {
 public:
  Isochrone(int minutes, std::vector<Ring> rings);
  int minutes() const { return minutes_; }
  // (longitude, latitude) rings.
  const std::vector<Ring>& rings() const { return rings_; }
  nlohmann::ordered_json to_json() const;
  static Isochrone from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const Isochrone&, const Isochrone&) = default;

 private:
  int minutes_;
  std::vector<Ring> rings_;
};

// The isochrone request's JSON text.
std::string isochrone_request(double lon, double lat, const std::vector<int>& minutes);

// The walking catchments around a point, shortest walk first: one request.
// Throws FetchError when the service fails or answers anything but JSON.
std::vector<Isochrone> isochrones(const Http& http, double lon, double lat, const std::vector<int>& minutes = {5, 10});

}  // namespace quembra::site
