/*
 * Turns the raw texts and ticks of a Settings into lists, keys and numbers for the jobs. The
 * readers keep no state, so they can be called in any order. Text that does not read leads to a
 * fallback, which differs by field: the text as typed, a default, or an empty result.
 */
#include "app/settings_readers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "app/name_rules.hpp"
#include "archicad/http_transport.hpp"
#include "core/text.hpp"
#include "rules/days.hpp"

namespace quembra::app {

namespace {

void push_unique(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// Ticked days come first, in the order of ASSESSMENT_DAYS, then typed ones. The prefix day_ and
// the name winter ask for the tick day_winter.
std::vector<std::string> days_from(const Settings& settings, std::string_view tick_prefix, std::string_view typed) {
  std::vector<std::string> days;
  for (const rules::AssessmentDay& day : rules::ASSESSMENT_DAYS) {
    if (settings.ticked(std::string(tick_prefix) + std::string(day.name))) days.emplace_back(day.name);
  }
  for (const std::string& piece : listed(settings.text(typed))) {
    const std::optional<std::string> month_day = rules::read_day(piece);
    // A typed date becomes its day name before the comparison, so one that gives the name of a
    // ticked day is not listed twice.
    push_unique(days, month_day ? rules::day_name(*month_day) : piece);
  }
  if (days.empty()) days.emplace_back("winter");
  return days;
}

}  // namespace

std::string shadow_row_key(const ShadowLegendRow& row) { return "shadow_layers_" + core::ascii_lower(row.key); }

// 1 Bedroom with share gives yield_mix_1_bedroom_share. The result must match an entry of
// FIELD_KEYS, or apply drops the saved value.
std::string mix_key(const MixRow& row, std::string_view field) {
  std::string name = core::ascii_lower(row.name);
  std::replace(name.begin(), name.end(), ' ', '_');
  return "yield_mix_" + name + "_" + std::string(field);
}

std::vector<std::string> listed(std::string_view text) { return pieces(text, ","); }

std::vector<std::string> chosen_days(const Settings& settings) { return days_from(settings, "day_", "custom_day"); }

std::vector<std::string> chosen_view_days(const Settings& settings) {
  return days_from(settings, "sun_view_day_", "sun_view_custom_day");
}

PlanKinds plan_kinds(const Settings& settings) {
  std::vector<std::string> named;
  for (const std::string& piece : listed(settings.text("plan_kinds"))) {
    if (piece == "Bands and times") {
      named.insert(named.end(), {std::string(PLAN_TIMES), std::string(PLAN_HEAT), std::string(PLAN_TOTAL)});
    } else if (piece == "Bands by hour") {
      named.insert(named.end(), {std::string(PLAN_HEAT), std::string(PLAN_TOTAL)});
    } else {
      named.push_back(piece);
    }
  }
  const auto has = [&](std::string_view kind) { return std::find(named.begin(), named.end(), kind) != named.end(); };
  // The empty braces keep the defaults of PlanKinds, which are all true, so a blank field or one
  // with only unknown names gives all three kinds.
  if (!has(PLAN_TIMES) && !has(PLAN_HEAT) && !has(PLAN_TOTAL)) return {};
  return {has(PLAN_TIMES), has(PLAN_HEAT), has(PLAN_TOTAL)};
}

std::pair<std::string, std::string> communal_window(const Settings& settings) {
  std::string text = core::trimmed(settings.text("communal_window"));
  // Writing "to" as a dash leaves one separator to look for: 9 to 15 becomes 9 - 15 and gives 9
  // and 15. Two dashes, as in 9-12-15, are refused below.
  for (std::size_t at = text.find("to"); at != std::string::npos; at = text.find("to", at + 1))
    text.replace(at, 2, "-");
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos) return {};
  std::string start = core::trimmed(std::string_view(text).substr(0, dash));
  std::string end = core::trimmed(std::string_view(text).substr(dash + 1));
  if (start.empty() || end.empty()) return {};
  return {start, end};
}

std::vector<std::string> shadow_days(const Settings& settings) {
  std::vector<std::string> days;
  for (const std::string& day : days_from(settings, "shadow_day_", "shadow_dates")) {
    // Names become dates here, so repeats are checked again: two different texts may read as the
    // same date.
    push_unique(days, rules::read_day(day).value_or(day));
  }
  return days;
}

// A storey name wins over a number: a storey called 2 gives its own index, and a text that matches
// no name goes through as typed.
std::string shadow_storey_index(const Settings& settings, const ProjectOptions& project) {
  const std::string typed = settings.text("shadow_storey");
  const std::string name = core::trimmed(typed);
  if (name.empty()) return {};
  for (const auto& [storey, index] : project.storey_indices()) {
    if (storey == name) return std::to_string(index);
  }
  return typed;
}

std::string wait_seconds(const Settings& settings) {
  const std::optional<double> minutes = typed_number(settings.text("archicad_wait_minutes"));
  // A blank, unreadable, zero or negative wait takes the default; 1.5 minutes gives 90 seconds.
  if (!minutes || *minutes <= 0) return core::general(archicad::DEFAULT_TIMEOUT_SECONDS);
  return core::general(*minutes * 60);
}

std::vector<std::string> zone_defaults(const ProjectOptions& project) {
  std::vector<std::string> zoned;
  for (const std::string& layer : project.zone_layers()) {
    if (layer.find("Zone.") != std::string::npos) zoned.push_back(layer);
  }
  return zoned.empty() ? project.zone_layers() : zoned;
}

std::string text_or(const Settings& settings, std::string_view key, std::string_view otherwise) {
  const std::string text = core::trimmed(settings.text(key));
  return text.empty() ? std::string(otherwise) : text;
}

std::optional<double> typed_number(std::string_view text) {
  const std::string written = core::trimmed(text);
  if (written.empty()) return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(written.c_str(), &end);
  // strtod stops at the first character it cannot use, so 12 m is refused because its end is not
  // reached. The finite test refuses nan, inf and 1e999, which overflows to infinity.
  if (end != written.c_str() + written.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

}  // namespace quembra::app
