/*
 * Answers containment, crossing and distance questions on a flat list of edges, in which rings are
 * no longer told apart. Containment first sorts the edges into horizontal bands and then, for each
 * point, counts the edges of its band lying to its right: an odd count is inside. Crossing and
 * distance go through every edge without the bands, so their cost grows with the full edge count.
 */
#include "site/plane/edges.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace quembra::site {
namespace {

// Points are tested a batch at a time so the band index below is built once per
// batch of work rather than held for the whole run.
constexpr std::size_t BATCH = 2048;

// Edges sorted into horizontal bands by the y range they span, so a point tests
// only the edges its own band holds rather than every edge of a council's area.
class Bands {
 public:
  explicit Bands(const Edges& edges) : edges_(edges) {
    if (edges.empty()) return;
    ymin_ = std::numeric_limits<double>::infinity();
    ymax_ = -ymin_;
    for (const Edge& e : edges) {
      ymin_ = std::min({ymin_, e[1], e[3]});
      ymax_ = std::max({ymax_, e[1], e[3]});
    }
    // About four edges to a band: 100 edges give 25 bands, fewer than 8 give one, and 4096 is the
    // ceiling.
    count_ = std::clamp<std::size_t>(edges.size() / 4, 1, 4096);
    height_ = (ymax_ - ymin_) / static_cast<double>(count_);
    // Edges all at one y have no height to divide, so a single band of height 1 avoids a division
    // by zero.
    if (!(height_ > 0.0)) {
      count_ = 1;
      height_ = 1.0;
    }
    bands_.resize(count_);
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const Edge& e = edges[i];
      const std::size_t lo = band(std::min(e[1], e[3]));
      const std::size_t hi = band(std::max(e[1], e[3]));
      // An edge is listed in every band it spans, so a point needs to look at one band only. With
      // bands 2 high from y = 0, an edge from y = 3 to 7 goes into bands 1, 2 and 3.
      for (std::size_t b = lo; b <= hi; ++b) bands_[b].push_back(i);
    }
  }

  bool holds(const Point2& p) const {
    if (bands_.empty()) return false;
    const double y = p[1];
    // The negated test also turns away a NaN y before it can reach band().
    if (!(y >= ymin_) || y > ymax_) return false;
    bool inside = false;
    for (std::size_t i : bands_[band(y)]) {
      const Edge& e = edges_[i];
      // One end must be above y and the other at or below it. A vertex shared by a rising pair of
      // edges thus counts once, and level edges are skipped, which keeps the divisor below from
      // being zero.
      if ((e[1] > y) != (e[3] > y)) {
        const double x = e[0] + (y - e[1]) * (e[2] - e[0]) / (e[3] - e[1]);
        if (p[0] < x) inside = !inside;
      }
    }
    return inside;
  }

 private:
  std::size_t band(double y) const {
    const double b = std::floor((y - ymin_) / height_);
    if (b < 0.0) return 0;
    // A y equal to ymax_ works out as band count_, one past the end, and belongs to the last band.
    return std::min(static_cast<std::size_t>(b), count_ - 1);
  }

  const Edges& edges_;
  double ymin_ = 0.0;
  double ymax_ = 0.0;
  double height_ = 1.0;
  std::size_t count_ = 0;
  std::vector<std::vector<std::size_t>> bands_;
};

}  // namespace

Edges edges_of(std::span<const Ring> rings) {
  Edges out;
  for (const Ring& ring : rings) {
    if (ring.size() < 3) continue;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point2& a = ring[i];
      const Point2& b = ring[(i + 1) % ring.size()];
      // A ring that repeats its first point at the end would otherwise yield a closing edge of
      // zero length.
      if (a == b) continue;
      out.push_back({a[0], a[1], b[0], b[1]});
    }
  }
  return out;
}

std::vector<bool> points_in_rings(std::span<const Point2> points, const Edges& edges) {
  std::vector<bool> out(points.size(), false);
  if (points.empty() || edges.empty()) return out;
  // Built once for the whole call; it holds a reference to the edges, which must outlive it.
  const Bands bands(edges);
  for (std::size_t start = 0; start < points.size(); start += BATCH) {
    const std::size_t end = std::min(points.size(), start + BATCH);
    for (std::size_t i = start; i < end; ++i) out[i] = bands.holds(points[i]);
  }
  return out;
}

Point2 boundary_crossing(const Point2& a, const Point2& b, const Edges& edges, bool first) {
  const double dx = b[0] - a[0];
  const double dy = b[1] - a[1];
  double best = first ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  bool found = false;
  for (const Edge& e : edges) {
    const double ex = e[2] - e[0];
    const double ey = e[3] - e[1];
    const double den = dx * ey - dy * ex;
    // Parallel to the edge, or one of the two has no length: there is no single crossing to solve
    // for.
    if (den == 0.0) continue;
    const double sx = e[0] - a[0];
    const double sy = e[1] - a[1];
    // s is the place along a-b and u the place along the edge. From (0, 0) to (10, 0), an edge
    // from (4, -1) to (4, 1) gives den = 20, s = 0.4 and u = 0.5, so the crossing is (4, 0).
    const double s = (sx * ey - sy * ex) / den;
    const double u = (sx * dy - sy * dx) / den;
    if (s < 0.0 || s > 1.0 || u < 0.0 || u > 1.0) continue;
    if (first ? s < best : s > best) {
      best = s;
      found = true;
    }
  }
  if (!found) return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0};
  return {a[0] + best * dx, a[1] + best * dy};
}

double segment_distance(const Point2& p, const Point2& a, const Point2& b) {
  const double ex = b[0] - a[0];
  const double ey = b[1] - a[1];
  const double length2 = ex * ex + ey * ey;
  if (length2 == 0.0) return std::hypot(p[0] - a[0], p[1] - a[1]);
  // Clamping keeps the nearest point on the segment: past either end, the distance is to that end.
  const double t = std::clamp(((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / length2, 0.0, 1.0);
  return std::hypot(p[0] - (a[0] + t * ex), p[1] - (a[1] + t * ey));
}

std::vector<double> distance_to_edges(std::span<const Point2> points, const Edges& edges) {
  std::vector<double> out(points.size(), std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (const Edge& e : edges) {
      out[i] = std::min(out[i], segment_distance(points[i], {e[0], e[1]}, {e[2], e[3]}));
    }
  }
  return out;
}

}  // namespace quembra::site
