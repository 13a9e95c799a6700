// Moments that always know their time zone, so a clock time is never read as the
// wrong instant. The zone database is the system's IANA tzdata.
#pragma once

#include <chrono>
#include <compare>
#include <stdexcept>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace quembra::core {

// A zone name the database does not list (or no database at all). Fatal: no zone
// is ever guessed or defaulted.
class UnknownTimezoneError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;
using LocalTime = std::chrono::local_time<std::chrono::microseconds>;

// A resolved IANA zone. Default-constructed it is no zone at all.
class TimeZone {
 public:
  TimeZone() = default;
  explicit TimeZone(const date::time_zone* zone) : zone_(zone) {}

  bool valid() const { return zone_ != nullptr; }
  // The zone's IANA name; empty for no zone.
  std::string name() const;
  const date::time_zone* get() const { return zone_; }

  friend bool operator==(const TimeZone&, const TimeZone&) = default;

 private:
  const date::time_zone* zone_ = nullptr;
};

// The zone a study is set in when none is named.
inline constexpr std::string_view STUDY_TIMEZONE = "Australia/Sydney";

// Looks the name up in the database; names are never opened as paths.
TimeZone resolve_timezone(std::string_view name);

// A time of day on the local clock.
class ClockTime {
 public:
  constexpr ClockTime() = default;
  // Refuses a time outside 00:00:00 to 23:59:59.
  ClockTime(int hour, int minute, int second = 0);

  int hour() const { return hour_; }
  int minute() const { return minute_; }
  int second() const { return second_; }
  std::chrono::seconds since_midnight() const;
  // HH:MM:SS
  std::string text() const;

  friend auto operator<=>(const ClockTime&, const ClockTime&) = default;

 private:
  int hour_ = 0;
  int minute_ = 0;
  int second_ = 0;
};

// A UTC time point with the zone it was given in. Built with a default TimeZone
// it has no zone, and every astronomical routine refuses it.
class Instant {
 public:
  Instant() = default;
  Instant(UtcTime utc, TimeZone zone) : utc_(utc), zone_(zone) {}

  // A clock time in a zone. A clock time repeated by a daylight-saving change is
  // its first occurrence; a skipped one takes the offset in force before the change.
  static Instant from_local(LocalTime clock, TimeZone zone);
  static Instant from_local(std::chrono::year_month_day date, ClockTime time, TimeZone zone);

  UtcTime utc() const { return utc_; }
  const TimeZone& zone() const { return zone_; }
  bool has_zone() const { return zone_.valid(); }

  // The local clock reading and the zone's offset at this instant (UTC for no zone).
  LocalTime local() const;
  std::chrono::seconds utc_offset() const;
  // Whether daylight saving is in force at this instant (never for no zone).
  bool daylight_saving() const;

  // ISO form with the offset, "2024-06-21T09:00:00+10:00"; without a zone, the UTC
  // reading with no offset. Microseconds appear only when there are some.
  std::string text() const;

  friend bool operator==(const Instant&, const Instant&) = default;

 private:
  UtcTime utc_{};
  TimeZone zone_;
};

}  // namespace quembra::core
