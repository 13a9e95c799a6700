/*
 * Computes where the sun stands for a list of zoned instants at one latitude and longitude, and
 * produces evenly stepped instants to feed it. Each instant becomes a UTC Julian Day, then
 * centuries from J2000, then the sun's ecliptic longitude, declination and equation of time; these
 * and the UTC minutes give the hour angle, from which elevation and azimuth follow. Refraction is
 * added last, so both geometric and apparent elevations are kept. The result's arrays are filled
 * together in one loop, and the zenith, horizon and vector methods derive their values from them
 * on request.
 */
#include "core/solar.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/text.hpp"

namespace quembra::core {

namespace {

constexpr double RAD = std::numbers::pi / 180.0;
constexpr double DEG = 180.0 / std::numbers::pi;

double sind(double degrees) { return std::sin(degrees * RAD); }
double cosd(double degrees) { return std::cos(degrees * RAD); }
double tand(double degrees) { return std::tan(degrees * RAD); }

// The floor remainder, in [0, divisor): fmod keeps the dividend's sign, and a tiny
// negative remainder plus the divisor can round up to the divisor itself.
double floor_mod(double value, double divisor) {
  double r = std::fmod(value, divisor);
  if (r < 0) r += divisor;
  // Example: -30 modulo 360 gives 330, while -1e-20 becomes exactly 360.0 after the addition and
  // is returned as 0.0.
  if (r >= divisor) r = 0.0;
  return r;
}

void refuse_naive(const Instant& instant) {
  if (!instant.has_zone()) {
    throw std::invalid_argument("Naive datetime " + instant.text() +
                                ". Every instant must carry a timezone so that a clock time cannot be silently read "
                                "as the wrong instant.");
  }
}

// Minutes since 0h UT and the calendar date of a UTC time point.
struct UtcReading {
  std::chrono::year_month_day date;
  double minutes;
};

UtcReading utc_reading(UtcTime t) {
  // Floor, not truncation, keeps the minutes non-negative before 1970: one hour before the epoch
  // reads as 31 December 1969 with 1380 minutes, not 1 January 1970 with -60.
  const auto day = std::chrono::floor<std::chrono::days>(t);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t - day).count();
  return {std::chrono::year_month_day(day), static_cast<double>(micros) / 60'000'000.0};
}

}  // namespace

void check_latitude_deg(double latitude_deg) {
  // Written as a negated range because comparisons with NaN are false, so NaN ends up refused.
  if (!(latitude_deg >= -90.0 && latitude_deg <= 90.0)) {
    throw std::invalid_argument("latitude_deg " + real_text(latitude_deg) + " outside [-90, 90]");
  }
}

void check_longitude_deg(double longitude_deg) {
  if (!(longitude_deg >= -180.0 && longitude_deg <= 180.0)) {
    throw std::invalid_argument("longitude_deg " + real_text(longitude_deg) + " outside [-180, 180]");
  }
}

double julian_day_from_calendar(int year, int month, double day) {
  double y = year;
  double m = month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counting year. Noon on 1 January 2000 becomes y = 1999, m = 13 and sums to
  // 2451558; the correction below takes off 13 and leaves 2451545.
  if (month <= 2) {
    y -= 1;
    m += 12;
  }
  double jd = std::floor(365.25 * (y + 4716.0)) + std::floor(30.6001 * (m + 1.0)) + day - 1524.5;
  // The threshold is compared with the uncorrected number: 4 October 1582 gives 2299159.5 and
  // stays Julian, while 15 October gives 2299170.5 and loses 10 days.
  if (jd >= GREGORIAN_THRESHOLD_JD) {
    const double a = std::floor(y / 100.0);
    jd += 2.0 - a + std::floor(a / 4.0);
  }
  return jd;
}

std::vector<double> julian_day(std::span<const Instant> instants) {
  std::vector<double> out;
  out.reserve(instants.size());
  for (const Instant& instant : instants) {
    refuse_naive(instant);
    const UtcReading r = utc_reading(instant.utc());
    const double fraction = r.minutes / 1440.0;
    out.push_back(julian_day_from_calendar(static_cast<int>(r.date.year()), static_cast<int>(unsigned(r.date.month())),
                                           static_cast<double>(unsigned(r.date.day())) + fraction));
  }
  return out;
}

