/*
 * Takes a study from its parsed options to its printed report and result files. scene_options
 * gathers the option values and scene_config checks them and fills in defaults, while ruleset_for
 * loads the rules and applies a day or window override. set_day_and_print_notices then makes the
 * day tag known to the whole process, and day_tagged reads it back, so it has to run before an
 * output is named. A bad option value leaves as a UsageError naming the option; a georeferencing,
 * scene setting or ruleset error inside reporting_input_errors is printed and becomes an
 * ExitRequest.
 */
#include "cli/study_steps.hpp"

#include <cmath>

#include <fmt/format.h>

#include "cli/naming.hpp"
#include "cli/frame.hpp"
#include "cli/printer.hpp"
#include "core/solar.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"
#include "ingest/errors.hpp"
#include "report/apartment_files.hpp"
#include "report/header.hpp"
#include "rules/days.hpp"

namespace quembra::cli {

namespace {

// Samples are laid and reported in whole millimetres.
bool rounds_to_no_millimetre(double metres) { return core::round_to(metres * 1000.0) < 1.0; }

// An empty list passes, since it stands for the default. A name that is nothing but whitespace is
// refused wherever it stands in the list.
void check_names(std::string_view option, const std::vector<std::string>& names, std::string_view what) {
  for (const std::string& name : names) {
    if (!core::collapse_whitespace(name).empty()) continue;
    throw UsageError{std::string(option),
                     fmt::format("takes {} and got {}, which matches nothing; leave the option out for the default",
                                 what, core::quoted(name))};
  }
}

}  // namespace

std::optional<std::filesystem::path> path_option(const ParsedCommand& parsed, std::string_view name) {
  const auto text = parsed.text(name);
  if (!text) return std::nullopt;
  return std::filesystem::path(*text);
}

// Fields not named here, such as patch_grid, exclude_below and apartment_storeys, keep the
// defaults of SceneOptions; a command that needs them sets them before scene_config copies them
// on. C++20 wants designated fields in declaration order.
SceneOptions scene_options(const ParsedCommand& parsed) {
  // Asked of the signature first, so a command that does not declare the option gets no radius
  // instead of a read of an undeclared name.
  const bool has_radius = parsed.command().option("--context-radius") != nullptr;
  return SceneOptions{
      .timezone = parsed.text("--timezone").value_or(""),
      .living_room_names = parsed.list("--living-room"),
      .livable_suffix = parsed.text("--livable-suffix"),
      .balcony_prefixes = parsed.list("--balcony"),
      .apartment_zone_layers = parsed.list("--apartment-zone-layer"),
      .apartment_zone_names = parsed.list("--apartment-zone-name"),
      .open_space_zone_layers = parsed.list("--open-space-zone-layer"),
      .open_space_zone_names = parsed.list("--open-space-zone-name"),
      .grid = parsed.real("--grid").value_or(core::DEFAULT_GRID_SPACING_M),
      .offset = parsed.real("--offset").value_or(core::DEFAULT_SURFACE_OFFSET_M),
      .context_radius = has_radius ? parsed.real("--context-radius") : std::nullopt,
      .exclude_above = parsed.real("--exclude-above"),
  };
}

// The range checks are written as !(x > 0) and not as x <= 0, because NaN compares false with
// everything and is refused this way too.
ingest::SceneConfig scene_config(const SceneOptions& options) {
  // A grid of no spacing would lay infinitely many samples: refuse it before any work.
  if (!(options.grid > 0.0)) {
    throw UsageError{"--grid", fmt::format("takes a spacing in metres above 0, got {}", core::general(options.grid))};
  }
  // A positive spacing can still vanish in whole millimetres: 0.0004 m is 0.4 mm and rounds to 0.
  if (rounds_to_no_millimetre(options.grid)) {
    throw UsageError{"--grid", fmt::format("takes a spacing of at least 1 mm (0.001 m; the default is {}), got {}, "
                                           "which rounds to 0 mm",
                                           core::general(core::DEFAULT_GRID_SPACING_M), core::general(options.grid))};
  }
  // Zero gets past the sign test and is refused by the rounding. The sign also picks the message's
  // ending: -0.05 lies behind the glazing, 0.0004 rounds to 0 mm.
  if (!(options.offset >= 0.0) || rounds_to_no_millimetre(options.offset)) {
    throw UsageError{"--offset",
                     fmt::format("takes an outward offset from the glazing of at least 1 mm (0.001 m; the "
                                 "default is {}), got {}, {}",
                                 core::general(core::DEFAULT_SURFACE_OFFSET_M), core::general(options.offset),
                                 options.offset < 0.0 ? "which lies behind the glazing" : "which rounds to 0 mm")};
  }
  // Below one grid step a radius reaches no further than the building itself.
  if (options.context_radius && !(*options.context_radius >= options.grid)) {
    // A radius equal to the spacing passes: with a grid of 0.5 m, 0.5 is accepted and 0.4 ends up
    // here. An unset radius skips the check.
    throw UsageError{"--context-radius",
                     fmt::format("takes a distance in metres of at least the grid spacing ({} m), got {}, which "
                                 "would leave out all the context; leave the option out to keep every occluder",
                                 core::general(options.grid), core::general(*options.context_radius))};
  }
  check_names("--living-room", options.living_room_names, "a zone name or category");
  check_names("--balcony", options.balcony_prefixes, "an element-name prefix");
  // The fallback stands in for an empty list and is not added to a given one: a run with the
  // single living room name "Lounge" no longer matches "Living Room".
  const auto or_default = [](const std::vector<std::string>& given, const char* fallback) {
    return given.empty() ? std::vector<std::string>{fallback} : given;
  };
  return ingest::SceneConfig{
      .timezone = options.timezone,
      .living_room_space_names = or_default(options.living_room_names, "Living Room"),
      .livable_opening_suffix = options.livable_suffix,
      .balcony_name_prefixes = or_default(options.balcony_prefixes, "Balcony"),
      .apartment_zone_layers = options.apartment_zone_layers,
      .apartment_zone_names = options.apartment_zone_names,
      .apartment_storeys = options.apartment_storeys,
      .open_space_zone_layers = options.open_space_zone_layers,
      .open_space_zone_names = options.open_space_zone_names,
      .floor_patch_spacing_m = options.patch_grid,
      .exclude_below_m = options.exclude_below,
      .exclude_above_m = options.exclude_above,
      .grid_spacing_m = options.grid,
      .surface_offset_m = options.offset,
      .context_radius_m = options.context_radius,
  };
}

// Compares the paths that will really be written, so two names that meet only after the day tag is
// added are caught as well. Outputs without a path are skipped. It has to run before the first
// output is written, since it is what keeps a run from overwriting its own input.
void check_outputs(std::span<const NamedPath> inputs, std::span<const NamedPath> outputs) {
  namespace fs = std::filesystem;
  // The same file, whatever route names it: links and ".." followed, hard links matched.
  const auto same = [](const fs::path& a, const fs::path& b) {
    // The error_code overloads keep a missing or unreadable path from throwing. Two existing files
    // are compared by identity, which is what matches hard links.
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error)) return true;
    // An output often does not exist yet, so the fallback compares names; weakly_canonical
    // resolves the part of the path that exists and tidies the rest.
    const fs::path ra = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path rb = fs::weakly_canonical(fs::absolute(b, error), error);
    // A path that cannot be resolved comes back empty; without the first test two such failures
    // would count as the same file.
    return !ra.empty() && ra == rb;
  };
  const auto final_path = [](const NamedPath& file) { return file.written.value_or(*file.path); };
  // The path as given, and where it lands when that differs.
  const auto shown = [&](const NamedPath& file) {
    const std::string given = core::quoted(file.path->string());
    if (!file.written || *file.written == *file.path) return given;
    return given + " (written as " + core::quoted(file.written->string()) + ")";
  };
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedPath& output = outputs[i];
    if (!output.path) continue;
    if (output.path->empty()) {
      throw UsageError{output.name, "takes a file path and got an empty text; leave the option out to write no file"};
    }
    for (const NamedPath& input : inputs) {
      if (!input.path || !same(final_path(output), *input.path)) continue;
      throw UsageError{output.name, fmt::format("{} is {} {} of this run; writing there would destroy it. Give "
                                                "another file",
                                                shown(output), input.name, core::quoted(input.path->string()))};
    }
    // Looking only at earlier outputs meets each pair once and puts the error on the later of the
    // two.
    for (std::size_t j = 0; j < i; ++j) {
      if (!outputs[j].path || !same(final_path(output), final_path(outputs[j]))) continue;
      // One option's two routes to one file (an export whose name has the model file's extension).
      if (outputs[j].name == output.name && *outputs[j].path == *output.path) continue;
      // The other path is spelt out only when it reads differently: "a.csv" against "./a.csv"
      // shows both, "a.csv" against itself shows it once.
      const std::string other = shown(outputs[j]) == shown(output) ? "" : " " + shown(outputs[j]);
      throw UsageError{output.name, fmt::format("{} is also the file of {}{}; one would overwrite the other. Give "
                                                "each its own file",
                                                shown(output), outputs[j].name, other)};
    }
  }
}

