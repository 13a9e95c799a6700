// Rays of one direction without a tree walk. The triangles the rays can reach are
// found once through the tree, projected onto the plane across the direction and
// binned into a uniform grid over the rays' own footprint, each cell's triangles
// in order of their farthest point along the direction. A ray finds its cell,
// skips the triangles wholly behind its origin and tries the rest, nearest first,
// with the exact ray-triangle test. Every box is padded beyond its roundings and
// the exact test's barycentric slack, so a ray's cell holds every triangle the
// exact test can find it hitting: the answers are the walk's. Rays that come in
// several calls (a sun's samples, block by block) may share one grid, built for
// a box that holds their origins; an origin outside it walks the tree.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "core/occluder_layout.hpp"
#include "core/ray_triangle.hpp"
#include "core/simd.hpp"
#include "core/vector3.hpp"

namespace quembra::core::detail {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Fewer rays than this walk the tree: the grid's set-up would not pay.
constexpr std::size_t MIN_RAYS = 256;
// The grid is built while the rays are at least this many times the triangles
// they can reach; with fewer the walk is the quicker (bench_occluder: it already
// is at one to two rays a triangle, while grids of samples have hundreds).
constexpr std::size_t RAYS_PER_CANDIDATE = 4;
// Coordinates beyond this, or not numbers, take the walk, which has an exact
// fallback for them.
constexpr double MAX_MAGNITUDE = 1e12;
// A cell is about this many times the typical triangle's projected size.
constexpr double CELL_PER_TRIANGLE = 0.25;
// Memory stays proportional to the call: cells per ray, and cell entries per
// ray and reachable triangle; past the entries' bound the cells grow.
constexpr double CELLS_PER_RAY = 2.0;
constexpr std::size_t ENTRIES_PER_ITEM = 16;
constexpr double MAX_CELLS_PER_AXIS = 32768.0;
constexpr int CELL_GROWTHS = 12;

// Padding beyond the exact test's barycentric slack (a few 1e-9 of a triangle's
// size) and the roundings of projecting (a few 1e-16 of the largest coordinate).
constexpr double SIZE_PAD = 1e-7;
constexpr double MAGNITUDE_PAD = 1e-11;

struct Frame {
  Point3 u, v, w;  // u and v across the direction, w along it, all of unit length
};

Frame frame_of(const Point3& d) {
  Frame f;
  f.w = normalised(d);
  int least = 0;
  for (int k = 1; k < 3; ++k) {
    if (std::fabs(f.w[k]) < std::fabs(f.w[least])) least = k;
  }
  Point3 axis = {0.0, 0.0, 0.0};
  axis[least] = 1.0;
  f.u = normalised(cross(f.w, axis));
  f.v = cross(f.w, f.u);
  return f;
}

// The projected footprint of the rays and the depths along w they can reach;
// lo/near are also the grid's origin, so everything after is relative to them.
struct Window {
  double lo[2] = {inf, inf};
  double hi[2] = {-inf, -inf};
  double near = inf;
  double far = -inf;
  double deepest = -inf;  // the deepest origin's depth, padded
};

bool usable(const Point3& o) {
  return std::fabs(o[0]) <= MAX_MAGNITUDE && std::fabs(o[1]) <= MAX_MAGNITUDE && std::fabs(o[2]) <= MAX_MAGNITUDE;
}

Point3 corner(const double (*c)[WIDTH], int lane) { return {c[0][lane], c[1][lane], c[2][lane]}; }

// A candidate's share of the exact test, which depends on the direction alone,
// computed once as ray_hits_triangle computes it (e1 and p carry the
// determinant's sign, so the screen below needs no branch on it).
struct Prepared {
  Point3 a, e1, e2, p;
  double magnitude;  // |det|
  std::uint32_t ref;
};

// Whether the triangle is turned from d by so little that no ray along d hits it.
bool prepare(const OccluderTraversal& tr, std::uint32_t ref, const Point3& d, Prepared& out) {
  const Packet& pk = tr.packets[ref / WIDTH];
  const int lane = static_cast<int>(ref % WIDTH);
  const Point3 a = corner(pk.a, lane);
  const RayTriangleSetup t = ray_triangle_setup(d, a, corner(pk.b, lane), corner(pk.c, lane));
  if (!crosses_plane(t.det, t.e1, t.e2, d)) return false;
  const double sign = t.det < 0.0 ? -1.0 : 1.0;
  out = {a, scaled(t.e1, sign), t.e2, scaled(t.p, sign), sign * t.det, ref};
  return true;
}

// ray_hits_triangle behind the walk's division-free screen (see packet_hit), which
// is looser than the test by far more than its rounding: most triangles a ray is
// tried against it misses, and those skip the three divisions.
QUEMBRA_INLINE bool exact_hit(const OccluderTraversal& tr, const Prepared& t, const Point3& o, const Point3& d,
                              double max_t) {
  const double sx = o[0] - t.a[0], sy = o[1] - t.a[1], sz = o[2] - t.a[2];
  const double u_s = sx * t.p[0] + sy * t.p[1] + sz * t.p[2];
  const double qx = sy * t.e1[2] - sz * t.e1[1];
  const double qy = sz * t.e1[0] - sx * t.e1[2];
  const double qz = sx * t.e1[1] - sy * t.e1[0];
  const double v_s = d[0] * qx + d[1] * qy + d[2] * qz;
  const double t_s = t.e2[0] * qx + t.e2[1] * qy + t.e2[2] * qz;
  const double slack = t.magnitude * (2.0 * BARYCENTRIC_TOLERANCE);
  if (!((u_s >= -slack) & (v_s >= -slack) & (u_s + v_s <= t.magnitude + slack) & (t_s > 0.0) &
        (t_s <= max_t * t.magnitude * (1.0 + 1e-12)))) {
    return false;
  }
  const Packet& p = tr.packets[t.ref / WIDTH];
  const int lane = static_cast<int>(t.ref % WIDTH);
  return ray_hits_triangle(o, d, corner(p.a, lane), corner(p.b, lane), corner(p.c, lane), max_t);
}

// A triangle the rays may reach: its padded projected box and farthest depth,
// relative to the window, and its share of the exact test. Its ref is where its
// corners are, packet * WIDTH + lane.
struct Candidate {
  double lo[2], hi[2];
  double depth;
  Prepared triangle;
};

// Whether child i's box, grown by pad, misses the window on one of the frame's axes.
// The box is relative to the tree's origin; pad covers the rounding of adding it.
bool misses(const OccluderTraversal& tr, const WideNode& n, int i, const Frame& f, const Window& win, double pad) {
  const Point3* axes[3] = {&f.u, &f.v, &f.w};
  Point3 centre, half;
  for (int k = 0; k < 3; ++k) {
    centre[k] = 0.5 * (static_cast<double>(n.lo[k][i]) + static_cast<double>(n.hi[k][i])) + tr.origin[k];
    half[k] = 0.5 * (static_cast<double>(n.hi[k][i]) - static_cast<double>(n.lo[k][i]));
  }
  for (int k = 0; k < 3; ++k) {
    const Point3& a = *axes[k];
    const double c = dot(centre, a);
    const double r = half[0] * std::fabs(a[0]) + half[1] * std::fabs(a[1]) + half[2] * std::fabs(a[2]) + pad;
    if (k < 2 ? c + r < win.lo[k] || c - r > win.hi[k] : c + r < win.near || c - r > win.far) return true;
  }
  return false;
}

// Calls on_packet(packet) for every packet whose box meets the window, through
// the tree's boxes, until it returns false; false then.
template <class OnPacket>
bool packets_in(const OccluderTraversal& tr, const Frame& f, const Window& win, double pad, OnPacket&& on_packet) {
  std::int32_t stack[STACK_DEPTH];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const std::int32_t ref = stack[--top];
    if (ref < 0) {
      const Leaf leaf = leaf_of(ref);
      for (int k = 0; k < leaf.count; ++k) {
        if (!on_packet(static_cast<std::size_t>(leaf.first + k))) return false;
      }
      continue;
    }
    const WideNode& n = tr.nodes[static_cast<std::size_t>(ref)];
    for (int i = 0; i < n.child_count; ++i) {
      if (!misses(tr, n, i, f, win, pad)) stack[top++] = n.child[i];
    }
  }
  return true;
}

