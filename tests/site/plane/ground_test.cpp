#include "site/plane/ground.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "site/plane/edges.hpp"
#include "shapes.hpp"

namespace quembra::site {
namespace {

using test_support::square;

// A straight contour along y from x = -200 to 200, with a vertex every 10 m.
LevelLine along_y(double y, double level) {
  std::vector<Point2> points;
  for (double x = -200.0; x <= 200.0; x += 10.0) points.push_back({x, y});
  return {level, points};
}

struct LevelCase {
  std::string name;
  std::vector<LevelLine> contours;
  Point2 point;
  double expected;
};

TEST(Ground, LevelsBetweenAndBeyondContours) {
  const std::vector<LevelCase> cases = {
      {"halfway between 10 and 12", {along_y(0, 10), along_y(2, 12)}, {3, 1}, 11.0},
      {"a quarter of the way from 10", {along_y(0, 10), along_y(2, 12)}, {3, 0.5}, 10.5},
      {"the level of a contour within 0.05 m", {along_y(0, 10), along_y(2, 12)}, {3, 0.04}, 10.0},
      {"two lines of one level", {along_y(0, 10), along_y(2, 10)}, {3, 1}, 10.0},
      {"carried past the last line, capped", {along_y(0, 10), along_y(-20, 8), along_y(-40, 6)}, {0, 30}, 12.0},
      {"carried past the last line, uncapped", {along_y(0, 10), along_y(-20, 8), along_y(-40, 6)}, {0, 10}, 11.0},
      {"a single contour near it", {along_y(0, 7.5)}, {5, 3}, 7.5},
      {"a single contour far off", {along_y(0, 7.5)}, {900, -700}, 7.5},
      // The nearest two lines are both below the point; the level still comes
      // from the lines either side.
      {"between lines unevenly spaced", {along_y(0, 10), along_y(1, 11), along_y(9, 12)}, {3, 5}, 11.5},
  };
  for (const LevelCase& c : cases) {
    const Ground ground(c.contours);
    const std::optional<double> level = ground.at(c.point);
    ASSERT_TRUE(level.has_value()) << c.name;
    EXPECT_NEAR(*level, c.expected, 1e-9) << c.name;
  }
}

// One vertex ten thousand kilometres off gives a segment whose box would be
// millions of cells: it is searched on its own, and the levels near the site
// are those without it.
TEST(Ground, AFarVertexNeitherRunsAwayNorChangesTheLevels) {
  LevelLine stray = along_y(2, 12);
  stray.second.push_back({1e7, 9e6});
  const std::vector<LevelLine> near{along_y(0, 10), along_y(2, 12)}, strayed{along_y(0, 10), stray};
  const Ground near_only(near);
  const Ground with_stray(strayed);
  EXPECT_EQ(with_stray.segments(), near_only.segments() + 1);
  for (const Point2 point : {Point2{3, 1}, Point2{3, 0.5}, Point2{-150, 1.5}})
    EXPECT_NEAR(*with_stray.at(point), *near_only.at(point), 1e-9) << point[0] << " " << point[1];
}

TEST(Ground, AStopEndsTheIndexWhileItIsBuilt) {
  const std::vector<LevelLine> contours{along_y(0, 10), along_y(2, 12)};
  int asked = 0;
  const core::StopProbe stop = [&] {
    if (++asked == 10) throw core::Stopped("stopped");
  };
  EXPECT_THROW(Ground(contours, 2.0, Ground::DEFAULT_REACH_M, Ground::DEFAULT_CELL_M, stop), core::Stopped);
  EXPECT_EQ(asked, 10);
}

TEST(Ground, NoSegmentsIsEmpty) {
  const std::vector<LevelLine> none;
  const std::vector<LevelLine> single_points = {{5.0, {{0, 0}}}, {6.0, {}}};
  for (const auto& contours : {none, single_points}) {
    const Ground ground(contours);
    EXPECT_TRUE(ground.empty());
    EXPECT_FALSE(ground.at({0, 0}).has_value());
  }
}

TEST(Ground, SlopeAcrossADiagonalFall) {
  // Contours along x + y = c, level = (x + y) / 2: the fall runs at 45 degrees, so
  // a line near the fall's own direction must be chosen among the twelve.
  std::vector<LevelLine> contours;
  for (int c = -40; c <= 40; c += 4) {
    contours.push_back({c / 2.0, {{c - 100.0, 100.0}, {c + 100.0, -100.0}}});
  }
  const Ground ground(contours);
  for (const Point2& p : {Point2{1.0, 0.3}, Point2{-7.2, 3.1}, Point2{10.0, 11.5}}) {
    EXPECT_NEAR(*ground.at(p), (p[0] + p[1]) / 2.0, 1e-9);
  }
}

TEST(Ground, RefusesANonPositiveSetting) {
  try {
    Ground({}, 2.0, 0.0);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "The ground's reach of 0.0 m is not a positive distance; give it in metres above 0.");
  }
}

Ring reversed(Ring ring) { return {ring.rbegin(), ring.rend()}; }

TEST(EdgeHelpers, EdgesOfRings) {
  const std::vector<Ring> rings = {{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {1, 0}, {1, 1}}};
  // The two-point ring gives nothing; the repeated point's zero-length edge goes.
  EXPECT_EQ(edges_of(rings), (Edges{{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 0}}));
}

TEST(EdgeHelpers, HoleIsOutsideAndIslandInside) {
  const std::vector<Ring> rings = {square(0, 0, 10), reversed(square(2, 2, 6)), square(4, 4, 2)};
  const std::vector<Point2> points = {{1, 1}, {3, 3}, {5, 5}, {11, 5}, {5, -1}};
  EXPECT_EQ(points_in_rings(points, edges_of(rings)), (std::vector<bool>{true, false, true, false, false}));
  EXPECT_EQ(points_in_rings(points, {}), std::vector<bool>(5, false));
  // Beyond one batch, every point still answered.
  std::vector<Point2> many(5000, Point2{5, 5});
  many.back() = {3, 3};
  const std::vector<bool> held = points_in_rings(many, edges_of(rings));
  EXPECT_TRUE(held[4998]);
  EXPECT_FALSE(held[4999]);
}

TEST(EdgeHelpers, BoundaryCrossing) {
  const Edges edges = edges_of(std::vector<Ring>{square(0, 0, 10)});
  EXPECT_EQ(boundary_crossing({-1, 5}, {11, 5}, edges, true), (Point2{0, 5}));
  EXPECT_EQ(boundary_crossing({-1, 5}, {11, 5}, edges, false), (Point2{10, 5}));
  EXPECT_EQ(boundary_crossing({2, 2}, {4, 6}, edges, true), (Point2{3, 4}));
}

TEST(EdgeHelpers, DistanceToEdges) {
  const Edges edges = {{0, 0, 10, 0}, {3, 3, 3, 3}};
  const std::vector<Point2> points = {{5, -2}, {-3, 4}, {3, 4}};
  const std::vector<double> d = distance_to_edges(points, edges);
  EXPECT_DOUBLE_EQ(d[0], 2.0);
  EXPECT_DOUBLE_EQ(d[1], 5.0);  // clamped to the segment's start
  EXPECT_DOUBLE_EQ(d[2], 1.0);  // the zero-length edge, to its start
  EXPECT_EQ(distance_to_edges(points, {})[0], std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace quembra::site
