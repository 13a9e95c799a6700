/*
 * Plane geometry on rings and paths: clipping to a box or a convex polygon, area, centroid,
 * containment and length. Both ring clippers drop a repeated closing point and feed the ring
 * through one half-plane pass per side, each pass working on the previous one's output. The convex
 * functions first turn the polygon anticlockwise, so that inside means left of every side, with
 * one shared tolerance for points on a side. Rings come back from clipping without a closing
 * point, and empty when fewer than three corners remain.
 */
#include "site/plane/plane.hpp"

#include <algorithm>
#include <cmath>

namespace quembra::site {
namespace {

Ring without_closing_point(const Ring& ring) {
  Ring out = ring;
  if (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

// One Sutherland-Hodgman pass against the half plane where inside(p) holds.
template <typename Inside, typename Cross>
Ring clip_pass(const Ring& ring, Inside inside, Cross cross) {
  Ring out;
  if (ring.empty()) return out;
  // Starting from the last vertex covers the closing side, so the ring need not repeat its first
  // point.
  Point2 previous = ring.back();
  for (const Point2& point : ring) {
    const bool in_now = inside(point);
    const bool in_before = inside(previous);
    if (in_now) {
      // cross is called only when the two ends fall on different sides of the line, which keeps
      // the divisors in at_x and at_y from being zero.
      if (!in_before) out.push_back(cross(previous, point));
      out.push_back(point);
    } else if (in_before) {
      out.push_back(cross(previous, point));
    }
    previous = point;
  }
  return out;
}

// From (0, 0) to (10, 5) at x = 4, t is 0.4 and y is 2. The given x is returned as it is, so the
// point lies exactly on the clip line.
Point2 at_x(const Point2& a, const Point2& b, double x) {
  const double t = (x - a[0]) / (b[0] - a[0]);
  return {x, a[1] + t * (b[1] - a[1])};
}

Point2 at_y(const Point2& a, const Point2& b, double y) {
  const double t = (y - a[1]) / (b[1] - a[1]);
  return {a[0] + t * (b[0] - a[0]), y};
}

}  // namespace

Ring clip_ring(const Ring& ring, double xmin, double ymin, double xmax, double ymax) {
  Ring out = without_closing_point(ring);
  out = clip_pass(
      out, [&](const Point2& p) { return p[0] >= xmin; },
      [&](const Point2& a, const Point2& b) { return at_x(a, b, xmin); });
  out = clip_pass(
      out, [&](const Point2& p) { return p[0] <= xmax; },
      [&](const Point2& a, const Point2& b) { return at_x(a, b, xmax); });
  out = clip_pass(
      out, [&](const Point2& p) { return p[1] >= ymin; },
      [&](const Point2& a, const Point2& b) { return at_y(a, b, ymin); });
  out = clip_pass(
      out, [&](const Point2& p) { return p[1] <= ymax; },
      [&](const Point2& a, const Point2& b) { return at_y(a, b, ymax); });
  if (out.size() < 3) return {};
  return out;
}

namespace {

constexpr double ON_SIDE = 1e-9;

// The convex polygon's corners turning anticlockwise, or empty when it has fewer than 3.
Ring anticlockwise(std::span<const Point2> convex) {
  Ring out = without_closing_point(Ring(convex.begin(), convex.end()));
  if (out.size() < 3) return {};
  // A negative area means clockwise; reversing it makes the left side the inner one.
  if (ring_area(out) < 0.0) std::reverse(out.begin(), out.end());
  return out;
}

// Left of (or on) the side a -> b, measured as a distance so the test does not
// depend on the side's length.
double leftness(const Point2& a, const Point2& b, const Point2& p) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double length = std::hypot(dx, dy);
  // A side of no length, from a repeated corner, gives 0 and so excludes nothing.
  if (length == 0.0) return 0.0;
  return (dx * (p[1] - a[1]) - dy * (p[0] - a[0])) / length;
}

}  // namespace

Ring clip_ring_to_convex(const Ring& ring, std::span<const Point2> convex) {
  const Ring sides = anticlockwise(convex);
  if (sides.empty()) return {};
  Ring out = without_closing_point(ring);
  for (std::size_t i = 0; i < sides.size() && !out.empty(); ++i) {
    const Point2 a = sides[i], b = sides[(i + 1) % sides.size()];
    out = clip_pass(
        out, [&](const Point2& p) { return leftness(a, b, p) >= -ON_SIDE; },
        [&](const Point2& p, const Point2& q) {
          const double dp = leftness(a, b, p), dq = leftness(a, b, q);
          // The distances to the side at both ends give the share: 3 inside and 1 outside cut at 3
          // / 4 of the way from p.
          const double t = dp / (dp - dq);
          return Point2{p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])};
        });
  }
  if (out.size() < 3) return {};
  return out;
}

// Points on the boundary count as inside; a polygon with fewer than 3 corners holds nothing.
bool in_convex(const Point2& point, std::span<const Point2> convex) {
  const Ring sides = anticlockwise(convex);
  if (sides.empty()) return false;
  for (std::size_t i = 0; i < sides.size(); ++i)
    if (leftness(sides[i], sides[(i + 1) % sides.size()], point) < -ON_SIDE) return false;
  return true;
}

