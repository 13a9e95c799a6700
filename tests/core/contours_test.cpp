/*
 * Checks how rings of plan points become contours that can be drawn without crossing themselves.
 * The early tests feed hand-made rings to the separate steps: seaming a hole into its outline,
 * cutting a region into pieces, and pairing holes with outlines. The traced_regions tests then go
 * from a sampled lattice and an inside test to finished contours. Winding carries the meaning
 * throughout: anticlockwise rings bound material and have positive signed area, clockwise rings
 * are holes.
 */
#include "core/contours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quembra::core {
namespace {

// Corners run anticlockwise from (x0, y0). The clockwise form reverses the list, so it starts at
// (x0, y0 + side) and its signed area is negative, which marks it as a hole.
Ring square(double x0, double y0, double side, bool clockwise = false) {
  Ring r = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
  if (clockwise) return Ring(r.rbegin(), r.rend());
  return r;
}

// The sum keeps signs, so a piece wound the wrong way lowers the total instead of passing
// unnoticed.
double total_area(const std::vector<Ring>& rings) {
  double sum = 0.0;
  for (const Ring& r : rings) sum += signed_area(r);
  return sum;
}

TEST(Bridged, SeamsASquareHoleIntoItsOutline) {
  const Ring outline = square(0, 0, 10);
  const Ring hole = square(6, 6, 2, true);
  const auto contour = bridged(outline, {hole});
  ASSERT_TRUE(contour);
  // Four outline corners, four hole corners and two more because the seam has two sides: 4 + 4 + 2
  // = 10.
  ASSERT_EQ(contour->size(), 10u);
  EXPECT_FALSE(self_intersects(*contour));
  // Nearest pair: outline corner (10, 10) and hole corner (8, 8).
  EXPECT_EQ((*contour)[2], (PlanPoint{10, 10}));
  EXPECT_EQ((*contour)[3], (PlanPoint{8, 8}));
  // The seam removes a strip about SEAM_WIDTH_M wide along its length, hypot(2, 2) or about 2.83
  // m, so the area may miss 96 by that much.
  const double seam_sliver = SEAM_WIDTH_M * std::hypot(2.0, 2.0);
  EXPECT_NEAR(signed_area(*contour), 100.0 - 4.0, seam_sliver);
}

TEST(Decomposed, TilesTheRegionWithPiecesAtRealDivisionsOnly) {
  const auto pieces = decomposed(square(0, 0, 3), {square(1, 1, 1, true)});
  ASSERT_EQ(pieces.size(), 4u);
  for (const Ring& p : pieces) {
    EXPECT_GT(signed_area(p), 0.0);
    EXPECT_FALSE(self_intersects(p));
  }
  EXPECT_NEAR(total_area(pieces), 8.0, 1e-12);

  // The vertex (2, 1) lies on the straight top edge. It must neither cause a cut nor survive in
  // the piece, which keeps four corners.
  const Ring rectangle = {{0, 0}, {4, 0}, {4, 1}, {2, 1}, {0, 1}};
  const auto one = decomposed(rectangle, {});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].size(), 4u);
  EXPECT_NEAR(signed_area(one[0]), 4.0, 1e-12);
}

TEST(Decomposed, TakesOverWhenNoSeamPasses) {
  // An outline so long that every seamed contour is past the crossing test's
  // limit: no ordering seams it, slicing still tiles it.
  Ring circle;
  // Seaming can only add vertices to these 4000. The 4001-vertex ring in the SelfIntersects table
  // is already reported as crossing, although it is a plain circle.
  const int n = 4000;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * M_PI * k / n;
    circle.push_back({10.0 * std::cos(a), 10.0 * std::sin(a)});
  }
  const Ring hole = square(-1, -1, 2, true);
  EXPECT_FALSE(bridged(circle, {hole}));
  const auto pieces = decomposed(circle, {hole});
  EXPECT_GE(pieces.size(), 4u);
  for (const Ring& p : pieces) EXPECT_FALSE(self_intersects(p));
  EXPECT_NEAR(total_area(pieces), signed_area(circle) - 4.0, 0.01);
}

TEST(GroupRegions, WindingDecidesAndTheSmallestOutlineOwns) {
  const Ring patch = square(0, 0, 10);
  const Ring courtyard = square(1, 1, 8, true);
  const Ring island = square(3, 3, 4);
  const Ring pond = square(4, 4, 1, true);
  const Ring stray = square(20, 20, 1, true);
  const Ring flat = {{0, 0}, {1, 0}, {2, 0}};
  // The pond lies inside both the patch (area 100) and the island (area 16) and goes to the
  // smaller. The stray hole has no outline around it and the flat ring has no area, so neither
  // appears in the result.
  const auto groups = group_regions({pond, patch, stray, island, courtyard, flat});
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (RegionRings{patch, {courtyard}}));
  EXPECT_EQ(groups[1], (RegionRings{island, {pond}}));
}