double refraction_deg(double e) {
  double arcseconds;
  // Each branch yields arcseconds. The polynomial covers the band around the horizon, where
  // dividing by the tangent would blow up; at 0 degrees it gives 1735, or about 0.48 degrees.
  // Below it the tangent is negative, so the leading minus keeps the refraction positive.
  if (e > 85.0) {
    arcseconds = 0.0;
  } else if (e > 5.0) {
    const double t = tand(e);
    arcseconds = 58.1 / t - 0.07 / (t * t * t) + 0.000086 / std::pow(t, 5);
  } else if (e > -0.575) {
    arcseconds = 1735.0 + e * (-518.2 + e * (103.4 + e * (-12.79 + 0.711 * e)));
  } else {
    arcseconds = -20.772 / tand(e);
  }
  return arcseconds / 3600.0;
}

SolarPosition solar_position(std::span<const Instant> instants, double latitude_deg, double longitude_deg) {
  check_latitude_deg(latitude_deg);
  check_longitude_deg(longitude_deg);

  SolarPosition p;
  p.latitude_deg_ = latitude_deg;
  p.longitude_deg_ = longitude_deg;
  // Also refuses the whole batch if one instant has no zone, before any UTC time is stored.
  p.julian_day_ = julian_day(instants);
  const std::size_t n = instants.size();
  p.times_utc_.reserve(n);
  for (const Instant& instant : instants) p.times_utc_.push_back(instant.utc());

  p.declination_deg_.resize(n);
  p.equation_of_time_min_.resize(n);
  p.hour_angle_deg_.resize(n);
  p.right_ascension_deg_.resize(n);
  p.apparent_longitude_deg_.resize(n);
  p.true_elevation_deg_.resize(n);
  p.refraction_deg_.resize(n);
  p.elevation_deg_.resize(n);
  p.azimuth_deg_.resize(n);

  const double sin_lat = sind(latitude_deg);
  const double cos_lat = cosd(latitude_deg);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = (p.julian_day_[i] - J2000_JD) / DAYS_PER_JULIAN_CENTURY;
    const double l0 = floor_mod(280.46646 + t * (36000.76983 + 0.0003032 * t), 360.0);
    const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double c = sind(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) + sind(2.0 * m) * (0.019993 - 0.000101 * t) +
                     sind(3.0 * m) * 0.000289;
    const double true_longitude = l0 + c;
    const double omega = 125.04 - 1934.136 * t;
    const double apparent_longitude = true_longitude - 0.00569 - 0.00478 * sind(omega);
    // Degrees, arcminutes and arcseconds nested by sixtieths: at t = 0 this is 23 degrees 26
    // minutes 21.448 seconds, or about 23.4393.
    const double mean_obliquity = 23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - 0.001813 * t))) / 60.0) / 60.0;
    const double eps = mean_obliquity + 0.00256 * cosd(omega);
    const double right_ascension = floor_mod(
        std::atan2(cosd(eps) * sind(apparent_longitude), cosd(apparent_longitude)) * DEG, 360.0);
    const double declination = std::asin(sind(eps) * sind(apparent_longitude)) * DEG;
    const double half_eps = tand(eps / 2.0);
    const double y = half_eps * half_eps;
    const double l0r = l0 * RAD;
    const double mr = m * RAD;
    // The bracket is in radians; 4.0 * DEG turns it into minutes of time, at four minutes per
    // degree.
    const double equation_of_time = 4.0 * DEG *
                                    (y * std::sin(2.0 * l0r) - 2.0 * e * std::sin(mr) +
                                     4.0 * e * y * std::sin(mr) * std::cos(2.0 * l0r) -
                                     0.5 * y * y * std::sin(4.0 * l0r) - 1.25 * e * e * std::sin(2.0 * mr));
    const double minutes = utc_reading(p.times_utc_[i]).minutes;
    // Each degree east adds four minutes. With a zero equation of time, 18:00 UTC at longitude -90
    // gives 1080 - 360 = 720, an hour angle of 0, solar noon. The modulo handles a solar day that
    // differs from the UTC day: 01:00 UTC there gives -300, wrapped to 1140, an hour angle of 105.
    const double true_solar_time = floor_mod(minutes + equation_of_time + 4.0 * longitude_deg, 1440.0);
    const double hour_angle = true_solar_time / 4.0 - 180.0;
    double cos_zenith = sin_lat * sind(declination) + cos_lat * cosd(declination) * cosd(hour_angle);
    // Rounding can push the sum just past 1, where acos would return NaN.
    cos_zenith = std::clamp(cos_zenith, -1.0, 1.0);
    const double true_elevation = 90.0 - std::acos(cos_zenith) * DEG;
    const double refraction = refraction_deg(true_elevation);
    // Measured from south and positive towards west, hence the half turn added when it is stored
    // as an azimuth from north.
    const double g = std::atan2(sind(hour_angle), cosd(hour_angle) * sin_lat - tand(declination) * cos_lat) * DEG;

    p.declination_deg_[i] = declination;
    p.equation_of_time_min_[i] = equation_of_time;
    p.hour_angle_deg_[i] = hour_angle;
    p.right_ascension_deg_[i] = right_ascension;
    p.apparent_longitude_deg_[i] = floor_mod(apparent_longitude, 360.0);
    p.true_elevation_deg_[i] = true_elevation;
    p.refraction_deg_[i] = refraction;
    p.elevation_deg_[i] = true_elevation + refraction;
    p.azimuth_deg_[i] = floor_mod(g + 180.0, 360.0);
  }
  return p;
}

