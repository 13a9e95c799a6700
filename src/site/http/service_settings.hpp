// Where the open-data services live: one environment variable per host, read
// once into this record and passed down, so every request of a run agrees and a
// test builds the record it needs without touching the environment.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/bad_input.hpp"

namespace quembra::site {

// A service variable that holds no usable address. Bad input: the command line
// reports it in red and exits with code 2.
class ServiceSettingError : public core::BadInput {
 public:
  using core::BadInput::BadInput;
};

// Answers an environment variable's value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

class ServiceSettings {
 public:
  // The public addresses.
  ServiceSettings() = default;

  // Reads ORVANT_NSW_SPATIAL, ORVANT_NSW_PLANNING, ORVANT_NSW_IMAGERY,
  // ORVANT_COUNCIL_SYDNEY, ORVANT_TFNSW_API, ORVANT_VALHALLA, ORVANT_SITE_CONTACT,
  // ORVANT_OVERPASS_MIRRORS and OVERPASS_LOCAL; unset or blank keeps the public
  // address. Throws ServiceSettingError for a value that is not http(s).
  static ServiceSettings from_environment(const EnvironmentLookup& lookup);
  static ServiceSettings from_environment();
  // The same from a plain map, for tests and the fixture's environment().
  static ServiceSettings from_variables(const std::map<std::string, std::string>& variables);

  // Server addresses as set, without a trailing "/".
  const std::string& nsw_spatial() const { return nsw_spatial_; }
  const std::string& nsw_planning() const { return nsw_planning_; }
  const std::string& nsw_imagery() const { return nsw_imagery_; }
  const std::string& tfnsw_api() const { return tfnsw_api_; }
  const std::string& valhalla_server() const { return valhalla_; }
  const std::string& contact() const { return contact_; }

  // The services' roots: the addresses above with their fixed paths appended.
  std::string portal() const;                                            // ArcGIS services root of NSW Spatial Services
  std::string epi() const;                                               // EPI primary planning layers map service
  std::string export_endpoint() const;                                   // NSW imagery export operation
  const std::string& council_sydney() const { return council_sydney_; }  // ArcGIS root of Trees, Terrain_Contours
  std::string coord_api() const;                                         // trip planner stop finder
  std::string valhalla() const;                                          // isochrone endpoint

  // Full interpreter addresses, in the order they are tried after the local one.
  const std::vector<std::string>& overpass_mirrors() const { return overpass_mirrors_; }
  // The office's own interpreter, trimmed; empty when none.
  const std::string& overpass_local() const { return overpass_local_; }
  // The local interpreter (when set) then the mirrors.
  std::vector<std::string> overpass_endpoints() const;

  // "Quembra site analysis (+<contact>)".
  std::string user_agent() const;

  // Compiled in: the publishers' terms links and the trip planner portal's host.
  std::string_view terms(std::string_view slug) const;
  std::string_view tfnsw_portal_host() const { return "opendata.transport.nsw.gov.au"; }

  // One line echoing every address.
  std::string describe() const;

 private:
  std::string nsw_spatial_ = "https://portal.spatial.nsw.gov.au";
  std::string nsw_planning_ = "https://mapprod3.environment.nsw.gov.au";
  std::string nsw_imagery_ = "https://maps.six.nsw.gov.au";
  std::string council_sydney_ = "https://services1.arcgis.com/cNVyNtjGVZybOQWZ/arcgis/rest/services";
  std::string tfnsw_api_ = "https://api.transport.nsw.gov.au";
  std::string valhalla_ = "https://valhalla1.openstreetmap.de";
  std::string contact_ = "https://github.com/quembra/quembra";
  std::vector<std::string> overpass_mirrors_ = {
      "https://overpass-api.de/api/interpreter",         "https://lz4.overpass-api.de/api/interpreter",
      "https://z.overpass-api.de/api/interpreter",       "https://overpass.kumi.systems/api/interpreter",
      "https://overpass.private.coffee/api/interpreter", "https://maps.mail.ru/osm/tools/overpass/api/interpreter",
  };
  std::string overpass_local_;
};

}  // namespace quembra::site