// Whether the window may meet more than `limit` triangles: a node deep enough to
// hold at most about ESTIMATE_GRAIN counts as full, so the answer costs a small
// share of gathering.
constexpr double ESTIMATE_GRAIN = 256.0;

bool more_than(const OccluderTraversal& tr, const Frame& f, const Window& win, double pad, double limit) {
  struct Pending {
    std::int32_t ref;
    double share;  // the triangles below it, a packet counting as full
  };
  Pending stack[STACK_DEPTH];
  int top = 0;
  stack[top++] = {0, tr.triangles_below.empty() ? 0.0 : static_cast<double>(tr.triangles_below[0])};
  double reached = 0.0;
  while (top > 0) {
    const Pending p = stack[--top];
    if (p.ref < 0 || p.share <= ESTIMATE_GRAIN) {
      if ((reached += p.share) > limit) return true;
      continue;
    }
    const WideNode& n = tr.nodes[static_cast<std::size_t>(p.ref)];
    for (int i = 0; i < n.child_count; ++i) {
      if (misses(tr, n, i, f, win, pad)) continue;
      const std::int32_t child = n.child[i];
      stack[top++] = {child, child < 0 ? static_cast<double>(WIDTH * leaf_of(child).count)
                                       : static_cast<double>(tr.triangles_below[static_cast<std::size_t>(child)])};
    }
  }
  return false;
}

