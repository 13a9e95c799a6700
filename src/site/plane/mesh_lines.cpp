/*
 * Turns contours into level lines for a terrain mesh within a vertex budget. Each contour is first
 * cut to the outline and carries its vertices' distances from the site, because both the thinning
 * by level and the simplifying tolerance depend on them. The plans are then tried in order on the
 * same cut pieces: gate, simplify, count, mend crossings. The first result inside the budget is
 * returned, and the last plan is taken whatever its count. Kept vertices travel as ascending
 * indices into a piece, so mending can go back to the full points.
 */
#include "site/plane/mesh_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/text.hpp"
#include "site/plane/edges.hpp"

namespace quembra::site {
namespace {

// Floor for the divisor in simplify, so a tolerance of zero gives a very large ratio and not a
// division by zero.
constexpr double LEAST_TOLERANCE = 0.000001;
// A level is a multiple of a step when the quotient is this close to whole.
constexpr double MULTIPLE_SLACK = 0.000001;

// A contour cut to the outline, each vertex with its distance from the site.
struct Piece {
  double level;
  std::vector<Point2> points;
  // Parallel to points: whatever adds to or slices one must do the same to the other.
  std::vector<double> distances;
};

// Measures to the endless line through a and b, as the cross product over the chord's length. On a
// closed contour the two ends coincide and give no direction, so the distance to a is used and the
// loop does not collapse.
double chord_offset(const Point2& p, const Point2& a, const Point2& b) {
  const double ex = b[0] - a[0], ey = b[1] - a[1];
  const double length = std::hypot(ex, ey);
  if (length < 1e-9) return std::hypot(p[0] - a[0], p[1] - a[1]);
  return std::abs(ex * (p[1] - a[1]) - ey * (p[0] - a[0])) / length;
}

// Moved `EDGE_INSET_M` from the crossing towards the run's end vertex, never more
// than half the way.
Point2 inset_towards(const Point2& crossing, const Point2& vertex) {
  const double dx = vertex[0] - crossing[0], dy = vertex[1] - crossing[1];
  const double length = std::hypot(dx, dy);
  if (length == 0.0) return crossing;
  // A vertex 2 m away gives the full 0.05 m step; one 0.06 m away gives 0.03 m.
  const double step = std::min(EDGE_INSET_M, length / 2.0);
  return {crossing[0] + dx / length * step, crossing[1] + dy / length * step};
}

// With no focus, distances are taken from the coordinate origin.
std::vector<double> site_distances(std::span<const Point2> points, const Edges& focus) {
  std::vector<double> out(points.size());
  if (focus.empty()) {
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = std::hypot(points[i][0], points[i][1]);
    return out;
  }
  out = distance_to_edges(points, focus);
  const std::vector<bool> inside = points_in_rings(points, focus);
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The distance to the boundary alone would grow towards the middle of a large site and coarsen
    // the lines there.
    if (inside[i]) out[i] = 0.0;
  }
  return out;
}

// Makes one piece from each run of held vertices. Without an outline every vertex is held, so the
// contour passes through whole and no boundary crossing is looked up.
void cut_to_outline(const LevelLine& contour, const Edges& focus, const Edges& outline, std::vector<Piece>& out) {
  const std::vector<Point2>& points = contour.second;
  const std::vector<double> distances = site_distances(points, focus);
  std::vector<bool> held(points.size(), true);
  if (!outline.empty()) {
    const std::vector<bool> inside = points_in_rings(points, outline);
    const std::vector<double> clearance = distance_to_edges(points, outline);
    // A vertex within 0.025 m of the outline counts as outside, so each run ends at a vertex that
    // is clear of the edge.
    for (std::size_t i = 0; i < points.size(); ++i) held[i] = inside[i] && clearance[i] > EDGE_INSET_M / 2.0;
  }
  const std::size_t n = points.size();
  for (std::size_t start = 0; start < n;) {
    if (!held[start]) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end + 1 < n && held[end + 1]) ++end;
    Piece piece{contour.first, {}, {}};
    if (start > 0) {
      const Point2 c = boundary_crossing(points[start - 1], points[start], outline, false);
      piece.points.push_back(inset_towards(c, points[start]));
      // The added end borrows its neighbour's distance, so the gate keeps or drops both together
      // and a kept line is not parted from the mesh edge.
      piece.distances.push_back(distances[start]);
    }
    piece.points.insert(piece.points.end(), points.begin() + start, points.begin() + end + 1);
    piece.distances.insert(piece.distances.end(), distances.begin() + start, distances.begin() + end + 1);
    if (end + 1 < n) {
      const Point2 c = boundary_crossing(points[end], points[end + 1], outline, true);
      piece.points.push_back(inset_towards(c, points[end]));
      piece.distances.push_back(distances[end]);
    }
    if (piece.points.size() >= 2) out.push_back(std::move(piece));
    start = end + 1;
  }
}

