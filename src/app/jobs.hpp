// Every ticked study as the exact command lines of the program's own command
// line, one job per line, in the order they run. Pure: it reads the settings,
// the chosen Archicad's port and the project read, so it is tested without a
// screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/project_options.hpp"
#include "app/run_queue.hpp"
#include "app/settings.hpp"
// The window pages read the fields' rows and keys through this header too.
#include "app/settings_readers.hpp"

namespace quembra::app {

inline constexpr std::string_view APARTMENTS_TABLE = "Apartments.csv";
inline constexpr std::string_view COS_AREAS_TABLE = "COS areas.csv";
inline constexpr std::string_view COS_SCHEDULE_TABLE = "COS schedule.xlsx";
inline constexpr std::string_view AREA_TABLE = "Area calculation.xlsx";

// A long option and its value as a child's command line carries them: two
// words, or one in the "=" form when the value begins with "-", so no value can
// ever be read as an option ("--label=--help").
std::vector<std::string> option_words(std::string_view option, std::string_view value);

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
