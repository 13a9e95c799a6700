// The future context: every neighbour near the site, on land zoned for flats
// and under a height control, raised on its own footprint to the whole storeys
// the control allows. Never lowered; a house zoned for houses stays a house.
// The slabs stand on a layer of their own, beside the 3D context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "sheets/neighbourhood/context_ground.hpp"
#include "sheets/neighbourhood/context_model.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"
#include "site/plane/future.hpp"

namespace quembra::sheets {

inline constexpr std::string_view FUTURE_ID_PREFIX = "SA FUTURE";
inline constexpr double LEAST_FOOTPRINT_M2 = 20.0;

struct FutureOptions {
  double reach_m = site::DEFAULT_REACH_M;
  std::vector<std::string> zones{site::DEFAULT_ZONES.begin(), site::DEFAULT_ZONES.end()};
  double storey_m = STOREY_M;
  std::optional<double> datum_m{};  // none: the project's own
};

class FutureModelReport {
 public:
  FutureModelReport(site::FutureReport future, int slabs, std::string layer, std::vector<std::string> notes = {})
      : future_(std::move(future)), slabs_(slabs), layer_(std::move(layer)), notes_(std::move(notes)) {}
  const site::FutureReport& future() const { return future_; }
  int slabs() const { return slabs_; }
  const std::string& layer() const { return layer_; }
  const std::vector<std::string>& notes() const { return notes_; }
  std::string describe() const;

 private:
  site::FutureReport future_;
  int slabs_;
  std::string layer_;
  std::vector<std::string> notes_;
};

// Every cadastral lot in project metres with its controls at its centroid;
// strata lots stacked on one footprint are one lot.
std::vector<site::Lot> lots_of(const site::SiteBundle& bundle, const Frame& frame);

// Pure: which neighbours rise and to what, each building left out counted
// under the first test it fails.
site::FutureReport future_envelopes(const site::SiteBundle& bundle, const Frame& frame,
                                    const FutureOptions& options = {});

// "SA FUTURE {lot} {storeys} STOREY {bottom}-{top} m".
std::string future_identifier(const site::Envelope& envelope, const site::Tier& tier);

// `found` given: the envelopes the site sheet drew, so both stand the same.
FutureModelReport model_future(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle,
                               const Frame& frame, const FutureOptions& options = {},
                               const std::optional<site::FutureReport>& found = std::nullopt,
                               const archicad::Say& say = {});

}  // namespace quembra::sheets
