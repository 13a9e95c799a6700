#include "ingest/selection.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quembra::ingest {
namespace {

using core::Point3;
using core::TriangleMesh;

TriangleMesh spanning(double low_z, double high_z) {
  return TriangleMesh({{0, 0, low_z}, {1, 0, low_z}, {0, 1, high_z}}, {{0, 1, 2}});
}

TEST(DistanceToBox, PerAxisOutsideAmounts) {
  const Point3 low{0, 0, 0};
  const Point3 high{2, 4, 3};
  EXPECT_DOUBLE_EQ(distance_to_box({1, 1, 1}, low, high), 0.0);
  EXPECT_DOUBLE_EQ(distance_to_box({2, 4, 3}, low, high), 0.0);
  EXPECT_DOUBLE_EQ(distance_to_box({5, 2, 1}, low, high), 3.0);
  EXPECT_DOUBLE_EQ(distance_to_box({5, 8, 1}, low, high), 5.0);
  EXPECT_DOUBLE_EQ(distance_to_box({-1, -2, 5}, low, high), 3.0);
}

TEST(HeightBand, KeepsWholeElementsThatReachIntoTheBand) {
  const std::optional<double> none;
  EXPECT_TRUE(within_band(spanning(25, 35), 30.0, none));    // crosses the ceiling: kept whole
  EXPECT_FALSE(within_band(spanning(150, 153), 30.0, none)); // a copy parked overhead
  EXPECT_TRUE(within_band(spanning(30, 33), 30.0, none));    // lowest point on the ceiling
  EXPECT_TRUE(within_band(TriangleMesh(), 30.0, 40.0));      // no vertices: always kept
  EXPECT_FALSE(within_band(spanning(-20, -12), none, -10.0));
  EXPECT_TRUE(within_band(spanning(-20, -10), none, -10.0));
  EXPECT_FALSE(within_band(spanning(0, 3), 30.0, 5.0));
  EXPECT_TRUE(within_band(spanning(150, 153), none, none));
}

TEST(HeightBand, Description) {
  EXPECT_EQ(describe_band(std::nullopt, std::nullopt), "");
  EXPECT_EQ(describe_band(30.0, std::nullopt), "geometry above 30 m dropped | ");
  EXPECT_EQ(describe_band(std::nullopt, -2.5), "geometry below -2.5 m dropped | ");
  EXPECT_EQ(describe_band(30.25, 0.0), "geometry outside 0..30.25 m dropped | ");
}

}  // namespace
}  // namespace quembra::ingest