std::vector<std::vector<Point2>> clip_path_to_convex(std::span<const Point2> path, std::span<const Point2> convex) {
  std::vector<std::vector<Point2>> pieces;
  const Ring sides = anticlockwise(convex);
  if (sides.empty()) return pieces;
  std::vector<Point2> piece;
  const auto close_piece = [&] {
    if (piece.size() >= 2) pieces.push_back(std::move(piece));
    // A moved-from vector has no promised content, so it is cleared before the next piece uses it.
    piece.clear();
  };
  for (std::size_t k = 0; k + 1 < path.size(); ++k) {
    const Point2 p = path[k], q = path[k + 1];
    // Cyrus-Beck: the part t0..t1 of p -> q left of every side.
    double t0 = 0.0, t1 = 1.0;
    for (std::size_t i = 0; i < sides.size() && t0 <= t1; ++i) {
      const Point2 a = sides[i], b = sides[(i + 1) % sides.size()];
      const double dp = leftness(a, b, p), dq = leftness(a, b, q);
      // Both ends beyond one side rule the segment out; these values make t0 exceed t1, which ends
      // the loop and fails the test after it.
      if (dp < -ON_SIDE && dq < -ON_SIDE) t0 = 2.0, t1 = -1.0;
      else if (dp < -ON_SIDE) t0 = std::max(t0, dp / (dp - dq));
      else if (dq < -ON_SIDE) t1 = std::min(t1, dp / (dp - dq));
    }
    if (t0 > t1) {
      close_piece();
      continue;
    }
    // Ends left whole keep their exact coordinates.
    const Point2 from = t0 > 0.0 ? Point2{p[0] + t0 * (q[0] - p[0]), p[1] + t0 * (q[1] - p[1])} : p;
    const Point2 to = t1 < 1.0 ? Point2{p[0] + t1 * (q[0] - p[0]), p[1] + t1 * (q[1] - p[1])} : q;
    if (t0 > 0.0) close_piece();
    // When a piece is already open its last point is p, so adding from again would double the
    // vertex.
    if (piece.empty()) piece.push_back(from);
    piece.push_back(to);
    if (t1 < 1.0) close_piece();
  }
  close_piece();
  return pieces;
}

namespace {

// The shoelace sums are taken about the first vertex: the same value exactly in
// theory, but at longitudes near 151 a lot's square-degree area is lost to
// cancellation otherwise (a park's centroid came out metres off).
Ring about_first(const Ring& ring) {
  Ring out;
  out.reserve(ring.size());
  for (const Point2& p : ring) out.push_back({p[0] - ring[0][0], p[1] - ring[0][1]});
  return out;
}

}  // namespace

double ring_area(const Ring& ring) {
  if (ring.size() < 3) return 0.0;
  return core::signed_area(about_first(ring));
}

Point2 ring_centroid(const Ring& ring) {
  if (ring.empty()) return {0.0, 0.0};
  const double area = ring_area(ring);
  // With almost no area the division below would blow up, so the plain mean of the vertices stands
  // in.
  if (ring.size() < 3 || std::abs(area) < 1e-12) {
    Point2 sum = {0.0, 0.0};
    for (const Point2& p : ring) {
      sum[0] += p[0];
      sum[1] += p[1];
    }
    const auto count = static_cast<double>(ring.size());
    return {sum[0] / count, sum[1] / count};
  }
  const Ring local = about_first(ring);
  double cx = 0.0, cy = 0.0;
  for (std::size_t i = 0; i < local.size(); ++i) {
    const Point2& a = local[i];
    const Point2& b = local[(i + 1) % local.size()];
    const double f = a[0] * b[1] - b[0] * a[1];
    cx += (a[0] + b[0]) * f;
    cy += (a[1] + b[1]) * f;
  }
  // The area keeps its sign, which cancels the sign of the sums, so either turning direction
  // works. A unit square at the origin has cx = 3 and area 1, giving 0.5; the first vertex is
  // added back because the sums were taken about it.
  return {ring[0][0] + cx / (6.0 * area), ring[0][1] + cy / (6.0 * area)};
}

// Counts the sides crossed by a ray towards larger x; an odd number means inside.
bool point_in_ring(double x, double y, const Ring& ring) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Point2& pi = ring[i];
    const Point2& pj = ring[j];
    // The strict comparison on both ends counts a vertex shared by two sides consistently. It also
    // skips horizontal sides, which would divide by zero.
    if ((pi[1] > y) != (pj[1] > y) && x < (pj[0] - pi[0]) * (y - pi[1]) / (pj[1] - pi[1]) + pi[0]) inside = !inside;
  }
  return inside;
}

// Fewer than two points give 0. The side from the last point back to the first is not added, so a
// ring needs its closing point to be measured whole.
double polyline_length(std::span<const Point2> points) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    total += std::hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
  }
  return total;
}

}  // namespace quembra::site