std::vector<double> SolarPosition::zenith_deg() const {
  std::vector<double> out(size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = 90.0 - elevation_deg_[i];
  return out;
}

std::vector<double> SolarPosition::true_zenith_deg() const {
  std::vector<double> out(size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = 90.0 - true_elevation_deg_[i];
  return out;
}

std::vector<bool> SolarPosition::above_horizon(double minimum_elevation_deg) const {
  std::vector<bool> out(size());
  // Refraction counts: a sun geometrically at -0.3 degrees is lifted to about 0.23 and passes the
  // default minimum of 0.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = elevation_deg_[i] > minimum_elevation_deg;
  return out;
}

std::vector<Point3> SolarPosition::unit_vectors_enu(bool apparent) const {
  const std::vector<double>& elevation = apparent ? elevation_deg_ : true_elevation_deg_;
  std::vector<Point3> out(size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The cosine is the horizontal part, split by azimuth into east and north: elevation 30 and
    // azimuth 90 give about (0.866, 0, 0.5).
    const double ce = cosd(elevation[i]);
    out[i] = {ce * sind(azimuth_deg_[i]), ce * cosd(azimuth_deg_[i]), sind(elevation[i])};
  }
  return out;
}

std::vector<Instant> assessment_times(std::chrono::year_month_day date, TimeZone timezone, ClockTime start,
                                      ClockTime end, int timestep_minutes) {
  if (timestep_minutes <= 0) {
    throw std::invalid_argument("timestep_minutes must be positive, got " + std::to_string(timestep_minutes));
  }
  if (!timezone.valid()) throw std::invalid_argument("assessment_times needs a time zone");
  // Both times belong to one date, so a window that runs past midnight is refused here.
  if (end <= start) throw std::invalid_argument("end " + end.text() + " must be after start " + start.text());

  // Measured on the local clock, not as elapsed time across a clock change.
  const double span = static_cast<double>((end.since_midnight() - start.since_midnight()).count()) / 60.0;
  const double steps = std::nearbyint(span / timestep_minutes);
  // 09:00 to 15:00 at 60 minutes is 6 steps and 7 instants. 09:00 to 10:00 at 45 rounds to 1 step,
  // which covers 45 of 60 minutes, so it is refused. As the span is positive, passing this test
  // means at least one step.
  if (std::abs(steps * timestep_minutes - span) > 1e-9) {
    throw std::invalid_argument("Window " + start.text() + "-" + end.text() + " is " + general(span) +
                                " minutes, which is not a whole number of " + std::to_string(timestep_minutes) +
                                " minute steps. Choose a timestep that divides the window so every sample "
                                "represents the same duration.");
  }
  // The first instant also checks the date.
  const Instant first = Instant::from_local(date, start, timezone);
  const LocalTime start_clock = LocalTime(std::chrono::local_days(date)) + start.since_midnight();
  std::vector<Instant> out;
  const auto count = static_cast<std::size_t>(steps);
  out.reserve(count + 1);
  out.push_back(first);
  for (std::size_t i = 1; i <= count; ++i) {
    // Each step is counted from the start and converted from local time separately, so clock
    // readings stay evenly spaced even if the UTC offset changes within the window.
    out.push_back(
        Instant::from_local(start_clock + std::chrono::minutes(timestep_minutes * static_cast<long>(i)), timezone));
  }
  return out;
}

std::vector<Instant> assessment_times(std::chrono::year_month_day date, std::string_view timezone, ClockTime start,
                                      ClockTime end, int timestep_minutes) {
  // Checked before the zone name is resolved, so a bad timestep is reported first even when the
  // name is bad too.
  if (timestep_minutes <= 0) {
    throw std::invalid_argument("timestep_minutes must be positive, got " + std::to_string(timestep_minutes));
  }
  return assessment_times(date, resolve_timezone(timezone), start, end, timestep_minutes);
}

}  // namespace quembra::core
