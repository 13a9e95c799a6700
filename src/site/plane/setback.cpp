// Ring helpers and the set-back outline of a lot.
#include <algorithm>
#include <cmath>

#include "core/edges.hpp"
#include "site/plane/edges.hpp"
#include "site/plane/future.hpp"

namespace quembra::site {
namespace {

// Even-odd over the ring's edges, horizontal ones skipped.
bool inside(const Ring& ring, double x, double y) {
  bool in = false;
  // The first edge taken is the closing one, from the last point to the first. An empty ring runs
  // no pass, so the wrapped start of j is never used.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Point2& a = ring[i];
    const Point2& b = ring[j];
    if (a[1] == b[1]) continue;
    // An end exactly at y counts as not above it, so a ray through a vertex is not counted twice.
    // In a square from 0 to 10, the point (4, 5) flips once, on the side at x = 10, and is inside.
    if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) in = !in;
  }
  return in;
}

// Drops one repeated closing point at most, matched within 1e-9 on the straight distance. A kept
// duplicate would add an edge of no length and put the edge count out of step with the setbacks.
Ring without_near_closing_point(const Ring& ring) {
  Ring out = ring;
  if (out.size() > 1 && std::hypot(out.back()[0] - out.front()[0], out.back()[1] - out.front()[1]) <= 1e-9) {
    out.pop_back();
  }
  return out;
}

}  // namespace

// Turning reverses the point order, so the old last point comes first and edge numbers change;
// anything held per edge has to be turned along with it. A ring of zero area keeps its order.
Ring anticlockwise(const Ring& ring) {
  Ring out = without_near_closing_point(ring);
  if (core::signed_area(out) < 0.0) std::reverse(out.begin(), out.end());
  return out;
}

// Flag i belongs to the edge from point i to the next, and stays true while no other ring comes
// within SHARED_EDGE_M of the edge's midpoint. The ring itself must not be among the others, since
// each midpoint lies on its own edge.
std::vector<bool> street_edges(const Ring& ring, std::span<const Ring> others) {
  std::vector<bool> out(ring.size(), true);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point2& a = ring[i];
    const Point2& b = ring[(i + 1) % ring.size()];
    const Point2 mid{(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0};
    for (const Ring& other : others) {
      for (std::size_t k = 0; k < other.size() && out[i]; ++k) {
        if (segment_distance(mid, other[k], other[(k + 1) % other.size()]) <= SHARED_EDGE_M) out[i] = false;
      }
      if (!out[i]) break;
    }
  }
  return out;
}

// Samples the lot on a lattice, marks the points that respect every setback and has the border of
// the marked area traced, so one lot can give several rings. Needs a positive cell_m and one
// setback per edge, counted after the closing point is dropped: a square given as 5 points takes 4
// setbacks.
std::vector<Ring> inset(const Ring& ring, std::span<const double> setbacks, double cell_m, double tolerance_m) {
  Ring lot = without_near_closing_point(ring);
  if (lot.size() < 3 || setbacks.size() != lot.size()) return {};
  // Each setback belongs to its edge, so a clockwise ring turned round takes its
  // setbacks with it: edge k of the turned ring is edge n - 2 - k of the given one.
  std::vector<double> by_edge(setbacks.begin(), setbacks.end());
  if (core::signed_area(lot) < 0.0) {
    const std::size_t n = lot.size();
    std::reverse(lot.begin(), lot.end());
    // Adding 2n rather than n keeps the unsigned sum from wrapping at the last edge. With n = 4,
    // turned edge 0 takes setback 6 % 4 = 2 and turned edge 3 takes 3 % 4 = 3.
    for (std::size_t k = 0; k < n; ++k) by_edge[k] = setbacks[(2 * n - 2 - k) % n];
  }
  auto kept = [&](double x, double y) {
    if (!inside(lot, x, y)) return false;
    for (std::size_t k = 0; k < lot.size(); ++k) {
      // The distance is to the edge as a segment, and a point exactly at the setback is kept.
      if (segment_distance({x, y}, lot[k], lot[(k + 1) % lot.size()]) < by_edge[k]) return false;
    }
    return true;
  };
  double xmin = lot[0][0], ymin = lot[0][1], xmax = xmin, ymax = ymin;
  for (const Point2& p : lot) {
    xmin = std::min(xmin, p[0]);
    ymin = std::min(ymin, p[1]);
    xmax = std::max(xmax, p[0]);
    ymax = std::max(ymax, p[1]);
  }
  // The lattice starts one cell before the box and ends beyond it, so its outermost points are
  // unmarked and the marked area is closed all round. A width of 10 with cells of 0.5 gives 20 + 2
  // + 1 = 23 columns, from -0.5 to 10.5; the 1e-9 covers a quotient that falls just short of a
  // whole number.
  const core::LatticeShape shape{static_cast<std::size_t>(std::floor((xmax - xmin) / cell_m + 2.0 + 1e-9)) + 1,
                                 static_cast<std::size_t>(std::floor((ymax - ymin) / cell_m + 2.0 + 1e-9)) + 1};
  if (shape.columns < 2 || shape.rows < 2) return {};
  std::vector<core::Point3> positions;
  std::vector<bool> mask;
  positions.reserve(shape.columns * shape.rows);
  for (std::size_t i = 0; i < shape.columns; ++i) {
    for (std::size_t j = 0; j < shape.rows; ++j) {
      const double x = xmin - cell_m + static_cast<double>(i) * cell_m;
      const double y = ymin - cell_m + static_cast<double>(j) * cell_m;
      // Both vectors grow together, column by column: point (i, j) sits at i * rows + j in each.
      positions.push_back({x, y, 0.0});
      mask.push_back(kept(x, y));
    }
  }
  if (std::none_of(mask.begin(), mask.end(), [](bool b) { return b; })) return {};
  // The refinement asks the same rule as the mask, so traced points and lattice points cannot
  // disagree on what is kept.
  const core::InsideTest test = [&](std::span<const core::Point3> points) {
    std::vector<bool> out(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) out[k] = kept(points[k][0], points[k][1]);
    return out;
  };
  std::vector<Ring> out;
  for (const Ring& traced : core::refined_rings(positions, mask, shape, test, tolerance_m)) {
    if (core::signed_area(traced) <= 0.0) continue;
    Ring made = anticlockwise(traced);
    if (made.size() >= 3) out.push_back(std::move(made));
  }
  return out;
}

}  // namespace quembra::site
