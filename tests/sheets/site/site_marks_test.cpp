#include "sheets/site/site_marks.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quembra::sheets {
namespace {

void expect_points(const std::vector<Point2>& got, const std::vector<Point2>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i][0], want[i][0], 1e-9) << i;
    EXPECT_NEAR(got[i][1], want[i][1], 1e-9) << i;
  }
}

TEST(Zigzag, TheSideFlipsEveryPieceAndCarriesIntoTheNextSegment) {
  const std::vector<Point2> line{{0, 0}, {7.5, 0}, {7.5, 1}, {7.5, 1}};
  // 7.5 m at 2.4 m steps is three pieces: left, right, left; the next segment
  // starts on the right, which for a segment heading north is +x. The repeated
  // last point adds nothing.
  expect_points(zigzag(line, 1.0, 2.4),
                {{0, 0}, {1.25, 1}, {2.5, 0}, {3.75, -1}, {5, 0}, {6.25, 1}, {7.5, 0}, {8.5, 0.5}, {7.5, 1}});
  // A segment shorter than a step is still one piece.
  expect_points(zigzag(std::vector<Point2>{{0, 0}, {1, 0}}, 0.5, 2.4), {{0, 0}, {0.5, 0.5}, {1, 0}});
}

TEST(Arrow, AShaftAndTwoSolidHeadStrokes) {
  Drawing d(500, "Site Analysis");
  arrow(d, "Levels", {0, 0}, {10, 0}, 2.0, "#2456c4", true);
  ASSERT_EQ(d.lines().size(), 3u);
  EXPECT_TRUE(d.lines()[0].dashed);
  EXPECT_FALSE(d.lines()[1].dashed);
  EXPECT_FALSE(d.lines()[2].dashed);
  EXPECT_EQ(d.lines()[1].weight_mm, 0.5);
  EXPECT_NEAR(d.lines()[1].points[1][0], 10 - 2 * std::cos(0.42), 1e-12);
  EXPECT_NEAR(d.lines()[1].points[1][1], -2 * std::sin(0.42), 1e-12);
  EXPECT_NEAR(d.lines()[2].points[1][1], 2 * std::sin(0.42), 1e-12);
}

TEST(SurveyCorners, TurnsOverTwelveDegreesElseEveryVertex) {
  // The south side's dent turns by about 11.4 degrees: no corner.
  const std::vector<Point2> lot{{0, 0}, {10, -1}, {20, 0}, {20, 10}, {0, 10}, {0, 0}};
  EXPECT_EQ(significant_corners(lot), (std::vector<std::size_t>{0, 2, 3, 4}));
  // A lens turns sharply at its two tips only: every vertex is then a corner.
  const std::vector<Point2> lens{{0, 0}, {50, 1}, {100, 0}, {50, -1}};
  EXPECT_EQ(significant_corners(lens), (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(SunPath, RiseBearingsAndArcs) {
  EXPECT_NEAR(rise_bearing(-34.0, SOLSTICE_DECLINATION_DEG), 61.3, 0.1);
  EXPECT_NEAR(rise_bearing(-34.0, -SOLSTICE_DECLINATION_DEG), 118.7, 0.1);
  // Beyond the polar circle the cosine is held: the sun neither rises nor sets.
  EXPECT_DOUBLE_EQ(rise_bearing(-80.0, SOLSTICE_DECLINATION_DEG), 0.0);
  EXPECT_DOUBLE_EQ(rise_bearing(-80.0, -SOLSTICE_DECLINATION_DEG), 180.0);

  const std::vector<double> arc = arc_bearings(61.3);
  ASSERT_EQ(arc.size(), 31u);
  EXPECT_DOUBLE_EQ(arc.front(), 61.3);
  EXPECT_NEAR(arc.back(), -58.7, 1e-9);
  EXPECT_EQ(arc_bearings(8.0).back(), -8.0);  // a last bearing equal to -rise is kept
  EXPECT_EQ(arc_bearings(0.0), std::vector<double>{0.0});
}

TEST(WindBanner, ReadsLeftToRightWithItsPointTowardsTheTarget) {
  const Banner east = wind_banner({0, 0}, {100, 0}, 40, 14, 6, 1.2);
  EXPECT_DOUBLE_EQ(east.angle_rad, 0.0);
  EXPECT_NEAR(east.corners[2][0], 20.0, 1e-12);  // the point faces the target
  EXPECT_NEAR(east.corners[1][0], 14.0, 1e-12);
  EXPECT_NEAR(east.label_at[1], -1.2, 1e-12);

  const Banner west = wind_banner({0, 0}, {-100, -1}, 40, 14, 6, 1.2);
  EXPECT_NEAR(west.angle_rad, std::atan2(1.0, 100.0), 1e-12);  // turned by half a turn
  EXPECT_NEAR(west.corners[2][0], -20.0, 0.01);                // still towards the target
  EXPECT_NEAR(west.corners[0][0], 20.0, 0.1);
}

TEST(TreeDescription, NamesSizesAndNumbersWithoutTrailingZeros) {
  const struct {
    site::Tree tree;
    std::string want;
  } cases[] = {
      {site::Tree(151, -33), "SA TREE, canopy not recorded, 6 m shown"},
      {site::Tree(151, -33, 8.0, site::MEASURED, 12.5, 40.0, "Platanus", "Plane"),
       "SA TREE Plane (Platanus), canopy 8 m, 12.5 m high, trunk 40 cm"},
      {site::Tree(151, -33, 5.0, site::ESTIMATED, std::nullopt, 39.6, "Eucalyptus"),
       "SA TREE Eucalyptus, canopy 5 m estimated, trunk 40 cm"},
      {site::Tree(151, -33, 12.5, site::MEASURED, 10.04, std::nullopt, std::nullopt, "Brush Box"),
       "SA TREE Brush Box, canopy 12.5 m, 10 m high"},
  };
  for (const auto& c : cases) EXPECT_EQ(tree_description(c.tree), c.want);
}

}  // namespace
}  // namespace quembra::sheets
