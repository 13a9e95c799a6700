/*
 * Turns traced rings into closed contours without holes. Rings are grouped by winding and
 * containment, then each region is tried as one contour whose holes are opened by narrow seams.
 * When no hole order works, a sweep from the highest vertex to the lowest slices the region into
 * pieces instead. The crossing test chooses between the two routes and also checks the slices, and
 * one crossing slice discards the whole result.
 */
#include "core/contours.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <tuple>

namespace quembra::core {

namespace {

bool same_point(const PlanPoint& a, const PlanPoint& b, double within) {
  return std::abs(a[0] - b[0]) <= within && std::abs(a[1] - b[1]) <= within;
}

// Crossing-number rule; horizontal edges never count (both ends on one side).
bool inside(double x, double y, const Ring& ring) {
  bool in = false;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const PlanPoint& a = ring[k];
    const PlanPoint& b = ring[(k + 1) % ring.size()];
    // Using the same strict comparison at both ends counts a vertex at exactly height y for just
    // one of two edges passing through it, and keeps the divisor below from being zero.
    if ((a[1] > y) == (b[1] > y)) continue;
    const double cross_x = a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
    // Only crossings to the right of the point count. In the unit square, (0.5, 0.5) has one, at x
    // = 1, and is inside; (-0.5, 0.5) has two, at 0 and 1, and is outside.
    if (cross_x > x) in = !in;
  }
  return in;
}

// The sides test of the crossing rule: one side strictly positive, the other
// zero or less.
bool positive_side(const PlanPoint& a, const PlanPoint& b, const PlanPoint& p) {
  return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) > 0.0;
}

// Each edge must have its ends on different sides of the other. Zero counts as not positive, so
// collinear edges do not cross, and an edge ending on the other crosses it only if its far end is
// on the positive side.
bool edges_cross(const PlanPoint& a, const PlanPoint& b, const PlanPoint& c, const PlanPoint& d) {
  return positive_side(a, b, c) != positive_side(a, b, d) && positive_side(c, d, a) != positive_side(c, d, b);
}

double max_coordinate(const Ring& ring, int axis) {
  double m = -std::numeric_limits<double>::infinity();
  for (const PlanPoint& p : ring) m = std::max(m, p[axis]);
  return m;
}