// The quotient is compared with its nearest whole number because decimal steps are inexact in
// binary: 0.3 / 0.1 falls just short of 3 and must still count.
bool multiple_of(double level, double step) {
  const double q = level / step;
  return std::abs(q - std::round(q)) < MULTIPLE_SLACK;
}

// Splits each piece into the runs of vertices the plan keeps at their distance, so one contour can
// come out as several pieces, or none.
std::vector<Piece> gated(const std::vector<Piece>& pieces, const Plan& plan, double interval_m) {
  std::vector<Piece> out;
  for (const Piece& piece : pieces) {
    const bool keep_mid = multiple_of(piece.level, interval_m * plan.mid());
    const bool keep_far = multiple_of(piece.level, interval_m * plan.far());
    const std::size_t n = piece.points.size();
    auto passes = [&](std::size_t i) {
      const double d = piece.distances[i];
      // The far test has no distance limit, so those lines are not broken in the middle band. With
      // a 1 m interval and factors 2 and 5, level 5 is kept throughout, level 4 up to 250 m and
      // level 3 up to 100 m.
      return d <= NEAR_M || (d <= FAR_M && keep_mid) || keep_far;
    };
    for (std::size_t start = 0; start < n;) {
      if (!passes(start)) {
        ++start;
        continue;
      }
      std::size_t end = start;
      while (end + 1 < n && passes(end + 1)) ++end;
      if (end > start) {
        out.push_back({piece.level,
                       {piece.points.begin() + start, piece.points.begin() + end + 1},
                       {piece.distances.begin() + start, piece.distances.begin() + end + 1}});
      }
      start = end + 1;
    }
  }
  return out;
}

std::vector<double> tolerances_of(const Piece& piece, const Plan& plan) {
  std::vector<double> out(piece.distances.size());
  // Taking the larger of the two keeps the cap from falling below the plan's own base tolerance.
  const double cap = std::max(MAX_TOLERANCE_M, plan.base());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // With base 0.1 and grow 0.02, a vertex at 200 m gets 0.1 + 0.02 * 100 = 2.1 m; with grow 0.16
    // it would get 16.1 m and is capped at 6 m.
    out[i] = std::min(plan.base() + plan.grow() * std::max(0.0, piece.distances[i] - NEAR_M), cap);
  }
  return out;
}

std::size_t count_of(const std::vector<std::vector<std::size_t>>& kept) {
  std::size_t n = 0;
  for (const auto& k : kept) n += k.size();
  return n;
}

// Mends the crossings simplification made by simplifying again, with halved
// tolerances, only the spans that cross. The number of pieces mended, or none
// when a ceiling is given and the mended lines exceed it.
std::optional<std::size_t> kept_clear(const std::vector<Piece>& pieces, std::vector<std::vector<double>>& tolerances,
                                      std::vector<std::vector<std::size_t>>& kept, std::optional<std::size_t> ceiling) {
  // Kept across the rounds, so a piece mended several times is counted once.
  std::set<std::size_t> mended;
  for (int round = 0; round < CLEARING_ROUNDS; ++round) {
    std::vector<std::vector<Point2>> lines(pieces.size());
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      // Segment s of a line built here runs from kept[p][s] to kept[p][s + 1], which is how mark
      // finds the original vertices behind a crossing.
      for (std::size_t i : kept[p]) lines[p].push_back(pieces[p].points[i]);
    }
    // Spans are stored by vertex index, not by position in kept, because each merge below shifts
    // the positions. Being a set, it also halves a span only once a round when several lines cross
    // it.
    std::set<std::tuple<std::size_t, std::size_t, std::size_t>> marked;
    auto mark = [&](std::size_t piece, std::size_t segment) {
      const std::size_t i = kept[piece][segment], j = kept[piece][segment + 1];
      // No vertex was left out between i and j, so there is nothing to put back.
      if (j - i < 2) return;
      const auto& tol = tolerances[piece];
      // Only the inner tolerances matter, since both ends are already kept. Once they are all
      // under SETTLED_M the span is no longer marked.
      if (*std::max_element(tol.begin() + i + 1, tol.begin() + j) >= SETTLED_M) marked.insert({piece, i, j});
    };
    for (const Crossing& c : crossings(lines)) {
      mark(c.piece, c.segment);
      mark(c.other_piece, c.other_segment);
    }
    if (marked.empty()) break;
    for (const auto& [piece, i, j] : marked) {
      mended.insert(piece);
      auto& tol = tolerances[piece];
      // Eight rounds of halving take the largest default tolerance from 6 m to about 0.023 m.
      for (std::size_t k = i; k <= j; ++k) tol[k] /= 2.0;
      const std::span<const Point2> span(pieces[piece].points.data() + i, j - i + 1);
      std::vector<std::size_t> merged;
      std::vector<std::size_t> again = simplify(span, std::span<const double>(tol.data() + i, j - i + 1));
      for (std::size_t& k : again) k += i;
      // The union never drops a kept vertex, so counts can only grow from round to round. It needs
      // both lists ascending, which adding i to each index preserves.
      std::set_union(kept[piece].begin(), kept[piece].end(), again.begin(), again.end(), std::back_inserter(merged));
      kept[piece] = std::move(merged);
    }
    if (ceiling && count_of(kept) > *ceiling) return std::nullopt;
  }
  return mended.size();
}

}  // namespace

