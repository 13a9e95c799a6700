// The runs that turn one NSW street address into a saved bundle. Each
// geocodes the address and finds the site's lots first; those two are the
// failures that stop a run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "site/bundles.hpp"
#include "site/fetch.hpp"
#include "site/geocode.hpp"
#include "site/log.hpp"

namespace quembra::site {

// What every run starts from: the address geocoded, and the lots under its points.
struct RunStart {
  Geocode geocoded;
  FeatureCollection site_lots;
};

// Logs "geocoding "<address>"..." and "  matched: ...". Throws the geocode's
// errors, and std::invalid_argument "No cadastral lots found for the site.".
RunStart start_run(const Http& http, const std::string& address, const Log& log);

// The summary bundle: the lots, their description and area, the planning
// controls at the site; saved as data/summary.json in the run folder when given.
SummaryBundle run_summary(const Http& http, const std::string& address,
                          const std::optional<std::filesystem::path>& out_dir = std::nullopt, const Log& log = {});

}  // namespace quembra::site
