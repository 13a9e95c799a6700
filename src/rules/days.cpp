/*
 * Turns what a user types for a day into "MM-DD" text, and turns that text back into names, titles
 * and short tags. Input goes through read_day, which tidies the text, swaps an alias for its day
 * name, and tries the named dates before a numeric month and day; parse_day wraps it and throws
 * the user's message when nothing matches. The functions that display a day expect the two-digit
 * form read_day produces, because they look dates up by exact text. No state is kept between
 * calls.
 */
#include "rules/days.hpp"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/text.hpp"

namespace quembra::rules {

namespace {

constexpr std::array<std::string_view, 12> MONTHS{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};

// The left side is compared with the output of collapsed_lower, so an alias must be lower case
// with single spaces. The right side must be a name in ASSESSMENT_DAYS, or the alias leads
// nowhere.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> ALIASES{{
    {"midwinter", "winter"},
    {"winter solstice", "winter"},
    {"june", "winter"},
    {"spring", "equinox"},
    {"spring equinox", "equinox"},
    {"september", "equinox"},
    {"midsummer", "summer"},
    {"summer solstice", "summer"},
    {"december", "summer"},
}};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A run of blanks is only remembered, and written as one space when another character follows, so
// blanks at either end vanish: "  Winter   Solstice " becomes "winter solstice". Bytes outside A
// to Z pass unchanged.
std::string collapsed_lower(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (const char c : text) {
    if (is_space(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// A whole number of ASCII digits with blanks around it; other digits and signs are
// not. Only the size of a month or a day is of interest, so longer ones are none.
std::optional<int> small_whole(std::string_view part) {
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  if (part.empty()) return std::nullopt;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
  // Leading zeros are gone by now, so "007" passes as 7 while "123" is refused. Two digits at most
  // also keep the sum below from overflowing.
  if (part.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : part) value = value * 10 + (c - '0');
  return value;
}

// The month must be from 1 to 12, as the index is not checked. 2024 is a leap year, so 02-29
// counts as a day.
int days_in_month_of_2024(int month) {
  static constexpr std::array<int, 12> days{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[static_cast<std::size_t>(month - 1)];
}

std::string two_digits(int n) {
  std::string out = std::to_string(n);
  if (out.size() < 2) out.insert(out.begin(), '0');
  return out;
}

// Month and day of a valid "MM-DD"; std::invalid_argument otherwise.
std::pair<int, int> month_and_day(std::string_view month_day) {
  auto digit = [&](std::size_t i) { return month_day[i] >= '0' && month_day[i] <= '9'; };
  // The length is tested first because the later tests index into the text. Unlike read_day, this
  // takes no "6-21": both parts need two digits.
  if (month_day.size() != 5 || month_day[2] != '-' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) {
    throw std::invalid_argument("not a month-day: " + core::quoted(month_day));
  }
  const int month = (month_day[0] - '0') * 10 + (month_day[1] - '0');
  const int day = (month_day[3] - '0') * 10 + (month_day[4] - '0');
  if (month < 1 || month > 12 || day < 1 || day > days_in_month_of_2024(month)) {
    throw std::invalid_argument("not a month-day: " + core::quoted(month_day));
  }
  return {month, day};
}

const AssessmentDay* named_day(std::string_view month_day) {
  for (const AssessmentDay& d : ASSESSMENT_DAYS) {
    if (d.date == month_day) return &d;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> read_day(std::string_view text) {
  std::string key = collapsed_lower(text);
  for (const auto& [alias, name] : ALIASES) {
    // The loop goes on with the replaced key. That is harmless while no day name is itself an
    // alias on the left side.
    if (key == alias) key = std::string(name);
  }
  for (const AssessmentDay& d : ASSESSMENT_DAYS) {
    if (key == d.name) return std::string(d.date);
  }
  const auto dash = key.find('-');
  // Exactly one dash is allowed, so "2024-06-21" is no day. " 6 - 21 " is accepted and comes out
  // as "06-21".
  if (dash != std::string::npos && key.find('-', dash + 1) == std::string::npos) {
    const auto month = small_whole(std::string_view(key).substr(0, dash));
    const auto day = small_whole(std::string_view(key).substr(dash + 1));
    if (month && day && *month >= 1 && *month <= 12 && *day >= 1 && *day <= days_in_month_of_2024(*month)) {
      return two_digits(*month) + "-" + two_digits(*day);
    }
  }
  return std::nullopt;
}

std::string parse_day(std::string_view text) {
  if (std::optional<std::string> month_day = read_day(text)) return *std::move(month_day);
  std::vector<std::string> names;
  for (const AssessmentDay& d : ASSESSMENT_DAYS) names.emplace_back(d.name);
  throw std::invalid_argument("A day is one of " + core::join(names, ", ") + ", or MM-DD. " + core::quoted(text) +
                              " is neither.");
}

std::string day_name(std::string_view month_day) {
  if (const AssessmentDay* d = named_day(month_day)) return std::string(d->name);
  return std::string(month_day);
}

std::string day_title(std::string_view month_day) {
  // Run before the lookup so that malformed text throws; day_name, by contrast, returns unknown
  // text as it is.
  const auto [month, day] = month_and_day(month_day);
  if (const AssessmentDay* d = named_day(month_day)) return std::string(d->title);
  return std::to_string(day) + " " + std::string(MONTHS[static_cast<std::size_t>(month - 1)]);
}

// Month 0 becomes a huge index after the cast, so at() throws for it just as it does for 13.
std::string_view month_name(int month) { return MONTHS.at(static_cast<std::size_t>(month - 1)); }

std::string day_tag(std::string_view month_day) {
  const auto [month, day] = month_and_day(month_day);
  return std::to_string(day) + " " + std::string(MONTHS[static_cast<std::size_t>(month - 1)].substr(0, 3));
}

Ruleset with_day(const Ruleset& ruleset, std::string_view month_day) {
  // The texts are compared, not the dates: a ruleset written with "6-21" does not equal "06-21"
  // and yields a copy.
  if (ruleset.assessment().date() == month_day) return ruleset;
  return ruleset.with_assessment(ruleset.assessment().with_date(std::string(month_day)));
}

}  // namespace quembra::rules