// Walks the contour to vertex i, goes once round the hole from vertex j, and returns beside the
// outgoing cut. The result has the points of both rings plus two. Pairs are tried nearest first
// and the first candidate without a crossing wins.
std::optional<Ring> seam_hole(const Ring& contour, const Ring& hole) {
  // The SEAM_ATTEMPTS nearest vertex pairs, by squared distance, then i, then j.
  using Pair = std::tuple<double, std::size_t, std::size_t>;
  // The top is the worst pair kept so far, so a better one can replace it without storing every
  // pair.
  std::priority_queue<Pair> nearest;
  for (std::size_t i = 0; i < contour.size(); ++i) {
    for (std::size_t j = 0; j < hole.size(); ++j) {
      const double dx = hole[j][0] - contour[i][0];
      const double dy = hole[j][1] - contour[i][1];
      const Pair pair{dx * dx + dy * dy, i, j};
      if (nearest.size() < SEAM_ATTEMPTS) {
        nearest.push(pair);
      } else if (pair < nearest.top()) {
        nearest.pop();
        nearest.push(pair);
      }
    }
  }
  std::vector<Pair> pairs;
  while (!nearest.empty()) {
    pairs.push_back(nearest.top());
    nearest.pop();
  }
  // The heap gives up its farthest pair first.
  std::reverse(pairs.begin(), pairs.end());
  for (const auto& [squared, i, j] : pairs) {
    // Coincident vertices give the seam no direction, and the offset would divide by zero.
    if (squared == 0.0) continue;
    const PlanPoint& from = contour[i];
    const PlanPoint& to = hole[j];
    const double length = std::sqrt(squared);
    // The seam's perpendicular, scaled to the seam width: from (0, 0) to (2, 0) it is (0, 0.001).
    const PlanPoint offset = {-(to[1] - from[1]) / length * SEAM_WIDTH_M, (to[0] - from[0]) / length * SEAM_WIDTH_M};
    // Which side of the cut is free depends on the edges around both vertices, so the return path
    // is tried on each.
    for (const double sign : {1.0, -1.0}) {
      Ring candidate(contour.begin(), contour.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      for (std::size_t k = 0; k < hole.size(); ++k) candidate.push_back(hole[(j + k) % hole.size()]);
      candidate.push_back({to[0] + sign * offset[0], to[1] + sign * offset[1]});
      candidate.push_back({from[0] + sign * offset[0], from[1] + sign * offset[1]});
      candidate.insert(candidate.end(), contour.begin() + static_cast<std::ptrdiff_t>(i) + 1, contour.end());
      // This also refuses any candidate longer than the default limit, so a very long contour ends
      // with no seam.
      if (!self_intersects(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

// Each hole is seamed into the contour that already holds the earlier ones, so the order matters
// and a seam may start on an earlier hole. With no holes the outline comes back without a crossing
// test.
std::optional<Ring> seam_all(const Ring& outline, const std::vector<const Ring*>& holes) {
  Ring contour = outline;
  for (const Ring* hole : holes) {
    std::optional<Ring> seamed = seam_hole(contour, *hole);
    if (!seamed) return std::nullopt;
    contour = std::move(*seamed);
  }
  return contour;
}

// The sweep of `decomposed`: one running span of the interior between two edges.
struct Span {
  // Both chains run from the top down.
  std::vector<PlanPoint> left;
  std::vector<PlanPoint> right;
  double left_x = 0.0;  // at the bottom of the last band
  double right_x = 0.0;
};

void extend(std::vector<PlanPoint>& chain, double x, double height) {
  const PlanPoint p = {x, height};
  if (!chain.empty() && same_point(chain.back(), p, 1e-12)) return;
  chain.push_back(p);
}

// Going down the left chain and up the right one gives an anticlockwise ring. Points are doubled
// where the chains meet in a tip, and these are merged.
Ring close_span(const Span& span) {
  std::vector<PlanPoint> points = span.left;
  points.insert(points.end(), span.right.rbegin(), span.right.rend());
  Ring ring;
  for (const PlanPoint& p : points) {
    if (!ring.empty() && same_point(ring.back(), p, 1e-9)) continue;
    ring.push_back(p);
  }
  while (ring.size() > 1 && same_point(ring.back(), ring.front(), 1e-9)) ring.pop_back();
  return ring;
}

struct Edge {
  PlanPoint a;
  PlanPoint b;
  // Needs an edge with some height; sweep_input leaves horizontal ones out.
  double x_at(double height) const { return a[0] + (height - a[1]) * (b[0] - a[0]) / (b[1] - a[1]); }
};

// The edges of the outline and holes that are not horizontal, and every vertex
// height once, highest first: the sweep's bands lie between neighbours.
struct SweepInput {
  std::vector<Edge> edges;
  std::vector<double> heights;
};

SweepInput sweep_input(const Ring& outline, const std::vector<Ring>& holes) {
  SweepInput out;
  auto take = [&](const Ring& ring) {
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const PlanPoint& a = ring[k];
      const PlanPoint& b = ring[(k + 1) % ring.size()];
      out.heights.push_back(a[1]);
      if (a[1] != b[1]) out.edges.push_back({a, b});
    }
  };
  take(outline);
  for (const Ring& h : holes) take(h);
  std::sort(out.heights.begin(), out.heights.end(), std::greater<>());
  // Only exactly equal heights merge, and they must be sorted to be neighbours.
  out.heights.erase(std::unique(out.heights.begin(), out.heights.end()), out.heights.end());
  return out;
}

// One band's span of the interior, at the band's top and bottom.
struct BandSpan {
  double left_upper, right_upper, left_lower, right_lower;
};

// The interior between `lower` and `upper`, left to right: the edges crossing
// the band's middle, taken in pairs.
std::vector<BandSpan> band_spans(const std::vector<Edge>& edges, double upper, double lower) {
  // No vertex lies strictly inside a band, so an edge that meets the middle runs through the whole
  // band, and the doubtful cases at vertices are avoided.
  const double middle = (upper + lower) / 2.0;
  std::vector<std::pair<double, std::size_t>> crossings;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const double lo = std::min(edges[e].a[1], edges[e].b[1]);
    const double hi = std::max(edges[e].a[1], edges[e].b[1]);
    if (lo <= middle && middle <= hi) crossings.emplace_back(edges[e].x_at(middle), e);
  }
  std::sort(crossings.begin(), crossings.end());
  std::vector<BandSpan> spans;
  // Crossings alternate between entering and leaving the interior: at x = 0, 2, 3 and 5 the spans
  // are 0 to 2 and 3 to 5, with a hole between. An unpaired last crossing is ignored.
  for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
    const Edge& l = edges[crossings[k].second];
    const Edge& r = edges[crossings[k + 1].second];
    spans.push_back({l.x_at(upper), r.x_at(upper), l.x_at(lower), r.x_at(lower)});
  }
  return spans;
}

// Compares the new span's top with the running span's bottom, which lie at the same height. Spans
// that merely touch do not overlap.
bool overlap(const BandSpan& s, const Span& r) {
  return std::min(s.right_upper, r.right_x) - std::max(s.left_upper, r.left_x) > 1e-9;
}

// Carries the running spans down through one band: a span meeting exactly one
// running span, which meets no other, continues it; every other running span
// closes at `upper` into `pieces`. Returns the spans running below the band.
std::vector<Span> descend(std::vector<Span>& running, const std::vector<BandSpan>& spans, double upper,
                          std::vector<Ring>& pieces) {
  // Counted for all spans beforehand, because a split shows only once every span below has been
  // seen. A split gives one running span two hits, a merge gives one new span two; in both cases
  // the old spans close and new ones begin.
  std::vector<std::size_t> running_hits(running.size(), 0);
  for (const BandSpan& s : spans) {
    for (std::size_t r = 0; r < running.size(); ++r) running_hits[r] += overlap(s, running[r]) ? 1 : 0;
  }
  std::vector<bool> continued(running.size(), false);
  std::vector<Span> next;
  for (const BandSpan& s : spans) {
    std::size_t hits = 0;
    std::size_t only = 0;
    for (std::size_t r = 0; r < running.size(); ++r) {
      if (overlap(s, running[r])) {
        ++hits;
        only = r;
      }
    }
    Span span;
    if (hits == 1 && running_hits[only] == 1 && running[only].right_x - running[only].left_x > 1e-9 &&
        s.right_upper - s.left_upper > 1e-9) {
      // This takes the chains, but left_x and right_x keep their values, which the overlap calls
      // for later spans still read.
      span = std::move(running[only]);
      continued[only] = true;
      // First the old edge's end, then the new edge's start at the same height. Where they differ,
      // the two points draw the horizontal edge between them; where they agree, the second is
      // dropped.
      extend(span.left, span.left_x, upper);
      extend(span.right, span.right_x, upper);
    }
    extend(span.left, s.left_upper, upper);
    extend(span.right, s.right_upper, upper);
    // The lower ends are only remembered here; the next band or the closing step appends them.
    span.left_x = s.left_lower;
    span.right_x = s.right_lower;
    next.push_back(std::move(span));
  }
  for (std::size_t r = 0; r < running.size(); ++r) {
    if (continued[r]) continue;
    extend(running[r].left, running[r].left_x, upper);
    extend(running[r].right, running[r].right_x, upper);
    pieces.push_back(close_span(running[r]));
  }
  return next;
}

}  // namespace

// Compares all pairs of non-adjacent edges, so the work grows with the square of the ring's
// length; the limit bounds it. Fewer than four edges have no such pair.
bool self_intersects(const Ring& ring, std::size_t limit) {
  const std::size_t n = ring.size();
  if (n < 4) return false;
  if (n > limit) return true;
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> boxes(n);
  for (std::size_t k = 0; k < n; ++k) {
    const PlanPoint& a = ring[k];
    const PlanPoint& b = ring[(k + 1) % n];
    boxes[k] = {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 2; j < n; ++j) {
      // The first and last edges share ring[0] and are neighbours too. A ring of four thus has two
      // pairs to test, 0 with 2 and 1 with 3.
      if (i == 0 && j == n - 1) continue;
      // Edges whose closed boxes miss each other cannot cross.
      if (boxes[i].x1 < boxes[j].x0 || boxes[j].x1 < boxes[i].x0 || boxes[i].y1 < boxes[j].y0 ||
          boxes[j].y1 < boxes[i].y0) {
        continue;
      }
      if (edges_cross(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n])) return true;
    }
  }
  return false;
}

// For a long strip this comes close to its width: 10 by 0.01 has area 0.1 and perimeter 20.02,
// giving about 0.00999. An empty ring or a single repeated point gives 0.
double thickness(const Ring& ring) {
  double perimeter = 0.0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const PlanPoint& a = ring[k];
    const PlanPoint& b = ring[(k + 1) % ring.size()];
    perimeter += std::hypot(b[0] - a[0], b[1] - a[1]);
  }
  if (perimeter == 0.0) return 0.0;
  return 2.0 * std::abs(signed_area(ring)) / perimeter;
}