// The triangles whose padded boxes meet the window, less those edge-on to d,
// which no ray along d hits; false where more than `budget` may be found. Their
// number is estimated first, so a call that the walk will take costs little.
bool gather(const OccluderTraversal& tr, const Point3& d, const Frame& f, const Window& win, double pad,
            std::size_t budget, std::vector<Candidate>& out) {
  if (more_than(tr, f, win, pad, 2.0 * static_cast<double>(budget))) return false;
  const Point3* axes[3] = {&f.u, &f.v, &f.w};
  return packets_in(tr, f, win, pad, [&](std::size_t packet) {
    const Packet& p = tr.packets[packet];
    for (int lane = 0; lane < WIDTH; ++lane) {
      const Point3 a = corner(p.a, lane), b = corner(p.b, lane), c = corner(p.c, lane);
      if (a == b && b == c) continue;  // a point: its determinant is 0, it never hits
      double extent = 0.0;
      for (int k = 0; k < 3; ++k)
        extent = std::max(extent, std::max({a[k], b[k], c[k]}) - std::min({a[k], b[k], c[k]}));
      const double grown = pad + SIZE_PAD * extent;
      double lo[3], hi[3];
      bool cut = false;
      for (int k = 0; k < 3 && !cut; ++k) {
        const double pa = dot(a, *axes[k]), pb = dot(b, *axes[k]), pc = dot(c, *axes[k]);
        lo[k] = std::min({pa, pb, pc}) - grown;
        hi[k] = std::max({pa, pb, pc}) + grown;
        cut = k < 2 ? hi[k] < win.lo[k] || lo[k] > win.hi[k] : hi[k] < win.near || lo[k] > win.far;
      }
      Prepared t;
      if (cut || !prepare(tr, static_cast<std::uint32_t>(packet * WIDTH + static_cast<std::size_t>(lane)), d, t)) {
        continue;
      }
      if (out.size() == budget) return false;
      out.push_back(
          {{lo[0] - win.lo[0], lo[1] - win.lo[1]}, {hi[0] - win.lo[0], hi[1] - win.lo[1]}, hi[2] - win.near, t});
    }
    return true;
  });
}

// A cell's triangle: its box and farthest depth rounded outward.
struct Entry {
  float lo[2], hi[2];
  float depth;
  std::uint32_t ref;
};

std::size_t grid_bytes(std::size_t cells, std::size_t entries, std::size_t triangles) {
  return (cells + 1) * sizeof(std::uint32_t) + entries * sizeof(Entry) + triangles * sizeof(Prepared);
}

struct Grid {
  double cell = 1.0, inv_cell = 1.0;
  std::int64_t nx = 1, ny = 1;
  std::vector<std::uint32_t> offsets;  // cell c's entries are [offsets[c], offsets[c + 1])
  std::vector<Entry> entries;          // ref: the triangle's place in `triangles`
  std::vector<Prepared> triangles;     // in order of depth

  // Monotone in x, so a point inside a box falls in one of the box's cells.
  QUEMBRA_INLINE std::int64_t column(double x, std::int64_t count) const {
    const double c = std::floor(x * inv_cell);
    return c <= 0.0 ? 0 : c >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::int64_t>(c);
  }
};

