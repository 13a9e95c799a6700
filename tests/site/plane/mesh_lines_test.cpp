#include "site/plane/mesh_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "site/plane/edges.hpp"

namespace quembra::site {
namespace {

double distance_to_line(const Point2& p, const std::vector<Point2>& line) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) best = std::min(best, segment_distance(p, line[i], line[i + 1]));
  return best;
}

TEST(MeshLines, NoContoursGiveNoLines) {
  const std::vector<LevelLine> contours = {{4.0, {{1, 1}}}};
  const MeshLines result = mesh_lines(contours, {});
  EXPECT_TRUE(result.lines().empty());
  EXPECT_EQ(result.vertices(), 0u);
  EXPECT_EQ(result.contours(), 0u);
  EXPECT_EQ(result.plan(), PLANS.front());
  EXPECT_EQ(result.kept_clear(), 0u);
}

TEST(MeshLines, TrueToTheToleranceNearTheSiteAndLooserFarOff) {
  // A raster-stepped contour running 600 m out from a 20 m site.
  std::vector<Point2> points;
  for (int i = 0; i <= 1200; ++i) {
    const double x = 10.0 + i * 0.5;
    points.push_back({x, 10.0 + 3.0 * std::sin(x / 40.0) + ((i % 3) - 1) * 0.04 + 0.3 * std::sin(x * 1.7)});
  }
  const std::vector<LevelLine> contours = {{20.0, points}};
  const std::vector<Ring> site = {{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}};
  const MeshLines result = mesh_lines(contours, site, {}, MESH_POINTS, 1.0);
  ASSERT_EQ(result.plan(), PLANS.front());
  ASSERT_EQ(result.lines().size(), 1u);
  const std::vector<Point2>& kept = result.lines().front().second;
  EXPECT_LT(kept.size(), points.size());
  const std::vector<double> from_site = distance_to_edges(points, edges_of(site));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double allowed = std::min(0.1 + 0.005 * std::max(0.0, from_site[i] - NEAR_M), MAX_TOLERANCE_M);
    ASSERT_LE(distance_to_line(points[i], kept), allowed + 1e-9) << "vertex " << i;
  }
}

// A zigzag whose every vertex stands 10 m off its neighbours' chord, so no
// tolerance drops one: only the gate thins it.
LevelLine zigzag(double level, double y) {
  std::vector<Point2> points;
  for (int i = 1; i <= 80; ++i) points.push_back({i * 5.0, y + (i % 2) * 10.0});
  return {level, points};
}

TEST(MeshLines, TheGateOfAPlanKeepsEveryFewContoursFarOff) {
  // The site is a strip along the y axis, so a vertex's distance is its x.
  const std::vector<Ring> site = {{{-1, -1000}, {0, -1000}, {0, 1000}, {-1, 1000}}};
  const std::vector<LevelLine> contours = {zigzag(0, 0), zigzag(7, 30), zigzag(8, 60), zigzag(10, 90)};
  // Plans 1 and 2 keep 320 and 290 vertices; plan 3 keeps 20 + 50 + 80 + 80.
  const MeshLines result = mesh_lines(contours, site, {}, 230, 1.0);
  ASSERT_EQ(result.plan(), PLANS[2]);
  EXPECT_EQ(result.vertices(), 230u);
  std::map<double, double> reach;
  for (const auto& [level, line] : result.lines()) {
    for (const Point2& p : line) reach[level] = std::max(reach[level], p[0]);
  }
  EXPECT_EQ(reach, (std::map<double, double>{{0, 400}, {7, 100}, {8, 250}, {10, 400}}));
  EXPECT_EQ(result.describe(),
            "4 level lines, 230 vertices: every 1 m contour within 100 m of the site, true to 0.1 m; every 2 m "
            "contour to 250 m and every 5 m beyond, the tolerance growing 1 cm a metre past 100 m.");
}

TEST(MeshLines, NoPlanWithinTheBudgetGivesTheLast) {
  const std::vector<LevelLine> contours = {zigzag(0, 0), zigzag(10, 30)};
  const MeshLines result = mesh_lines(contours, {}, {}, 1, 1.0);
  EXPECT_EQ(result.plan(), PLANS.back());
  EXPECT_GT(result.vertices(), 1u);
}

TEST(MeshLines, ALineLeavingAndReenteringTheOutlineEndsInsideIt) {
  const std::vector<Ring> outline = {{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}};
  const std::vector<LevelLine> contours = {
      {3.0, {{-30, 0}, {0, 0}, {30, 0}, {70, 0}, {70, 20}, {30, 20}, {0, 20}, {-30, 20}}}};
  const MeshLines result = mesh_lines(contours, {}, outline);
  ASSERT_EQ(result.lines().size(), 2u);
  const auto& out = result.lines()[0].second;
  const auto& back = result.lines()[1].second;
  EXPECT_EQ(out.front(), (Point2{-30, 0}));
  EXPECT_NEAR(out.back()[0], 49.95, 1e-12);
  EXPECT_EQ(out.back()[1], 0.0);
  EXPECT_NEAR(back.front()[0], 49.95, 1e-12);
  EXPECT_EQ(back.front()[1], 20.0);
  EXPECT_EQ(back.back(), (Point2{-30, 20}));
}

