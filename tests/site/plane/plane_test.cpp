/*
 * Tests the plane geometry that works on rings and paths: clipping to a box or a convex field,
 * area, centroid and length, the inside test, and dissolving neighbouring rings into one outline.
 * Expected values are small shapes that can be worked out by hand. Rings may come closed or open
 * and in either direction, and several tests repeat one shape in another form to show which of
 * these matter. Where the starting vertex is not part of the promise, results are compared as sets
 * of vertices.
 */
#include "site/plane/plane.hpp"
#include "shapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace quembra::site {
namespace {

using test_support::square;

// Forgets order and repeats, so it shows which corners a ring has but not that they are joined
// correctly.
std::set<Point2> vertex_set(const Ring& ring) { return {ring.begin(), ring.end()}; }

TEST(ClipRing, AgainstABox) {
  const Ring closed = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  EXPECT_TRUE(clip_ring(closed, 5, 5, 6, 6).empty());
  // The closed input has five points and the result four: the repeated closing point is dropped.
  EXPECT_EQ(clip_ring(closed, -1, -1, 3, 3), square(0, 0, 2));
  // A point on a bound is inside: the square clipped to itself is the square.
  EXPECT_EQ(clip_ring(closed, 0, 0, 2, 2), square(0, 0, 2));
  // Leaving the box, the result follows the box's side.
  EXPECT_EQ(vertex_set(clip_ring(closed, 1, 1, 3, 3)), vertex_set(square(1, 1, 1)));
  const Ring triangle = {{0, 0}, {4, 0}, {0, 4}};
  // Only the bound x = 2 cuts the triangle. Its long side lies on x + y = 4, so the new corner is
  // (2, 2).
  const Ring cut = clip_ring(triangle, -1, -1, 2, 5);
  EXPECT_EQ(vertex_set(cut), (std::set<Point2>{{0, 0}, {2, 0}, {2, 2}, {0, 4}}));
}

TEST(ClipToConvex, RingsAndPathsAgainstATurnedSquareOfEitherTurn) {
  // A diamond: the square (-1, -1)-(1, 1) turned 45 degrees, corners on the axes.
  const Ring diamond = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  Ring clockwise = diamond;
  std::reverse(clockwise.begin(), clockwise.end());
  for (const Ring& field : {diamond, clockwise}) {
    // The area stays positive for both directions of the field, so the result keeps the direction
    // of the clipped ring. The diamond's area is 2, and its quarter with x and y above 0 has 0.5.
    EXPECT_NEAR(ring_area(clip_ring_to_convex(square(-5, -5, 10), field)), 2.0, 1e-12);
    EXPECT_NEAR(ring_area(clip_ring_to_convex(square(0, 0, 5), field)), 0.5, 1e-12);
    EXPECT_TRUE(clip_ring_to_convex(square(3, 3, 1), field).empty());
    // This point lies exactly on the side x + y = 1 and counts as inside; (0.6, 0.6) sums to 1.2
    // and is out.
    EXPECT_TRUE(in_convex({0.5, 0.5}, field));
    EXPECT_FALSE(in_convex({0.6, 0.6}, field));

    // Along y = 0.5 from x = -2 to 2 and back at y = -0.5: two pieces, each cut at the sides.
    const std::vector<Point2> path = {{-2, 0.5}, {2, 0.5}, {2, -0.5}, {-2, -0.5}};
    // On y = 0.5 and y = -0.5 the diamond spans x from -0.5 to 0.5. The leg at x = 2 is wholly
    // outside, so the path splits there, and the second piece still runs from right to left.
    const auto pieces = clip_path_to_convex(path, field);
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(pieces[0].size(), 2u);
    EXPECT_NEAR(pieces[0][0][0], -0.5, 1e-12);
    EXPECT_NEAR(pieces[0][1][0], 0.5, 1e-12);
    EXPECT_NEAR(pieces[1][0][0], 0.5, 1e-12);
    EXPECT_NEAR(pieces[1][1][0], -0.5, 1e-12);
    // A path inside stays whole, one outside is gone.
    const std::vector<Point2> inside = {{0, 0}, {0.2, 0.1}, {0.3, -0.2}};
    EXPECT_EQ(clip_path_to_convex(inside, field), (std::vector<std::vector<Point2>>{inside}));
    EXPECT_TRUE(clip_path_to_convex(std::vector<Point2>{{3, 3}, {4, 4}}, field).empty());
  }
  // A field of two points encloses nothing, so the clip is empty.
  EXPECT_TRUE(clip_ring_to_convex(square(0, 0, 1), Ring{{0, 0}, {1, 1}}).empty());
}

TEST(RingMeasures, AreaCentroidAndLength) {
  EXPECT_DOUBLE_EQ(ring_area(square(0, 0, 2)), 4.0);
  Ring clockwise = square(0, 0, 2);
  std::reverse(clockwise.begin(), clockwise.end());
  EXPECT_DOUBLE_EQ(ring_area(clockwise), -4.0);
  Ring closed = square(0, 0, 2);
  closed.push_back(closed.front());
  EXPECT_DOUBLE_EQ(ring_area(closed), 4.0);
  EXPECT_DOUBLE_EQ(ring_area({{0, 0}, {1, 1}}), 0.0);

  // An L of three unit squares: centroid (5/6, 5/6).
  const Ring ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // The squares' centres are (0.5, 0.5), (1.5, 0.5) and (0.5, 1.5), and their mean is 2.5 / 3 on
  // each axis.
  const Point2 c = ring_centroid(ell);
  EXPECT_NEAR(c[0], 5.0 / 6.0, 1e-12);
  EXPECT_NEAR(c[1], 5.0 / 6.0, 1e-12);
  const Ring line = {{0, 0}, {1, 1}, {5, 5}};
  EXPECT_DOUBLE_EQ(ring_area(line), 0.0);
  // With zero area the weighted formula would divide by zero; the answer is the mean of the
  // vertices, (0 + 1 + 5) / 3 = 2. An empty ring gives the origin.
  EXPECT_EQ(ring_centroid(line), (Point2{2.0, 2.0}));
  EXPECT_EQ(ring_centroid({}), (Point2{0.0, 0.0}));

  // A park of 0.0006 degrees a side near Sydney: raw shoelace sums lose it.
  const Ring park = {{151.2062, -33.8915}, {151.2068, -33.8915}, {151.2068, -33.8909}, {151.2062, -33.8909}};
  // Products of these coordinates are about 5,100 while twice the area is about 7e-7, so nearly
  // every digit cancels unless the sums are taken relative to a nearby point.
  const Point2 middle = ring_centroid(park);
  EXPECT_NEAR(middle[0], 151.2065, 1e-10);
  EXPECT_NEAR(middle[1], -33.8912, 1e-10);
  EXPECT_NEAR(ring_area(park), 0.0006 * 0.0006, 1e-15);

  EXPECT_DOUBLE_EQ(polyline_length(std::vector<Point2>{{0, 0}, {3, 4}, {3, 10}}), 11.0);
  EXPECT_DOUBLE_EQ(polyline_length(std::vector<Point2>{{1, 1}}), 0.0);
}

TEST(PointInRing, EvenOdd) {
  // The point (1.5, 1.5) is within the L's bounding box but in its notch, so a box test alone
  // would get it wrong.
  const Ring ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const struct {
    double x, y;
    bool inside;
  } cases[] = {{0.5, 0.5, true},  {1.5, 0.5, true},   {0.5, 1.5, true},
               {1.5, 1.5, false}, {-0.1, 0.5, false}, {3.0, 0.5, false}};
  for (const auto& c : cases) EXPECT_EQ(point_in_ring(c.x, c.y, ell), c.inside) << c.x << " " << c.y;
}

TEST(Dissolve, Topologies) {
  const struct {
    const char* name;
    std::vector<Ring> rings;
    std::vector<std::size_t> ring_sizes;  // empty: no outline
    double first_area;
  } cases[] = {
      {"two squares sharing a side", {square(0, 0, 1), square(1, 0, 1)}, {6}, 2.0},
      {"a side made of two smaller squares' sides",
       {square(0, 0, 2), square(2, 0, 1), square(2, 1, 1)},
       // The small squares' common corner on the far side stays a vertex.
       {7},
       6.0},
      {"corner touch", {square(0, 0, 1), square(1, 1, 1)}, {}, 0.0},
      {"apart: largest first", {square(5, 5, 1), square(0, 0, 2)}, {4, 4}, 4.0},
      {"within the tolerance of the shared side",
       {square(0, 0, 1), {{1.005, 0.0}, {2.0, 0.0}, {2.0, 1.0}, {1.005, 1.0}}},
       {6},
       2.0},
      {"one ring of two points left", {{{0, 0}, {1, 0}, {0, 0}}}, {}, 0.0},
  };
  // A size of 6 for two squares is four corners plus both ends of the shared side. Rings that
  // touch only at a corner give no outline at all, so a caller must handle an empty result. In the
  // tolerance case 1.005 and 1.0 both snap to step 50 of the 0.02 grid, which closes the gap.
  for (const auto& c : cases) {
    const auto out = dissolve(c.rings);
    ASSERT_EQ(out.size(), c.ring_sizes.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].size(), c.ring_sizes[i]) << c.name;
    // The area is taken without its sign, so the direction of the outline is left open here.
    if (!out.empty()) {
      EXPECT_NEAR(std::abs(ring_area(out[0])), c.first_area, 1e-9) << c.name;
    }
  }
}