// The candidates in order of depth: a radix sort of the depth's float bits, which
// order as the depths do, since none is negative.
std::vector<std::uint32_t> depth_order(const std::vector<Candidate>& cs) {
  std::vector<std::uint64_t> keys(cs.size()), scratch(cs.size());
  for (std::size_t i = 0; i < cs.size(); ++i) {
    const float depth = std::max(0.0f, float_above(cs[i].depth));
    keys[i] = (std::uint64_t{std::bit_cast<std::uint32_t>(depth)} << 32) | i;
  }
  for (int shift = 32; shift < 64; shift += 11) {
    std::vector<std::size_t> count(2049, 0);
    for (const std::uint64_t k : keys) ++count[((k >> shift) & 0x7FF) + 1];
    for (std::size_t b = 0; b < 2048; ++b) count[b + 1] += count[b];
    for (const std::uint64_t k : keys) scratch[count[(k >> shift) & 0x7FF]++] = k;
    keys.swap(scratch);
  }
  std::vector<std::uint32_t> order(cs.size());
  for (std::size_t i = 0; i < cs.size(); ++i) order[i] = static_cast<std::uint32_t>(keys[i]);
  return order;
}

// Bins the candidates; false where no cell size within the bounds holds them, or
// the grid would take more than max_bytes.
bool bin(const std::vector<Candidate>& cs, const Window& win, std::size_t rays, std::size_t max_bytes, Grid& g) {
  const double width = win.hi[0] - win.lo[0], height = win.hi[1] - win.lo[1];
  std::vector<double> sizes(cs.size());
  for (std::size_t i = 0; i < cs.size(); ++i) sizes[i] = std::max(cs[i].hi[0] - cs[i].lo[0], cs[i].hi[1] - cs[i].lo[1]);
  double cell = 0.0;
  if (!sizes.empty()) {
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    cell = CELL_PER_TRIANGLE * sizes[sizes.size() / 2];
  }
  cell = std::max({cell, std::sqrt(width * height / (CELLS_PER_RAY * static_cast<double>(rays))),
                   std::max(width, height) / MAX_CELLS_PER_AXIS});
  if (!(cell > 0.0)) cell = 1.0;
  const std::size_t budget = ENTRIES_PER_ITEM * (rays + cs.size());
  for (int growth = 0; growth < CELL_GROWTHS; ++growth, cell *= 2.0) {
    g.cell = cell;
    g.inv_cell = 1.0 / cell;
    g.nx = static_cast<std::int64_t>(std::floor(width * g.inv_cell)) + 1;
    g.ny = static_cast<std::int64_t>(std::floor(height * g.inv_cell)) + 1;
    std::size_t total = 0;
    for (const Candidate& c : cs) {
      const auto w = g.column(c.hi[0], g.nx) - g.column(c.lo[0], g.nx) + 1;
      const auto h = g.column(c.hi[1], g.ny) - g.column(c.lo[1], g.ny) + 1;
      total += static_cast<std::size_t>(w * h);
      if (total > budget) break;
    }
    if (total > budget || total > std::numeric_limits<std::uint32_t>::max()) continue;
    const auto cells = static_cast<std::size_t>(g.nx * g.ny);
    if (grid_bytes(cells, total, cs.size()) > max_bytes) return false;
    g.offsets.assign(cells + 1, 0);
    const auto each_cell = [&](const Candidate& c, auto&& f) {
      const std::int64_t x0 = g.column(c.lo[0], g.nx), x1 = g.column(c.hi[0], g.nx);
      const std::int64_t y0 = g.column(c.lo[1], g.ny), y1 = g.column(c.hi[1], g.ny);
      for (std::int64_t y = y0; y <= y1; ++y) {
        for (std::int64_t x = x0; x <= x1; ++x) f(static_cast<std::size_t>(y * g.nx + x));
      }
    };
    for (const Candidate& c : cs) each_cell(c, [&](std::size_t at) { ++g.offsets[at + 1]; });
    for (std::size_t c = 0; c < cells; ++c) g.offsets[c + 1] += g.offsets[c];
    std::vector<std::uint32_t> cursor(g.offsets.begin(), g.offsets.end() - 1);
    g.entries.resize(total);
    // Filled in order of depth, so each cell's entries come out in that order.
    g.triangles.resize(cs.size());
    std::uint32_t place = 0;
    for (const std::uint32_t i : depth_order(cs)) {
      const Candidate& c = cs[i];
      g.triangles[place] = c.triangle;
      const Entry e = {{float_below(c.lo[0]), float_below(c.lo[1])},
                       {float_above(c.hi[0]), float_above(c.hi[1])},
                       float_above(c.depth),
                       place++};
      each_cell(c, [&](std::size_t at) { g.entries[cursor[at]++] = e; });
    }
    return true;
  }
  return false;
}

}  // namespace