// Keeps the path as typed beside the tagged one, so check_outputs can compare the second and its
// messages can show both. The tag is read at this call, so the day must be set by then.
NamedPath day_tagged_output(std::string name, const std::optional<std::filesystem::path>& path) {
  return {std::move(name), path, path ? std::optional{day_tagged(*path)} : std::nullopt};
}

// Puts the second table beside the first: "out/sun.csv" gives "out/sun-areas.csv". Only the last
// extension is dropped, so "a.b.csv" gives "a.b-areas.csv".
std::filesystem::path areas_table(const std::filesystem::path& csv) {
  std::filesystem::path areas = csv;
  areas.replace_filename(csv.stem().string() + "-areas.csv");
  return areas;
}

int study_year(std::optional<std::int64_t> year) {
  const std::int64_t value = year.value_or(core::DEFAULT_STUDY_YEAR);
  if (value < core::FIRST_STATED_YEAR || value > core::LAST_STATED_YEAR) {
    throw UsageError{"--year", fmt::format("{} is outside {} to {}, the years the solar position algorithm is stated "
                                           "for",
                                           value, core::FIRST_STATED_YEAR, core::LAST_STATED_YEAR)};
  }
  // Narrowed only after the range check on the 64-bit value; the other way round a huge number
  // could wrap into an allowed year.
  return static_cast<int>(value);
}

