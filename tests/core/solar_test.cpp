/*
 * Checks the solar position series, Julian days, refraction, time zone lookup and the sampling of
 * an assessment window against fixed numbers and exact error texts. Two helpers build the inputs:
 * one makes a moment in UTC, the other attaches a named zone to it. The calculations depend on the
 * moment alone, so a zone may change how an Instant prints, or how a clock reading is turned into
 * UTC, but not where the sun stands. The refusal tests also pin which argument is checked first
 * when several are bad.
 */
#include "core/solar.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace quembra::core {
namespace {

using namespace std::chrono;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The time parts are added to midnight as durations and are not range checked, so an hour of 24
// would mean midnight of the next day instead of an error.
UtcTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int us = 0) {
  return UtcTime(sys_days(year_month_day(year(y), month(mo), day(d)))) + hours(h) + minutes(mi) + seconds(s) +
         microseconds(us);
}

// Here t is already UTC and is not shifted: 02:00 UTC in June with Australia/Sydney stays that
// moment and merely reads 12:00 on the clock. A misspelled zone throws UnknownTimezoneError.
Instant in_zone(UtcTime t, const char* zone) { return Instant(t, resolve_timezone(zone)); }

// Every quantity of the series, worked through step by step apart from this code.
struct Reference {
  // The date and clock fields are in UTC, and us counts microseconds.
  int y;
  unsigned mo, d;
  int h, mi, s, us;
  double lat, lon;
  // jd is in days and equation_of_time in minutes; the other values are degrees. elevation is
  // true_elevation plus refraction, in the first row 39.872074 + 0.019288 = 39.891362.
  double jd, declination, equation_of_time, hour_angle, right_ascension, apparent_longitude, true_elevation, refraction,
      elevation, azimuth;
};

const Reference REFERENCES[] = {
    {2003, 10, 17, 19, 30, 30, 0, 39.742476, -105.1786, 2452930.3128472222, -9.3158037446293349, 14.646609789335045,
     11.108052447333762, 202.2309633522552, 204.01235299288962, 39.872074424063904, 0.019287718814627406,
     39.891362142878528, 194.34258286147946},
    {2024, 6, 21, 2, 0, 0, 0, -33.8688, 151.2093, 2460482.5833333335, 23.438455061710304, -1.8343351431519799,
     0.75071621421201939, 90.224288743187586, 90.205782117260597, 32.68829318989355, 0.025076837820816371,
     32.713370027714369, 359.18160714831026},
    {2024, 12, 20, 22, 0, 0, 0, -33.8688, 151.2093, 2460665.4166666665, -23.437741735778111, 1.9671689832093739,
     -58.298907754197671, 269.48019727797663, 269.52308577065298, 38.461303093233717, 0.020278794845273847,
     38.481581888078992, 94.509977682626257},
    {2024, 3, 20, 12, 0, 0, 0, 90.0, 180.0, 2460390, 0.14702913960369737, -7.2907008728370037, 178.17732478179073,
     0.33914007964276904, 0.36963943113329378, 0.14702913960368846, 0.46139012131854207, 0.60841926092223053,
     358.17732478179073},
    {2024, 6, 21, 0, 0, 0, 0, -90.0, -180.0, 2460482.5, 23.4385549487431, -1.8162165525671223, -0.45405413814177109,
     90.137615237327168, 90.126260195824798, -23.438554948743104, 0.013309104857866506, -23.425245843885236,
     0.45405413814177109},
    {2020, 1, 1, 0, 0, 0, 500000, 0.0, 0.0, 2458849.5000057872, -23.058797452907843, -3.0875290861588756,
     179.23020106179359, 280.88904390728828, 280.00968186503019, -66.929057547304978, 0.0024576556736077308,
     -66.926599891631369, 181.80771629217401},
    {1990, 7, 4, 15, 45, 12, 0, 51.5, -0.12, 2448077.1563888891, 22.863268168281522, -4.3517679562080493,
     55.092058010947994, 103.48292010597869, 102.40599713570825, 39.221583109763188, 0.019737326961144268,
     39.24132043672433, 257.26321277293152},
};