struct Sweep {
  const OccluderTraversal& tr;
  const WalkKernels& walk;
  WalkVariant variant;
  Point3 d;
  double max_t;
  Frame f;
  Window win;
  Grid g;
};

void SweepDeleter::operator()(const Sweep* s) const { delete s; }

namespace {

// Each ray through its cell. The triangle the previous ray hit is tried first:
// neighbouring parallel rays mostly stop at the same wall.
// An origin outside the window the grid was built for walks the tree.
QUEMBRA_INLINE void cast_body(const Sweep& s, std::span<const Point3> origins, std::uint8_t* hits) {
  const Grid& g = s.g;
  // Copies, which the stores to hits cannot alias.
  const Point3 d = s.d;
  const double max_t = s.max_t;
  const Frame f = s.f;
  const Window win = s.win;
  constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t last = none;
  for (std::size_t i = 0; i < origins.size(); ++i) {
    const Point3& o = origins[i];
    if (!usable(o)) {
      hits[i] = s.walk.ray(s.tr, o, d, max_t);
      continue;
    }
    if (last != none && exact_hit(s.tr, g.triangles[last], o, d, max_t)) {
      hits[i] = 1;
      continue;
    }
    const double ou = dot(o, f.u), ov = dot(o, f.v), ow = dot(o, f.w);
    if (!((ou >= win.lo[0]) & (ou <= win.hi[0]) & (ov >= win.lo[1]) & (ov <= win.hi[1]) & (ow >= win.near) &
          (ow <= win.deepest))) {
      hits[i] = s.walk.ray(s.tr, o, d, max_t);
      continue;
    }
    const double pu = ou - win.lo[0], pv = ov - win.lo[1];
    const double depth = ow - win.near;
    const auto at = static_cast<std::size_t>(g.column(pv, g.ny) * g.nx + g.column(pu, g.nx));
    const Entry* const begin = g.entries.data() + g.offsets[at];
    const Entry* const end = g.entries.data() + g.offsets[at + 1];
    const Entry* e = begin;
    if (end - begin > 8) {
      e = std::lower_bound(begin, end, depth,
                           [](const Entry& x, double v) { return static_cast<double>(x.depth) < v; });
    }
    bool hit = false;
    for (; e != end; ++e) {
      // One branch for the whole screen: which part fails is hard to predict.
      if (!((pu >= e->lo[0]) & (pu <= e->hi[0]) & (pv >= e->lo[1]) & (pv <= e->hi[1]) & (depth <= e->depth))) continue;
      if (exact_hit(s.tr, g.triangles[e->ref], o, d, max_t)) {
        hit = true;
        last = e->ref;
        break;
      }
    }
    hits[i] = hit;
    if (!hit) last = none;  // a lit ray's neighbour is most likely lit too
  }
}

void cast_baseline(const Sweep& s, std::span<const Point3> origins, std::uint8_t* hits) { cast_body(s, origins, hits); }
#if QUEMBRA_WALK_AVX2
QUEMBRA_TARGET_AVX2 void cast_avx2(const Sweep& s, std::span<const Point3> origins, std::uint8_t* hits) {
  cast_body(s, origins, hits);
}
#endif

// The window of the usable points among `points` and the largest of their
// coordinates; returns how many were usable. The extremes are kept in locals, so
// the loop holds them in registers.
std::size_t footprint(std::span<const Point3> points, const Frame& f, Window& win, double& magnitude) {
  double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
  double largest = 0.0;
  std::size_t count = 0;
  for (const Point3& o : points) {
    if (!usable(o)) continue;
    ++count;
    const double p[3] = {dot(o, f.u), dot(o, f.v), dot(o, f.w)};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
    largest = std::max({largest, std::fabs(o[0]), std::fabs(o[1]), std::fabs(o[2])});
  }
  win.lo[0] = lo[0];
  win.hi[0] = hi[0];
  win.lo[1] = lo[1];
  win.hi[1] = hi[1];
  win.near = lo[2];
  win.far = hi[2];
  magnitude = largest;
  return count;
}

// The grid for rays from within the raw window (the origins' own extent, unpadded)
// at coordinates up to `magnitude`, the rays' calls being of about rays_per_call.
SweepPtr build(const OccluderTraversal& tr, const WalkKernels& walk, WalkVariant variant, const Frame& f, Window win,
               double magnitude, std::size_t rays, const Point3& d, double max_t, bool always, std::size_t max_bytes,
               std::size_t rays_per_call) {
  const double pad = MAGNITUDE_PAD * (1.0 + std::max(magnitude, tr.magnitude));
  for (int k = 0; k < 2; ++k) {
    win.lo[k] -= pad;
    win.hi[k] += pad;
  }
  win.near -= pad;
  win.deepest = win.far + pad;
  // Nothing past the limit counts; a limit that is not a number never hits.
  const double reach = max_t * length(d);
  win.far = reach < inf ? win.far + reach + pad : inf;
  const std::size_t budget = always ? std::numeric_limits<std::uint32_t>::max()
                                    : std::min(rays, rays_per_call) / RAYS_PER_CANDIDATE;
  // The limit holds all that sweep_bytes counts: the grid and the sweep itself.
  if (max_bytes < sizeof(Sweep)) return {};
  std::unique_ptr<Sweep> s(new Sweep{tr, walk, variant, d, max_t, f, win, {}});
  std::vector<Candidate> candidates;
  if (!gather(tr, d, s->f, win, pad, budget, candidates)) return {};
  if (!bin(candidates, win, rays, max_bytes - sizeof(Sweep), s->g)) return {};
  return SweepPtr(s.release());
}

const WalkKernels* usable_walk(const OccluderTraversal& tr, const Point3& d, WalkVariant variant) {
  const WalkKernels* walk = walk_kernels(variant);
  if (walk == nullptr || tr.nodes.empty()) return nullptr;
  if (!(tr.magnitude <= MAX_MAGNITUDE) || !usable(d) || !(length(d) > 1e-30)) return nullptr;
  return walk;
}

}  // namespace

