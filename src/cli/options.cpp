/*
 * Turns option texts into checked values and reports bad input as a UsageError that names the
 * option at fault. List options pass through list_pieces(), and the shadow readers then convert
 * each piece and combine the results. The layer checks compare names with the prefix held in the
 * naming state, so apply_layer_prefix() has to run before is_own_name() or drawing_layer().
 * Refusals thrown as std::invalid_argument by the naming and day rules are caught here and given
 * their option name.
 */
#include "cli/options.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "cli/naming.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"
#include "cli/frame.hpp"
#include "rules/days.hpp"

namespace quembra::cli {

namespace {

// Splits at the first "=", so later ones stay in the selectors. "Trees=03 | Oak, 03 | Elm" gives
// the label "Trees" and the selectors "03 | Oak" and "03 | Elm".
LegendRow legend_row(const std::string& value, std::string_view role, std::string_view option) {
  const auto equals = value.find('=');
  // Without "=" the whole text serves as the label and again as the selector list, so "Trees"
  // alone is a row called Trees that selects Trees.
  const std::string label{core::trimmed_view(equals == std::string::npos ? std::string_view{value}
                                                                         : std::string_view{value}.substr(0, equals))};
  const std::string selector_part = equals == std::string::npos ? value : value.substr(equals + 1);
  std::vector<std::string> selectors = list_pieces(selector_part);
  if (label.empty() || selectors.empty())
    throw UsageError{std::string{option},
                     core::quoted(value) +
                         " is not LABEL=SELECTOR. Write it as \"Future Context=03 | Site Context.Future "
                         "buildings\" -- the legend row on the left, and on the right the layer name or Element ID "
                         "prefix that finds its geometry."};
  return LegendRow{label, label, std::move(selectors), std::string{role}};
}

}  // namespace

std::vector<std::string> list_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // `start` may equal the size after a trailing comma; substr() allows that and gives an empty
  // piece, which is skipped. "9, ,10," therefore yields "9" and "10".
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const auto end = comma == std::string_view::npos ? text.size() : comma;
    std::string piece{core::trimmed_view(text.substr(start, end - start))};
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pieces;
}

std::string hour_label(int hour) {
  if (hour < 12) return std::to_string(hour) + "AM";
  // Noon needs its own case because 12 - 12 would print 0: 12 gives "12PM" and 15 gives "3PM".
  return std::to_string(hour == 12 ? 12 : hour - 12) + "PM";
}

// Checks both lists completely before building anything. The dates "06-21,12-21" with the hours
// "9,12" give four instants: 9AM and 12PM on 06-21, then 9AM and 12PM on 12-21.
std::vector<ClockInstant> read_shadow_instants(std::string_view dates, std::string_view hours) {
  std::vector<std::string> days;
  for (const std::string& piece : list_pieces(dates)) {
    std::optional<std::string> month_day = rules::read_day(piece);
    if (!month_day)
      throw UsageError{"--shadow-date", "--shadow-date takes winter, equinox, summer or MM-DD, comma separated. " +
                                            core::quoted(piece) + " is none of those."};
    days.push_back(*std::move(month_day));
  }
  std::vector<int> whole_hours;
  for (const std::string& piece : list_pieces(hours)) {
    const auto hour = read_whole(piece);
    // An hour past 23 would silently roll the instant into the next day.
    if (!hour || *hour < 0 || *hour > 23)
      throw UsageError{"--shadow-hour",
                       "--shadow-hour takes whole hours, comma separated. " + core::quoted(piece) + " is not one."};
    // The range check above makes this narrowing from 64 bits lossless.
    whole_hours.push_back(static_cast<int>(*hour));
  }
  std::vector<ClockInstant> instants;
  for (const std::string& day : days)
    for (const int hour : whole_hours) instants.push_back(ClockInstant{day, hour, hour_label(hour)});
  return instants;
}

std::optional<std::string> read_study_day(const ParsedCommand& parsed) {
  const std::optional<std::string> text = parsed.text("--date");
  // Empty text counts as not given, unlike an empty --layer-prefix, which is refused.
  if (!text || text->empty()) return std::nullopt;
  try {
    return rules::parse_day(*text);
  } catch (const std::invalid_argument& refusal) {
    // The rule's own wording is kept; the wrapping adds the option it belongs to.
    throw UsageError{"--date", refusal.what()};
  }
}

std::vector<LegendRow> read_legend_rows(const std::vector<std::string>& sources,
                                        const std::vector<std::string>& scenarios) {
  std::vector<LegendRow> rows;
  for (const std::string& value : sources) rows.push_back(legend_row(value, "baseline", "--shadow-source"));
  for (const std::string& value : scenarios) rows.push_back(legend_row(value, "scenario", "--shadow-scenario"));

  // Sources and scenarios share one set, so a scenario may not reuse a source's name either.
  // `twice` is a set as well, so a name used three times is reported once.
  std::set<std::string> seen;
  std::set<std::string> twice;
  for (const LegendRow& row : rows)
    if (!seen.insert(ingest::case_fold(row.key)).second) twice.insert(ingest::case_fold(row.key));
  if (!twice.empty()) {
    const std::vector<std::string> keys{twice.begin(), twice.end()};
    throw UsageError{"--shadow-source", "Two shadow sources are called " + core::quoted_list(keys) +
                                            ". The name is the layer fragment and the Element ID segment, so it has "
                                            "to be unique."};
  }
  return rows;
}

bool is_own_name(std::string_view name) {
  // The blank goes on after collapsing, which would remove it. It makes the prefix end at a word
  // boundary, and a name that is only the prefix does not match.
  const std::string lead = ingest::case_fold(cli::collapse_whitespace(cli::prefix())) + " ";
  return ingest::case_fold(cli::collapse_whitespace(std::string{name})).starts_with(lead);
}

// Only a name from --layer is checked. The default is returned as it is, so the caller must pass a
// layer whose contents the drawing may delete.
std::string drawing_layer(const ParsedCommand& parsed, const std::string& default_layer) {
  const auto named = parsed.text("--layer");
  if (!named) return default_layer;
  const std::string prefix = cli::prefix();
  if (!is_own_name(*named))
    throw UsageError{"--layer", "--layer " + core::quoted(*named) +
                                    " is not one of this tool's layers. The drawing first deletes every fill, text and "
                                    "line on its layer, so it only draws on a layer whose name begins with " +
                                    core::quoted(prefix) + ". Leave --layer out to draw on " +
                                    core::quoted(default_layer) + ", or name one that begins with " +
                                    core::quoted(prefix) + "."};
  // Returned as typed: the collapsed and folded form is used for the comparison alone.
  return *named;
}

std::string apply_layer_prefix(const ParsedCommand& parsed, std::string_view default_prefix) {
  try {
    // Passes the option on as an optional, so "left out" takes the default while empty text goes
    // through to the refusal.
    return cli::set_prefix(parsed.text("--layer-prefix"), std::string{default_prefix});
  } catch (const std::invalid_argument& refusal) {
    throw UsageError{"--layer-prefix", refusal.what()};
  }
}

}  // namespace quembra::cli
