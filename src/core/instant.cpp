/*
 * Converts between local clock readings and UTC with the date library's zone database, and writes
 * both as text. A zone name is checked for shape, then looked up, and the resulting pointer
 * travels inside each Instant. Going in, the zone's offset is subtracted once and only UTC is
 * stored; coming out, local() and text() look the offset up again for that moment.
 */
#include "core/instant.hpp"

#include <date/date.h>
#include <date/tz.h>

#include <cstdio>
#include <cstdlib>

#include "core/text.hpp"

namespace quembra::core {

namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

UnknownTimezoneError unknown_zone(std::string_view name) {
  return UnknownTimezoneError("Unknown IANA timezone " + quoted(name) +
                              ". Set an explicit timezone for this project, for example 'Australia/Sydney'. If "
                              "the name looks correct, the tz database may be missing: install the 'tzdata' package.");
}

// IANA names are ASCII words joined by '/'. Anything else (an absolute path, a
// "..", a control character) is refused before the database is consulted.
bool plausible_zone_name(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  std::size_t start = 0;
  // The bound includes name.size() so that a trailing slash yields one last, empty part and is
  // refused: "Australia/" has size 10 and start reaches 10. Without a trailing slash, start ends
  // one past the size.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (const char ch : part) {
      const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                      ch == '-' || ch == '+' || ch == '.';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

// The standard library and the date library have distinct local time types with the same epoch, so
// the bare count carries over unchanged.
date::local_time<microseconds> to_date_local(LocalTime t) {
  return date::local_time<microseconds>(t.time_since_epoch());
}

std::string two(long value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02ld", value);
  return buffer;
}

}  // namespace

std::string TimeZone::name() const { return zone_ ? std::string(zone_->name()) : std::string(); }

TimeZone resolve_timezone(std::string_view name) {
  if (!plausible_zone_name(name)) throw unknown_zone(name);
  try {
    return TimeZone(date::locate_zone(name));
  } catch (const std::exception&) {
    // Both an unlisted name and a missing database land here.
    throw unknown_zone(name);
  }
}

// Hour 24 and a leap second's 60 are refused too.
ClockTime::ClockTime(int hour, int minute, int second) : hour_(hour), minute_(minute), second_(second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    throw std::invalid_argument("clock time " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                                std::to_string(second) +
                                " is not a time of day: hours run 0 to 23, minutes and seconds 0 to 59");
  }
}

std::chrono::seconds ClockTime::since_midnight() const {
  return std::chrono::hours(hour_) + std::chrono::minutes(minute_) + std::chrono::seconds(second_);
}

std::string ClockTime::text() const { return two(hour_) + ":" + two(minute_) + ":" + two(second_); }

Instant Instant::from_local(LocalTime clock, TimeZone zone) {
  if (!zone.valid()) throw std::invalid_argument("a local clock time needs a time zone to become an instant");
  // In Sydney, 09:00 at +10:00 becomes 23:00 UTC the day before. When clocks there jump from 02:00
  // to 03:00, a skipped 02:30 also takes +10:00, giving 16:30 UTC, which local() reads back as
  // 03:30.
  const date::local_info info = zone.get()->get_info(to_date_local(clock));
  // For a repeated time `first` is the earlier occurrence; for a skipped one it is
  // the period before the change. Either way its offset is the one wanted.
  return Instant(UtcTime(clock.time_since_epoch() - info.first.offset), zone);
}

Instant Instant::from_local(std::chrono::year_month_day date, ClockTime time, TimeZone zone) {
  if (!date.ok()) {
    throw std::invalid_argument("date " + std::to_string(static_cast<int>(date.year())) + "-" +
                                two(static_cast<unsigned>(date.month())) + "-" +
                                two(static_cast<unsigned>(date.day())) + " is not a calendar date");
  }
  // The time is added on the local clock, before any offset applies, so 09:00 remains 09:00 on a
  // day when the clocks change.
  const auto midnight = std::chrono::local_days(date);
  return from_local(LocalTime(midnight) + time.since_midnight(), zone);
}

std::chrono::seconds Instant::utc_offset() const {
  if (!zone_.valid()) return seconds(0);
  // Rounds down rather than towards zero, so a fraction of a second before 1970 stays in its own
  // second and is not pushed across a change of offset.
  return zone_.get()->get_info(std::chrono::floor<seconds>(utc_)).offset;
}

bool Instant::daylight_saving() const {
  if (!zone_.valid()) return false;
  return zone_.get()->get_info(std::chrono::floor<seconds>(utc_)).save != std::chrono::minutes(0);
}

LocalTime Instant::local() const { return LocalTime(utc_.time_since_epoch() + utc_offset()); }

std::string Instant::text() const {
  const LocalTime clock = local();
  // Flooring keeps into_day from going negative before 1970: one second before the epoch is
  // 23:59:59 on the previous day.
  const auto day = std::chrono::floor<std::chrono::days>(clock);
  const std::chrono::year_month_day ymd{day};
  const auto into_day = clock - day;
  const auto secs = std::chrono::floor<seconds>(into_day).count();
  const auto micros = (into_day - std::chrono::floor<seconds>(into_day)).count();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02ld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<long>(secs / 3600),
                static_cast<long>(secs / 60 % 60), static_cast<long>(secs % 60));
  std::string out = buffer;
  if (micros != 0) {
    std::snprintf(buffer, sizeof buffer, ".%06ld", static_cast<long>(micros));
    out += buffer;
  }
  if (!zone_.valid()) return out;
  const long offset = static_cast<long>(utc_offset().count());
  // The sign is written apart so the divisions work on a positive number: -12600 seconds gives
  // "-", then 3 hours and 210 % 60 = 30 minutes, "-03:30".
  const long magnitude = std::labs(offset);
  out += offset < 0 ? "-" : "+";
  out += two(magnitude / 3600);
  out += ':';
  out += two(magnitude / 60 % 60);
  // Local mean time from before standard zones can have odd seconds, as in Sydney's +10:04:52.
  if (magnitude % 60 != 0) {
    out += ':';
    out += two(magnitude % 60);
  }
  return out;
}

}  // namespace quembra::core
