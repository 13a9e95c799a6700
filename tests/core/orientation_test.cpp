/*
 * Checks how sun directions in east-north-up axes are turned into a model's own axes, and what a
 * site accepts and prints. One fixed day of sun positions feeds the vector tests, which pair the
 * turned list with a reference list index by index. The bearing is the compass direction that
 * model +Y points to. The site tests then require the class to give the same vectors as the free
 * function, and to report only the first bad argument.
 */
#include "core/orientation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <vector>

namespace quembra::core {
namespace {

using ::testing::ThrowsMessage;

// Suns at chosen compass points, well above the horizon, over a southern site.
SolarPosition suns() {
  using namespace std::chrono;
  return solar_position(assessment_times(2024y / June / 21, "Australia/Sydney", {7, 0}, {17, 0}, 60), -33.87, 151.21);
}

void expect_near(const Point3& a, const Point3& b) {
  // The streamed index names the axis that failed. The tolerance absorbs rounding in the rotation
  // and suits components no larger than one.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-12) << k;
}

TEST(SunVectorsInModelFrame, BearingZeroKeepsEnu) {
  const SolarPosition p = suns();
  const auto enu = p.unit_vectors_enu();
  const auto model = sun_vectors_in_model_frame(p, 0.0);
  // Fatal on mismatch, because the loop below reads both lists at the same index.
  ASSERT_EQ(model.size(), enu.size());
  for (std::size_t i = 0; i < enu.size(); ++i) expect_near(model[i], enu[i]);
}

TEST(SunVectorsInModelFrame, BearingNinetyTurnsTheCompass) {
  // Model +Y points east: east lies along +Y, north along -X, west along -Y.
  const Matrix3 m = enu_to_model_matrix(90.0);
  const auto apply = [&](const Point3& v) { return multiply(m, v); };
  // At 90 degrees the matrix sends (x, y, z) to (-y, x, z). The non-zero height shows that the
  // turn leaves up alone.
  expect_near(apply({1, 0, 0.5}), {0, 1, 0.5});
  expect_near(apply({0, 1, 0.5}), {-1, 0, 0.5});
  expect_near(apply({-1, 0, 0.5}), {0, -1, 0.5});

  const SolarPosition p = suns();
  // The same flag must go to both calls, or the two lists might not pair up by index.
  const auto enu = p.unit_vectors_enu(false);
  const auto model = sun_vectors_in_model_frame(p, 90.0, false);
  for (std::size_t i = 0; i < enu.size(); ++i) expect_near(model[i], apply(enu[i]));
}

TEST(SunVectorsInModelFrame, FullTurnEqualsNone) {
  const SolarPosition p = suns();
  const auto a = sun_vectors_in_model_frame(p, 0.0);
  const auto b = sun_vectors_in_model_frame(p, 360.0);
  for (std::size_t i = 0; i < a.size(); ++i) expect_near(a[i], b[i]);
}

TEST(SiteOrientation, Describes) {
  const struct {
    double lat, lon, bearing;
    const char* zone;
    const char* line;
  } cases[] = {
      {-33.9, 151.1, -30.0, "Australia/Sydney",
       "lat 33.900000S lon 151.100000E tz Australia/Sydney true north bearing of model +Y 330.000 deg (southern "
       "hemisphere)"},
      {0.0, -0.5, 360.0, "UTC",
       "lat 0.000000N lon 0.500000W tz UTC true north bearing of model +Y 0.000 deg (northern hemisphere)"},
      {90.0, 180.0, 0.0, "Etc/UTC",
       "lat 90.000000N lon 180.000000E tz Etc/UTC true north bearing of model +Y 0.000 deg (northern hemisphere)"},
      {-90.0, -180.0, 725.5, "Antarctica/McMurdo",
       "lat 90.000000S lon 180.000000W tz Antarctica/McMurdo true north bearing of model +Y 5.500 deg (southern "
       "hemisphere)"},
  };
  // Bearings wrap into one turn: -30 prints as 330, and 725.5 less 720 as 5.5. Signs become
  // letters, and the equator counts as north.
  for (const auto& c : cases) EXPECT_EQ(SiteOrientation(c.lat, c.lon, c.zone, c.bearing).describe(), c.line);
}

TEST(SiteOrientation, SunVectorsUseItsBearing) {
  const SolarPosition p = suns();
  const SiteOrientation site(-33.87, 151.21, "Australia/Sydney", 30.0);
  // Exact equality, with no tolerance, so the class must arrive at bit-identical vectors.
  EXPECT_EQ(site.sun_vectors(p), sun_vectors_in_model_frame(p, 30.0));
  EXPECT_EQ(site.sun_vectors(p, false), sun_vectors_in_model_frame(p, 30.0, false));
}

TEST(SiteOrientation, RefusesInOrder) {
  const double not_a_number = std::numeric_limits<double>::quiet_NaN();
  const double infinite = std::numeric_limits<double>::infinity();
  const char* no_zone =
      "timezone must be a non-empty IANA name such as 'Australia/Sydney'. There is no default: an unstated zone "
      "shifts every sun position by whole hours.";
  const struct {
    double lat, lon;
    const char* zone;
    double bearing;
    const char* message;
  } cases[] = {
      {-91.0, 500.0, "", not_a_number, "latitude_deg -91.0 outside [-90, 90]"},
      {not_a_number, 0.0, "UTC", 0.0, "latitude_deg nan outside [-90, 90]"},
      {0.0, 180.25, "", not_a_number, "longitude_deg 180.25 outside [-180, 180]"},
      {0.0, 0.0, "", not_a_number, no_zone},
      {0.0, 0.0, "  \t", 0.0, no_zone},
      {0.0, 0.0, "UTC", infinite, "true_north_bearing_deg inf is not finite"},
      {0.0, 0.0, "UTC", not_a_number, "true_north_bearing_deg nan is not finite"},
  };
  // The first row is wrong in all four arguments yet expects the latitude message; later rows mend
  // one argument at a time to expose the next check. NaN needs care in the range tests, since it
  // compares false with both limits.
  for (const auto& c : cases) {
    EXPECT_THAT([&] { SiteOrientation(c.lat, c.lon, c.zone, c.bearing); },
                ThrowsMessage<std::invalid_argument>(std::string(c.message)));
  }
  // The zone is only checked for being non-blank here; instants resolve it.
  EXPECT_NO_THROW(SiteOrientation(0.0, 0.0, "Nowhere/Land", 0.0));
}

}  // namespace
}  // namespace quembra::core
