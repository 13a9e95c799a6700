/*
 * Checks how contour lines are chosen, measured and trimmed for a map extent: which councils'
 * surveys apply, how much of the extent a set of lines or rings covers, where a line is cut at an
 * area's edge, and what the legend says of the result. Extents are held in Mercator metres while
 * lines, rings and boxes are in degrees, so the tests go through lonlat_box to place shapes
 * relative to an extent. Shapes are laid out so that the expected share or crossing point can be
 * worked out by hand.
 */
#include "site/plane/contour_cut.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quembra::site {
namespace {

// Takes degrees, as the tests think in them, and converts the south-west and north-east corners to
// the Mercator metres that Extent holds.
Extent extent_of(double west, double south, double east, double north) {
  const Point2 sw = lonlat_to_mercator(west, south);
  const Point2 ne = lonlat_to_mercator(east, north);
  return Extent(sw[0], sw[1], ne[0], ne[1]);
}

// The corners run anticlockwise and the first is not repeated at the end. The direction matters
// where areas are summed, as a ring running the other way counts as a hole.
Ring square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(ContourSources, CouncilsWhoseBoxTheExtentTouches) {
  EXPECT_TRUE(councils_for(extent_of(150.0, -34.0, 150.1, -33.9)).empty());
  const auto inside = councils_for(extent_of(151.20, -33.90, 151.21, -33.89));
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].slug(), "cityofsydney");
  EXPECT_EQ(councils_for(extent_of(151.24, -33.90, 151.30, -33.89)).size(), 1u);
  ServiceSettings settings;
  // The address is put together from the settings passed in, so a replaced host reaches the
  // contour layers too.
  EXPECT_EQ(inside[0].layer(settings), settings.council_sydney() + "/Terrain_Contours/FeatureServer/0");
  EXPECT_EQ(STATE_CONTOURS.layer(settings), settings.portal() + "/NSW_Elevation_and_Depth_Theme/FeatureServer/2");
}

TEST(ContourSources, CoverageOfTheLinesBox) {
  const Extent extent = extent_of(151.0, -34.0, 151.1, -33.9);
  const auto box = lonlat_box(extent);
  const double mid = (box[0] + box[2]) / 2.0;
  // One diagonal is enough, because coverage looks at the box around the lines. That box sticks
  // out to the west, south and north and ends at the middle, so after clipping exactly half of the
  // extent is left.
  const std::vector<Contour> half = {Contour(10, {{box[0] - 1, box[1] - 1}, {mid, box[3] + 1}})};
  EXPECT_NEAR(coverage(half, extent), 0.5, 1e-12);
  const std::vector<Contour> outside = {Contour(10, {{152.0, -33.0}, {152.1, -32.9}})};
  EXPECT_EQ(coverage(outside, extent), 0.0);
  // No lines means no coverage, and not a division by zero or a box without corners.
  EXPECT_EQ(coverage({}, extent), 0.0);
}

TEST(ContourSources, ShareOfTheExtentWithinRings) {
  const Extent extent = extent_of(151.0, -34.0, 151.1, -33.9);
  const auto b = lonlat_box(extent);
  const double mid = (b[0] + b[2]) / 2.0;
  const std::vector<Ring> left = {square(b[0] - 1, b[1] - 1, mid, b[3] + 1)};
  EXPECT_NEAR(share_inside(left, extent), 0.5, 1e-9);
  // A hole, running the other way, takes its area back off.
  const Ring hole = {
      {mid - 0.02, b[1] + 0.01}, {mid - 0.02, b[1] + 0.02}, {mid - 0.01, b[1] + 0.02}, {mid - 0.01, b[1] + 0.01}};
  const std::vector<Ring> holed = {left[0], hole};
  // The hole measures 0.01 by 0.01 degrees, which is 0.0001 square degrees, in a box of about
  // 0.01. The share therefore falls by 0.01, from 0.5 to 0.49.
  EXPECT_NEAR(share_inside(holed, extent), 0.5 - 0.0001 / ((b[2] - b[0]) * (b[3] - b[1])), 1e-9);
  const std::vector<Ring> all = {square(140, -40, 160, -20)};
  // A ring far larger than the extent is clipped to it, so the share stops at exactly 1.
  EXPECT_EQ(share_inside(all, extent), 1.0);
}

