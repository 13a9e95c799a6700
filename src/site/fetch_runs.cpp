#include "site/fetch_runs.hpp"

#include <stdexcept>

#include "core/text.hpp"
#include "site/lots.hpp"
#include "site/nsw_layers.hpp"

namespace quembra::site {
namespace {

std::vector<Feature> features_in(const FeatureCollection& collection) {
  std::vector<Feature> out;
  if (const auto it = collection.find("features"); it != collection.end() && it->is_array())
    for (const auto& feature : *it) out.push_back(feature);
  return out;
}

}  // namespace

RunStart start_run(const Http& http, const std::string& address, const Log& log) {
  log("geocoding \"" + address + "\"...");
  Geocode geocoded = geocode(http, address);
  log("  matched: " + core::join(geocoded.matched(), "; "));
  FeatureCollection lots = site_lots(http, geocoded.points());
  if (features_in(lots).empty()) throw std::invalid_argument("No cadastral lots found for the site.");
  return {std::move(geocoded), std::move(lots)};
}

SummaryBundle run_summary(const Http& http, const std::string& address,
                          const std::optional<std::filesystem::path>& out_dir, const Log& log) {
  const RunStart start = start_run(http, address, log);
  log("reading planning controls at the site...");
  const SiteControls controls = site_controls(http, start.geocoded.centre());
  std::vector<std::string> named;
  if (controls.epi_name() && !controls.epi_name()->empty()) named.push_back(*controls.epi_name());
  if (controls.zone_code() && !controls.zone_code()->empty()) named.push_back(*controls.zone_code());
  log("  " + (named.empty() ? std::string{"no LEP"} : core::join(named, " - ")));

  const std::vector<Feature> lots = features_in(start.site_lots);
  const Point2 centre = mercator_to_lonlat(start.geocoded.centre()[0], start.geocoded.centre()[1]);
  SummaryBundle bundle;
  bundle.address = address;
  bundle.site_address = start.geocoded.matched().empty() ? address : start.geocoded.matched().front();
  bundle.lot_description = describe_lots(lots);
  bundle.site_area_m2 = lots_area_m2(lots, mga_zone(centre[0]));
  bundle.controls = controls;
  if (out_dir) log("  saved " + save(bundle, *out_dir / "data" / "summary.json").string());
  return bundle;
}

}  // namespace quembra::site
