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
  Point2 previous = ring.back();
  for (const Point2& point : ring) {
    const bool in_now = inside(point);
    const bool in_before = inside(previous);
    if (in_now) {
      if (!in_before) out.push_back(cross(previous, point));
      out.push_back(point);
    } else if (in_before) {
      out.push_back(cross(previous, point));
    }
    previous = point;
  }
  return out;
}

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
  return {ring[0][0] + cx / (6.0 * area), ring[0][1] + cy / (6.0 * area)};
}

bool point_in_ring(double x, double y, const Ring& ring) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Point2& pi = ring[i];
    const Point2& pj = ring[j];
    if ((pi[1] > y) != (pj[1] > y) && x < (pj[0] - pi[0]) * (y - pi[1]) / (pj[1] - pi[1]) + pi[0]) inside = !inside;
  }
  return inside;
}

double polyline_length(std::span<const Point2> points) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    total += std::hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
  }
  return total;
}

}  // namespace quembra::site