TEST(ContourSources, CutEndsOnTheBoundaryItCrosses) {
  // An area west of 151.0; a line running east across it and on.
  const std::vector<Ring> area = {square(150.9, -34.0, 151.0, -33.9)};
  const std::vector<Contour> lines = {Contour(12, {{150.95, -33.95}, {151.05, -33.95}}, "nsw-spatial")};
  // The flag picks the side to keep: true for the parts within the rings, false for those outside.
  // Source and elevation go along with each piece.
  const std::vector<Contour> inside = cut(lines, area, true);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].coords().front(), (Point2{150.95, -33.95}));
  EXPECT_NEAR(inside[0].coords().back()[0], 151.0, 1e-12);
  EXPECT_EQ(inside[0].source(), "nsw-spatial");
  EXPECT_EQ(inside[0].elevation(), 12.0);
  // Densified to 5 m steps: 0.1 degree is about 11 km, so some 2,200 points.
  EXPECT_GT(inside[0].coords().size(), 1000u);
  // The outside part starts where the inside part ended, at 151.0, so the two pieces meet without
  // a gap or an overlap.
  const std::vector<Contour> outside = cut(lines, area, false);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_NEAR(outside[0].coords().front()[0], 151.0, 1e-12);
  // A box ends the outside part too.
  const LonLatBox box{150.9, -34.0, 151.02, -33.9};
  // The line runs on to 151.05, but the box ends at 151.02 and the piece ends there with it.
  const std::vector<Contour> boxed = cut(lines, area, false, box);
  ASSERT_EQ(boxed.size(), 1u);
  EXPECT_NEAR(boxed[0].coords().front()[0], 151.0, 1e-12);
  EXPECT_NEAR(boxed[0].coords().back()[0], 151.02, 1e-12);
  // Leaving and coming back gives two pieces.
  const std::vector<Contour> loop = {
      Contour(3, {{150.95, -33.95}, {151.05, -33.95}, {151.05, -33.96}, {150.95, -33.96}})};
  // The line leaves the area at latitude -33.95 and returns at -33.96. The two parts inside must
  // stay separate, since joining them would draw a false line along the boundary.
  EXPECT_EQ(cut(loop, area, true).size(), 2u);
  EXPECT_TRUE(cut({}, area, true).empty());
}

TEST(ContourSources, DescribedNamesTheFinestIntervalAndEverySource) {
  const std::vector<Contour> mixed = {Contour(1, {{0, 0}, {1, 1}}, "cityofsydney"), Contour(2, {{0, 0}, {1, 1}}),
                                      Contour(3, {{0, 0}, {1, 1}}, "cityofsydney")};
  // Two of the three lines share a source, which is listed once. The title joins the names of both
  // sources.
  EXPECT_EQ(described(mixed),
            (ContourLegend{1.0, "CITY OF SYDNEY 2020 SURVEY / NSW SPATIAL SERVICES", {"cityofsydney", "nsw-spatial"}}));
  const std::vector<Contour> unknown = {Contour(2, {{0, 0}, {1, 1}}, "elsewhere"), Contour(2, {{0, 0}, {1, 1}})};
  // A source with no title of its own is left out of the title but kept in the list of sources, so
  // its use can still be traced.
  EXPECT_EQ(described(unknown), (ContourLegend{2.0, "NSW SPATIAL SERVICES", {"elsewhere", "nsw-spatial"}}));
  EXPECT_FALSE(described({}).has_value());
}

}  // namespace
}  // namespace quembra::site
