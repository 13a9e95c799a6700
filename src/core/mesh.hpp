// A triangle soup in metres: the only geometry that crosses from the model readers
// into the engine. No topology and no notion of north.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace quembra::core {

using Point3 = std::array<double, 3>;
using Face = std::array<std::int64_t, 3>;
// One triangle's corner positions.
using Triangle = std::array<Point3, 3>;
using Point2 = std::array<double, 2>;
// Row-major: m[row][column].
using Matrix3 = std::array<std::array<double, 3>, 3>;

// The right-handed rotation about +Z, anticlockwise seen from above.
Matrix3 rotation_about_z(double degrees);

// m v
inline Point3 multiply(const Matrix3& m, const Point3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// The x and y of each point.
std::vector<Point2> plan_of(std::span<const Point3> points);

class TriangleMesh {
 public:
  // The empty mesh: no vertices, no faces.
  TriangleMesh() = default;

  // From rows; refuses faces that reference missing vertices or negative indices.
  TriangleMesh(std::vector<Point3> vertices, std::vector<Face> faces);

  // From flat row-major data with an explicit shape, as an array library hands it
  // over; refuses a shape other than (n, 3) for either array.
  static TriangleMesh from_arrays(std::span<const double> vertex_data, std::span<const std::size_t> vertex_shape,
                                  std::span<const std::int64_t> face_data, std::span<const std::size_t> face_shape);

  static TriangleMesh empty() { return {}; }

  std::size_t vertex_count() const { return vertices_.size(); }
  std::size_t triangle_count() const { return faces_.size(); }
  const std::vector<Point3>& vertices() const { return vertices_; }
  const std::vector<Face>& faces() const { return faces_; }

  // Corner positions of each face, m-by-3-by-3.
  std::vector<Triangle> triangles() const;

  // Every vertex v becomes m v; faces unchanged.
  TriangleMesh transformed(const Matrix3& m) const;
  TriangleMesh rotated_about_z(double degrees) const;
  TriangleMesh translated(const Point3& shift) const;

  // All meshes in order, each kept mesh's faces offset by the vertices before it.
  // Meshes without faces are skipped even when they have vertices; vertices are
  // not welded. Nothing kept gives the empty mesh.
  static TriangleMesh concatenate(std::span<const TriangleMesh> meshes);
  static TriangleMesh concatenate(std::span<const TriangleMesh* const> meshes);

 private:
  struct Trusted {};
  // For operations whose faces are valid by construction.
  TriangleMesh(std::vector<Point3> vertices, std::vector<Face> faces, Trusted)
      : vertices_(std::move(vertices)), faces_(std::move(faces)) {}

  std::vector<Point3> vertices_;
  std::vector<Face> faces_;
};

}  // namespace quembra::core