std::vector<std::size_t> simplify(std::span<const Point2> points, std::span<const double> tolerances) {
  const std::size_t n = points.size();
  std::vector<std::size_t> out;
  // Returning here also keeps front() and n - 1 below from meeting an empty line.
  if (n < 3) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(i);
    return out;
  }
  std::vector<bool> keep(n, false);
  keep.front() = keep.back() = true;
  // An explicit stack avoids deep recursion on long contours. The order of the spans does not
  // matter, because the result is read from the keep flags in index order.
  std::vector<std::pair<std::size_t, std::size_t>> spans = {{0, n - 1}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    if (b - a < 2) continue;
    double worst = 0.0;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      // Ranking by offset over tolerance, not by offset, lets strict vertices win: 0.3 m off with
      // a tolerance of 0.1 scores 3, while 1 m off with a tolerance of 2 scores 0.5.
      const double ratio = chord_offset(points[i], points[a], points[b]) / std::max(tolerances[i], LEAST_TOLERANCE);
      if (ratio > worst) {
        worst = ratio;
        at = i;
      }
    }
    // A ratio above 1 can only come from an inner vertex, so both halves are shorter than the span
    // and the loop ends.
    if (worst > 1.0) {
      keep[at] = true;
      spans.push_back({at, b});
      spans.push_back({a, at});
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(i);
  }
  return out;
}

// Lists each segment under every grid cell its box touches, then tests pairs only within a cell.
// The cell size must be above 0; it affects the work done, not which pairs cross.
std::vector<Crossing> crossings(std::span<const std::vector<Point2>> pieces, double cell) {
  struct Segment {
    std::size_t piece, index;
    Point2 a, b;
    double xmin, ymin, xmax, ymax;
  };
  std::vector<Segment> segments;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const auto& line = pieces[p];
    if (line.size() < 2) continue;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const Point2& a = line[i];
      const Point2& b = line[i + 1];
      segments.push_back(
          {p, i, a, b, std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])});
    }
  }
  auto cell_of = [cell](double v) { return static_cast<std::int64_t>(std::floor(v / cell)); };
  // (cell key, segment) as two sorted flat arrays.
  std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, std::uint32_t>> entries;
  for (std::uint32_t s = 0; s < segments.size(); ++s) {
    const Segment& g = segments[s];
    for (std::int64_t cx = cell_of(g.xmin); cx <= cell_of(g.xmax); ++cx) {
      for (std::int64_t cy = cell_of(g.ymin); cy <= cell_of(g.ymax); ++cy) entries.push_back({{cx, cy}, s});
    }
  }
  // Sorting brings the entries of one cell together and, within it, orders them by segment number,
  // so a pair is always reported with the earlier segment first.
  std::sort(entries.begin(), entries.end());
  auto orient = [](const Point2& o, const Point2& a, const Point2& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  };
  std::vector<Crossing> out;
  for (std::size_t start = 0; start < entries.size();) {
    std::size_t end = start;
    while (end < entries.size() && entries[end].first == entries[start].first) ++end;
    const auto here = entries[start].first;
    for (std::size_t m = start; m < end; ++m) {
      for (std::size_t k = m + 1; k < end; ++k) {
        const Segment& first = segments[entries[m].second];
        const Segment& second = segments[entries[k].second];
        // Neighbouring segments share a vertex and are skipped. The sums avoid subtracting
        // unsigned indices, which would wrap.
        if (first.piece == second.piece && (first.index + 1 >= second.index && second.index + 1 >= first.index)) {
          continue;
        }
        // A pair sharing several cells is tested in the one holding the lower-left
        // corner of its boxes' overlap.
        if (cell_of(std::max(first.xmin, second.xmin)) != here.first ||
            cell_of(std::max(first.ymin, second.ymin)) != here.second) {
          continue;
        }
        const double o1 = orient(first.a, first.b, second.a);
        const double o2 = orient(first.a, first.b, second.b);
        // The ends of one segment must lie strictly on opposite sides of the other. A zero, from
        // touching or collinear points, fails the test.
        if (!(o1 * o2 < 0.0)) continue;
        const double o3 = orient(second.a, second.b, first.a);
        const double o4 = orient(second.a, second.b, first.b);
        if (!(o3 * o4 < 0.0)) continue;
        // The signs differ, so the divisor is not zero: 3 and -1 give 3 / 4, three quarters of the
        // way along the second segment.
        const double share = o1 / (o1 - o2);
        const Point2 point{second.a[0] + share * (second.b[0] - second.a[0]),
                           second.a[1] + share * (second.b[1] - second.a[1])};
        out.push_back({first.piece, first.index, second.piece, second.index, point});
      }
    }
    start = end;
  }
  return out;
}

