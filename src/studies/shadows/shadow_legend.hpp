// The shadow diagram's legend and names: the colour and pen of every legend row,
// the order rows are drawn in, which row is the design, and the names of the
// layers and combinations keyed by day and hour, so several days drawn in one
// run never share a layer.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "core/shadow.hpp"

namespace quembra::studies {

struct LegendEntry {
  std::string_view short_name;
  std::string_view long_name;
  std::string_view role;
  Rgb colour;
};

inline constexpr std::array<LegendEntry, 7> LEGEND = {{
    {"EXISTING", "EXISTING NEIGHBOURING BUILDINGS", "baseline", {235, 235, 235}},
    {"FUTURE", "FUTURE NEIGHBOURING CONTEXT BUILDINGS", "baseline", {216, 216, 216}},
    {"EXISTING ON SITE", "EXISTING STRUCTURES WITHIN THE SITE", "baseline", {158, 158, 158}},
    {"TOD", "CURRENT LEP 2023 BUILDING HEIGHT LIMIT", "scenario", {207, 215, 224}},
    {"SEARS", "SEARS COUNCIL LOCAL ENVIRONMENTAL PLAN BUILDING HEIGHT LIMIT", "scenario", {175, 191, 204}},
    {"ADG ENVELOPE", "ADG BUILDING ENVELOPE", "scenario", {192, 182, 214}},
    {"PROPOSED", "PROPOSED BUILDING ENVELOPE", "scenario", {156, 172, 191}},
}};

// The ramps a source off the legend takes, by its role; the scenarios' skips the
// ADG envelope's violet, which stands apart.
inline constexpr std::array<Rgb, 3> BASELINE_RAMP = {LEGEND[0].colour, LEGEND[1].colour, LEGEND[2].colour};
inline constexpr std::array<Rgb, 3> SCENARIO_RAMP = {LEGEND[3].colour, LEGEND[4].colour, LEGEND[6].colour};
inline constexpr Rgb ADG_ENVELOPE_RGB = LEGEND[5].colour;

inline constexpr int FIRST_SHADOW_PEN = 93;
inline constexpr double FRAME_CHECK_TOLERANCE_M = 5.0;
inline constexpr std::string_view ALL_HOURS_WORD = "ALL HOURS";

// The legend colour of a row named by its short or long name (blanks collapsed,
// case folded); none when no row matches.
std::optional<Rgb> legend_colour(std::string_view label);

// One style per source key, in legend order: the label in capitals, pen 93 plus
// the source's position, the legend colour of the label, else the role's ramp at
// the source's position within its role, modulo 3.
std::vector<std::pair<std::string, BandStyle>> styles_for(std::span<const core::SourceSpec> sources);

// Back to front: every baseline in order, then every scenario; the last scenario on top.
std::vector<std::string> drawing_order(std::span<const core::SourceSpec> sources);

// The first key that is "proposed" or "additional" (case folded), else the last
// scenario's; none without scenarios.
std::optional<std::string> designed_source(std::span<const core::SourceSpec> sources);

// "JUNE 21" and "JUNE 21 9AM": the caption's day, and the caption without its dash.
std::string day_label(const core::ShadowInstant& instant);
std::string day_hour_key(const core::ShadowInstant& instant);

// "{P} Shadow Diagram.JUNE 21 9AM" and "{P} Shadow Diagram JUNE 21 9AM".
std::string layer_name(std::string_view key);
std::string combination_name(std::string_view key);
// "{P} Shadow Diagram.JUNE 21 ALL HOURS" and "{P} Shadow Diagram JUNE 21 ALL HOURS".
std::string all_hours_layer_name(std::string_view day);
std::string all_hours_combination_name(std::string_view day);
// "{P} Shadow Diagram.Legend"
std::string shared_layer_name();

}  // namespace quembra::studies
