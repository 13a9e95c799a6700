/*
 * Builds meshes from a few dimensions and cuts plan polygons into triangles. rectangle and box
 * write their vertices and faces out directly, while prism calls triangulate for its caps and adds
 * the walls itself. triangulate clips ears with the help of the small plan tests at the top, and
 * its faces are indices into the outline it was given, which lets prism use them for both caps by
 * adding an offset. The order of indices in a face sets the side it faces, so it matters
 * throughout.
 */
#include "core/primitives.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/text.hpp"

namespace quembra::core {

namespace {

// Twice the signed area of the triangle, positive for a left turn at b: (0, 0), (1, 0), (1, 1)
// gives 1.
double cross(const Point2& a, const Point2& b, const Point2& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// On an edge counts as inside, so a vertex touching a candidate ear refuses it.
bool inside_or_on(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
  // Each value tells on which side of one edge the point lies. Mixed signs mean outside, whatever
  // the triangle's winding, and a zero counts for neither sign. For (0, 0), (2, 0), (0, 2) and the
  // point (1, 0) they are 0, 2 and 2, so the point on the edge is taken as inside.
  const double d1 = (p[0] - b[0]) * (a[1] - b[1]) - (a[0] - b[0]) * (p[1] - b[1]);
  const double d2 = (p[0] - c[0]) * (b[1] - c[1]) - (b[0] - c[0]) * (p[1] - c[1]);
  const double d3 = (p[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (p[1] - a[1]);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

// Shoelace sum, with the modulo joining the last point to the first. Positive for an anticlockwise
// ring, and 0 for an empty one.
double signed_area(std::span<const Point2> ring) {
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point2& a = ring[i];
    const Point2& b = ring[(i + 1) % ring.size()];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return twice / 2.0;
}

// The tolerance grows with the second value, so the arguments are not interchangeable: 1e-8 beside
// 0, about 0.01 beside 1000.
bool close_to(double a, double b) { return std::abs(a - b) <= 1e-8 + 1e-5 * std::abs(b); }

}  // namespace

TriangleMesh rectangle(const Point3& origin, const Point3& u, const Point3& v) {
  const Point3& o = origin;
  std::vector<Point3> vertices = {
      o,
      {o[0] + u[0], o[1] + u[1], o[2] + u[2]},
      {o[0] + u[0] + v[0], o[1] + u[1] + v[1], o[2] + u[2] + v[2]},
      {o[0] + v[0], o[1] + v[1], o[2] + v[2]},
  };
  // Both triangles run the way round from u to v, so their normals point along u cross v. Swapping
  // u and v turns the rectangle over.
  return TriangleMesh(std::move(vertices), {{0, 1, 2}, {0, 2, 3}});
}

TriangleMesh horizontal_rectangle(const Point2& centre, double size_x, double size_y, double height) {
  return rectangle({centre[0] - size_x / 2.0, centre[1] - size_y / 2.0, height}, {size_x, 0.0, 0.0},
                   {0.0, size_y, 0.0});
}

TriangleMesh box(const Point3& min_corner, const Point3& max_corner) {
  // Negating the whole test also refuses a coordinate that is not a number.
  if (!(max_corner[0] > min_corner[0] && max_corner[1] > min_corner[1] && max_corner[2] > min_corner[2])) {
    throw std::invalid_argument("max_corner " + real_tuple(max_corner) + " must exceed min_corner " +
                                real_tuple(min_corner) + " on every axis");
  }
  const auto [x0, y0, z0] = min_corner;
  const auto [x1, y1, z1] = max_corner;
  // Corners 0 to 3 go round the bottom and 4 to 7 lie above them in the same order. The face table
  // below depends on this numbering.
  std::vector<Point3> vertices = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                  {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  std::vector<Face> faces = {{0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                             {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {3, 0, 4}, {3, 4, 7}};
  return TriangleMesh(std::move(vertices), std::move(faces));
}

std::vector<Face> triangulate(std::span<const Point2> outline) {
  const std::size_t n = outline.size();
  if (n < 3) throw std::invalid_argument("a polygon needs at least 3 points, got " + std::to_string(n));

  // Holds the corners not yet clipped, as indices into the outline. Reversing this list instead of
  // the points keeps the returned faces valid for the caller's order.
  std::vector<std::int64_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::int64_t>(i);
  // Clip anticlockwise whatever the outline's winding.
  if (signed_area(outline) < 0) std::reverse(order.begin(), order.end());

  std::vector<Face> faces;
  faces.reserve(n - 2);
  std::size_t scans = 0;
  while (order.size() > 3) {
    if (++scans > n) break;
    bool clipped = false;
    const std::size_t k = order.size();
    for (std::size_t p = 0; p < k; ++p) {
      const std::int64_t prev = order[(p + k - 1) % k];
      const std::int64_t cur = order[p];
      const std::int64_t next = order[(p + 1) % k];
      const Point2& a = outline[prev];
      const Point2& b = outline[cur];
      const Point2& c = outline[next];
      // A reflex or straight corner is no ear; clipping a straight one would yield a triangle of
      // no area.
      if (cross(a, b, c) <= 0) continue;
      bool blocked = false;
      for (const std::int64_t other : order) {
        if (other == prev || other == cur || other == next) continue;
        if (inside_or_on(outline[other], a, b, c)) {
          blocked = true;
          break;
        }
      }
      if (blocked) continue;
      faces.push_back({prev, cur, next});
      order.erase(order.begin() + static_cast<std::ptrdiff_t>(p));
      clipped = true;
      // The erase has changed both the list and the neighbours, and k is out of date, so the
      // search starts again from the first corner.
      break;
    }
    if (!clipped) break;
  }
  // The last three corners form the final face. An outline of 5 points gives two ears and this
  // one, n - 2 = 3 faces; after an early stop more than three corners remain and nothing is added.
  if (order.size() == 3) faces.push_back({order[0], order[1], order[2]});
  return faces;
}

std::vector<Face> triangulate(std::span<const Point3> outline) { return triangulate(plan_of(outline)); }

TriangleMesh prism(std::span<const Point2> outline, double base_z, double top_z) {
  std::size_t n = outline.size();
  // The n > 1 test comes first: it keeps an empty outline from being indexed at n - 1 and a single
  // point from being compared with itself.
  if (n > 1 && close_to(outline[n - 1][0], outline[0][0]) && close_to(outline[n - 1][1], outline[0][1])) --n;
  if (n < 3) throw std::invalid_argument("a prism needs at least 3 distinct points, got " + std::to_string(n));
  if (!(top_z > base_z)) {
    throw std::invalid_argument("top_z " + real_text(top_z) + " must be above base_z " + real_text(base_z));
  }
  const std::span<const Point2> ring = outline.first(n);
  std::vector<Point3> vertices(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    vertices[i] = {ring[i][0], ring[i][1], base_z};
    // Corner i has its top copy at n + i, the offset that the caps and walls below use.
    vertices[n + i] = {ring[i][0], ring[i][1], top_z};
  }
  const auto top = static_cast<std::int64_t>(n);
  std::vector<Face> faces;
  const std::vector<Face> caps = triangulate(ring);
  faces.reserve(2 * caps.size() + 2 * n);
  for (const Face& f : caps) {
    // Two indices are swapped so that the bottom cap faces down, while the top cap keeps the
    // upward winding triangulate gives.
    faces.push_back({f[0], f[2], f[1]});
    faces.push_back({top + f[0], top + f[1], top + f[2]});
  }
  for (std::int64_t i = 0; i < top; ++i) {
    // Wraps so that the last wall joins the last corner to the first. For n = 4 and i = 0 the wall
    // is {0, 1, 5} and {0, 5, 4}.
    const std::int64_t j = (i + 1) % top;
    faces.push_back({i, j, top + j});
    faces.push_back({i, top + j, top + i});
  }
  return TriangleMesh(std::move(vertices), std::move(faces));
}

TriangleMesh prism(std::span<const Point3> outline, double base_z, double top_z) {
  return prism(plan_of(outline), base_z, top_z);
}

}  // namespace quembra::core