TEST(SolarPosition, FollowsEveryStepOfTheSeries) {
  for (const Reference& r : REFERENCES) {
    const Instant when = in_zone(utc(r.y, r.mo, r.d, r.h, r.mi, r.s, r.us), "UTC");
    const SolarPosition p = solar_position(std::span(&when, 1), r.lat, r.lon);
    // Stops the test if the size is wrong, since the lines below read index 0 of each series.
    ASSERT_EQ(p.size(), 1u);
    SCOPED_TRACE(when.text() + " at " + std::to_string(r.lat) + ", " + std::to_string(r.lon));
    // Near 2.4 million a double moves in steps of about 4.7e-10, so 1e-9 days leaves room for only
    // two such steps.
    EXPECT_NEAR(p.julian_day()[0], r.jd, 1e-9);
    EXPECT_NEAR(p.declination_deg()[0], r.declination, 1e-9);
    EXPECT_NEAR(p.equation_of_time_min()[0], r.equation_of_time, 1e-9);
    EXPECT_NEAR(p.hour_angle_deg()[0], r.hour_angle, 1e-9);
    EXPECT_NEAR(p.right_ascension_deg()[0], r.right_ascension, 1e-9);
    EXPECT_NEAR(p.apparent_longitude_deg()[0], r.apparent_longitude, 1e-9);
    EXPECT_NEAR(p.true_elevation_deg()[0], r.true_elevation, 1e-9);
    EXPECT_NEAR(p.refraction_deg()[0], r.refraction, 1e-9);
    EXPECT_NEAR(p.elevation_deg()[0], r.elevation, 1e-9);
    EXPECT_NEAR(p.azimuth_deg()[0], r.azimuth, 1e-9);
    // The plain zenith belongs to the refracted elevation and the true zenith to the unrefracted
    // one. Swapping them would be off by the refraction, about 0.02 degrees in the first row, far
    // outside the tolerance.
    EXPECT_NEAR(p.zenith_deg()[0], 90.0 - r.elevation, 1e-9);
    EXPECT_NEAR(p.true_zenith_deg()[0], 90.0 - r.true_elevation, 1e-9);
  }
}

TEST(SolarPosition, AgreesWithTheNrelExample) {
  // 17 October 2003 12:30:30 at -07:00, Golden, Colorado.
  const Instant when(utc(2003, 10, 17, 19, 30, 30), resolve_timezone("Etc/GMT+7"));
  // The sign in Etc zone names is reversed: Etc/GMT+7 lies seven hours behind UTC, so 19:30:30 UTC
  // prints as 12:30:30-07:00.
  EXPECT_EQ(when.text(), "2003-10-17T12:30:30-07:00");
  const SolarPosition p = solar_position(std::span(&when, 1), 39.742476, -105.1786);
  EXPECT_NEAR(p.zenith_deg()[0], 50.11162, 0.01);
  EXPECT_NEAR(p.azimuth_deg()[0], 194.34024, 0.01);
}

// Both lists hold the same two moments under different zones. The results are compared for exact
// equality, not closeness, because the same UTC input must run through the same arithmetic.
TEST(SolarPosition, ReadsTheMomentNotTheClock) {
  const std::vector<Instant> sydney = {in_zone(utc(2024, 6, 21, 2, 0, 0), "Australia/Sydney"),
                                       in_zone(utc(2024, 6, 21, 5, 10, 0), "Australia/Sydney")};
  // Two zone names inside one series are accepted.
  const std::vector<Instant> universal = {in_zone(utc(2024, 6, 21, 2, 0, 0), "UTC"),
                                          in_zone(utc(2024, 6, 21, 5, 10, 0), "Etc/UTC")};
  const SolarPosition a = solar_position(sydney, -33.87, 151.21);
  const SolarPosition b = solar_position(universal, -33.87, 151.21);
  EXPECT_EQ(a.times_utc(), b.times_utc());
  EXPECT_EQ(a.times_utc()[0], utc(2024, 6, 21, 2, 0, 0));
  EXPECT_EQ(a.azimuth_deg(), b.azimuth_deg());
  EXPECT_EQ(a.elevation_deg(), b.elevation_deg());
}

// No instants is a valid request and gives zero entries, not an error.
TEST(SolarPosition, EmptyInstantsGiveAnEmptyRecord) {
  const SolarPosition p = solar_position({}, -33.87, 151.21);
  EXPECT_EQ(p.size(), 0u);
  EXPECT_TRUE(p.unit_vectors_enu().empty());
}

