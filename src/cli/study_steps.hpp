// The steps `run` shares with the study commands, so a result computed from a
// live project is set up and reported in the same words and order as one from a file.
#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ingest/scene_config.hpp"
#include "pipeline/pipeline.hpp"
#include "cli/parser.hpp"
#include "cli/printer.hpp"
#include "rules/ruleset.hpp"
#include "core/sampling.hpp"

namespace quembra::cli {

// The scene options as the commands take them; empty lists take the defaults.
struct SceneOptions {
  std::string timezone;
  std::vector<std::string> living_room_names{};
  std::optional<std::string> livable_suffix{};
  std::vector<std::string> balcony_prefixes{};
  std::vector<std::string> apartment_zone_layers{};
  std::vector<std::string> apartment_zone_names{};
  std::vector<std::string> apartment_storeys{};
  std::vector<std::string> open_space_zone_layers{};
  std::vector<std::string> open_space_zone_names{};
  double grid = core::DEFAULT_GRID_SPACING_M;
  double offset = core::DEFAULT_SURFACE_OFFSET_M;
  std::optional<double> context_radius{};
  std::optional<double> exclude_above{};
  std::optional<double> exclude_below{};
  std::optional<double> patch_grid{};
};

// A path option as given, none when absent.
std::optional<std::filesystem::path> path_option(const ParsedCommand& parsed, std::string_view name);

// The scene options of a study command as given: one reading, so `run` and the
// commands that export first cannot differ on the setting.
SceneOptions scene_options(const ParsedCommand& parsed);

// Refuses, as a UsageError on the option, a grid or offset that rounds to 0 mm,
// a negative offset or context radius, and an empty living-room or balcony name.
ingest::SceneConfig scene_config(const SceneOptions& options);

// The rules a run decided on, and what the run has to say about them.
struct ChosenRules {
  rules::Ruleset ruleset;
  std::string day_tag;               // "21 Dec"; empty on the ruleset's own day
  std::vector<std::string> notices;  // each a line saying the figures are not the ruleset's criterion
};

// A file a run reads or writes, named for messages ("the model file", "--csv").
struct NamedPath {
  std::string name;
  std::optional<std::filesystem::path> path;
  // Where the run writes it, when that is not `path` as given: the day tag added,
  // or a name derived from another output's.
  std::optional<std::filesystem::path> written = std::nullopt;
};

// An output written at its day-tagged path; the day must be set.
NamedPath day_tagged_output(std::string name, const std::optional<std::filesystem::path>& path);

// The floor's area table beside a --csv: "o.csv" gives "o-areas.csv".
std::filesystem::path areas_table(const std::filesystem::path& csv);

// An output given as an empty text, or one landing on an input of the run or on
// an earlier output, is a UsageError on that output's option naming both. Called
// before anything is read, and again once the day is set, each time with every
// output where it will finally be written (an option may list several). An
// option listed twice at one file is one file.
void check_outputs(std::span<const NamedPath> inputs, std::span<const NamedPath> outputs);

// The --year of a study (2024 when absent), refused outside the solar algorithm's years.
int study_year(std::optional<std::int64_t> year);

// The --date text, empty when absent; a given text that is empty is no day.
std::string study_date(const std::optional<std::string>& text);

// The rules of a run: loaded (a RulesetError ends the command with code 2), on the
// day asked for, with the window asked for. Prints nothing and sets nothing.
ChosenRules ruleset_for(std::string_view name_or_path, std::string_view date_text = {},
                        std::string_view window_start = {}, std::string_view window_end = {});

// Sets the run's day tag (none on the ruleset's own day) and prints the notices in bold yellow.
void set_day_and_print_notices(const ChosenRules& chosen);

// std::invalid_argument when the window has no length.
void check_window(const rules::Ruleset& ruleset);

// The model, scene, ruleset and sun lines, one line per apartment, the verdict,
// then the per-apartment files asked for, under one header, at day-tagged paths.
void report_assessment(const PipelineResult& result, std::string_view timezone, std::string_view area_key,
                       const std::optional<std::filesystem::path>& csv_path,
                       const std::optional<std::filesystem::path>& json_path);

// results.csv becomes "results 21 Dec.csv" while the day tag is "21 Dec", unless
// the stem already holds it.
std::filesystem::path day_tagged(const std::filesystem::path& path);

// One printed line per line of the text, each in the style.
void print_lines(std::string_view text, const Style& style = {});

// Runs the step; a georeferencing, scene-setting or ruleset error is printed in red
// after its fixed prefix and ends the command with code 2.
void reporting_input_errors(const std::function<void()>& step);

}  // namespace quembra::cli
