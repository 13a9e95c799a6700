// Where the sun stands from one site: the NOAA solar calculator's series, with the
// azimuth in the arctangent form that stays defined at the poles. All astronomy is
// done in UTC. Angles in degrees; azimuth clockwise from true north; ENU is +X east,
// +Y true north, +Z up.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/instant.hpp"
#include "core/mesh.hpp"

namespace quembra::core {

inline constexpr double GREGORIAN_THRESHOLD_JD = 2299160.0;
inline constexpr double J2000_JD = 2451545.0;
inline constexpr double DAYS_PER_JULIAN_CENTURY = 36525.0;
// The years NOAA states its solar-calculation spreadsheet valid for; its series
// are fitted about J2000.
inline constexpr int FIRST_STATED_YEAR = 1901;
inline constexpr int LAST_STATED_YEAR = 2099;
// The year a study computes the sun for unless told otherwise.
inline constexpr int DEFAULT_STUDY_YEAR = 2024;

// Sun positions at one site, every array parallel to times_utc.
class SolarPosition {
 public:
  SolarPosition() = default;

  std::size_t size() const { return times_utc_.size(); }
  bool empty() const { return times_utc_.empty(); }

  const std::vector<UtcTime>& times_utc() const { return times_utc_; }
  double latitude_deg() const { return latitude_deg_; }
  double longitude_deg() const { return longitude_deg_; }
  const std::vector<double>& julian_day() const { return julian_day_; }
  const std::vector<double>& declination_deg() const { return declination_deg_; }
  const std::vector<double>& equation_of_time_min() const { return equation_of_time_min_; }
  const std::vector<double>& hour_angle_deg() const { return hour_angle_deg_; }
  const std::vector<double>& right_ascension_deg() const { return right_ascension_deg_; }
  const std::vector<double>& apparent_longitude_deg() const { return apparent_longitude_deg_; }
  const std::vector<double>& true_elevation_deg() const { return true_elevation_deg_; }
  const std::vector<double>& refraction_deg() const { return refraction_deg_; }
  // Apparent elevation: geometric plus refraction.
  const std::vector<double>& elevation_deg() const { return elevation_deg_; }
  const std::vector<double>& azimuth_deg() const { return azimuth_deg_; }

  std::vector<double> zenith_deg() const;
  std::vector<double> true_zenith_deg() const;
  // Per instant, whether the apparent elevation is strictly above the minimum.
  std::vector<bool> above_horizon(double minimum_elevation_deg = 0.0) const;
  // Unit vectors towards the sun in ENU. Apparent elevation by default, since
  // shadows follow the refracted sun.
  std::vector<Point3> unit_vectors_enu(bool apparent = true) const;

 private:
  friend SolarPosition solar_position(std::span<const Instant>, double, double);

  std::vector<UtcTime> times_utc_;
  double latitude_deg_ = 0.0;
  double longitude_deg_ = 0.0;
  std::vector<double> julian_day_;
  std::vector<double> declination_deg_;
  std::vector<double> equation_of_time_min_;
  std::vector<double> hour_angle_deg_;
  std::vector<double> right_ascension_deg_;
  std::vector<double> apparent_longitude_deg_;
  std::vector<double> true_elevation_deg_;
  std::vector<double> refraction_deg_;
  std::vector<double> elevation_deg_;
  std::vector<double> azimuth_deg_;
};

// Range checks shared by everything that takes a site: both ends are allowed, a
// value that is not a number is refused.
void check_latitude_deg(double latitude_deg);
void check_longitude_deg(double longitude_deg);

// Julian Day of a calendar date whose day carries the fraction since 0h UT
// (12:00 UT on the first is day 1.5). Valid for negative, astronomical years.
double julian_day_from_calendar(int year, int month, double day);

// Julian Day (UT) of each instant; refuses an instant without a zone.
std::vector<double> julian_day(std::span<const Instant> instants);

// Refraction in degrees for a geometric elevation in degrees.
double refraction_deg(double true_elevation_deg);

SolarPosition solar_position(std::span<const Instant> instants, double latitude_deg, double longitude_deg);

// The instants of an assessment window on one local date, both ends included,
// stepped on the local clock.
std::vector<Instant> assessment_times(std::chrono::year_month_day date, TimeZone timezone, ClockTime start,
                                      ClockTime end, int timestep_minutes);
std::vector<Instant> assessment_times(std::chrono::year_month_day date, std::string_view timezone, ClockTime start,
                                      ClockTime end, int timestep_minutes);

}  // namespace quembra::core
