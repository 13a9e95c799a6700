// What the neighbourhood model's tests stand on: a project whose storeys sit at
// -3.0, 0.2 and 3.3 m with a worksheet in front and an office slab whose ID
// starts like one of ours, and the sampleville neighbourhood as a model bundle.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"
#include "site/bundles/features.hpp"
#include "site/plane/frames.hpp"
#include "site/services/osm.hpp"
#include "site/sources.hpp"
#include "sim_support.hpp"

namespace quembra::testing {

using OJson = nlohmann::ordered_json;

inline constexpr double SAMPLEVILLE_LON = 151.2053;
inline constexpr double SAMPLEVILLE_LAT = -33.8920;

inline OJson slab_element(const OJson& like, const std::string& guid, const std::string& id) {
  OJson e = like;
  e["guid"] = guid;
  e["elementId"] = id;
  e.erase("globalId");
  return e;
}

// The default project moved to sampleville, at an altitude of 21.5 m.
inline OJson context_project(const OJson& fixture) {
  OJson f = fixture;
  const double levels[] = {-3.0, 0.2, 3.3};
  for (std::size_t i = 0; i < f["stories"].size() && i < 3; ++i) f["stories"][i]["level"] = levels[i];
  f["window"] = {{"visible", WORKSHEET}, {"current", WORKSHEET}};
  f["location"] = {
      {"latitude", SAMPLEVILLE_LAT}, {"longitude", SAMPLEVILLE_LON}, {"altitude", 21.5}, {"north", 1.5707963267948966}};
  OJson slab;
  for (const auto& e : f["elements"])
    if (e["type"] == "Slab") slab = e;
  f["elements"].push_back(slab_element(slab, "5A1E0009-0000-4000-8000-0000000000B2", "SA BLOCKWORK 2"));
  f["elements"].push_back(
      slab_element(slab, "5A1E0009-0000-4000-8000-0000000000F1", "SA FUTURE 1//DP1 5 STOREY 0-15.5 m"));
  return f;
}

inline std::filesystem::path sampleville_data() { return std::filesystem::path(QUEMBRA_SITE_DATA) / "sampleville"; }

inline site::FeatureCollection layer_features(const nlohmann::json& layers, const std::string& path) {
  return site::collection_of(site::features_from_answer(layers.at(path)));
}

// The sampleville neighbourhood as the model fetch saves it: a square of
// `half_m` about the site's box, the council's contours, the cadastre, the
// planning layers and the mapped footprints. The site is 14 Example Street,
// lot 2, between lots 1 and 3.
inline site::SiteBundle sampleville_bundle(double half_m = 500.0) {
  const auto data = sampleville_data();
  const nlohmann::json layers = nlohmann::json::parse(std::ifstream(data / "arcgis.json"))["layers"];
  const nlohmann::json overpass = nlohmann::json::parse(std::ifstream(data / "overpass.json"))["answers"];
  site::SiteBundle b;
  b.address = "14 Example Street, Sampleville";
  b.matched = {"14 EXAMPLE STREET SAMPLEVILLE"};
  b.all_lots = layer_features(layers, "/spatial/server/rest/services/NSW_Land_Parcel_Property_Theme/FeatureServer/8");
  b.site_lots = site::collection_of({b.all_lots["features"][1]});
  b.site_rings = site::rings_of(b.site_lots["features"][0]["geometry"]);
  const std::string planning = "/planning/arcgis/rest/services/Planning/EPI_Primary_Planning_Layers/MapServer/";
  b.zoning = layer_features(layers, planning + "2");
  b.height_of_building = layer_features(layers, planning + "5");
  b.floor_space_ratio = layer_features(layers, planning + "1");
  for (const auto& f : layers.at("/council/Terrain_Contours/FeatureServer/0")["features"]) {
    if (!f["attributes"]["Contour"].is_number()) continue;
    for (const auto& path : f["geometry"]["paths"]) {
      site::Line line;
      for (const auto& p : path) line.push_back({p[0].get<double>(), p[1].get<double>()});
      b.contours.emplace_back(f["attributes"]["Contour"].get<double>(), line, site::CITY_OF_SYDNEY);
    }
  }
  std::vector<site::Building> buildings;
  for (const auto& answer : overpass)
    if (answer["statements"][0] == "way[\"building\"]") buildings = site::buildings_in(answer["answer"]);
  b.furniture = site::Furniture({}, {}, {}, {}, {}, buildings, {}, {}, {});
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& ring : b.site_rings) {
    for (const auto& p : ring) {
      const auto m = site::lonlat_to_mercator(p[0], p[1]);
      x0 = std::min(x0, m[0]), y0 = std::min(y0, m[1]), x1 = std::max(x1, m[0]), y1 = std::max(y1, m[1]);
    }
  }
  b.centre = {(x0 + x1) / 2, (y0 + y1) / 2};
  b.extent = site::Extent(b.centre[0] - half_m, b.centre[1] - half_m, b.centre[0] + half_m, b.centre[1] + half_m);
  return b;
}

// North up, the project origin on the address point.
inline sheets::Frame sampleville_frame() {
  return sheets::frame_for(nullptr, {SAMPLEVILLE_LON, SAMPLEVILLE_LAT}, "site");
}

}  // namespace quembra::testing