// An unset option becomes an empty text, which ruleset_for reads as the ruleset's own day. A date
// given as blank is therefore stopped here, or it could pass for no date at all. Other texts go on
// unparsed, and ruleset_for checks them.
std::string study_date(const std::optional<std::string>& text) {
  if (!text) return {};
  if (core::collapse_whitespace(*text).empty()) {
    // The study day's own refusal says what a day is.
    try {
      rules::parse_day(*text);
    } catch (const std::invalid_argument& error) {
      throw UsageError{"--date", error.what()};
    }
  }
  return *text;
}

// Throws std::invalid_argument and leaves it to the caller to tie the error to an option, as
// ruleset_for does. That function calls it only for an overridden window, so a caller that wants
// the ruleset's own window checked must call it directly.
void check_window(const rules::Ruleset& ruleset) {
  const rules::Assessment& day = ruleset.assessment();
  const int minutes = day.window_minutes();
  if (minutes > 0) return;
  throw std::invalid_argument(
      fmt::format("the window {} to {} is {} minutes long. Every area would report no sun at "
                  "all.",
                  day.window_start(), day.window_end(), core::general(minutes)));
}

namespace {

// The ExitRequest replaces the error being handled and carries only the exit code, so the message
// has to be printed first.
[[noreturn]] void input_error(std::string_view prefix, const std::exception& error) {
  printer().error(fmt::format("{}{}", prefix, error.what()));
  throw ExitRequest{EXIT_BAD_INPUT};
}

}  // namespace

// Only these three error types are translated; an exception of another type passes through to the
// caller unchanged.
void reporting_input_errors(const std::function<void()>& step) {
  try {
    step();
  } catch (const ingest::GeoreferencingError& error) {
    input_error(GEOREFERENCING_PREFIX, error);
  } catch (const ingest::SceneConfigError& error) {
    input_error(SCENE_SETTING_PREFIX, error);
  } catch (const rules::RulesetError& error) {
    input_error(RULESET_PREFIX, error);
  }
}

// Applies the day first and the window on top of it, so one run may change both. An empty text
// means no override. Notices are collected and not printed here; set_day_and_print_notices does
// that with the result.
ChosenRules ruleset_for(std::string_view name_or_path, std::string_view date_text, std::string_view window_start,
                        std::string_view window_end) {
  // Carries the ruleset out of the step, which returns nothing. It is filled whenever the line
  // after the step is reached, because a failed load leaves by exception.
  std::optional<rules::Ruleset> loaded;
  reporting_input_errors([&] { loaded.emplace(rules::load_ruleset(name_or_path)); });
  rules::Ruleset ruleset = *loaded;
  // A run on the ruleset's own day names nothing with a day.
  std::string tag;
  std::vector<std::string> notices;

  if (!date_text.empty()) {
    std::string day;
    try {
      day = rules::parse_day(date_text);
    } catch (const std::invalid_argument& error) {
      throw UsageError{"--date", error.what()};
    }
    const std::string own = ruleset.assessment().date();
    // Compares the parsed day and not the text as typed, so asking for the ruleset's own day
    // counts as no change: no tag, no notice.
    if (day != own) {
      ruleset = rules::with_day(ruleset, day);
      tag = rules::day_tag(day);
      notices.push_back(
          fmt::format("  assessed on {}; {} itself says {}. These figures are not that ruleset's "
                      "criterion, and every name this run makes says {}.",
                      rules::day_title(day), ruleset.name(), rules::day_title(own), core::quoted(tag)));
    }
  }

  if (!window_start.empty() || !window_end.empty()) {
    const rules::Assessment& own = ruleset.assessment();
    const std::string own_start = own.window_start();
    const std::string own_end = own.window_end();
    // Either end may be given alone. With an own window of 09:00 to 17:00 and only a start of
    // 10:00, the result is 10:00 to 17:00.
    rules::Ruleset changed = ruleset.with_assessment(
        own.with_window(window_start.empty() ? own_start : std::string(window_start),
                        window_end.empty() ? own_end : std::string(window_end)));
    // The two times are read only for the exception an unreadable one raises; their values are
    // dropped. The changed ruleset replaces the old one after these checks pass.
    try {
      (void)changed.assessment().start_time();
      (void)changed.assessment().end_time();
      check_window(changed);
    } catch (const std::invalid_argument& error) {
      throw UsageError{"--window-start", error.what()};
    }
    // Unlike a changed day, a changed window sets no tag, so day_tagged does not mark it in file
    // names.
    notices.push_back(fmt::format(
        "  assessment window overridden to {}-{}; {} itself says {}-{}. These figures are "
        "not that ruleset's criterion.",
        changed.assessment().window_start(), changed.assessment().window_end(), ruleset.name(), own_start, own_end));
    ruleset = std::move(changed);
  }
  return ChosenRules{std::move(ruleset), std::move(tag), std::move(notices)};
}

