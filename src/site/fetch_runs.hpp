// The runs that turn one NSW street address into a saved bundle. Each
// geocodes the address and finds the site's lots first; those two (and the
// context sheet's zoning) are the failures that stop a run. Every other source
// fetches on a pool of its own and fails softly into the bundle's warnings.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "site/bundles/bundles.hpp"
#include "site/http/fetch.hpp"
#include "site/services/geocode.hpp"
#include "site/http/log.hpp"
#include "site/services/osm.hpp"
#include "site/services/transit.hpp"

namespace quembra::site {

inline constexpr double CONTEXT_SCALE = 3000.0;
inline constexpr int CONTEXT_AERIAL_PX = 3200;
inline constexpr int SITE_AERIAL_PX = 3600;
inline constexpr double MODEL_RADIUS_M = 500.0;
inline constexpr double MODEL_SCALE = 1000.0;

// What every run starts from: the address geocoded, and the lots under its points.
struct RunStart {
  Geocode geocoded;
  FeatureCollection site_lots;
};

// Logs "geocoding "<address>"..." and "  matched: ...". Throws the geocode's
// errors, and std::invalid_argument "No cadastral lots found for the site.".
RunStart start_run(const Http& http, const std::string& address, const Log& log);

// Asked just before a run saves its bundle: it may wait for the run's turn, or
// throw so that nothing is saved.
using SaveTurn = std::function<void()>;

struct ContextSettings {
  double scale = CONTEXT_SCALE;
  double map_width_mm = MAP_WIDTH_MM;
  double map_height_mm = MAP_HEIGHT_MM;
  std::optional<std::filesystem::path> out_dir{};  // the run folder; nothing saved without one
  bool with_aerial = false;                        // only with a run folder
  int aerial_px_width = CONTEXT_AERIAL_PX;
  Log log{};
  std::optional<std::string> key = tfnsw_key();  // the stop finder's; never written anywhere
  CacheFolder cache{};                           // Overpass answers; the user's cache when absent
  SaveTurn before_save{};
};

struct SiteSettings {
  std::optional<double> scale{};  // nothing or 0: the first of SITE_SCALES that fits the site
  double map_width_mm = MAP_WIDTH_MM;
  double map_height_mm = MAP_HEIGHT_MM;
  std::optional<std::filesystem::path> out_dir{};
  bool with_aerial = false;
  Log log{};
  std::optional<std::string> key = tfnsw_key();
  CacheFolder cache{};
  SaveTurn before_save{};
};

struct ModelSettings {
  double radius_m = MODEL_RADIUS_M;  // ground metres each way around the site's centre
  std::optional<std::filesystem::path> out_dir{};
  Log log{};
  CacheFolder cache{};
  SaveTurn before_save{};
};

// The context bundle around the address point; saved as data/context.json and
// its aerial tiles in data/aerial-context. A failed zoning fetch ends the run,
// once every other fetch of it has ended.
ContextBundle run_context(const Http& http, const std::string& address, const ContextSettings& settings = {});

// The site bundle around the site's outline; saved as data/site.json, tiles in
// data/aerial-site. Lots without a ring stop it, naming the address.
SiteBundle run_site(const Http& http, const std::string& address, const SiteSettings& settings = {});

// A site-shaped bundle of a square around the site for the neighbourhood model;
// saved as data/model.json.
SiteBundle run_model(const Http& http, const std::string& address, const ModelSettings& settings = {});

// The summary bundle: the lots, their description and area, the planning
// controls at the site; saved as data/summary.json in the run folder when given.
SummaryBundle run_summary(const Http& http, const std::string& address,
                          const std::optional<std::filesystem::path>& out_dir = std::nullopt, const Log& log = {},
                          const SaveTurn& before_save = {});

}  // namespace quembra::site
