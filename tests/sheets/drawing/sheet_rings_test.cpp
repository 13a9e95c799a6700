#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sheets/drawing/sheet_rings.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using test_support::square;

TEST(CleanRing, DropsTheClosingPointAndDoubledVertices) {
  const PlaneRing given{{0, 0}, {1, 0}, {1, 0}, {1, 1 + 1e-7}, {1, 1}, {0, 1}, {0, 0}};
  EXPECT_EQ(clean_ring(given), (PlaneRing{{0, 0}, {1, 0}, {1, 1 + 1e-7}, {0, 1}}));
}

TEST(Polygons, HolesFindTheirOutersInEveryInputOrder) {
  const std::vector<PlaneRing> rings{square(0, 0, 10), square(3, 3, 4), square(20, 0, 8), square(22, 2, 3)};
  std::vector<int> order{0, 1, 2, 3};
  do {
    std::vector<PlaneRing> given;
    for (int i : order) given.push_back(rings[i]);
    const std::vector<Polygon> made = polygons(given);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].outer, rings[0]);
    EXPECT_EQ(made[0].holes, std::vector<PlaneRing>{rings[1]});
    EXPECT_EQ(made[1].outer, rings[2]);
    EXPECT_EQ(made[1].holes, std::vector<PlaneRing>{rings[3]});
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(Polygons, AnIslandInAHoleIsAPolygonOfItsOwn) {
  const std::vector<PlaneRing> rings{square(4, 4, 2), square(0, 0, 10), square(2, 2, 6)};
  const std::vector<Polygon> made = polygons(rings);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].holes, std::vector<PlaneRing>{square(2, 2, 6)});
  EXPECT_EQ(made[1].outer, square(4, 4, 2));
  EXPECT_TRUE(made[1].holes.empty());
}

TEST(Polygons, RingsOfNoAreaAreDropped) {
  const std::vector<PlaneRing> rings{{{0, 0}, {1, 1}, {2, 2}}, square(5, 5, 0.01), {{0, 0}, {1, 0}}};
  EXPECT_TRUE(polygons(rings).empty());
  // An L whose centroid lies outside it probes at its first point and still holds its hole.
  const PlaneRing ell{{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}};
  const std::vector<Polygon> made = polygons(std::vector<PlaneRing>{ell, square(0.2, 0.2, 0.5)});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].holes.size(), 1u);
}

// Lines at 45 degrees satisfy y - x = c; the first lies half a spacing above the
// lowest corner of the turned square, at c = -10 + 0.5 sqrt 2.
double offset_of(int k) { return -10.0 + (0.5 + k) * std::sqrt(2.0); }

TEST(HatchSegments, ClipsLinesAt45DegreesToASquare) {
  const std::vector<PlaneRing> rings{square(0, 0, 10)};
  const std::vector<Segment> lines = hatch_segments(rings, 1.0, 45.0);
  ASSERT_EQ(lines.size(), 14u);  // 10 sqrt 2 / 1 m, rounded down
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const double c = offset_of(static_cast<int>(k));
    const auto [a, b] = lines[k];
    // Ends on the square, lower-left to upper-right.
    const Point2 want_a = c < 0 ? Point2{-c, 0.0} : Point2{0.0, c};
    const Point2 want_b = c < 0 ? Point2{10.0, 10.0 + c} : Point2{10.0 - c, 10.0};
    EXPECT_NEAR(a[0], want_a[0], 1e-9) << k;
    EXPECT_NEAR(a[1], want_a[1], 1e-9) << k;
    EXPECT_NEAR(b[0], want_b[0], 1e-9) << k;
    EXPECT_NEAR(b[1], want_b[1], 1e-9) << k;
  }
}

TEST(HatchSegments, ALineThroughAHoleGivesTwoSegments) {
  const std::vector<PlaneRing> rings{square(0, 0, 10), square(3, 3, 4)};
  const std::vector<Segment> lines = hatch_segments(rings, 1.0, 45.0);
  EXPECT_EQ(lines.size(), 20u);  // the six lines with |c| < 4 cross the hole
  // c = -10 + 6.5 sqrt 2: in at (-c, 0), out at (10, 10 + c), broken at y = 3 and x = 7.
  const double c = offset_of(6);
  std::vector<Segment> on_line;
  for (const Segment& s : lines)
    if (std::abs((s[0][1] - s[0][0]) - c) < 1e-9) on_line.push_back(s);
  ASSERT_EQ(on_line.size(), 2u);
  const Point2 ends[4] = {{-c, 0.0}, {3.0 - c, 3.0}, {7.0, 7.0 + c}, {10.0, 10.0 + c}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(on_line[i / 2][i % 2][0], ends[i][0], 1e-9);
    EXPECT_NEAR(on_line[i / 2][i % 2][1], ends[i][1], 1e-9);
  }
}

TEST(HatchSegments, NothingToHatchGivesNoLines) {
  const std::vector<PlaneRing> rings{square(0, 0, 10)};
  EXPECT_TRUE(hatch_segments({}, 1.0).empty());
  EXPECT_TRUE(hatch_segments(rings, 0.0).empty());
  EXPECT_TRUE(hatch_segments(rings, -1.0).empty());
  EXPECT_TRUE(hatch_segments(rings, std::nan("")).empty());
  // Horizontal hatching: an edge crosses when one end is above and the other at or below.
  EXPECT_EQ(hatch_segments(rings, 2.5, 0.0).size(), 4u);
}

}  // namespace
}  // namespace quembra::sheets
