// The settings of a massing study, shared with the shadow study (which reads the
// two shadow fields, the height band and the subject and context fields).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ingest/shadow_source_rule.hpp"
#include "core/sampling.hpp"

namespace quembra::ingest {

// Default spacing of facade and ground grids, metres.
inline constexpr double DEFAULT_MASSING_SPACING_M = 1.0;

struct MassingConfig {
  // IANA zone name; required.
  const std::string timezone{};
  const std::optional<double> exclude_below_m{};
  const std::optional<double> exclude_above_m{};
  // When given, every solid on no subject layer is context.
  const std::vector<std::string> subject_layers{};
  // A solid whose Name, case folded, starts with one of these is context.
  const std::vector<std::string> context_name_prefixes{"Context"};
  const std::vector<std::string> context_layers{};
  const std::vector<std::string> shadow_terrain{};
  const std::vector<ShadowSourceRule> shadow_sources{};
  const double facade_spacing_m = DEFAULT_MASSING_SPACING_M;
  const double ground_spacing_m = DEFAULT_MASSING_SPACING_M;
  const double surface_offset_m = core::DEFAULT_SURFACE_OFFSET_M;
  // A face is facade when its normal lies within this angle of horizontal.
  const double vertical_tolerance_deg = 30.0;
  // None means the lowest point of the subject.
  const std::optional<double> ground_level_m{};
  const double ground_margin_m = 10.0;
  const double ground_sample_height_m = 0.0;
  // A ground point with anything directly above it within this height is under a building.
  const double footprint_probe_height_m = 2.5;
  const std::optional<bool> assess_facade{};
  const std::optional<bool> assess_ground{};
  const std::vector<std::string> zone_layers{};
  const std::vector<std::string> zone_names{};
  const std::vector<std::string> zone_storeys{};
  // Above a Zone's underside; never sampled below 0.05.
  const double zone_height_m = 1.0;
  // None or 0 means `ground_spacing_m`.
  const std::optional<double> zone_spacing_m{};

  // A run that names Zones measures only those unless told otherwise.
  bool names_zones() const { return !zone_layers.empty() || !zone_names.empty(); }
  bool measures_facade() const { return assess_facade.value_or(!names_zones()); }
  bool measures_ground() const { return assess_ground.value_or(!names_zones()); }
  double zone_spacing_used_m() const {
    return zone_spacing_m && *zone_spacing_m != 0.0 ? *zone_spacing_m : ground_spacing_m;
  }

  // The one-line settings statement.
  std::string describe() const;
};

}  // namespace quembra::ingest