TEST(Dissolve, SharedSideEndsStayAsVertices) {
  const Ring pair[] = {square(0, 0, 1), square(1, 0, 1)};
  const auto out = dissolve(pair);
  ASSERT_EQ(out.size(), 1u);
  std::set<std::pair<long, long>> keys;
  // Turns coordinates into whole grid steps, 1.0 to 50 and 2.0 to 100, so tiny errors in the
  // doubles cannot upset the comparison.
  for (const Point2& p : out[0]) keys.insert({std::lround(p[0] / 0.02), std::lround(p[1] / 0.02)});
  EXPECT_EQ(keys, (std::set<std::pair<long, long>>{{0, 0}, {50, 0}, {100, 0}, {100, 50}, {50, 50}, {0, 50}}));
}

TEST(Dissolve, SnapsHalvesToEven) {
  // 0.01 / 0.02 is exactly one half and rounds to 0; 0.03 / 0.02 is 1.5 and rounds to 2.
  const Ring ring = {{0.01, 0.01}, {1.03, 0.01}, {1.03, 1.03}, {0.01, 1.03}};
  const auto out = dissolve(std::span<const Ring>(&ring, 1));
  ASSERT_EQ(out.size(), 1u);
  // 1.03 / 0.02 is 51.5 and goes to 52, hence 1.04. Rounding halves up would agree there but would
  // move 0.01 to 0.02, so the corners at 0.0 tell the two rules apart.
  EXPECT_EQ(vertex_set(out[0]), (std::set<Point2>{{0.0, 0.0}, {1.04, 0.0}, {1.04, 1.04}, {0.0, 1.04}}));
}

}  // namespace
}  // namespace quembra::site