std::vector<bool> enclosed(std::span<const Point3> points, const Ring& ring) {
  std::vector<bool> out(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) out[k] = inside(points[k][0], points[k][1], ring);
  return out;
}

std::optional<Ring> piece(std::span<const PlanPoint> corners) {
  Ring ring;
  for (const PlanPoint& c : corners) {
    if (!ring.empty() && same_point(ring.back(), c, 1e-9)) continue;
    ring.push_back(c);
  }
  while (ring.size() > 1 && same_point(ring.back(), ring.front(), 1e-9)) ring.pop_back();
  // A slab with one side shrunk to a point still passes: (0, 0), (1, 0), (1, 1), (1, 1) leaves
  // three corners.
  if (ring.size() < 3) return std::nullopt;
  return ring;
}

// Outlines are all collected before any hole is placed, so the order of the rings does not matter
// for ownership. Rings of zero area are dropped.
std::vector<RegionRings> group_regions(const std::vector<Ring>& rings) {
  std::vector<RegionRings> regions;
  std::vector<double> outline_area;
  std::vector<const Ring*> holes;
  for (const Ring& ring : rings) {
    const double area = signed_area(ring);
    if (area > 0.0) {
      regions.push_back({ring, {}});
      outline_area.push_back(area);
    } else if (area < 0.0) {
      holes.push_back(&ring);
    }
  }
  for (const Ring* hole : holes) {
    // One vertex stands for the whole hole, which holds as long as the rings do not cross each
    // other.
    const PlanPoint& first = hole->front();
    std::optional<std::size_t> owner;
    for (std::size_t k = 0; k < regions.size(); ++k) {
      if (!inside(first[0], first[1], regions[k].outline)) continue;
      // The smallest outline around the hole owns it: inside nested outlines of area 100 and 9, it
      // goes to the one of 9.
      if (!owner || outline_area[k] < outline_area[*owner]) owner = k;
    }
    // A hole that lies in no outline is dropped.
    if (owner) regions[*owner].holes.push_back(*hole);
  }
  return regions;
}

