// The named study days, so that "winter" means one date on the command line, in
// the window, in the agent server and on a sheet. A day travels as "MM-DD".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ruleset.hpp"

namespace quembra::rules {

struct AssessmentDay {
  std::string_view name;
  std::string_view date;
  std::string_view title;
};

// In the order choices are offered. The drawing convention's 21sts, not the
// astronomical instants.
inline constexpr std::array<AssessmentDay, 3> ASSESSMENT_DAYS{{
    {"winter", "06-21", "Winter solstice, 21 June"},
    {"equinox", "09-21", "Spring equinox, 21 September"},
    {"summer", "12-21", "Summer solstice, 21 December"},
}};

inline constexpr std::string_view DAY_HELP =
    "The day to study: winter (21 June, the ruleset's own), equinox (21 September) or summer (21 December), or any "
    "MM-DD. Every name, layer and property a run other than the ruleset's day makes carries the day, so the two do "
    "not overwrite each other.";

// The "MM-DD" of a day name, an alias or a month-day; std::invalid_argument with
// the message the user sees otherwise.
std::string parse_day(std::string_view text);
// The same, with no value for text that names no day.
std::optional<std::string> read_day(std::string_view text);

// winter, equinox or summer for their dates; any other day unchanged.
std::string day_name(std::string_view month_day);

// "Summer solstice, 21 December" for a named date, else "5 March".
std::string day_title(std::string_view month_day);

// The English name of a month from 1 to 12: "June"; std::out_of_range otherwise.
std::string_view month_name(int month);

// The short stamp names carry: "21 Jun", "5 Mar".
std::string day_tag(std::string_view month_day);

// The rules assessed on another day: the ruleset itself on its own date, else a
// copy with only the date changed, not validated again.
Ruleset with_day(const Ruleset& ruleset, std::string_view month_day);

}  // namespace quembra::rules
