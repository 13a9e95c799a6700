/*
 * Traces the border of a shaded area on a regular lattice. Marching squares finds the lattice
 * edges whose ends differ, bisection with the caller's test narrows each crossing, and the
 * directed segments are chained into rings and simplified. Throughout, sample (i, j) sits at index
 * i * rows + j, with x growing by column i and y by row j. The last part prepares scattered
 * samples for this: one function fits them to a full lattice and fills its gaps, another separates
 * samples that belong to different grids.
 */
#include "core/edges.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace quembra::core {

namespace {

// Directed segments of each marching-squares case as (from side, to side), the
// shaded side on the left. Sides: 0 bottom, 1 right, 2 top, 3 left.
struct CaseSegments {
  int count;
  std::array<std::array<int, 2>, 2> segments;
};

// Indexed by the four-bit code built in march, where bit k stands for corner k, counted
// anticlockwise from the lower left. Code 1 has only the lower left corner shaded, and its segment
// runs from the bottom side to the left side with that corner on its left.
constexpr std::array<CaseSegments, 16> CASES = {{
    {0, {}},
    {1, {{{0, 3}}}},
    {1, {{{1, 0}}}},
    {1, {{{1, 3}}}},
    {1, {{{2, 1}}}},
    {2, {{{2, 3}, {0, 1}}}},  // saddle: shaded corners joined through the cell
    {1, {{{2, 0}}}},
    {1, {{{2, 3}}}},
    {1, {{{3, 2}}}},
    {1, {{{0, 2}}}},
    {2, {{{3, 0}, {1, 2}}}},  // saddle
    {1, {{{1, 2}}}},
    {1, {{{3, 1}}}},
    {1, {{{0, 1}}}},
    {1, {{{3, 0}}}},
    {0, {}},
}};

double distance3(const Point3& a, const Point3& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

Point3 midpoint(const Point3& a, const Point3& b) {
  return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

// The lattice seen with one ring of unshaded nodes around the real samples, so
// a region touching the grid's edge still closes; nothing is copied.
class Padded {
 public:
  // The steps are read from the first sample and its neighbours in the next column and the next
  // row, so both sizes must be at least 2; refined_rings checks this first. The samples and flags
  // must outlive the object.
  Padded(std::span<const Point3> positions, const std::vector<bool>& shaded, LatticeShape shape)
      : columns(shape.columns + 2),
        rows(shape.rows + 2),
        positions_(positions),
        shaded_(shaded),
        real_rows_(shape.rows),
        step_x_(positions[shape.rows][0] - positions[0][0]),
        step_y_(positions[1][1] - positions[0][1]) {}

  const std::size_t columns;
  const std::size_t rows;

  const std::vector<bool>& real_shaded() const { return shaded_; }
  LatticeShape real_shape() const { return {columns - 2, rows - 2}; }

  bool shaded(std::size_t i, std::size_t j) const {
    // The ring shifts indices by one: real sample (0, 0) is node (1, 1).
    if (i == 0 || j == 0 || i + 1 == columns || j + 1 == rows) return false;
    return shaded_[(i - 1) * real_rows_ + (j - 1)];
  }
  // A ring node is its nearest real sample moved out by one step.
  Point3 node(std::size_t i, std::size_t j) const {
    // Clamps to the real samples. With 3 real columns there are 5 here, and i = 4 gives min(3, 2)
    // = 2, the last real column, which is then moved out by one step.
    const std::size_t ri = i == 0 ? 0 : std::min(i - 1, columns - 3);
    const std::size_t rj = j == 0 ? 0 : std::min(j - 1, rows - 3);
    Point3 p = positions_[ri * real_rows_ + rj];
    if (i == 0) p[0] -= step_x_;
    if (i + 1 == columns) p[0] += step_x_;
    if (j == 0) p[1] -= step_y_;
    if (j + 1 == rows) p[1] += step_y_;
    return p;
  }

 private:
  std::span<const Point3> positions_;
  const std::vector<bool>& shaded_;
  std::size_t real_rows_;
  double step_x_;
  double step_y_;
};

// The caller's test, answered unshaded beyond the real samples without asking:
// nothing was measured there.
class BoundedTest {
 public:
  // Keeps a reference to the caller's test, which must live as long as this object, but its own
  // copy of the extent.
  BoundedTest(const Bounds3& extent, const InsideTest& test) : test_(test), extent_(extent) {}

  std::vector<bool> operator()(const std::vector<Point3>& points) const {
    std::vector<bool> answer(points.size(), false);
    // Points within the extent are packed into one batch, and their original places are noted so
    // the answers can be put back in order. Height plays no part in the choice.
    std::vector<Point3> asked;
    std::vector<std::size_t> where;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const Point3& q = points[k];
      if (q[0] < extent_.lo[0] || q[0] > extent_.hi[0] || q[1] < extent_.lo[1] || q[1] > extent_.hi[1]) continue;
      asked.push_back(q);
      where.push_back(k);
    }
    if (asked.empty()) return answer;
    const std::vector<bool> inside = test_(asked);
    // Checked before the answers are read by index, since a short reply would be read past its
    // end.
    if (inside.size() != asked.size()) {
      throw std::invalid_argument("the inside test answered " + std::to_string(inside.size()) + " flags for " +
                                  std::to_string(asked.size()) + " points");
    }
    for (std::size_t k = 0; k < asked.size(); ++k) answer[where[k]] = inside[k];
    return answer;
  }

 private:
  const InsideTest& test_;
  Bounds3 extent_;
};

// Entry k of both lists describes the same border vertex, and the segments refer to vertices by
// that index.
struct Crossings {
  std::vector<Point3> lower;  // shaded end of each bracket
  std::vector<Point3> upper;  // lit end
  std::vector<std::pair<std::int32_t, std::int32_t>> segments;
};

}  // namespace

std::vector<std::size_t> edge_cells(const std::vector<bool>& shaded, LatticeShape shape) {
  // Only a shaded sample has a neighbour that differs from it, so the lit
  // majority costs one flag read each; a shaded sample's four padded cells
  // are taken on each side where its neighbour (or the padding) is lit.
  if (shaded.size() != shape.columns * shape.rows) {
    throw std::invalid_argument(std::to_string(shaded.size()) + " flags do not fill a lattice of " +
                                std::to_string(shape.columns) + " x " + std::to_string(shape.rows));
  }
  const std::size_t rows = shape.rows;
  // Padding gives each column rows + 2 nodes and so rows + 1 cells. march takes the cell numbers
  // apart with the same count, so the two must agree.
  const std::size_t cell_rows = rows + 1;
  std::vector<std::size_t> cells;
  for (std::size_t i = 0; i < shape.columns; ++i) {
    const std::size_t base = i * rows;
    for (std::size_t j = 0; j < rows; ++j) {
      if (!shaded[base + j]) continue;
      // The edge checks come first in each test, so no index leaves the lattice.
      const bool left = i == 0 || !shaded[base + j - rows];
      const bool right = i + 1 == shape.columns || !shaded[base + j + rows];
      const bool below = j == 0 || !shaded[base + j - 1];
      const bool above = j + 1 == rows || !shaded[base + j + 1];
      // Padded cell (i, j) has the sample as its upper right corner.
      const std::size_t lower_left = i * cell_rows + j;
      const std::size_t upper_left = lower_left + 1;
      const std::size_t lower_right = lower_left + cell_rows;
      const std::size_t upper_right = lower_right + 1;
      // A lone shaded sample at (0, 0) with two rows gives cells 0, 1, 3 and 4. A cell whose only
      // lit corner is diagonal to this sample is reported by the shaded samples next to that
      // corner.
      if (left || below) cells.push_back(lower_left);
      if (left || above) cells.push_back(upper_left);
      if (right || below) cells.push_back(lower_right);
      if (right || above) cells.push_back(upper_right);
    }
  }
  // Neighbouring samples report the same cells, so duplicates are removed; the sorted order also
  // fixes the order of march's vertices and segments.
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

namespace {

// Visits only the cells on the border, looks up their segments by corner code, and gives
// neighbouring cells the same vertex on their common edge. Without that sharing the segments could
// not be chained into rings.
Crossings march(const Padded& p) {
  Crossings out;
  // One vertex per lattice edge, found by the edge's own number: horizontal
  // edges first, then vertical ones.
  const std::size_t horizontal_edges = (p.columns - 1) * p.rows;
  std::unordered_map<std::size_t, std::int32_t> slots;
  const std::vector<std::size_t> cells = edge_cells(p.real_shaded(), p.real_shape());
  slots.reserve(cells.size() * 2);
  for (const std::size_t cell : cells) {
    const std::size_t i = cell / (p.rows - 1);
    const std::size_t j = cell % (p.rows - 1);
    // Anticlockwise from the lower left, as the case table expects. With both bottom corners
    // shaded the code is 1 + 2 = 3, which gives one segment from right to left.
    const std::array<std::array<std::size_t, 2>, 4> corner = {{{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
    int code = 0;
    for (int k = 0; k < 4; ++k) {
      if (p.shaded(corner[k][0], corner[k][1])) code |= 1 << k;
    }
    const CaseSegments& cs = CASES[code];
    if (cs.count == 0) continue;
    // Turns a side of this cell into a vertex index. A cell's top has the same edge number as the
    // bottom of the cell above it, and its right side the same as the left side of the cell in the
    // next column, so either cell finds the vertex the other made.
    auto vertex = [&](int side) {
      std::size_t edge = 0;
      std::array<std::size_t, 2> a{};
      std::array<std::size_t, 2> b{};
      switch (side) {
        case 0:
          edge = i * p.rows + j;
          a = corner[0];
          b = corner[1];
          break;
        case 1:
          edge = horizontal_edges + (i + 1) * (p.rows - 1) + j;
          a = corner[1];
          b = corner[2];
          break;
        case 2:
          edge = i * p.rows + j + 1;
          a = corner[3];
          b = corner[2];
          break;
        default:
          edge = horizontal_edges + i * (p.rows - 1) + j;
          a = corner[0];
          b = corner[3];
          break;
      }
      // The current size is the index that the two pushes below will fill; an edge seen before
      // keeps its first index.
      const auto [slot, fresh] = slots.try_emplace(edge, static_cast<std::int32_t>(out.lower.size()));
      if (fresh) {
        // Puts the shaded end first, which bisect relies on.
        if (!p.shaded(a[0], a[1])) std::swap(a, b);
        out.lower.push_back(p.node(a[0], a[1]));
        out.upper.push_back(p.node(b[0], b[1]));
      }
      return slot->second;
    };
    for (int s = 0; s < cs.count; ++s) {
      const std::int32_t from = vertex(cs.segments[s][0]);
      const std::int32_t to = vertex(cs.segments[s][1]);
      out.segments.emplace_back(from, to);
    }
  }
  return out;
}

// Every bracket halved together, one batch per halving.
std::vector<Point3> bisect(Crossings& c, const BoundedTest& test, double tolerance_m) {
  // The longest bracket decides for all of them, so shorter ones end up finer than the tolerance.
  // From 1 m with a tolerance of 0.1, four halvings leave 0.0625.
  double span = 0.0;
  for (std::size_t k = 0; k < c.lower.size(); ++k) span = std::max(span, distance3(c.lower[k], c.upper[k]));
  std::vector<Point3> mids(c.lower.size());
  // The cap of 32 ends the loop even when the tolerance is zero or negative.
  for (int halvings = 0; span > tolerance_m && halvings < 32; ++halvings) {
    for (std::size_t k = 0; k < mids.size(); ++k) mids[k] = midpoint(c.lower[k], c.upper[k]);
    const std::vector<bool> inside = test(mids);
    // The midpoint replaces the end that gave the same answer, so a change from shaded to lit
    // stays between the two ends.
    for (std::size_t k = 0; k < mids.size(); ++k) (inside[k] ? c.lower[k] : c.upper[k]) = mids[k];
    span /= 2.0;
  }
  for (std::size_t k = 0; k < mids.size(); ++k) mids[k] = midpoint(c.lower[k], c.upper[k]);
  return mids;
}

// Follows segments from vertex to vertex, using each at most once, until a walk returns to its
// start. Segments 0 to 1, 1 to 2 and 2 to 0 give the walk 0, 1, 2; the start is not repeated at
// the end.
std::vector<std::vector<std::int32_t>> chain(const std::vector<std::pair<std::int32_t, std::int32_t>>& segments,
                                             std::size_t vertex_count) {
  std::vector<std::vector<std::int32_t>> departures(vertex_count);
  std::vector<std::int32_t> starts;
  for (const auto& [from, to] : segments) {
    // Lists each start vertex once, in the order of the segments, which keeps the order of the
    // rings repeatable.
    if (departures[from].empty()) starts.push_back(from);
    departures[from].push_back(to);
  }
  std::vector<std::vector<std::int32_t>> walks;
  for (const std::int32_t start : starts) {
    while (!departures[start].empty()) {
      std::vector<std::int32_t> walk = {start};
      std::int32_t at = start;
      std::size_t steps = 0;
      while (true) {
        // A walk that runs out of segments is open and is dropped, as is a closed one of fewer
        // than three vertices.
        if (departures[at].empty()) break;
        const std::int32_t next = departures[at].back();
        departures[at].pop_back();
        ++steps;
        if (next == start) {
          if (walk.size() >= 3) walks.push_back(std::move(walk));
          break;
        }
        if (steps >= segments.size()) break;
        walk.push_back(next);
        at = next;
      }
    }
  }
  return walks;
}

// Measures to the whole line through a and b, not just the stretch between them. For (1, 1) and a
// chord from (0, 0) to (2, 0) it is 2 / 2 = 1. When a and b coincide there is no line, so the
// distance to that point is used.
double chord_distance(const PlanPoint& p, const PlanPoint& a, const PlanPoint& b) {
  const double dx = b[0] - a[0];
  const double dy = b[1] - a[1];
  const double length = std::hypot(dx, dy);
  if (length == 0.0) return std::hypot(p[0] - a[0], p[1] - a[1]);
  return std::abs(dx * (p[1] - a[1]) - dy * (p[0] - a[0])) / length;
}

}  // namespace

std::vector<Ring> refined_rings(std::span<const Point3> positions, const std::vector<bool>& shaded, LatticeShape shape,
                                const InsideTest& shaded_at, double tolerance_m, const std::optional<Bounds3>& extent) {
  if (shape.columns < 2 || shape.rows < 2) return {};
  if (positions.size() != shape.columns * shape.rows || shaded.size() != positions.size()) {
    throw std::invalid_argument(std::to_string(positions.size()) + " positions and " + std::to_string(shaded.size()) +
                                " flags do not fill a lattice of " + std::to_string(shape.columns) + " x " +
                                std::to_string(shape.rows));
  }
  const Padded padded(positions, shaded, shape);
  Crossings crossings = march(padded);
  // Without any shaded sample there is no border. A fully shaded lattice does have one, because
  // the padding around it is lit.
  if (crossings.segments.empty()) return {};
  // The size checks above ensure there are positions, so their box exists. Where shading reaches
  // the edge of the samples, points beyond the extent answer lit, and bisection settles on the
  // extent's edge.
  const BoundedTest test(extent ? *extent : *bounds_of(positions), shaded_at);
  const std::vector<Point3> vertices = bisect(crossings, test, tolerance_m);
  std::vector<Ring> rings;
  for (const auto& walk : chain(crossings.segments, vertices.size())) {
    Ring ring;
    ring.reserve(walk.size());
    // The height served only the inside test and is dropped here.
    for (const std::int32_t v : walk) ring.push_back({vertices[v][0], vertices[v][1]});
    rings.push_back(straighten(ring, tolerance_m));
  }
  return rings;
}

// The shoelace sum: positive for an anticlockwise ring, negative for a clockwise one. The unit
// square from (0, 0) by (1, 0) gives 1. An empty ring gives 0.
double signed_area(const Ring& ring) {
  double twice = 0.0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const PlanPoint& a = ring[k];
    const PlanPoint& b = ring[(k + 1) % ring.size()];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return twice / 2.0;
}

// Douglas-Peucker with a list of pending stretches in place of recursion, so a long chain cannot
// exhaust the call stack. Both ends are kept. With a tolerance of 0.05, the chain (0, 0), (1,
// 0.01), (2, 0) loses its middle point.
std::vector<PlanPoint> simplify(std::span<const PlanPoint> chain, double tolerance_m) {
  if (chain.size() < 3) return {chain.begin(), chain.end()};
  std::vector<bool> keep(chain.size(), false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> pending = {{0, chain.size() - 1}};
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    if (b - a < 2) continue;
    std::size_t furthest = a + 1;
    // Below any real distance, so that the first point between the ends is taken even when it lies
    // on the chord.
    double distance = -1.0;
    for (std::size_t k = a + 1; k < b; ++k) {
      const double d = chord_distance(chain[k], chain[a], chain[b]);
      if (d > distance) {
        distance = d;
        furthest = k;
      }
    }
    // All points between a and b are close enough to the chord to go.
    if (distance <= tolerance_m) continue;
    keep[furthest] = true;
    pending.emplace_back(furthest, b);
    pending.emplace_back(a, furthest);
  }
  std::vector<PlanPoint> out;
  for (std::size_t k = 0; k < chain.size(); ++k) {
    if (keep[k]) out.push_back(chain[k]);
  }
  return out;
}

// simplify needs fixed ends, which a ring lacks, so the ring is cut at its first vertex and the
// vertex farthest from it, and each half is simplified alone. Both cut vertices therefore stay,
// even when they lie on a straight side.
Ring straighten(const Ring& ring, double tolerance_m) {
  if (ring.size() < 4) return ring;
  std::size_t far = 0;
  double distance = 0.0;
  for (std::size_t k = 1; k < ring.size(); ++k) {
    const double d = std::hypot(ring[k][0] - ring[0][0], ring[k][1] - ring[0][1]);
    if (d > distance) {
      distance = d;
      far = k;
    }
  }
  // All vertices coincide, so there is no second place to cut.
  if (far == 0) return ring;
  std::vector<PlanPoint> back(ring.begin() + static_cast<std::ptrdiff_t>(far), ring.end());
  back.push_back(ring[0]);
  const std::vector<PlanPoint> first = simplify(std::span(ring).first(far + 1), tolerance_m);
  const std::vector<PlanPoint> second = simplify(back, tolerance_m);
  // Each half ends on the vertex where the other starts, so its last point is left out.
  Ring out(first.begin(), first.end() - 1);
  out.insert(out.end(), second.begin(), second.end() - 1);
  // A ring thinner than the tolerance would collapse to a line; it is returned as it was instead.
  if (out.size() < 3) return ring;
  return out;
}

namespace {

// Where a lattice's node (0, 0) stands and how far apart its nodes are.
struct LatticeFrame {
  double origin_x = 0.0;
  double origin_y = 0.0;
  double step_x = 0.0;
  double step_y = 0.0;
};

LatticeFrame lattice_frame(std::span<const Point3> positions, double spacing) {
  double origin_x = std::numeric_limits<double>::infinity();
  double origin_y = std::numeric_limits<double>::infinity();
  for (const Point3& q : positions) {
    origin_x = std::min(origin_x, q[0]);
    origin_y = std::min(origin_y, q[1]);
  }
  double top_x = -std::numeric_limits<double>::infinity();
  double top_y = top_x;
  for (const Point3& q : positions) {
    top_x = std::max(top_x, q[0]);
    top_y = std::max(top_y, q[1]);
  }
  const double limit = static_cast<double>(LATTICE_NODE_LIMIT);
  // A grid of n cells over a side of length L steps L / n, which the nominal
  // spacing only approaches: the step is the extent over its whole cells.
  const auto step_over = [&](double extent) {
    // With an extent of 10 and a spacing of 0.3, 33.3 rounds to 33 cells and the step becomes
    // 0.30303. An extent that rounds to no cells keeps the nominal spacing, so the step is not
    // zero.
    const double cells = std::nearbyint(extent / spacing);
    return cells >= 1.0 && cells <= limit ? extent / cells : spacing;
  };
  return {origin_x, origin_y, step_over(top_x - origin_x), step_over(top_y - origin_y)};
}

// Each position's (column, row), and the lattice's size.
struct LatticeNodes {
  std::vector<std::pair<std::size_t, std::size_t>> node;
  std::size_t columns = 0;
  std::size_t rows = 0;
};

// None when a position stands off its node or the lattice is too small or too large.
std::optional<LatticeNodes> lattice_nodes(std::span<const Point3> positions, const LatticeFrame& f, double spacing) {
  const double limit = static_cast<double>(LATTICE_NODE_LIMIT);
  // Off-node tolerance is a millionth of the spacing alone: a term relative to
  // the coordinate would be tens of metres at a map grid's northings.
  const double tolerance = spacing * 1e-6;
  LatticeNodes out{std::vector<std::pair<std::size_t, std::size_t>>(positions.size())};
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const double col = std::nearbyint((positions[k][0] - f.origin_x) / f.step_x);
    const double row = std::nearbyint((positions[k][1] - f.origin_y) / f.step_y);
    // Written as negations so that a NaN is refused too, before the conversion to an integer,
    // which is undefined for such values.
    if (!(col <= limit) || !(row <= limit)) return std::nullopt;
    if (std::abs(positions[k][0] - (f.origin_x + col * f.step_x)) > tolerance ||
        std::abs(positions[k][1] - (f.origin_y + row * f.step_y)) > tolerance) {
      return std::nullopt;
    }
    out.node[k] = {static_cast<std::size_t>(col), static_cast<std::size_t>(row)};
    // The size follows from the highest node in use, since the origin is the lowest x and y of the
    // positions.
    out.columns = std::max(out.columns, out.node[k].first + 1);
    out.rows = std::max(out.rows, out.node[k].second + 1);
  }
  if (out.columns < 2 || out.rows < 2 || out.columns * out.rows > LATTICE_NODE_LIMIT) return std::nullopt;
  return out;
}

// Filled-in heights follow their column, held flat beyond its sampled rows.
void fill_heights(Lattice& out, const std::vector<bool>& sampled, std::size_t columns, std::size_t rows) {
  for (std::size_t i = 0; i < columns; ++i) {
    const std::size_t base = i * rows;
    std::optional<std::size_t> previous;
    for (std::size_t j = 0; j < rows; ++j) {
      if (!sampled[base + j]) continue;
      const double z = out.positions[base + j][2];
      if (!previous) {
        // Nodes before the first sample take its height.
        for (std::size_t m = 0; m < j; ++m) out.positions[base + m][2] = z;
      } else {
        const std::size_t p = *previous;
        const double z0 = out.positions[base + p][2];
        for (std::size_t m = p + 1; m < j; ++m) {
          // Linear between two samples: with 10 at row 1 and 16 at row 4, rows 2 and 3 get 12 and
          // 14.
          const double t = static_cast<double>(m - p) / static_cast<double>(j - p);
          out.positions[base + m][2] = z0 + t * (z - z0);
        }
      }
      previous = j;
    }
    // A column without samples keeps the height on_lattice gave it, 0.0.
    if (previous) {
      for (std::size_t m = *previous + 1; m < rows; ++m)
        out.positions[base + m][2] = out.positions[base + *previous][2];
    }
  }
}

}  // namespace

// Fits the samples to a frame, then builds every node of the rectangle from that frame, so the
// steps are even. Nodes without a sample are unshaded and get their height from their column. If
// two samples share a node, the later one decides its height and flag.
std::optional<Lattice> on_lattice(std::span<const Point3> positions, const std::vector<bool>& mask, double spacing) {
  // The negated comparison also refuses a NaN spacing.
  if (positions.size() < 4 || !(spacing > 0.0) || mask.size() != positions.size()) return std::nullopt;
  const LatticeFrame f = lattice_frame(positions, spacing);
  const std::optional<LatticeNodes> nodes = lattice_nodes(positions, f, spacing);
  if (!nodes) return std::nullopt;
  const std::size_t columns = nodes->columns;
  const std::size_t rows = nodes->rows;

  Lattice out{std::vector<Point3>(columns * rows), std::vector<bool>(columns * rows, false), {columns, rows}};
  std::vector<bool> sampled(columns * rows, false);
  for (std::size_t i = 0; i < columns; ++i) {
    for (std::size_t j = 0; j < rows; ++j) {
      out.positions[i * rows + j] = {f.origin_x + static_cast<double>(i) * f.step_x,
                                     f.origin_y + static_cast<double>(j) * f.step_y, 0.0};
    }
  }
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const std::size_t at = nodes->node[k].first * rows + nodes->node[k].second;
    out.positions[at][2] = positions[k][2];
    out.mask[at] = mask[k];
    // Separates measured heights from the 0.0 placeholders, so that fill_heights starts only from
    // real samples.
    sampled[at] = true;
  }
  fill_heights(out, sampled, columns, rows);
  return out;
}

// Joins samples that are regular neighbours along a row or a column in a union-find forest, then
// lists each tree as one piece. Grids that share a line stay apart unless a step between them
// looks regular.
std::vector<std::vector<std::size_t>> lattice_pieces(std::span<const Point3> positions, double spacing) {
  const std::size_t n = positions.size();
  std::vector<std::size_t> parent(n);
  for (std::size_t k = 0; k < n; ++k) parent[k] = k;
  // Shortens the path as it climbs, so later searches are quicker.
  const auto root = [&](std::size_t k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
  };
  // A grid's rows share their y to rounding; two grids share one only when
  // they were laid from the same line, and then a wall stands between them.
  const double same = std::max(spacing, 0.0) * 1e-6;
  // Takes samples with nearly the same `across` coordinate as one line and joins neighbours on it
  // in the `along` direction.
  const auto join_along = [&](int across, int along) {
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const auto& p = positions[a];
      const auto& q = positions[b];
      return p[across] != q[across] ? p[across] < q[across] : p[along] < q[along];
    });
    std::size_t first = 0;
    while (first < n) {
      std::size_t last = first + 1;
      while (last < n && positions[order[last]][across] - positions[order[last - 1]][across] <= same) ++last;
      // Rounding in the across coordinate can shuffle the first sort within a line, and the gaps
      // below need the samples in order along it.
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.begin() + static_cast<std::ptrdiff_t>(last),
                [&](std::size_t a, std::size_t b) { return positions[a][along] < positions[b][along]; });
      // A step repeats along its grid; the gap over a wall between two grids
      // whose rows line up is a step and the wall, and matches neither side.
      const auto gap = [&](std::size_t k) { return positions[order[k]][along] - positions[order[k - 1]][along]; };
      // With a spacing of 1, samples at 0, 1, 2, 3.2, 4.2 and 5.2 have gaps 1, 1, 1.2, 1 and 1.
      // The gap of 1.2 matches neither neighbour, so this line joins the first three and the last
      // three separately.
      for (std::size_t k = first + 1; k < last; ++k) {
        const double g = gap(k);
        // Leaves out near duplicates and missing samples; their sides can still be joined through
        // other lines.
        if (g < 0.5 * spacing || g > 1.5 * spacing) continue;
        // Two samples have a single gap and nothing to compare it with, so its size alone decides.
        const bool alone = last - first == 2;
        const bool repeated = (k > first + 1 && std::abs(gap(k - 1) - g) <= same) ||
                              (k + 1 < last && std::abs(gap(k + 1) - g) <= same);
        if (alone || repeated) parent[root(order[k])] = root(order[k - 1]);
      }
      first = last;
    }
  };
  // Without a positive spacing nothing is joined, and each sample is a piece of its own.
  if (spacing > 0.0) {
    join_along(1, 0);
    join_along(0, 1);
  }
  std::vector<std::vector<std::size_t>> pieces;
  std::unordered_map<std::size_t, std::size_t> piece_of;
  for (std::size_t k = 0; k < n; ++k) {
    // Pieces are numbered by their first sample, and the indices within each piece ascend.
    const auto [at, fresh] = piece_of.try_emplace(root(k), pieces.size());
    if (fresh) pieces.emplace_back();
    pieces[at->second].push_back(k);
  }
  return pieces;
}

}  // namespace quembra::core