// Converts each vector back into angles and compares them with the reported ones. The components
// are east, north and up.
TEST(SolarPosition, UnitVectorsPointAtTheSun) {
  const std::vector<Instant> when = {in_zone(utc(2024, 6, 21, 2, 0, 0), "UTC"),
                                     in_zone(utc(2024, 6, 21, 12, 0, 0), "UTC")};
  const SolarPosition p = solar_position(when, -33.87, 151.21);
  for (const bool apparent : {true, false}) {
    const auto v = p.unit_vectors_enu(apparent);
    ASSERT_EQ(v.size(), 2u);
    for (std::size_t i = 0; i < v.size(); ++i) {
      // The expected elevation must follow the flag: refracted for apparent vectors, unrefracted
      // otherwise. The azimuth is the same for both, since refraction only lifts the sun
      // vertically.
      const double e = (apparent ? p.elevation_deg() : p.true_elevation_deg())[i];
      EXPECT_NEAR(std::hypot(v[i][0], v[i][1], v[i][2]), 1.0, 1e-12);
      EXPECT_NEAR(std::asin(v[i][2]) * 180.0 / std::numbers::pi, e, 1e-9);
      // Passing east before north makes atan2 measure clockwise from north. It returns -180 to
      // 180, so adding 360 and taking the remainder brings it into the azimuth range: due west
      // gives -90, then 270.
      EXPECT_NEAR(std::fmod(std::atan2(v[i][0], v[i][1]) * 180.0 / std::numbers::pi + 360.0, 360.0), p.azimuth_deg()[i],
                  1e-9);
    }
  }
  // Noon in Sydney is up, midnight is down, and the minimum is strict.
  EXPECT_EQ(p.above_horizon(), (std::vector<bool>{true, false}));
  // Uses the first elevation itself as the minimum, so an at-least comparison would return true
  // for the first entry.
  EXPECT_EQ(p.above_horizon(p.elevation_deg()[0]), (std::vector<bool>{false, false}));
}

// Only values beyond the limits are refused; exactly 90 and 180 degrees, of either sign, appear in
// the reference table and are accepted. NaN has to be refused too, although every ordered
// comparison with it is false, so a check written as below -90 or above 90 would let it pass.
TEST(SolarPosition, RefusesSitesOffTheGlobe) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double lat, lon;
    const char* message;
  } cases[] = {
      {90.0001, 0.0, "latitude_deg 90.0001 outside [-90, 90]"}, {-91.0, 0.0, "latitude_deg -91.0 outside [-90, 90]"},
      {nan, 0.0, "latitude_deg nan outside [-90, 90]"},         {0.0, 180.5, "longitude_deg 180.5 outside [-180, 180]"},
      {0.0, nan, "longitude_deg nan outside [-180, 180]"},
  };
  for (const auto& c : cases) {
    // The list of instants is empty, which shows that the site is checked even when there is
    // nothing to compute.
    EXPECT_THAT([&] { solar_position({}, c.lat, c.lon); },
                ThrowsMessage<std::invalid_argument>(std::string(c.message)));
  }
}

// A default TimeZone stands for no zone. The bad instant comes second, so checking only the first
// would miss it, and the message prints its time without an offset.
TEST(SolarPosition, RefusesAnInstantWithoutAZone) {
  const std::vector<Instant> when = {in_zone(utc(2024, 6, 21, 2, 0, 0), "UTC"),
                                     Instant(utc(2024, 6, 21, 9, 0, 0), TimeZone())};
  EXPECT_THAT([&] { solar_position(when, 0.0, 0.0); },
              ThrowsMessage<std::invalid_argument>(
                  "Naive datetime 2024-06-21T09:00:00. Every instant must carry a timezone so that a clock time "
                  "cannot be silently read as the wrong instant."));
}