MeshLines mesh_lines(std::span<const LevelLine> contours, std::span<const Ring> focus, std::span<const Ring> within,
                     std::size_t budget, double interval_m) {
  // Written as a negation so that NaN is refused too.
  if (!(interval_m > 0.0) || !std::isfinite(interval_m)) {
    throw std::invalid_argument("A contour interval of " + core::real_text(interval_m) +
                                " m cannot gate the terrain lines; give the finest interval of the lines, above 0.");
  }
  const Edges focus_edges = edges_of(focus);
  const Edges outline = edges_of(within);
  // Cut once, outside the loop, since the cutting does not depend on the plan.
  std::vector<Piece> pieces;
  std::size_t used = 0;
  for (const LevelLine& contour : contours) {
    if (contour.second.size() < 2) continue;
    ++used;
    cut_to_outline(contour, focus_edges, outline, pieces);
  }
  for (std::size_t p = 0; p < PLANS.size(); ++p) {
    const Plan& plan = PLANS[p];
    const bool last = p + 1 == PLANS.size();
    const std::vector<Piece> gate = gated(pieces, plan, interval_m);
    std::vector<std::vector<double>> tolerances;
    std::vector<std::vector<std::size_t>> kept;
    for (const Piece& piece : gate) {
      tolerances.push_back(tolerances_of(piece, plan));
      kept.push_back(simplify(piece.points, tolerances.back()));
    }
    // Mending only adds vertices, so a plan already over budget is dropped before the costlier
    // crossing search.
    if (count_of(kept) > budget && !last) continue;
    // The last plan gets no ceiling, so kept_clear cannot return none for it and the loop always
    // ends in a result.
    const std::optional<std::size_t> clear = kept_clear(gate, tolerances, kept,
                                                        last ? std::nullopt : std::optional<std::size_t>(budget));
    if (!clear) continue;
    std::vector<LevelLine> lines;
    for (std::size_t g = 0; g < gate.size(); ++g) {
      std::vector<Point2> points;
      for (std::size_t i : kept[g]) points.push_back(gate[g].points[i]);
      lines.push_back({gate[g].level, std::move(points)});
    }
    return MeshLines(std::move(lines), count_of(kept), used, plan, interval_m, *clear);
  }
  return MeshLines({}, 0, used, PLANS.front(), interval_m);  // unreachable: the last plan is always taken
}

std::string MeshLines::describe() const {
  using core::general;
  std::string out = core::grouped(static_cast<double>(lines_.size()), 0) + " level lines, " +
                    core::grouped(static_cast<double>(vertices_), 0) + " vertices: every " + general(interval_m_) +
                    " m contour within " + general(NEAR_M) + " m of the site, true to " + general(plan_.base()) +
                    " m; ";
  // The wording follows the plan's factors: 1 and 2 with a 1 m interval read as every 1 m contour
  // to 250 m and every 2 m beyond.
  if (plan_.mid() == 1 && plan_.far() == 1) {
    out += "every contour beyond";
  } else if (plan_.mid() == plan_.far()) {
    out += "every " + general(plan_.mid() * interval_m_) + " m beyond";
  } else {
    out += "every " + general(plan_.mid() * interval_m_) + " m contour to " + general(FAR_M) + " m and every " +
           general(plan_.far() * interval_m_) + " m beyond";
  }
  out += ", the tolerance growing " + general(plan_.grow() * 100.0) + " cm a metre past " + general(NEAR_M) + " m";
  if (kept_clear_ > 0) {
    out += "; " + core::grouped(static_cast<double>(kept_clear_), 0) +
           " lines kept clear of their neighbours where it is steep";
  }
  return out + ".";
}

}  // namespace quembra::site
