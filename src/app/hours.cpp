/*
 * Turns loosely typed hours into one HH:MM spelling, handing back what it cannot read, and builds
 * the hour buttons, whose clock values use that same two-digit form so the two compare equal as
 * text.
 */
#include "app/hours.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "app/name_rules.hpp"
#include "core/text.hpp"

namespace quembra::app {

namespace {

// A run of ASCII digits as a number; nothing for an empty run, anything else, or
// a number too long to be an hour of any kind.
std::optional<unsigned> digits(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  unsigned value = 0;
  // An overflowing run is an error here rather than a wrapped number, so 99999999999 gives nothing
  // and clock_text returns the text as typed.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string clock_text(std::string_view text) {
  const std::string_view kept = core::trimmed_view(text);
  const std::string low = core::ascii_lower(kept);
  std::string_view rest = low;
  const bool afternoon = rest.ends_with("pm");
  // The second trim lets "3 pm" leave a bare "3" for digits, which refuses spaces.
  if (afternoon || rest.ends_with("am")) rest = core::trimmed_view(rest.substr(0, rest.size() - 2));
  const auto colon = rest.find(':');
  const auto hour = digits(rest.substr(0, colon));
  // No colon means minute 0, but "9:" has an empty run after it and is handed back.
  const auto minute = colon == std::string_view::npos ? std::optional<unsigned>{0} : digits(rest.substr(colon + 1));
  if (!hour || !minute) return std::string{kept};
  // Adding 12 only below 12 keeps 12pm at 12 and 15pm at 15.
  const unsigned h = afternoon && *hour < 12 ? *hour + 12 : *hour;
  return fmt::format("{:02}:{:02}", h, *minute);
}

std::vector<Choice> hour_choices(bool clock) {
  std::vector<Choice> choices;
  for (int hour = 6; hour <= 19; ++hour) {
    std::string said = hour < 12    ? fmt::format("{} in the morning", hour)
                       : hour == 12 ? std::string{"Midday"}
                                    : fmt::format("{} in the afternoon", hour - 12);
    said.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(said.front())));
    choices.emplace_back(clock ? fmt::format("{:02}:00", hour) : std::to_string(hour), std::to_string(hour),
                         said + ". Press to include it.");
  }
  return choices;
}

}  // namespace quembra::app
