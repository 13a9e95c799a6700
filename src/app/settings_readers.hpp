// What the window's fields mean, read from the settings: the days ticked and
// typed, the plan kinds, the communal window, the legend and mix rows' keys. The
// job command lines and the planned sheets both read the fields through these.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/project_options.hpp"
#include "app/settings.hpp"
#include "studies/shadows/shadow_legend.hpp"

namespace quembra::app {

// The Sheets row's titles and the word each sends.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> SHEET_CHOICES{{
    {"One layout, all drawings", "one"},
    {"Two layouts, half each", "two"},
    {"A layout per drawing", "each"},
}};

inline constexpr std::string_view PLAN_TIMES = "Sun at each time";
inline constexpr std::string_view PLAN_HEAT = "Floor heat map";
inline constexpr std::string_view PLAN_TOTAL = "Apartment total";

struct ShadowLegendRow {
  std::string_view key;
  bool baseline;  // a source the scenarios are measured against
};
// The shadow diagram's legend rows, in its order.
inline constexpr std::array<ShadowLegendRow, studies::LEGEND.size()> SHADOW_LEGEND_ROWS = [] {
  std::array<ShadowLegendRow, studies::LEGEND.size()> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = {studies::LEGEND[i].short_name, studies::LEGEND[i].role == "baseline"};
  return rows;
}();

struct MixRow {
  std::string_view name;
  int share_percent;
  int size_m2;
};
inline constexpr std::array<MixRow, 4> MIX_ROWS{{
    {"Studio", 0, 38},
    {"1 Bedroom", 15, 55},
    {"2 Bedroom", 70, 75},
    {"3 Bedroom", 15, 95},
}};

// The settings keys of a legend row's layers and of a mix row's two fields.
std::string shadow_row_key(const ShadowLegendRow& row);
std::string mix_key(const MixRow& row, std::string_view field);  // field "share" or "size"

struct PlanKinds {
  bool times = true;
  bool heat = true;
  bool total = true;
  bool operator==(const PlanKinds&) const = default;
};

// A field's text split at commas, each piece trimmed, empty pieces dropped.
std::vector<std::string> listed(std::string_view text);

std::vector<std::string> chosen_days(const Settings& settings);
std::vector<std::string> chosen_view_days(const Settings& settings);
PlanKinds plan_kinds(const Settings& settings);
// The communal window's start and end, both empty when it does not read.
std::pair<std::string, std::string> communal_window(const Settings& settings);
// The shadow diagram's days as MM-DD (as typed when one does not read), without repeats.
std::vector<std::string> shadow_days(const Settings& settings);
std::string shadow_storey_index(const Settings& settings, const ProjectOptions& project);
std::string wait_seconds(const Settings& settings);
std::vector<std::string> zone_defaults(const ProjectOptions& project);

// The setting's trimmed text, or `otherwise` when it is blank.
std::string text_or(const Settings& settings, std::string_view key, std::string_view otherwise);
// A decimal number as a person types one; nothing for anything else.
std::optional<double> typed_number(std::string_view text);

}  // namespace quembra::app
