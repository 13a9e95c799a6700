// A triangle soup in metres: the only geometry that crosses from the model readers
// into the engine. No topology and no notion of north.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quembra::core {

using Point3 = std::array<double, 3>;
using Face = std::array<std::int64_t, 3>;
using Point2 = std::array<double, 2>;
// Row-major: m[row][column].
using Matrix3 = std::array<std::array<double, 3>, 3>;

// The right-handed rotation about +Z, anticlockwise seen from above.
Matrix3 rotation_about_z(double degrees);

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
  std::vector<std::array<Point3, 3>> triangles() const;

 private:
  std::vector<Point3> vertices_;
  std::vector<Face> faces_;
};

}  // namespace quembra::core
