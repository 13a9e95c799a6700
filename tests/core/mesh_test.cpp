/*
 * Checks how TriangleMesh is built from flat arrays, moved, turned and joined. Invalid shapes and
 * indices must be refused with exact messages, while degenerate triangles and unused vertices are
 * accepted. Transforms produce new vertices with the same faces, and joining has to shift face
 * indices past the vertices of the meshes before.
 */
#include "core/mesh.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/primitives.hpp"

namespace quembra::core {
namespace {

using ::testing::ThrowsMessage;

// The faces {0, -1, 9} break both index rules and must report vertex 9, so the upper bound takes
// precedence over the sign.
TEST(TriangleMesh, ConstructionChecksInOrder) {
  const std::vector<double> six = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1};
  const struct {
    std::vector<double> vertices;
    std::vector<std::size_t> vertex_shape;
    std::vector<std::int64_t> faces;
    std::vector<std::size_t> face_shape;
    const char* message;
  } cases[] = {
      {{0, 0, 0, 1, 0, 0, 0, 1}, {4, 2}, {0, 1, 2}, {1, 3}, "vertices must have shape (n, 3), got (4, 2)"},
      {{0, 0, 0}, {3}, {}, {0, 3}, "vertices must have shape (n, 3), got (3,)"},
      {six, {4, 3}, {0, 1, 2, 3}, {4}, "faces must have shape (m, 3), got (4,)"},
      {six, {4, 3}, {0, 1, 4}, {1, 3}, "face references vertex 4 but there are only 4 vertices"},
      {six, {4, 3}, {0, -1, 9}, {1, 3}, "face references vertex 9 but there are only 4 vertices"},
      {six, {4, 3}, {0, -1, 2}, {1, 3}, "faces must not contain negative indices"},
  };
  for (const auto& c : cases) {
    // A plain string in ThrowsMessage must equal the whole message, so any change of wording fails
    // here.
    EXPECT_THAT([&] { TriangleMesh::from_arrays(c.vertices, c.vertex_shape, c.faces, c.face_shape); },
                ThrowsMessage<std::invalid_argument>(std::string(c.message)));
  }
  // Degenerate and unreferenced geometry is allowed, and faces may be absent.
  EXPECT_NO_THROW(TriangleMesh({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 0, 1}}));
  EXPECT_NO_THROW(TriangleMesh({{0, 0, 0}}, {}));
}

TEST(TriangleMesh, TransformsKeepFaces) {
  const TriangleMesh mesh = rectangle({1, 0, 2}, {2, 0, 0}, {0, 3, 0});
  const TriangleMesh turned = mesh.rotated_about_z(90.0);
  EXPECT_EQ(turned.faces(), mesh.faces());
  // A quarter turn sends (x, y) to (-y, x) and leaves z alone: the corner (3, 3, 2) becomes (-3,
  // 3, 2).
  const std::vector<Point3> expected = {{0, 1, 2}, {0, 3, 2}, {-3, 3, 2}, {-3, 1, 2}};
  ASSERT_EQ(turned.vertex_count(), 4u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(turned.vertices()[i][k], expected[i][k], 1e-12);
  }
  const TriangleMesh moved = mesh.translated({10, -1, 0.5});
  EXPECT_EQ(moved.vertices()[2], (Point3{13, 2, 2.5}));
  EXPECT_EQ(moved.faces(), mesh.faces());
  // This matrix doubles x and flips z, so corner (3, 0, 2) becomes (6, 0, -2).
  const TriangleMesh scaled = mesh.transformed({{{2, 0, 0}, {0, 1, 0}, {0, 0, -1}}});
  EXPECT_EQ(scaled.vertices()[1], (Point3{6, 0, -2}));
}

TEST(RotationAboutZ, IsAnticlockwiseSeenFromAbove) {
  const Matrix3 m = rotation_about_z(30.0);
  EXPECT_NEAR(m[0][0], std::sqrt(3.0) / 2, 1e-15);
  // The minus sign belongs in the first row because points are treated as columns. Moving it to
  // the second row would turn clockwise.
  EXPECT_NEAR(m[0][1], -0.5, 1e-15);
  EXPECT_NEAR(m[1][0], 0.5, 1e-15);
  EXPECT_EQ(m[2], (std::array<double, 3>{0, 0, 1}));
}

TEST(TriangleMesh, ConcatenateSkipsMeshesWithoutFaces) {
  // Two vertices and no faces. If they were kept in the join, a's vertices would start at index 2
  // and the comparisons below would fail.
  const TriangleMesh loose({{5, 5, 5}, {6, 6, 6}}, {});
  const TriangleMesh a = rectangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const TriangleMesh b = box({0, 0, 0}, {1, 1, 1});

  const std::vector<TriangleMesh> with_loose = {loose, a};
  const TriangleMesh only_a = TriangleMesh::concatenate(with_loose);
  EXPECT_EQ(only_a.vertices(), a.vertices());
  EXPECT_EQ(only_a.faces(), a.faces());

  const std::vector<const TriangleMesh*> three = {&a, &loose, &b};
  const TriangleMesh joined = TriangleMesh::concatenate(three);
  // The rectangle brings 4 vertices and 2 triangles, the box 8 and 12, and the loose mesh adds
  // nothing.
  EXPECT_EQ(joined.vertex_count(), 12u);
  EXPECT_EQ(joined.triangle_count(), 14u);
  EXPECT_EQ(joined.faces()[2], (Face{4, 7, 6}));  // b's first face, offset by a's four vertices
  // Triangle 13 of the join is the box's last, 2 + 11. Comparing coordinates shows that the
  // shifted indices still reach the right vertices.
  EXPECT_EQ(joined.triangles()[13], b.triangles()[11]);

  // When all inputs are skipped the result is an empty mesh, not an error.
  const std::vector<TriangleMesh> nothing = {loose, TriangleMesh::empty()};
  const TriangleMesh none = TriangleMesh::concatenate(nothing);
  EXPECT_EQ(none.vertex_count(), 0u);
  EXPECT_EQ(none.triangle_count(), 0u);
}

}  // namespace
}  // namespace quembra::core
