// Readers and checks of option values that need more than the parser's kinds:
// list options, LABEL=SELECTOR legend rows, pen overrides, and the site command's
// checks in their fixed order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/parser.hpp"
#include "cli/printer.hpp"

namespace quembra::cli {

// The pieces of a comma-separated list, blanks trimmed, empty pieces skipped.
std::vector<std::string> list_pieces(std::string_view text);

// One instant of a shadow study before its time zone is applied: the day
// ("MM-DD"), the whole hour and the label ("9AM", "12PM", "3PM").
struct ClockInstant {
  std::string day;
  int hour = 0;
  std::string label;
};

// The hour on a twelve-hour clock with AM before noon and PM from noon on.
std::string hour_label(int hour);

// --shadow-date and --shadow-hour read together: day by day in the order given,
// the hours in their order within each day. A piece that is no day or no whole
// hour is a UsageError on its option. No instant at all gives an empty list.
std::vector<ClockInstant> read_shadow_instants(std::string_view dates, std::string_view hours);

// --date read as a study day ("MM-DD"), none when not given; a text that is no
// day is a UsageError on --date.
std::optional<std::string> read_study_day(const ParsedCommand& parsed);

// One legend row of a shadow study: a key (the trimmed label), its label and the
// selectors that claim geometry (whole layer names or Element ID prefixes).
struct LegendRow {
  std::string key;
  std::string label;
  std::vector<std::string> selectors;
  std::string role;  // "baseline" for a source, "scenario" for a scenario
};

// Sources first, then scenarios, each in the order given. A blank label or
// selector part, or two keys equal when case folded, is a UsageError.
std::vector<LegendRow> read_legend_rows(const std::vector<std::string>& sources,
                                        const std::vector<std::string>& scenarios);

// The name begins with the run's prefix and a blank, blanks collapsed and case
// folded: a layer, layout or worksheet of this tool's, which a run may empty.
bool is_own_name(std::string_view name);

// --layer, else the default: a drawing clears its layer first, so a layer
// named must begin with the run's prefix and a blank (blanks collapsed, case
// folded); any other is a UsageError on --layer.
std::string drawing_layer(const ParsedCommand& parsed, const std::string& default_layer);

// The prefix of a run from --layer-prefix and the command's default; an empty
// one is a UsageError on --layer-prefix.
std::string apply_layer_prefix(const ParsedCommand& parsed, std::string_view default_prefix);

}  // namespace quembra::cli