TEST(MeshLines, CrossingsMadeBySimplifyingAreMendedAndPublishedOnesLeft) {
  // The 0.09 m bump of the first line is within the base tolerance, and its
  // chord then crosses the second line's dip; halving the tolerance restores it.
  const std::vector<LevelLine> made = {{10.0, {{0, 0}, {10, 0.09}, {20, 0}}},
                                       {11.0, {{8, 0.05}, {10, -0.06}, {12, 0.05}}}};
  const MeshLines mended = mesh_lines(made, {});
  EXPECT_EQ(mended.kept_clear(), 1u);
  EXPECT_EQ(mended.lines()[0].second.size(), 3u);
  std::vector<std::vector<Point2>> lines;
  for (const auto& line : mended.lines()) lines.push_back(line.second);
  EXPECT_TRUE(crossings(lines).empty());
  EXPECT_EQ(mended.describe(),
            "2 level lines, 6 vertices: every 1 m contour within 100 m of the site, true to 0.1 m; every contour "
            "beyond, the tolerance growing 0.5 cm a metre past 100 m; 1 lines kept clear of their neighbours where "
            "it is steep.");

  const std::vector<LevelLine> published = {{10.0, {{0, 0}, {10, 10}}}, {11.0, {{0, 10}, {10, 0}}}};
  const MeshLines left = mesh_lines(published, {});
  EXPECT_EQ(left.kept_clear(), 0u);
  std::vector<std::vector<Point2>> both = {left.lines()[0].second, left.lines()[1].second};
  EXPECT_EQ(crossings(both).size(), 1u);
}

TEST(Simplify, EachVertexAgainstItsOwnTolerance) {
  const std::vector<Point2> points = {{0, 0}, {1, 0.5}, {2, 0}, {3, 0.5}, {4, 0}};
  EXPECT_EQ(simplify(points, std::vector<double>(5, 1.0)), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(simplify(points, std::vector<double>{1, 0.4, 1, 1, 1}), (std::vector<std::size_t>{0, 1, 4}));
  // A ratio of exactly 1 is not above 1; a zero tolerance is raised, not divided by.
  EXPECT_EQ(simplify(points, std::vector<double>{1, 0.5, 1, 0.5, 1}), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(simplify(points, std::vector<double>(5, 0.0)), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  // Of equal ratios the first is kept, and then decides the rest.
  EXPECT_EQ(simplify(points, std::vector<double>(5, 0.45)), (std::vector<std::size_t>{0, 1, 4}));
  const std::vector<Point2> two = {{0, 0}, {5, 5}};
  EXPECT_EQ(simplify(two, std::vector<double>(2, 1.0)), (std::vector<std::size_t>{0, 1}));
  // Ends on top of each other: offsets from the first end.
  const std::vector<Point2> loop = {{0, 0}, {0.2, 0}, {3, 0}, {0, 0}};
  EXPECT_EQ(simplify(loop, std::vector<double>(4, 1.0)), (std::vector<std::size_t>{0, 2, 3}));
}

TEST(Crossings, ProperCrossingsOnly) {
  const std::vector<std::vector<Point2>> pieces = {
      {{0, 0}, {10, 10}},
      {{0, 10}, {10, 0}},
      {{0, 0}, {0, -5}},                         // touches the first at its end: no crossing
      {{30, 30}, {50, 30}, {40, 20}, {40, 40}},  // crosses itself
      {{0, 5}, {50, 5}},                         // spans three cells, crosses the first two once each
      {{0, 101}, {100, 102}},                    // these two share six cells and cross once
      {{0, 102}, {100, 101}},
  };
  const std::vector<Crossing> found = crossings(pieces);
  ASSERT_EQ(found.size(), 5u);
  auto has = [&](std::size_t a, std::size_t b, const Point2& at) {
    return std::any_of(found.begin(), found.end(), [&](const Crossing& c) {
      return c.piece == a && c.other_piece == b && std::hypot(c.point[0] - at[0], c.point[1] - at[1]) < 1e-12;
    });
  };
  EXPECT_TRUE(has(0, 1, {5, 5}));
  EXPECT_TRUE(has(3, 3, {40, 30}));
  EXPECT_TRUE(has(0, 4, {5, 5}));
  EXPECT_TRUE(has(1, 4, {5, 5}));
  EXPECT_TRUE(has(5, 6, {50, 101.5}));
}

TEST(MeshLines, ACountOver999TakesCommas) {
  const MeshLines lines({}, 1480, 3, PLANS[6], 2.0, 1234);
  EXPECT_EQ(lines.describe(),
            "0 level lines, 1,480 vertices: every 2 m contour within 100 m of the site, true to 0.1 m; every 20 m "
            "contour to 250 m and every 40 m beyond, the tolerance growing 8 cm a metre past 100 m; 1,234 lines "
            "kept clear of their neighbours where it is steep.");
}

}  // namespace
}  // namespace quembra::site
