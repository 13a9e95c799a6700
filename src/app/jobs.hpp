// Every ticked study as the exact command lines of the program's own command
// line, one job per line, in the order they run. Pure: it reads the settings,
// the chosen Archicad's port and the project read, so it is tested without a
// screen.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/project_options.hpp"
#include "app/run_queue.hpp"
#include "app/settings.hpp"

namespace quembra::app {

inline constexpr std::string_view APARTMENTS_TABLE = "Apartments.csv";
inline constexpr std::string_view COS_AREAS_TABLE = "COS areas.csv";
inline constexpr std::string_view COS_SCHEDULE_TABLE = "COS schedule.xlsx";
inline constexpr std::string_view AREA_TABLE = "Area calculation.xlsx";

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
inline constexpr std::array<ShadowLegendRow, 7> SHADOW_LEGEND_ROWS{{
    {"EXISTING", true},
    {"FUTURE", true},
    {"EXISTING ON SITE", true},
    {"TOD", false},
    {"SEARS", false},
    {"ADG ENVELOPE", false},
    {"PROPOSED", false},
}};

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
std::vector<std::string> day_args(std::string_view day);
std::vector<std::string> sheet_args(const Settings& settings);
std::vector<std::string> band_args(const Settings& settings);
// The area and yield command line after `common` (port and time-out).
std::vector<std::string> yield_args(const Settings& settings, const std::vector<std::string>& common);

// The jobs the ticks and fields mean; `port` is the picked Archicad's, none when none was found.
std::vector<Job> jobs(const Settings& settings, std::optional<int> port, const ProjectOptions& project);

// Why Run must not start, or nothing: no Archicad found, the add-on missing, or
// the site tools ticked without an address.
std::optional<std::string> refusal_before_run(const Settings& settings, bool archicad_found,
                                              const ProjectOptions& project);

}  // namespace quembra::app