std::optional<Ring> bridged(const Ring& outline, const std::vector<Ring>& holes) {
  std::vector<const Ring*> grouped;
  for (const Ring& h : holes) grouped.push_back(&h);
  // With no hole or just one there is only one order to try.
  if (grouped.size() < 2) return seam_all(outline, grouped);

  auto ordered = [&](auto key, bool largest_first) {
    std::vector<const Ring*> order = grouped;
    // A stable sort keeps holes with equal keys in their given order, so the result is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](const Ring* a, const Ring* b) {
      return largest_first ? key(*a) > key(*b) : key(*a) < key(*b);
    });
    return order;
  };
  auto max_x = [](const Ring& r) { return max_coordinate(r, 0); };
  auto max_y = [](const Ring& r) { return max_coordinate(r, 1); };
  auto size = [](const Ring& r) { return std::abs(signed_area(r)); };
  const std::vector<std::vector<const Ring*>> orderings = {
      ordered(max_x, true), ordered(size, true),   ordered(max_x, false),
      ordered(max_y, true), ordered(max_y, false), ordered(size, false),
  };
  for (const auto& order : orderings) {
    if (std::optional<Ring> contour = seam_all(outline, order)) return contour;
  }
  return std::nullopt;
}

std::vector<Ring> decomposed(const Ring& outline, const std::vector<Ring>& holes) {
  const SweepInput sweep = sweep_input(outline, holes);
  if (sweep.edges.empty()) return {};
  const std::vector<double>& heights = sweep.heights;
  std::vector<Ring> pieces;
  std::vector<Span> running;
  for (std::size_t band = 0; band + 1 < heights.size(); ++band) {
    const double upper = heights[band];
    // Each band replaces the running spans with those that reach its bottom; finished ones go to
    // the pieces.
    running = descend(running, band_spans(sweep.edges, upper, heights[band + 1]), upper, pieces);
  }
  // Spans still running after the last band end at the lowest height.
  for (Span& span : running) {
    extend(span.left, span.left_x, heights.back());
    extend(span.right, span.right_x, heights.back());
    pieces.push_back(close_span(span));
  }

  std::vector<Ring> kept;
  for (const Ring& p : pieces) {
    // Removes the points that band heights left along straight edges, before the piece is judged
    // for size and thickness.
    Ring straight = straighten(p, PIECE_TOLERANCE_M);
    if (straight.size() >= 3 && thickness(straight) > MINIMUM_THICKNESS_M) kept.push_back(std::move(straight));
  }
  return kept;
}

std::optional<std::vector<Ring>> traced_regions(std::span<const Point3> positions, const std::vector<bool>& mask,
                                                LatticeShape shape, const InsideTest& inside_at, double tolerance_m,
                                                const std::optional<Bounds3>& extent) {
  const std::vector<Ring> rings = refined_rings(positions, mask, shape, inside_at, tolerance_m, extent);
  std::vector<Ring> contours;
  for (const RegionRings& region : group_regions(rings)) {
    // The second crossing test is needed for an outline without holes, which bridged returns
    // untested.
    if (std::optional<Ring> seamed = bridged(region.outline, region.holes); seamed && !self_intersects(*seamed)) {
      contours.push_back(std::move(*seamed));
      continue;
    }
    for (Ring& p : decomposed(region.outline, region.holes)) {
      // Contours already gathered are given up as well. No result therefore differs from an empty
      // list, which means there was nothing to trace.
      if (self_intersects(p)) return std::nullopt;
      contours.push_back(std::move(p));
    }
  }
  return contours;
}

}  // namespace quembra::core
