// The one ray-triangle test every caster answers to: Moller-Trumbore, double-sided.
// The occluder's SIMD leaves evaluate exactly these expressions in exactly this
// order, so a brute-force loop over this function gives bit-identical answers.
#pragma once

#include <cmath>

#include "core/mesh.hpp"

namespace quembra::core {

// Below this share of |e1| |e2| |d|, |det| is no more than rounding noise (a few
// 1e-16 of that product for a ray in the plane): the ray runs in the triangle's
// plane and misses it. A cut-off in proportion to the triangle and the ray, so a
// ray in a large triangle's plane never hits far outside it, and a short
// direction is no nearer parallel than a long one.
inline constexpr double PARALLEL_DET_EPSILON = 1e-12;
inline constexpr double PARALLEL_DET_EPSILON_SQUARED = PARALLEL_DET_EPSILON * PARALLEL_DET_EPSILON;
// Barycentric slack so a ray through an edge shared by two triangles hits one of them.
inline constexpr double BARYCENTRIC_TOLERANCE = 1e-9;
// A ray never hits the surface it starts on: t must exceed this.
inline constexpr double SELF_HIT_EPSILON = 1e-9;

// The share of the test that depends on the direction and the triangle alone, for
// a caller that tries one triangle against many parallel rays.
struct RayTriangleSetup {
  Point3 e1, e2, p;
  double det;
};

// Whether det is clear of the parallel cut-off, in squares so no root is taken;
// the occluder's SIMD leaves evaluate the same terms in the same order. A
// determinant of 0, or one that is not a number, is never clear.
inline bool crosses_plane(double det, const Point3& e1, const Point3& e2, const Point3& d) {
  const double n1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
  const double n2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
  const double nd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  return det * det > PARALLEL_DET_EPSILON_SQUARED * (n1 * n2 * nd);
}

inline RayTriangleSetup ray_triangle_setup(const Point3& d, const Point3& a, const Point3& b, const Point3& c) {
  const double e1x = b[0] - a[0], e1y = b[1] - a[1], e1z = b[2] - a[2];
  const double e2x = c[0] - a[0], e2y = c[1] - a[1], e2z = c[2] - a[2];
  const double px = d[1] * e2z - d[2] * e2y;
  const double py = d[2] * e2x - d[0] * e2z;
  const double pz = d[0] * e2y - d[1] * e2x;
  return {{e1x, e1y, e1z}, {e2x, e2y, e2z}, {px, py, pz}, e1x * px + e1y * py + e1z * pz};
}

// True when the ray o + t d hits triangle (a, b, c) at SELF_HIT_EPSILON < t < max_t.
// Both windings block: IFC geometry is not reliably wound.
inline bool ray_hits_triangle(const Point3& o, const Point3& d, const Point3& a, const Point3& b, const Point3& c,
                              double max_t) {
  const RayTriangleSetup setup = ray_triangle_setup(d, a, b, c);
  const double e1x = setup.e1[0], e1y = setup.e1[1], e1z = setup.e1[2];
  const double e2x = setup.e2[0], e2y = setup.e2[1], e2z = setup.e2[2];
  const double px = setup.p[0], py = setup.p[1], pz = setup.p[2];
  const double det = setup.det;
  if (!crosses_plane(det, setup.e1, setup.e2, d)) return false;
  const double sx = o[0] - a[0], sy = o[1] - a[1], sz = o[2] - a[2];
  const double u = (sx * px + sy * py + sz * pz) / det;
  const double qx = sy * e1z - sz * e1y;
  const double qy = sz * e1x - sx * e1z;
  const double qz = sx * e1y - sy * e1x;
  const double v = (d[0] * qx + d[1] * qy + d[2] * qz) / det;
  const double t = (e2x * qx + e2y * qy + e2z * qz) / det;
  return u >= -BARYCENTRIC_TOLERANCE && v >= -BARYCENTRIC_TOLERANCE && u + v <= 1.0 + BARYCENTRIC_TOLERANCE &&
         t > SELF_HIT_EPSILON && t < max_t;
}

}  // namespace quembra::core
