/*
 * Checks the basic shape builders against corners, face indices and refusal messages worked out by
 * hand. The helpers at the top turn faces back into signed plan areas and an area-vector sum, so a
 * test can judge winding and closure from the mesh alone. Exact face lists are pinned as well,
 * since a closed surface turned inside out also sums to zero. Invalid shapes must raise
 * std::invalid_argument with the exact text shown.
 */
#include "core/primitives.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quembra::core {
namespace {

using ::testing::ThrowsMessage;

// The cross product of two edges is twice the face's signed area, positive when its corners run
// anticlockwise seen from above.
double plan_cross(const std::vector<Point2>& outline, const Face& f) {
  const Point2 &a = outline[f[0]], &b = outline[f[1]], &c = outline[f[2]];
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Signs are kept, so a face wound the wrong way subtracts and the total no longer matches the
// outline's area.
double plan_area(const std::vector<Point2>& outline, const std::vector<Face>& faces) {
  double sum = 0;
  for (const Face& f : faces) sum += plan_cross(outline, f) / 2;
  return sum;
}

// Outward normal of each face times its area, summed: zero for a closed surface.
Point3 area_vector_sum(const TriangleMesh& mesh) {
  Point3 sum{0, 0, 0};
  for (const auto& [a, b, c] : mesh.triangles()) {
    const Point3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point3 v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // Each cross product is twice the face's area long; the factor does not matter to a sum
    // compared with zero.
    sum[0] += u[1] * v[2] - u[2] * v[1];
    sum[1] += u[2] * v[0] - u[0] * v[2];
    sum[2] += u[0] * v[1] - u[1] * v[0];
  }
  return sum;
}

TEST(Rectangle, CornersAndFaces) {
  // Centred on (10, 20): 4 along x gives 8 to 12, and 2 along y gives 19 to 21.
  const TriangleMesh r = horizontal_rectangle({10, 20}, 4, 2, 3);
  EXPECT_EQ(r.vertices(), (std::vector<Point3>{{8, 19, 3}, {12, 19, 3}, {12, 21, 3}, {8, 21, 3}}));
  EXPECT_EQ(r.faces(), (std::vector<Face>{{0, 1, 2}, {0, 2, 3}}));
}

TEST(Box, OutwardAndRefusedWhenFlat) {
  const TriangleMesh b = box({0, 0, 0}, {2, 3, 4});
  ASSERT_EQ(b.triangle_count(), 12u);
  EXPECT_EQ(b.vertices()[6], (Point3{2, 3, 4}));
  // Each face's normal points away from the centre.
  for (const auto& [p, q, r] : b.triangles()) {
    const Point3 u{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const Point3 v{r[0] - p[0], r[1] - p[1], r[2] - p[2]};
    const Point3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // Runs from the box's centre (1, 1.5, 2) to a corner of the face, so a positive dot product
    // means the normal faces outward.
    const Point3 out{p[0] - 1, p[1] - 1.5, p[2] - 2};
    EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0);
  }
  EXPECT_THAT(
      [] {
        // Flat in y alone, which is enough to be refused.
        box({0, 0, 0}, {1, 0, 1});
      },
      ThrowsMessage<std::invalid_argument>(
          "max_corner (1.0, 0.0, 1.0) must exceed min_corner (0.0, 0.0, 0.0) on every axis"));
}

TEST(Triangulate, Outlines) {
  const struct {
    const char* name;
    std::vector<Point2> outline;
    std::size_t faces;
    double area;
  } cases[] = {
      {"square anticlockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, 1.0},
      {"square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2, 1.0},
      {"L-shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4, 3.0},
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 1, 6.0},
      // A collinear point between two others only ever forms flat ears.
      {"all collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Face> faces = triangulate(c.outline);
    ASSERT_EQ(faces.size(), c.faces);
    if (c.faces > 0) {
      EXPECT_DOUBLE_EQ(plan_area(c.outline, faces), c.area);
    }
    for (const Face& f : faces) {
      for (const auto index : f) EXPECT_LT(index, static_cast<std::int64_t>(c.outline.size()));
      if (c.area > 0) {
        // Holds for the clockwise square too: its faces still come out anticlockwise.
        EXPECT_GT(plan_cross(c.outline, f), 0);
      }
    }
  }
  // The clockwise square's faces index its own order.
  const std::vector<Point2> clockwise = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_EQ(triangulate(clockwise), (std::vector<Face>{{0, 3, 2}, {2, 1, 0}}));
  const std::vector<Point3> in_space = {{0, 0, 5}, {1, 0, 6}, {1, 1, 7}, {0, 1, 8}};
  // These heights fit no single plane, yet the outline still splits into two faces.
  EXPECT_EQ(triangulate(in_space).size(), 2u);
  const std::vector<Point2> two = {{0, 0}, {1, 0}};
  EXPECT_THAT([&] { triangulate(two); },
              ThrowsMessage<std::invalid_argument>("a polygon needs at least 3 points, got 2"));
}

TEST(Prism, ClosedAndOutward) {
  // The fifth point lies 1e-9 from the first and is dropped as a closing point. That leaves 4
  // corners at two heights, so 8 vertices, with 2 x 2 cap and 4 x 2 wall triangles.
  const std::vector<Point2> closed_square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 1e-9}};
  const TriangleMesh p = prism(closed_square, 1, 3);
  EXPECT_EQ(p.vertex_count(), 8u);
  EXPECT_EQ(p.triangle_count(), 12u);
  const Point3 sum = area_vector_sum(p);
  for (const double s : sum) EXPECT_NEAR(s, 0, 1e-9);
  // Caps: bottom faces down, top faces up.
  EXPECT_EQ(p.faces()[0], (Face{3, 1, 0}));
  EXPECT_EQ(p.faces()[1], (Face{7, 4, 5}));
  // Walls follow the four cap triangles; this one joins bottom corners 0 and 1 to corner 5, which
  // stands above corner 1.
  EXPECT_EQ(p.faces()[4], (Face{0, 1, 5}));

  const std::vector<Point3> l_shape = {{0, 0, 9}, {2, 0, 9}, {2, 1, 9}, {1, 1, 9}, {1, 2, 9}, {0, 2, 9}};
  const TriangleMesh l = prism(l_shape, 0, 1);
  EXPECT_EQ(l.triangle_count(), 4u * 2 + 6 * 2);
  // Index 6 is the first top corner. Its height is top_z, not the 9 carried by the outline's
  // points.
  EXPECT_EQ(l.vertices()[6][2], 1.0);
}

TEST(Prism, Refusals) {
  const std::vector<Point2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The third point closes the ring, so only two distinct points are left to count.
  const std::vector<Point2> closed_pair = {{0, 0}, {1, 0}, {0, 0}};
  EXPECT_THAT([&] { prism(square, 2, 2); }, ThrowsMessage<std::invalid_argument>("top_z 2.0 must be above base_z 2.0"));
  EXPECT_THAT([&] { prism(square, 2.5, 1); },
              ThrowsMessage<std::invalid_argument>("top_z 1.0 must be above base_z 2.5"));
  EXPECT_THAT([&] { prism(closed_pair, 0, 1); },
              ThrowsMessage<std::invalid_argument>("a prism needs at least 3 distinct points, got 2"));
}

}  // namespace
}  // namespace quembra::core
