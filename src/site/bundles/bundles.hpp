// Everything one sheet of the site analysis needs, for one address, held in
// longitude and latitude with only its centre and extent in Web Mercator
// metres, and saved as one line of JSON so a run can be drawn again offline.
// The bundles are filled field by field by the fetch runs (their warnings come
// last), so they are plain structs rather than sealed records.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/services/aerial.hpp"
#include "site/bundles/features.hpp"
#include "site/plane/frames.hpp"
#include "site/bundles/osm_records.hpp"
#include "site/bundles/records.hpp"
#include "site/services/transit.hpp"

namespace quembra::site {

// A named complex's own parcel, in its legend category.
class Institution {
 public:
  Institution(std::string category, std::string name, std::vector<Ring> rings);
  const std::string& category() const { return category_; }
  const std::string& name() const { return name_; }
  const std::vector<Ring>& rings() const { return rings_; }
  nlohmann::ordered_json to_json() const;
  static Institution from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const Institution&, const Institution&) = default;

 private:
  std::string category_;
  std::string name_;
  std::vector<Ring> rings_;
};

// The current UTC time to the second: "2026-06-21T03:04:05+00:00".
std::string generated_now();

// What the context and site bundles both hold: the address asked for and the
// register's addresses (first preferred), the centre and extent in Web Mercator
// metres, the scale's denominator, the lots, the aerial picture, the fetches'
// warnings and the moment the bundle was built.
struct BundleHead {
  std::string address;
  std::vector<std::string> matched{};
  Point2 centre{};
  Extent extent{};
  double scale = 0.0;
  FeatureCollection site_lots = empty();
  FeatureCollection all_lots = empty();
  std::optional<Aerial> aerial{};
  std::vector<std::string> warnings{};
  std::string generated_at = generated_now();

  Point2 centre_lonlat() const;
  int mga_zone() const;
  friend bool operator==(const BundleHead&, const BundleHead&) = default;
};

struct ContextBundle : BundleHead {
  ContextBundle() { scale = 3000.0; }
  FeatureCollection rail_corridors = empty();
  FeatureCollection zoning = empty();
  FeatureCollection height_of_building = empty();
  FeatureCollection heritage = empty();
  std::vector<Road> roads{};
  RailLines rail_lines{};
  std::vector<NamedPoint> stations{};
  std::vector<NamedPoint> park_points{};
  std::vector<NamedArea> park_areas{};
  std::vector<NamedPoint> complexes{};
  std::vector<Institution> institutions{};
  BusData bus{};
  std::vector<Isochrone> isochrones{};
  bool stops_from_tfnsw = false;

  // The publishers whose data reached the sheet, each once.
  std::vector<std::string> sources_used() const;
  nlohmann::ordered_json to_json() const;
  static ContextBundle from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const ContextBundle&, const ContextBundle&) = default;
};

struct SiteBundle : BundleHead {
  SiteBundle() { scale = 1000.0; }
  std::vector<Ring> site_rings{};
  std::vector<Road> roads{};
  RailLines rail_lines{};
  FeatureCollection zoning = empty();
  FeatureCollection height_of_building = empty();
  FeatureCollection floor_space_ratio = empty();
  std::vector<Contour> contours{};
  std::vector<Neighbour> neighbours{};
  Furniture furniture{};
  std::vector<Stop> bus_stops{};

  std::vector<std::string> sources_used() const;
  nlohmann::ordered_json to_json() const;
  static SiteBundle from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const SiteBundle&, const SiteBundle&) = default;
};

struct SummaryBundle {
  std::string address;
  std::string site_address;
  std::string lot_description = "-";
  std::optional<double> site_area_m2{};
  SiteControls controls{};
  std::string generated_at = generated_now();

  std::vector<std::string> sources_used() const;
  nlohmann::ordered_json to_json() const;
  static SummaryBundle from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const SummaryBundle&, const SummaryBundle&) = default;
};

// Writes the bundle as one line of JSON (folders made, a temporary file renamed
// into place) and returns the path.
std::filesystem::path save(const ContextBundle& bundle, const std::filesystem::path& path);
std::filesystem::path save(const SiteBundle& bundle, const std::filesystem::path& path);
std::filesystem::path save(const SummaryBundle& bundle, const std::filesystem::path& path);

// Throws std::invalid_argument "{path} is not a saved {kind} bundle" for a
// file that is not a JSON object of that kind, or naming a missing member.
ContextBundle load_context(const std::filesystem::path& path);
SiteBundle load_site(const std::filesystem::path& path);
SummaryBundle load_summary(const std::filesystem::path& path);

// `name` under `folder`, when it stays there: refused (std::invalid_argument
// naming both) when it is absolute, climbs with "..", or a link on the way leads
// out of `folder`. Every file a run folder or a bundle names is read through it.
std::filesystem::path own_file(const std::filesystem::path& folder, const std::filesystem::path& name);

// The saved "{kind}.json" in the data/ folder of a run folder, through `own_file`.
std::filesystem::path saved_bundle_path(const std::filesystem::path& run_folder, std::string_view kind);

// The address lower-cased, runs of anything but a-z and 0-9 as one "-", no "-"
// at either end: the run folder's name.
std::string slug(std::string_view address);

}  // namespace quembra::site