TEST(SelfIntersects, Table) {
  Ring long_ring;
  for (int k = 0; k < 4001; ++k) {
    const double a = 2.0 * M_PI * k / 4001;
    long_ring.push_back({std::cos(a), std::sin(a)});
  }
  const struct {
    const char* name;
    Ring ring;
    bool crosses;
  } cases[] = {
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, true},
      {"square", square(0, 0, 1), false},
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}, false},
      {"notched", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, false},
      {"figure eight", {{0, 0}, {2, 0}, {2, 1}, {-1, 1}, {-1, 2}, {0, 2}}, true},
      {"beyond the limit", long_ring, true},
  };
  for (const auto& c : cases) EXPECT_EQ(self_intersects(c.ring), c.crosses) << c.name;
}

TEST(SmallHelpers, ThicknessEnclosedAndPiece) {
  const Ring rectangle = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  // Twice the area over the perimeter: the 2 by 1 rectangle has area 2 and perimeter 6, giving
  // 2/3. The next case has zero perimeter and must give 0, not a NaN.
  EXPECT_NEAR(thickness(rectangle), 2.0 * 2.0 / 6.0, 1e-12);
  EXPECT_EQ(thickness({{1, 1}, {1, 1}, {1, 1}}), 0.0);

  // The first point is 9 m up and still counts as enclosed, because height plays no part.
  const std::vector<Point3> points = {{1, 0.5, 9}, {3, 0.5, 0}, {-1, 0.5, 0}};
  EXPECT_EQ(enclosed(points, rectangle), (std::vector<bool>{true, false, false}));

  const std::vector<PlanPoint> corners = {{0, 0}, {1, 0}, {1, 0}, {1, 1}};
  EXPECT_EQ(piece(corners), (Ring{{0, 0}, {1, 0}, {1, 1}}));
  // Dropping the repeat and the closing return to the start leaves two distinct corners, too few
  // for a ring.
  const std::vector<PlanPoint> point = {{0, 0}, {0, 0}, {1, 0}, {0, 0}};
  EXPECT_FALSE(piece(point));
}

TEST(TracedRegions, AnnulusBecomesSingleContoursOfTheRightArea) {
  std::vector<Point3> grid;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) grid.push_back({i * 1.0, j * 1.0, 0.0});
  }
  const InsideTest annulus = [](std::span<const Point3> q) {
    std::vector<bool> out;
    for (const Point3& p : q) {
      // The centre (5.5, 5.5) is the middle of the 0 to 11 lattice, so the outer circle spans 0.9
      // to 10.1 and never meets the border.
      const double d = std::hypot(p[0] - 5.5, p[1] - 5.5);
      out.push_back(d < 4.6 && d > 1.9);
    }
    return out;
  };
  const auto contours = traced_regions(grid, annulus(grid), {12, 12}, annulus);
  ASSERT_TRUE(contours);
  ASSERT_FALSE(contours->empty());
  for (const Ring& c : *contours) EXPECT_FALSE(self_intersects(c));
  EXPECT_NEAR(total_area(*contours), M_PI * (4.6 * 4.6 - 1.9 * 1.9), 1.0);
}

// Blobs of overlapping discs with ponds in them: whatever the shape, every
// contour drawn is single and never crosses itself.
TEST(TracedRegions, RandomBlobsNeverCrossThemselves) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> where(2.0, 28.0);
  std::uniform_real_distribution<double> size(1.0, 5.0);
  std::vector<Point3> grid;
  for (int i = 0; i < 31; ++i) {
    for (int j = 0; j < 31; ++j) grid.push_back({i * 1.0, j * 1.0, 0.0});
  }
  for (int trial = 0; trial < 30; ++trial) {
    struct Disc {
      double x, y, r;
    };
    std::vector<Disc> discs(6);
    std::vector<Disc> ponds(2);
    for (Disc& d : discs) d = {where(random), where(random), size(random)};
    for (Disc& d : ponds) d = {where(random), where(random), size(random) / 2.0};
    const InsideTest blob = [&](std::span<const Point3> q) {
      std::vector<bool> out;
      for (const Point3& p : q) {
        auto in = [&](const Disc& d) { return std::hypot(p[0] - d.x, p[1] - d.y) < d.r; };
        out.push_back(std::any_of(discs.begin(), discs.end(), in) && std::none_of(ponds.begin(), ponds.end(), in));
      }
      return out;
    };
    const auto contours = traced_regions(grid, blob(grid), {31, 31}, blob);
    ASSERT_TRUE(contours) << trial;
    for (const Ring& c : *contours) {
      EXPECT_FALSE(self_intersects(c)) << trial;
      // A hole returned as its own clockwise ring would have negative area and fail here.
      EXPECT_GT(signed_area(c), 0.0) << trial;
    }
  }
}

}  // namespace
}  // namespace quembra::core