// The tag is handed on even when empty, which day_tagged takes as no day to add.
void set_day_and_print_notices(const ChosenRules& chosen) {
  cli::set_day(chosen.day_tag);
  for (const std::string& notice : chosen.notices) printer().notice(notice);
}

// Each piece is printed as a line of its own, so a style opens and closes on every line. An empty
// text still prints one empty line, and "a\n" prints "a" and then an empty line.
void print_lines(std::string_view text, const Style& style) {
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find('\n', at);
    printer().line(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at), style);
    if (end == std::string_view::npos) return;
    at = end + 1;
  }
}

// With the tag T, "out/sun.csv" becomes "out/sun T.csv". A stem that already holds the tag is left
// alone, so tagging a path twice changes nothing. check_outputs depends on this giving the same
// name beforehand as report_assessment writes later.
std::filesystem::path day_tagged(const std::filesystem::path& path) {
  const std::string tag = cli::day();
  const std::string stem = path.stem().string();
  if (tag.empty() || stem.find(tag) != std::string::npos) return path;
  return path.parent_path() / fmt::format("{} {}{}", stem, tag, path.extension().string());
}

namespace {

std::string apartment_line(const rules::ApartmentResult& apartment) {
  // Names pad by code points; the figures are ASCII, so fmt's own width serves them.
  const std::string& name = apartment.apartment_name();
  const std::size_t width = core::code_point_count(name);
  const auto open_space = apartment.open_space_minutes();
  // A name of 10 code points gets 14 spaces to fill 24. A longer one gets none, and the test
  // before the subtraction keeps the unsigned difference from wrapping round to a huge count.
  // Missing open space minutes show as "--", unlike a measured 0.0.
  return fmt::format("  {}{} living {:>7} min | open space {:>7} min | {}", name,
                     std::string(width < 24 ? 24 - width : 0, ' '), core::fixed(apartment.living_room_minutes(), 1),
                     open_space ? core::fixed(*open_space, 1) : std::string("--"),
                     apartment.meets_minimum() ? "PASS" : "fail");
}

}  // namespace

// The report always goes to the printer; files are written only for the paths given. Those paths
// are taken untagged and tagged here, so the day has to be set before the call.
void report_assessment(const PipelineResult& result, std::string_view timezone, std::string_view area_key,
                       const std::optional<std::filesystem::path>& csv_path,
                       const std::optional<std::filesystem::path>& json_path) {
  Printer& out = printer();
  print_lines(result.model.describe(timezone));
  out.line("");
  print_lines(result.scene.describe());
  out.line("");
  print_lines(result.ruleset.describe(area_key));
  out.line("");
  out.line(fmt::format("  {} sun positions on {}", result.sun_position_count, iso_date(result.assessment_date)));
  out.line("");
  for (const rules::ApartmentResult& apartment : result.assessment.apartments()) out.line(apartment_line(apartment));
  out.line("");
  const bool complies = result.assessment.complies();
  print_lines(result.assessment.summary(), {.colour = complies ? Colour::green : Colour::red, .bold = true});

  if (!csv_path && !json_path) return;
  // One header for both files, so their generated_at agree.
  const report::Header header = report::build_header(result.assessment, result.ruleset,
                                                     result.scene.orientation.describe(), result.scene.provenance,
                                                     result.scene.config.describe(), report::generation_time());
  out.line("");
  if (csv_path) {
    // The message shows the path the writer returned, not the one the user typed, so the day tag
    // is visible in it.
    const auto written = report::write_csv(day_tagged(*csv_path), result.assessment, header);
    out.line("  wrote " + written.string());
  }
  if (json_path) {
    const auto written = report::write_json(day_tagged(*json_path), result.assessment, header);
    out.line("  wrote " + written.string());
  }
}

}  // namespace quembra::cli