SweepPtr build_sweep(const OccluderTraversal& tr, const Bounds3& within, std::size_t rays, const Point3& d,
                     double max_t, WalkVariant variant, bool always, std::size_t max_bytes, std::size_t rays_per_call) {
  const WalkKernels* walk = usable_walk(tr, d, variant);
  if (walk == nullptr || rays == 0 || (!always && rays < MIN_RAYS) || !usable(within.lo) || !usable(within.hi) ||
      !(within.lo[0] <= within.hi[0] && within.lo[1] <= within.hi[1] && within.lo[2] <= within.hi[2])) {
    return {};
  }
  const Frame f = frame_of(d);
  Point3 corners[8];
  for (int corner = 0; corner < 8; ++corner) {
    corners[corner] = {(corner & 1 ? within.hi : within.lo)[0], (corner & 2 ? within.hi : within.lo)[1],
                       (corner & 4 ? within.hi : within.lo)[2]};
  }
  Window win;
  double magnitude = 0.0;
  footprint(corners, f, win, magnitude);
  return build(tr, *walk, variant, f, win, magnitude, rays, d, max_t, always, max_bytes, rays_per_call);
}

void cast_sweep(const Sweep& s, std::span<const Point3> origins, std::uint8_t* hits) {
#if QUEMBRA_WALK_AVX2
  if (s.variant == WalkVariant::avx2) {
    cast_avx2(s, origins, hits);
    return;
  }
#endif
  cast_baseline(s, origins, hits);
}

std::size_t sweep_bytes(const Sweep& s) {
  return sizeof(Sweep) + grid_bytes(s.g.offsets.size() - 1, s.g.entries.size(), s.g.triangles.size());
}

bool sweep_parallel_rays(const OccluderTraversal& tr, std::span<const Point3> origins, const Point3& d, double max_t,
                         std::uint8_t* hits, WalkVariant variant, bool always) {
  const WalkKernels* walk = usable_walk(tr, d, variant);
  if (walk == nullptr || origins.empty() || (!always && origins.size() < MIN_RAYS)) return false;
  const Frame f = frame_of(d);
  Window win;
  double magnitude = 0.0;
  const std::size_t usable_rays = footprint(origins, f, win, magnitude);
  if (usable_rays == 0) return false;
  const SweepPtr s = build(tr, *walk, variant, f, win, magnitude, usable_rays, d, max_t, always,
                           std::numeric_limits<std::size_t>::max(), usable_rays);
  if (!s) return false;
  cast_sweep(*s, origins, hits);
  return true;
}

}  // namespace quembra::core::detail
