/*
 * Plane geometry for fills: tidies raw rings, sorts them into outer rings with their holes, and
 * cuts hatch lines to the area the rings enclose. Grouping works on tidied rings, whereas hatching
 * takes rings as given and needs no grouping, since it pairs crossings by the even-odd rule.
 */
#include "sheets/drawing/sheet_rings.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "site/plane/plane.hpp"

namespace quembra::sheets {

namespace {

// Serves both as the distance at which two points count as one and as the length a hatch segment
// must exceed.
constexpr double NEAR = 1e-6;

bool near(const Point2& a, const Point2& b) { return std::hypot(a[0] - b[0], a[1] - b[1]) <= NEAR; }

struct Edge {
  Point2 a;
  Point2 b;
};

}  // namespace

// Each point is compared with the last one kept. A closing point that repeats the first is
// dropped, so A B C D A becomes A B C D.
PlaneRing clean_ring(std::span<const Point2> ring) {
  PlaneRing out;
  out.reserve(ring.size());
  for (const Point2& p : ring)
    if (out.empty() || !near(p, out.back())) out.push_back(p);
  if (out.size() > 1 && near(out.back(), out.front())) out.pop_back();
  return out;
}

std::vector<Polygon> polygons(std::span<const PlaneRing> rings) {
  struct Kept {
    PlaneRing ring;
    double area;
  };
  std::vector<Kept> kept;
  for (const PlaneRing& ring : rings) {
    PlaneRing clean = clean_ring(ring);
    if (clean.size() < 3) continue;
    const double area = std::abs(site::ring_area(clean));
    // Written as a negated comparison so that an area that is not a number is rejected too.
    if (!(area > LEAST_AREA_M2)) continue;
    kept.push_back({std::move(clean), area});
  }
  // Larger rings come first, so an outer ring is already in place when its holes look for a home.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.area > b.area; });

  std::vector<Polygon> out;
  for (Kept& k : kept) {
    Point2 probe = site::ring_centroid(k.ring);
    // The centroid of a concave ring can fall outside it, so a vertex of the ring stands in.
    if (!site::point_in_ring(probe[0], probe[1], k.ring)) probe = k.ring.front();
    const auto holds = [&](const PlaneRing& r) { return site::point_in_ring(probe[0], probe[1], r); };
    Polygon* home = nullptr;
    // A ring becomes a hole where it lies in an outer ring but in none of its holes. Nested areas
    // of 100, 25 and 4 give an outer ring, its hole, and a separate polygon for the island.
    for (Polygon& polygon : out)
      if (holds(polygon.outer) && std::none_of(polygon.holes.begin(), polygon.holes.end(), holds)) {
        home = &polygon;
        break;
      }
    if (home) home->holes.push_back(std::move(k.ring));
    else out.push_back({std::move(k.ring), {}});
  }
  return out;
}

std::vector<Segment> hatch_segments(std::span<const PlaneRing> rings, double spacing_m, double angle_deg) {
  std::vector<Segment> out;
  if (!(spacing_m > 0.0) || !std::isfinite(spacing_m)) return out;
  const double a = angle_deg * std::numbers::pi / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  std::vector<Edge> edges;
  double low = INFINITY;
  double high = -INFINITY;
  for (const PlaneRing& ring : rings)
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point2& p = ring[i];
      const Point2& q = ring[(i + 1) % ring.size()];
      // Turns the points by minus the angle, which makes the hatch lines horizontal and reduces
      // each cut to a search at constant y.
      const Edge e{{p[0] * c + p[1] * s, -p[0] * s + p[1] * c}, {q[0] * c + q[1] * s, -q[0] * s + q[1] * c}};
      low = std::min({low, e.a[1], e.b[1]});
      high = std::max({high, e.a[1], e.b[1]});
      edges.push_back(e);
    }
  // An infinite upper bound would keep the loop below from ending.
  if (edges.empty() || !std::isfinite(low) || !std::isfinite(high)) return out;

  std::vector<double> crossings;
  // Half a spacing in from the edge: from 0 to 10 at spacing 4 the lines lie at 2 and 6, and 10 is
  // left out.
  const double start = low + spacing_m / 2.0;
  for (std::size_t k = 0;; ++k) {
    const double y = start + static_cast<double>(k) * spacing_m;
    if (!(y < high)) break;
    crossings.clear();
    for (const Edge& e : edges) {
      // A vertex exactly on the line counts as not above, so a ring passing through it is cut
      // once. Level edges are skipped, which keeps the divisor below from being zero.
      const bool a_above = e.a[1] > y;
      const bool b_above = e.b[1] > y;
      if (a_above == b_above) continue;
      crossings.push_back(e.a[0] + (y - e.a[1]) * (e.b[0] - e.a[0]) / (e.b[1] - e.a[1]));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings pair into inside stretches: 0, 3, 5, 8 gives 0 to 3 and 5 to 8, leaving the
    // hole open.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const double x0 = crossings[i];
      const double x1 = crossings[i + 1];
      if (!(x1 - x0 > NEAR)) continue;
      // Turns both ends back by the angle into the rings' own coordinates.
      out.push_back({Point2{x0 * c - y * s, x0 * s + y * c}, Point2{x1 * c - y * s, x1 * s + y * c}});
    }
  }
  return out;
}

}  // namespace quembra::sheets
