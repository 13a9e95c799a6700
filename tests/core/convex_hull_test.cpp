/*
 * Checks convex_hull against a table of point sets, from ordinary squares to a single line, a
 * repeated point and no points.
 */
#include "core/convex_hull.hpp"

#include <gtest/gtest.h>

namespace quembra::core {
namespace {

TEST(ConvexHull, AnticlockwiseFromLowestXWithoutInsideOrCollinearPoints) {
  struct Case {
    const char* what;
    Ring points;
    Ring hull;
  };
  const Case cases[] = {
      {"a square with a repeat, an edge midpoint and its centre",
       {{1, 1}, {2, 0}, {0, 0}, {2, 2}, {0, 2}, {1, 0}, {0, 0}},
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"midpoints on two sides",
       {{0, 0}, {2, 0}, {1, 0}, {2, 2}, {0, 2}, {1, 1}, {0, 1}, {2, 2}},
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"lowest y first among equal x", {{0, 3}, {4, 0}, {0, 0}}, {{0, 0}, {4, 0}, {0, 3}}},
      {"all on one line", {{3, 3}, {1, 1}, {2, 2}, {0, 0}}, {{0, 0}, {3, 3}}},
      {"two distinct points, sorted", {{5, 1}, {1, 5}, {5, 1}}, {{1, 5}, {5, 1}}},
      {"one point twice", {{3, 1}, {3, 1}}, {{3, 1}}},
      {"nothing", {}, {}},
  };
  // Rings are compared element by element, so the starting corner and direction must match too,
  // not just the set of corners.
  for (const Case& c : cases) EXPECT_EQ(convex_hull(c.points), c.hull) << c.what;
}

}  // namespace
}  // namespace quembra::core