// Each boundary value belongs to the row for lower elevations: 85 takes the second row, 5 the
// third and -0.575 the last. Neighbouring rows nearly meet, so the comparison must be tight: at 5
// degrees the second row gives about 576.3 arcseconds and the third about 574.6. Dividing by 3600
// turns arcseconds into degrees.
TEST(Refraction, RowBoundaries) {
  const auto by_second_row = [](double e) {
    const double t = std::tan(e * std::numbers::pi / 180.0);
    return (58.1 / t - 0.07 / std::pow(t, 3) + 0.000086 / std::pow(t, 5)) / 3600.0;
  };
  const auto by_third_row = [](double e) {
    return (1735 + e * (-518.2 + e * (103.4 + e * (-12.79 + 0.711 * e)))) / 3600.0;
  };
  // Below the horizon the tangent is negative, so the leading minus keeps the refraction positive.
  const auto by_last_row = [](double e) { return -20.772 / std::tan(e * std::numbers::pi / 180.0) / 3600.0; };
  const struct {
    double e, expected;
  } cases[] = {
      {85.0001, 0.0},         {85.0, by_second_row(85.0)},   {5.0, by_third_row(5.0)},
      {0.0, 1735.0 / 3600.0}, {-0.575, by_last_row(-0.575)}, {-10.0, by_last_row(-10.0)},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(refraction_deg(c.e), c.expected) << c.e;
}

// The day carries the time as a fraction, so 1.5 is noon on the first. Julian days start at noon,
// which is why midnight values end in .5. The two October 1582 rows differ by exactly one day,
// although the calendar jumps from the 4th to the 15th.
TEST(JulianDay, FromCalendar) {
  const struct {
    int y, m;
    double d, jd;
  } cases[] = {
      {2000, 1, 1.5, 2451545.0},     // J2000.0
      {1957, 10, 4.81, 2436116.31},  // Sputnik
      {1582, 10, 15.0, 2299160.5},   // first Gregorian day
      {1582, 10, 4.0, 2299159.5},    // last Julian day
      {-4712, 1, 1.5, 0.0},          // the epoch
      {-1000, 2, 29.0, 1355866.5},   // a negative year takes the floor rule
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(julian_day_from_calendar(c.y, c.m, c.d), c.jd) << c.y;
}

// The first instant is noon UTC carried in a Sydney zone; using its local clock would move the
// result by eleven hours.
TEST(JulianDay, OfInstantsInAnyZone) {
  const std::vector<Instant> when = {in_zone(utc(2000, 1, 1, 12, 0, 0), "Australia/Sydney"),
                                     in_zone(utc(2024, 6, 1, 12, 0, 0), "UTC")};
  const std::vector<double> jd = julian_day(when);
  EXPECT_DOUBLE_EQ(jd[0], 2451545.0);
  EXPECT_DOUBLE_EQ(jd[1], julian_day_from_calendar(2024, 6, 1.5));
}

// A name must match a listed zone exactly. Several bad names would reach a real file if simply
// joined to a zone folder, such as the one that goes up and back down to Sydney, and they must
// still be refused.
TEST(Timezone, ResolvesListedNamesOnly) {
  EXPECT_EQ(resolve_timezone("Australia/Sydney").name(), "Australia/Sydney");
  for (const char* bad : {"Mars/Olympus_Mons", "", "/etc/passwd", "../../etc/passwd", "Australia/../Australia/Sydney",
                          "Australia//Sydney", "Australia/Sydney\n"}) {
    EXPECT_THROW(resolve_timezone(bad), UnknownTimezoneError) << bad;
  }
  EXPECT_THAT([] { resolve_timezone("Mars/Olympus_Mons"); },
              ThrowsMessage<UnknownTimezoneError>(
                  "Unknown IANA timezone 'Mars/Olympus_Mons'. Set an explicit timezone for this project, for example "
                  "'Australia/Sydney'. If the name looks correct, the tz database may be missing: install the "
                  "'tzdata' package."));
}

TEST(Instant, ClockTimesAcrossDaylightSavingChanges) {
  const TimeZone sydney = resolve_timezone("Australia/Sydney");
  const struct {
    year_month_day date;
    ClockTime clock;
    UtcTime expected;
    const char* text;
  } cases[] = {
      // Skipped hour: the offset before the change (+10:00) applies.
      {2024y / October / 6, {2, 30}, utc(2024, 10, 5, 16, 30, 0), "2024-10-06T03:30:00+11:00"},
      // Repeated hour: the first occurrence, still on +11:00.
      {2024y / April / 7, {2, 30}, utc(2024, 4, 6, 15, 30, 0), "2024-04-07T02:30:00+11:00"},
      {2024y / June / 21, {9, 0}, utc(2024, 6, 20, 23, 0, 0), "2024-06-21T09:00:00+10:00"},
      {2024y / December / 21, {9, 0}, utc(2024, 12, 20, 22, 0, 0), "2024-12-21T09:00:00+11:00"},
  };
  for (const auto& c : cases) {
    const Instant i = Instant::from_local(c.date, c.clock, sydney);
    EXPECT_EQ(i.utc(), c.expected) << c.text;
    // The text is printed from the UTC moment, so the skipped 02:30 comes back as 03:30+11:00:
    // 02:30 at +10:00 is 16:30 UTC, which is 03:30 at +11:00.
    EXPECT_EQ(i.text(), c.text);
  }
  // A year_month_day can hold 30 February without complaint, so from_local has to reject it.
  // ClockTime rejects hour 24 in its own constructor.
  EXPECT_THROW(Instant::from_local(2024y / February / 30, {9, 0}, sydney), std::invalid_argument);
  EXPECT_THROW(ClockTime(24, 0), std::invalid_argument);
}

TEST(AssessmentTimes, LaysOutTheWindowBothEndsIncluded) {
  const auto times = assessment_times(2024y / June / 21, "Australia/Sydney", {9, 0}, {15, 0}, 10);
  // 09:00 to 15:00 is 360 minutes, or 36 steps of 10, plus one for the closing end.
  ASSERT_EQ(times.size(), 37u);
  EXPECT_EQ(times.front().text(), "2024-06-21T09:00:00+10:00");
  EXPECT_EQ(times[1].text(), "2024-06-21T09:10:00+10:00");
  EXPECT_EQ(times.back().text(), "2024-06-21T15:00:00+10:00");
  EXPECT_EQ(times.back().zone().name(), "Australia/Sydney");

  const auto summer = assessment_times(2024y / December / 21, resolve_timezone("Australia/Sydney"), {9, 0}, {15, 0},
                                       60);
  ASSERT_EQ(summer.size(), 7u);
  for (const Instant& i : summer) EXPECT_EQ(i.utc_offset(), hours(11));
}

TEST(AssessmentTimes, StepsOnTheLocalClockThroughAChange) {
  // Spring forward at 02:00: the clock readings 01:00, 02:00 and 03:00 are laid
  // out, the skipped 02:00 on the offset before the change.
  const auto times = assessment_times(2024y / October / 6, "Australia/Sydney", {1, 0}, {3, 0}, 60);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[0].utc(), utc(2024, 10, 5, 15, 0, 0));
  EXPECT_EQ(times[1].utc(), utc(2024, 10, 5, 16, 0, 0));
  // 02:00 at +10:00 and 03:00 at +11:00 are the same moment, so the result may hold equal
  // neighbours; the count follows the clock readings, not the elapsed time.
  EXPECT_EQ(times[2].utc(), utc(2024, 10, 5, 16, 0, 0));
}

// The window must be longer than zero and divide evenly. 360 minutes hold 51 steps of 7 with 3
// left over, and a start 30 seconds late leaves 359.5 minutes, so seconds count as well.
TEST(AssessmentTimes, Refusals) {
  const auto day = 2024y / June / 21;
  const struct {
    ClockTime start, end;
    int step;
    const char* message;
  } cases[] = {
      {{9, 0}, {15, 0}, 0, "timestep_minutes must be positive, got 0"},
      {{9, 0}, {15, 0}, -5, "timestep_minutes must be positive, got -5"},
      {{9, 0}, {9, 0}, 10, "end 09:00:00 must be after start 09:00:00"},
      {{15, 0}, {9, 0}, 10, "end 09:00:00 must be after start 15:00:00"},
      {{9, 0},
       {15, 0},
       7,
       "Window 09:00:00-15:00:00 is 360 minutes, which is not a whole number of 7 minute steps. Choose a timestep "
       "that divides the window so every sample represents the same duration."},
      {{9, 0, 30},
       {15, 0},
       10,
       "Window 09:00:30-15:00:00 is 359.5 minutes, which is not a whole number of 10 minute steps. Choose a timestep "
       "that divides the window so every sample represents the same duration."},
  };
  for (const auto& c : cases) {
    EXPECT_THAT([&] { assessment_times(day, "Australia/Sydney", c.start, c.end, c.step); },
                ThrowsMessage<std::invalid_argument>(std::string(c.message)));
  }
  // The step is checked before the zone, the zone before the window.
  EXPECT_THAT(
      [&] {
        assessment_times(day, "Nowhere/Land", {9, 0}, {15, 0}, 0);
      },
      ThrowsMessage<std::invalid_argument>(HasSubstr("timestep_minutes")));
  // The window is reversed as well, yet the zone error is the one reported.
  EXPECT_THROW(assessment_times(day, "Nowhere/Land", {15, 0}, {9, 0}, 10), UnknownTimezoneError);
}

}  // namespace
}  // namespace quembra::core
