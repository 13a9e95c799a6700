/*
 * Gives the ruleset types their behaviour: reading dates and clock times out of the stored texts,
 * finding areas and criteria by key, and printing the summary block. An Assessment keeps its texts
 * as given, and its accessors parse them anew on each call, so a bad date or window surfaces as
 * std::invalid_argument at that point. A Ruleset lookup that finds nothing throws RulesetError
 * instead. Changes are made on copies, which leaves the original object untouched.
 */
#include "rules/ruleset.hpp"

#include <algorithm>
#include <charconv>

#include "core/text.hpp"

namespace quembra::rules {

std::string_view word(Continuity value) { return value == Continuity::CUMULATIVE ? "cumulative" : "continuous"; }
std::string_view word(Weighting value) { return core::weighting_name(value); }
std::string_view word(Requires value) { return value == Requires::BOTH ? "both" : "either"; }
std::string_view word(MissingOpenSpacePolicy value) {
  switch (value) {
    case MissingOpenSpacePolicy::LIVING_ROOM_ONLY: return "living_room_only";
    case MissingOpenSpacePolicy::EXCLUDED: return "excluded";
    case MissingOpenSpacePolicy::NON_COMPLIANT: return "non_compliant";
  }
  // Reached only by a value outside the enumeration, since the switch returns for each of its
  // three members.
  return "";
}

namespace {

bool digits_only(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reports no failure: text that does not start with a number, or one too big for int, gives 0.
// Callers therefore check for digits and limit the length first.
int to_int(std::string_view s) {
  int value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

// Takes its list by value because it sorts it; the messages show keys alphabetically rather than
// in file order.
std::string joined_keys(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return core::join(keys, ", ");
}

template <class T>
std::vector<std::string> keys_of(const Keyed<T>& entries) {
  std::vector<std::string> keys;
  for (const auto& entry : entries) keys.push_back(entry.first);
  return keys;
}

}  // namespace

std::chrono::microseconds ClockTime::since_midnight() const {
  return std::chrono::hours(hour) + std::chrono::minutes(minute) + std::chrono::seconds(second) +
         std::chrono::microseconds(microsecond);
}

ClockTime parse_clock_time(std::string_view text) {
  // HH:MM, HH:MM:SS or HH:MM:SS.ffffff; every field two digits.
  auto refuse = [&] {
    return std::invalid_argument(core::quoted(text) + " is not a clock time; write it as HH:MM, such as 09:00");
  };
  ClockTime t;
  // The length check comes first so that the colon test and the two substr calls stay inside the
  // text.
  if (text.size() < 5 || text[2] != ':') throw refuse();
  const auto hh = text.substr(0, 2);
  const auto mm = text.substr(3, 2);
  if (!digits_only(hh) || !digits_only(mm)) throw refuse();
  t.hour = to_int(hh);
  t.minute = to_int(mm);
  std::string_view rest = text.substr(5);
  if (!rest.empty()) {
    if (rest.size() < 3 || rest[0] != ':' || !digits_only(rest.substr(1, 2))) throw refuse();
    t.second = to_int(rest.substr(1, 2));
    rest = rest.substr(3);
    if (!rest.empty()) {
      const auto fraction = rest.substr(1);
      // A comma is accepted as well as a point. More than six digits are refused rather than
      // rounded, since microseconds are the finest unit stored.
      if ((rest[0] != '.' && rest[0] != ',') || !digits_only(fraction) || fraction.size() > 6) throw refuse();
      std::string micro(fraction);
      // Padding on the right turns the fraction into microseconds: "5" becomes "500000", half a
      // second, and "05" becomes "050000".
      micro.resize(6, '0');
      t.microsecond = to_int(micro);
    }
  }
  // Both 24:00 and a leap second such as 23:59:60 are refused.
  if (t.hour > 23 || t.minute > 59 || t.second > 59) throw refuse();
  return t;
}

std::pair<int, int> Assessment::month_day() const {
  const auto dash = date_.find('-');
  const std::string_view d = date_;
  // The missing dash is tested first because the later tests use its position. One-digit parts are
  // fine, so "6-21" gives 6 and 21; a second dash fails the digit test, and an empty part does
  // too. Ranges are left to date_in.
  if (dash == std::string::npos || !digits_only(d.substr(0, dash)) || !digits_only(d.substr(dash + 1)) || dash > 2 ||
      d.size() - dash - 1 > 2) {
    throw std::invalid_argument("the assessment date " + core::quoted(date_) +
                                " is not a month and day; write it as MM-DD, such as 06-21");
  }
  return {to_int(d.substr(0, dash)), to_int(d.substr(dash + 1))};
}

date::year_month_day Assessment::date_in(int year) const {
  const auto [month, day] = month_day();
  const date::year_month_day ymd{date::year(year), date::month(static_cast<unsigned>(month)),
                                 date::day(static_cast<unsigned>(day))};
  // Catches month 13 and day 0, and also days that depend on the year: 02-29 passes for 2024 and
  // throws for 2023.
  if (!ymd.ok()) {
    throw std::invalid_argument("the assessment date " + core::quoted(date_) + " is no day of " + std::to_string(year));
  }
  return ymd;
}

ClockTime Assessment::start_time() const { return parse_clock_time(window_start_); }
ClockTime Assessment::end_time() const { return parse_clock_time(window_end_); }

int Assessment::window_minutes() const {
  const ClockTime start = start_time();
  const ClockTime end = end_time();
  // The minute difference may be negative and still adds up: 09:45 to 15:30 is 6 x 60 - 15 = 345.
  return (end.hour - start.hour) * 60 + (end.minute - start.minute);
}

Assessment Assessment::with_date(std::string date) const {
  Assessment copy = *this;
  copy.date_ = std::move(date);
  return copy;
}

Assessment Assessment::with_window(std::string window_start, std::string window_end) const {
  Assessment copy = *this;
  copy.window_start_ = std::move(window_start);
  copy.window_end_ = std::move(window_end);
  return copy;
}

// The reference points into this ruleset and must not outlive it. The search is linear and returns
// the first match, so a repeated key would hide the later entry.
const AreaVariant& Ruleset::area(std::string_view key) const {
  for (const auto& [k, variant] : areas_) {
    if (k == key) return variant;
  }
  throw RulesetError("Unknown area " + core::quoted(key) + " for ruleset " + identifier() +
                     ". Available: " + joined_keys(keys_of(areas_)) + ".");
}

const Criterion& Ruleset::criterion(std::string_view key) const {
  for (const auto& [k, criterion] : criteria_) {
    if (k == key) return criterion;
  }
  throw RulesetError("Ruleset " + identifier() + " has no criterion " + core::quoted(key) +
                     ". Available: " + joined_keys(keys_of(criteria_)) + ".");
}

std::string Ruleset::describe(std::string_view area_key) const {
  // Looked up before anything is written, so an unknown area throws RulesetError.
  const AreaVariant& variant = area(area_key);
  const Assessment& a = assessment_;
  std::string out = identifier() + " | " + title_ + "\n";
  out += "  area: " + variant.label() + " (minimum " + core::general(variant.minimum_sunlight_minutes()) +
         " min per apartment)\n";
  out += "  assessed " + a.date() + " " + a.window_start() + "-" + a.window_end() + " at " +
         std::to_string(a.timestep_minutes()) + " min steps, " + std::string(word(a.continuity())) + " duration, " +
         std::string(word(a.weighting())) + " weighting\n";
  // The order of REQUIRED_CRITERIA matters here: the first entry is printed as the target, the
  // second as the cap. Either lookup throws if the ruleset was built without that criterion.
  out += "  target " + core::percent(criterion(REQUIRED_CRITERIA[0]).value(), 0) + " of apartments, cap " +
         core::percent(criterion(REQUIRED_CRITERIA[1]).value(), 0) + " with no sunlight\n";
  out += "  interpretation: compliance requires " + std::string(word(interpretation_.compliance_requires())) +
         " living room and open space; apartments without open space are " +
         std::string(word(interpretation_.apartments_without_open_space()));
  return out;
}

Ruleset Ruleset::with_assessment(Assessment assessment) const {
  Ruleset copy = *this;
  copy.assessment_ = std::move(assessment);
  return copy;
}

}  // namespace quembra::rules
