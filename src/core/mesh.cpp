/*
 * Builds indexed triangle meshes and derives new ones by moving or joining them. Outside data
 * enters through the public constructor, directly or by way of from_arrays, and is refused unless
 * every face index names a vertex. The transforms and concatenate keep that rule by construction,
 * so they use the unchecked Trusted constructor, and triangles() relies on it when it indexes the
 * vertices. Operations leave their source meshes unchanged and return new ones.
 */
#include "core/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/text.hpp"

namespace quembra::core {

namespace {

// Finds the extremes of all indices in one pass and tests only those, since any index out of range
// makes one of them so. No faces is valid whatever the vertex count, and must return early because
// front() needs an element.
void check_faces(const std::vector<Face>& faces, std::size_t vertex_count) {
  if (faces.empty()) return;
  std::int64_t largest = faces.front()[0];
  std::int64_t smallest = largest;
  for (const Face& f : faces) {
    for (const std::int64_t index : f) {
      largest = std::max(largest, index);
      smallest = std::min(smallest, index);
    }
  }
  // Compared as signed: converted to unsigned, a negative largest index would look huge and be
  // reported as a missing vertex. With 3 vertices, index 2 passes and 3 is refused.
  if (largest >= static_cast<std::int64_t>(vertex_count)) {
    throw std::invalid_argument("face references vertex " + std::to_string(largest) + " but there are only " +
                                std::to_string(vertex_count) + " vertices");
  }
  if (smallest < 0) throw std::invalid_argument("faces must not contain negative indices");
}

}  // namespace

// The matrix multiplies column vectors: 90 degrees takes (1, 0, 0) to (0, 1, 0), up to rounding.
Matrix3 rotation_about_z(double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  return {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

std::vector<Point2> plan_of(std::span<const Point3> points) {
  std::vector<Point2> out(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) out[i] = {points[i][0], points[i][1]};
  return out;
}

TriangleMesh::TriangleMesh(std::vector<Point3> vertices, std::vector<Face> faces)
    : vertices_(std::move(vertices)), faces_(std::move(faces)) {
  // Checks the members, because the parameters have been moved from by now.
  check_faces(faces_, vertices_.size());
}

TriangleMesh TriangleMesh::from_arrays(std::span<const double> vertex_data, std::span<const std::size_t> vertex_shape,
                                       std::span<const std::int64_t> face_data,
                                       std::span<const std::size_t> face_shape) {
  // The rank is tested before the column count is read, and the data length must agree with the
  // shape because the copy below trusts it. Zero rows with no data pass.
  if (vertex_shape.size() != 2 || vertex_shape[1] != 3 || vertex_data.size() != vertex_shape[0] * 3) {
    throw std::invalid_argument("vertices must have shape (n, 3), got " + shape_text(vertex_shape));
  }
  if (face_shape.size() != 2 || face_shape[1] != 3 || face_data.size() != face_shape[0] * 3) {
    throw std::invalid_argument("faces must have shape (m, 3), got " + shape_text(face_shape));
  }
  std::vector<Point3> vertices(vertex_shape[0]);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // Row i starts at 3 * i, so row 2 takes values 6, 7 and 8.
    vertices[i] = {vertex_data[3 * i], vertex_data[3 * i + 1], vertex_data[3 * i + 2]};
  }
  std::vector<Face> faces(face_shape[0]);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    faces[i] = {face_data[3 * i], face_data[3 * i + 1], face_data[3 * i + 2]};
  }
  // Goes through the public constructor, so the indices are checked here too.
  return TriangleMesh(std::move(vertices), std::move(faces));
}

// Entry i belongs to face i, with its corners in the face's order; a vertex shared by several
// faces is copied into each.
std::vector<Triangle> TriangleMesh::triangles() const {
  std::vector<std::array<Point3, 3>> out(faces_.size());
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    const Face& f = faces_[i];
    out[i] = {vertices_[f[0]], vertices_[f[1]], vertices_[f[2]]};
  }
  return out;
}

// Vertex count and order stay the same, so the faces remain valid. Their corner order is kept as
// well, so a mirroring matrix reverses which way the triangles wind.
TriangleMesh TriangleMesh::transformed(const Matrix3& m) const {
  std::vector<Point3> out(vertices_.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = multiply(m, vertices_[i]);
  return TriangleMesh(std::move(out), faces_, Trusted{});
}

TriangleMesh TriangleMesh::rotated_about_z(double degrees) const { return transformed(rotation_about_z(degrees)); }

TriangleMesh TriangleMesh::translated(const Point3& shift) const {
  std::vector<Point3> out(vertices_.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = {vertices_[i][0] + shift[0], vertices_[i][1] + shift[1], vertices_[i][2] + shift[2]};
  }
  return TriangleMesh(std::move(out), faces_, Trusted{});
}

// Two passes, the first to size the arrays and the second to copy. Both must skip the same meshes,
// or the reserved sizes no longer match what is added.
TriangleMesh TriangleMesh::concatenate(std::span<const TriangleMesh* const> meshes) {
  std::size_t vertex_total = 0;
  std::size_t face_total = 0;
  for (const TriangleMesh* mesh : meshes) {
    if (mesh == nullptr || mesh->faces_.empty()) continue;
    vertex_total += mesh->vertices_.size();
    face_total += mesh->faces_.size();
  }
  std::vector<Point3> vertices;
  std::vector<Face> faces;
  vertices.reserve(vertex_total);
  faces.reserve(face_total);
  for (const TriangleMesh* mesh : meshes) {
    if (mesh == nullptr || mesh->faces_.empty()) continue;
    // Taken before the insert, so it counts only the earlier vertices: after a kept mesh of 4,
    // face {0, 1, 2} becomes {4, 5, 6}.
    const auto base = static_cast<std::int64_t>(vertices.size());
    vertices.insert(vertices.end(), mesh->vertices_.begin(), mesh->vertices_.end());
    for (const Face& f : mesh->faces_) faces.push_back({f[0] + base, f[1] + base, f[2] + base});
  }
  return TriangleMesh(std::move(vertices), std::move(faces), Trusted{});
}

// Joins through pointers to the caller's meshes, which avoids copying each mesh first; they are
// used only during this call.
TriangleMesh TriangleMesh::concatenate(std::span<const TriangleMesh> meshes) {
  std::vector<const TriangleMesh*> pointers;
  pointers.reserve(meshes.size());
  for (const TriangleMesh& mesh : meshes) pointers.push_back(&mesh);
  return concatenate(std::span<const TriangleMesh* const>(pointers));
}

}  // namespace quembra::core
