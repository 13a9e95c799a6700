// The hot loop: one ray down the eight-wide tree with a fixed stack, returning at
// the first hit. Eight boxes or four triangles per step, in the fixed-width SIMD
// values of core/simd.hpp, built twice: once for the baseline instruction set and
// once for AVX2, chosen by what the processor has.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "core/occluder_layout.hpp"
#include "core/ray_triangle.hpp"
#include "core/simd.hpp"

namespace quembra::core::detail {

namespace {

static_assert(sizeof(Double4) / sizeof(double) == WIDTH, "a packet's triangles fill one four-lane value");
static_assert(sizeof(Float8) / sizeof(float) == NODE_WIDTH, "a node's boxes fill one eight-lane value");
static_assert(NODE_WIDTH % WIDTH == 0, "the exact slab test takes a node's boxes four at a time");

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// Relative slack of the single-precision slab test: a few roundings of 2^-24 each,
// generously over-counted.
constexpr float SLAB_RELATIVE_SLACK = 16.0f / 16777216.0f;

struct Ray {
  Double4 o[3];
  double o_local[3];  // relative to the boxes' origin
  Double4 d[3];
  double inv[3];
  Double4 max_t;
  Double4 dd;        // |d|^2, for the parallel cut-off
  bool parallel[3];  // the inverse direction is infinite on this axis
  // Per axis, where a node keeps the plane the ray meets first and last: lo where
  // the direction is positive, hi where negative. Offsets in bytes from the node.
  std::uint32_t near_at[3];
  std::uint32_t far_at[3];
  // The same ray in single precision, relative to the boxes' origin, for the slab
  // test. Kept as scalars and broadcast where read: GCC builds a stored eight-lane
  // copy lane by lane. The limit is stored whole, once a ray: the walk would hold
  // it in a register, whose broadcast GCC also builds lane by lane, at every node.
  float o_f[3];
  float inv_f[3];
  Float8 max_t_f;  // rounded up
  float offset_f;  // what rounding the origin can move a ray parameter by, summed over the axes
};

// Moller-Trumbore on four triangles at once, term for term as ray_hits_triangle.
// The three divisions are put off until a division-free screen, looser than the
// test by a margin far above its rounding, lets some triangle through: most
// packets a ray reaches it misses.
QUEMBRA_INLINE bool packet_hit(const Packet& p, const Ray& r) {
  const Double4 ax = Double4::load(p.a[0]), ay = Double4::load(p.a[1]), az = Double4::load(p.a[2]);
  const Double4 e1x = Double4::load(p.b[0]) - ax, e1y = Double4::load(p.b[1]) - ay, e1z = Double4::load(p.b[2]) - az;
  const Double4 e2x = Double4::load(p.c[0]) - ax, e2y = Double4::load(p.c[1]) - ay, e2z = Double4::load(p.c[2]) - az;
  const Double4 px = r.d[1] * e2z - r.d[2] * e2y;
  const Double4 py = r.d[2] * e2x - r.d[0] * e2z;
  const Double4 pz = r.d[0] * e2y - r.d[1] * e2x;
  const Double4 det = e1x * px + e1y * py + e1z * pz;
  const Double4 sx = r.o[0] - ax, sy = r.o[1] - ay, sz = r.o[2] - az;
  const Double4 u_det = sx * px + sy * py + sz * pz;
  const Double4 qx = sy * e1z - sz * e1y;
  const Double4 qy = sz * e1x - sx * e1z;
  const Double4 qz = sx * e1y - sy * e1x;
  const Double4 v_det = r.d[0] * qx + r.d[1] * qy + r.d[2] * qz;
  const Double4 t_det = e2x * qx + e2y * qy + e2z * qz;

  // The screen: u, v, u + v and t times |det|, against twice the tolerances.
  const Mask4 negative = det < 0.0;
  const Double4 magnitude = select(negative, -det, det);
  const Double4 u_s = select(negative, -u_det, u_det);
  const Double4 v_s = select(negative, -v_det, v_det);
  const Double4 t_s = select(negative, -t_det, t_det);
  const Double4 slack = magnitude * (2.0 * BARYCENTRIC_TOLERANCE);
  const Mask4 maybe = (u_s >= -slack) & (v_s >= -slack) & (u_s + v_s <= magnitude + slack) & (t_s > 0.0) &
                      (t_s <= r.max_t * magnitude * (1.0 + 1e-12));
  if (maybe.bits() == 0) return false;

  // crosses_plane, term for term.
  const Double4 n1 = e1x * e1x + e1y * e1y + e1z * e1z;
  const Double4 n2 = e2x * e2x + e2y * e2y + e2z * e2z;
  const Mask4 crosses = det * det > PARALLEL_DET_EPSILON_SQUARED * (n1 * n2 * r.dd);
  const Double4 u = u_det / det;
  const Double4 v = v_det / det;
  const Double4 t = t_det / det;
  const Mask4 ok = crosses & (u >= -BARYCENTRIC_TOLERANCE) & (v >= -BARYCENTRIC_TOLERANCE) &
                   (u + v <= 1.0 + BARYCENTRIC_TOLERANCE) & (t > SELF_HIT_EPSILON) & (t < r.max_t);
  return ok.bits() != 0;
}

// On an axis where the inverse direction is infinite, (plane - o) x inf is
// 0 x inf = NaN when the origin lies on a plane; that counts as -inf for the lower
// plane and +inf for the upper, so a ray parallel to a slab passes it exactly when
// its origin lies between the planes. Both tests below check that directly.

// A node's eight bounds on one side of one axis, at a byte offset of the ray's.
QUEMBRA_INLINE const float* plane(const WideNode& n, std::uint32_t at) {
  return reinterpret_cast<const float*>(reinterpret_cast<const char*>(&n) + at);
}

// The slab test in single precision, widened by the slack its roundings need.
// The direction's signs say which plane of every box is the near one, so the
// slab distances need no min or max. An unused lane's inverted box never passes:
// a parallel axis finds the origin outside it, and any other gives an entry of
// +inf and an exit of -inf, or NaN for both where the inverse is held as zero, so
// the entry stays +inf or NaN and the exit -inf or NaN.
QUEMBRA_INLINE unsigned boxes_hit(const WideNode& n, const Ray& r) {
  Float8 entry = 0.0f;
  Float8 exit = inf_f;
  Mask8 inside = Mask8::all();
  for (int axis = 0; axis < 3; ++axis) {
    const Float8 o = r.o_f[axis];
    if (r.parallel[axis]) {
      inside &= (Float8::load(n.lo[axis]) <= o) & (o <= Float8::load(n.hi[axis]));
    } else {
      const Float8 inv = r.inv_f[axis];
      entry = max(entry, (Float8::load(plane(n, r.near_at[axis])) - o) * inv);
      exit = min(exit, (Float8::load(plane(n, r.far_at[axis])) - o) * inv);
    }
  }
  const Float8 offset = r.offset_f;
  const Float8 near = entry * (1.0f - SLAB_RELATIVE_SLACK) - offset;
  const Float8 far = exit + abs(exit) * SLAB_RELATIVE_SLACK + offset;
  return (inside & (near <= far) & (near < r.max_t_f)).bits();
}

// Four of a node's single-precision bounds, as doubles.
QUEMBRA_INLINE Double4 widened(const float* p) {
  Double4 out;
  for (int k = 0; k < WIDTH; ++k) out.v[k] = p[k];
  return out;
}

// The same test in double precision on the stored boxes, for the rare ray whose
// inverse direction or origin, or the slab distances they give, a float cannot hold.
// It orders each slab's planes itself, so an unused lane's inverted box would pass:
// the child count masks it.
QUEMBRA_INLINE unsigned boxes_hit_exact(const WideNode& n, const Ray& r) {
  unsigned hit = 0;
  for (int half = 0; half < NODE_WIDTH; half += WIDTH) {
    Double4 entry = 0.0;
    Double4 exit = inf;
    Mask4 inside = Mask4::all();
    for (int axis = 0; axis < 3; ++axis) {
      const Double4 lo = widened(n.lo[axis] + half), hi = widened(n.hi[axis] + half);
      if (r.parallel[axis]) {
        inside &= (lo <= Double4(r.o_local[axis])) & (Double4(r.o_local[axis]) <= hi);
      } else {
        const Double4 t0 = (lo - r.o_local[axis]) * r.inv[axis];
        const Double4 t1 = (hi - r.o_local[axis]) * r.inv[axis];
        entry = max(entry, min(t0, t1));
        exit = min(exit, max(t0, t1));
      }
    }
    hit |= (inside & (entry <= exit) & (entry < r.max_t)).bits() << half;
  }
  return hit & ((1u << n.child_count) - 1u);
}

// One ray's walk in progress: the node or packet to open next and the stack.
struct Walk {
  Ray r;
  bool exact = false;
  int top = 0;
  std::int32_t current = 0;
  std::int32_t stack[STACK_DEPTH];
};

enum class Step { more, hit, miss };

QUEMBRA_INLINE void prefetch(const OccluderTraversal& tr, std::int32_t ref) {
  const char* at = ref < 0 ? reinterpret_cast<const char*>(&tr.packets[static_cast<std::size_t>(~ref)])
                           : reinterpret_cast<const char*>(&tr.nodes[static_cast<std::size_t>(ref)]);
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
  __builtin_prefetch(at + 128);
  __builtin_prefetch(at + 192);
  if (ref < 0) __builtin_prefetch(at + 256);
}

// Pushes the boxes that passed, fetching each as it goes unless the walk's rays
// are coherent enough to find them in cache. They go in as stored: sorting them
// nearest first cost more than the boxes it spared, any hit being the walk's end.
QUEMBRA_INLINE void push_children(const OccluderTraversal& tr, const WideNode& n, unsigned hit, std::int32_t* stack,
                                  int& top, bool fetch = true) {
  while (hit != 0) {
    const std::int32_t child = n.child[__builtin_ctz(hit)];
    hit &= hit - 1;
    if (fetch) prefetch(tr, child);
    stack[top++] = child;
  }
}

// Opens the current node or packet and moves on to the next. The walk is bound
// by memory latency, so every child is fetched as it is pushed.
template <bool Exact>
QUEMBRA_INLINE Step step(const OccluderTraversal& tr, Walk& w) {
  if (w.current < 0) {
    if (packet_hit(tr.packets[static_cast<std::size_t>(~w.current)], w.r)) return Step::hit;
  } else {
    const WideNode& n = tr.nodes[static_cast<std::size_t>(w.current)];
    const unsigned hit = Exact ? boxes_hit_exact(n, w.r) : boxes_hit(n, w.r);
    push_children(tr, n, hit, w.stack, w.top);
  }
  if (w.top == 0) return Step::miss;
  w.current = w.stack[--w.top];
  return Step::more;
}

QUEMBRA_INLINE Step step(const OccluderTraversal& tr, Walk& w) {
  return w.exact ? step<true>(tr, w) : step<false>(tr, w);
}

// The slab distances in single precision stay below this, so none overflows.
constexpr double MAX_SLAB_DISTANCE = 1e37;

// Where in a node its lower and upper bounds on an axis start, in bytes.
QUEMBRA_INLINE std::uint32_t lo_at(int axis) {
  return static_cast<std::uint32_t>(offsetof(WideNode, lo) + sizeof(float) * NODE_WIDTH * axis);
}
QUEMBRA_INLINE std::uint32_t hi_at(int axis) {
  return static_cast<std::uint32_t>(offsetof(WideNode, hi) + sizeof(float) * NODE_WIDTH * axis);
}

// The direction's share of a ray; false where a float cannot hold its inverse.
QUEMBRA_INLINE bool set_direction(Ray& r, const Point3& d, double max_t) {
  bool fits = true;
  for (int axis = 0; axis < 3; ++axis) {
    const double inv = 1.0 / d[axis];  // a zero gives an infinity of the zero's sign
    r.parallel[axis] = std::isinf(inv);
    r.d[axis] = d[axis];
    r.inv[axis] = inv;
    r.inv_f[axis] = static_cast<float>(inv);
    const bool negative = inv < 0.0;
    r.near_at[axis] = negative ? hi_at(axis) : lo_at(axis);
    r.far_at[axis] = negative ? lo_at(axis) : hi_at(axis);
    if (!r.parallel[axis] && !(std::fabs(inv) < 1e30)) fits = false;
  }
  r.dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  r.max_t = max_t;
  r.max_t_f = Float8(max_t > 3e38 ? inf_f : float_above(max_t));
  return fits;
}

// The origin's share, relative to the boxes' origin; false where a float cannot
// hold it or the slab distances from it to the boxes.
QUEMBRA_INLINE bool set_origin(const OccluderTraversal& tr, Ray& r, const Point3& o) {
  bool fits = true;
  double offset = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double local = o[axis] - tr.origin[axis];
    const auto o_f = static_cast<float>(local);
    r.o[axis] = o[axis];
    r.o_local[axis] = local;
    r.o_f[axis] = o_f;
    if (!(std::fabs(local) <= 1e30)) {  // also not a number
      fits = false;
    } else if (!r.parallel[axis]) {
      const double inv = std::fabs(r.inv[axis]);
      if (!((std::fabs(local) + tr.reach) * inv < MAX_SLAB_DISTANCE)) fits = false;
      // The float's rounding, and the subtraction's (half an ulp of the result).
      offset += (std::fabs(local - static_cast<double>(o_f)) + std::fabs(local) * 0x1p-52) * inv;
    }
  }
  // Entry and exit may each come from any axis, so both can be off by the sum.
  r.offset_f = float_above(2.0 * offset * (1.0 + 1e-6));
  return fits;
}

QUEMBRA_INLINE void start(const OccluderTraversal& tr, Walk& w, const Point3& o, const Point3& d, double max_t) {
  w.top = 0;
  w.current = 0;
  const bool direction_fits = set_direction(w.r, d, max_t);
  const bool origin_fits = set_origin(tr, w.r, o);
  w.exact = !(direction_fits && origin_fits);
}

// Rays walked side by side, a step of each in turn, so one ray's fetches arrive
// while the others compute.
constexpr std::size_t LANES = 8;

// The packets the latest rays of a shared direction stopped at, latest first. All
// are tried while the previous ray stopped at one of them, else the latest alone:
// rays that scatter would pay for the others and rarely stop there.
struct RecentHits {
  static constexpr int SIZE = 4;
  std::int32_t packet[SIZE] = {-1, -1, -1, -1};
  int tries = 1;

  // Moves packet k, or puts a new one, to the front.
  QUEMBRA_INLINE void to_front(int k, std::int32_t p) {
    for (; k > 0; --k) packet[k] = packet[k - 1];
    packet[0] = p;
  }
};

// One ray of a shared direction, to its first hit. The packets the latest rays hit
// are tried first: neighbouring parallel rays mostly stop at the same few walls.
template <bool Exact>
QUEMBRA_INLINE bool walk_oriented(const OccluderTraversal& tr, const Ray& r, RecentHits& recent) {
  for (int k = 0; k < recent.tries && recent.packet[k] >= 0; ++k) {
    if (packet_hit(tr.packets[static_cast<std::size_t>(recent.packet[k])], r)) {
      recent.to_front(k, recent.packet[k]);
      recent.tries = RecentHits::SIZE;
      return true;
    }
  }
  recent.tries = 1;
  std::int32_t stack[STACK_DEPTH];
  int top = 0;
  std::int32_t current = 0;
  for (;;) {
    if (current < 0) {
      if (packet_hit(tr.packets[static_cast<std::size_t>(~current)], r)) {
        recent.to_front(RecentHits::SIZE - 1, ~current);
        return true;
      }
    } else {
      const WideNode& n = tr.nodes[static_cast<std::size_t>(current)];
      const unsigned hit = Exact ? boxes_hit_exact(n, r) : boxes_hit(n, r);
      // The previous ray, along a neighbouring line, has just brought these in.
      push_children(tr, n, hit, stack, top, false);
    }
    if (top == 0) return false;
    current = stack[--top];
  }
}

// Spatial order for rays of one direction: a Morton code of each origin projected
// on the plane across the direction, so rays along neighbouring lines, which meet
// the same boxes, are walked one after another. Sorted a chunk at a time, so the
// working memory stays flat. Origins that already come in such an order (a
// grid's samples, row by row) are walked as they come: sorting them again costs
// more than it gains.
// A sort key is the Morton code above the origin's position in its chunk.
constexpr int CHUNK_BITS = 16;
constexpr std::size_t CHUNK = std::size_t{1} << CHUNK_BITS;
constexpr std::uint64_t POSITION_MASK = CHUNK - 1;
constexpr int CELL_BITS = 12;  // per axis of the projection plane
constexpr std::uint32_t CELL_MASK = (1u << CELL_BITS) - 1;
constexpr int MORTON_BITS = 2 * CELL_BITS;
static_assert(CELL_BITS <= 16, "spread_bits spreads at most 16 bits over 32");
static_assert(MORTON_BITS % 8 == 0, "the radix sort takes the Morton code a byte at a time");
static_assert(CHUNK_BITS + MORTON_BITS <= 64, "position and Morton code share one 64-bit key");
// Origins whose mean step to the next is within this many sorted steps are
// coherent as they come; scattered ones step a good share of their extent.
constexpr double COHERENT_STEPS = 8.0;

std::uint32_t spread_bits(std::uint32_t x) {
  x &= CELL_MASK;
  x = (x | (x << 8)) & 0x00FF00FFu;
  x = (x | (x << 4)) & 0x0F0F0F0Fu;
  x = (x | (x << 2)) & 0x33333333u;
  x = (x | (x << 1)) & 0x55555555u;
  return x;
}

// Chunk positions in walking order: each entry is (Morton code << CHUNK_BITS) |
// position, or the position alone where the origins are walked as they come.
void order_chunk(std::span<const Point3> origins, const Point3& d, std::vector<std::uint64_t>& keys,
                 std::vector<std::uint64_t>& scratch) {
  // Two directions across d: d crossed with the axis it leans on least, then d
  // crossed with that. Neither need be of unit length.
  int least = 0;
  for (int k = 1; k < 3; ++k) {
    if (std::fabs(d[k]) < std::fabs(d[least])) least = k;
  }
  Point3 axis = {0, 0, 0};
  axis[least] = 1.0;
  const Point3 u = {d[1] * axis[2] - d[2] * axis[1], d[2] * axis[0] - d[0] * axis[2], d[0] * axis[1] - d[1] * axis[0]};
  const Point3 v = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
  const std::size_t n = origins.size();
  keys.resize(n);
  scratch.resize(n);
  double lo[2] = {inf, inf}, hi[2] = {-inf, -inf};
  double steps = 0.0, last[2] = {0.0, 0.0};
  for (std::size_t i = 0; i < n; ++i) {
    const Point3& o = origins[i];
    const double p[2] = {o[0] * u[0] + o[1] * u[1] + o[2] * u[2], o[0] * v[0] + o[1] * v[1] + o[2] * v[2]};
    if (i > 0) steps += std::max(std::fabs(p[0] - last[0]), std::fabs(p[1] - last[1]));
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
      last[k] = p[k];
    }
  }
  double scale[2];
  for (int k = 0; k < 2; ++k) {
    const double span = hi[k] - lo[k];
    scale[k] = span > 0.0 && std::isfinite(span) ? CELL_MASK / span : 0.0;
  }
  // The step between neighbours in a sorted order of n origins over this extent.
  const double rays = static_cast<double>(n);
  const double sorted_step = std::sqrt(
      std::max((hi[0] - lo[0]) * (hi[1] - lo[1]) / rays, std::pow(std::max(hi[0] - lo[0], hi[1] - lo[1]) / rays, 2.0)));
  if (steps <= COHERENT_STEPS * sorted_step * rays) {  // false for NaN, which then sorts to a corner
    for (std::size_t i = 0; i < n; ++i) keys[i] = i;
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Point3& o = origins[i];
    const double p[2] = {o[0] * u[0] + o[1] * u[1] + o[2] * u[2], o[0] * v[0] + o[1] * v[1] + o[2] * v[2]};
    std::uint32_t cell[2];
    for (int k = 0; k < 2; ++k) {
      const double x = (p[k] - lo[k]) * scale[k];
      // NaN and anything out of range (a non-finite origin) go to a corner.
      cell[k] = x >= 0.0 && x <= CELL_MASK ? static_cast<std::uint32_t>(x) : 0u;
    }
    const std::uint64_t key = spread_bits(cell[0]) | (spread_bits(cell[1]) << 1);
    keys[i] = (key << CHUNK_BITS) | i;
  }
  // Least significant digit first, a byte at a time over the Morton code.
  for (int shift = CHUNK_BITS; shift < CHUNK_BITS + MORTON_BITS; shift += 8) {
    std::size_t count[257] = {};
    for (const std::uint64_t k : keys) ++count[((k >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (const std::uint64_t k : keys) scratch[count[(k >> shift) & 0xFF]++] = k;
    keys.swap(scratch);
  }
}

QUEMBRA_INLINE bool walk_ray_body(const OccluderTraversal& tr, const Point3& o, const Point3& d, double max_t) {
  if (tr.nodes.empty()) return false;
  Walk w;
  start(tr, w, o, d, max_t);
  for (;;) {
    const Step s = step(tr, w);
    if (s != Step::more) return s == Step::hit;
  }
}

QUEMBRA_INLINE void walk_parallel_rays_body(const OccluderTraversal& tr, std::span<const Point3> origins,
                                            const Point3& d, double max_t, std::uint8_t* hits) {
  const std::size_t n = origins.size();
  if (tr.nodes.empty()) {
    std::fill(hits, hits + n, std::uint8_t{0});
    return;
  }
  // The direction's share of the set-up, once.
  Ray r;
  const bool direction_exact = !set_direction(r, d, max_t);
  std::vector<std::uint64_t> keys, scratch;
  RecentHits recent;
  for (std::size_t begin = 0; begin < n; begin += CHUNK) {
    const std::span<const Point3> chunk = origins.subspan(begin, std::min(CHUNK, n - begin));
    order_chunk(chunk, d, keys, scratch);
    // Sorted order reads the origins out of order; each is fetched a few rays ahead.
    constexpr std::size_t AHEAD = 8;
    for (std::size_t s = 0; s < keys.size(); ++s) {
      if (s + AHEAD < keys.size()) {
        const std::size_t ahead = begin + (keys[s + AHEAD] & POSITION_MASK);
        __builtin_prefetch(&origins[ahead]);
        __builtin_prefetch(hits + ahead, 1);
      }
      const std::size_t i = begin + (keys[s] & POSITION_MASK);
      const bool exact = !set_origin(tr, r, origins[i]) || direction_exact;
      hits[i] = exact ? walk_oriented<true>(tr, r, recent) : walk_oriented<false>(tr, r, recent);
    }
  }
}

QUEMBRA_INLINE void walk_rays_body(const OccluderTraversal& tr, std::span<const Point3> origins,
                                   std::span<const Point3> directions, const double* max_t, std::size_t max_t_stride,
                                   std::uint8_t* hits) {
  const std::size_t n = origins.size();
  if (tr.nodes.empty()) {
    std::fill(hits, hits + n, std::uint8_t{0});
    return;
  }
  Walk walks[LANES];
  std::size_t ray_of[LANES];
  std::size_t next = 0;
  std::size_t active = 0;
  for (; active < LANES && next < n; ++active, ++next) {
    start(tr, walks[active], origins[next], directions[next], max_t[next * max_t_stride]);
    ray_of[active] = next;
  }
  while (active > 0) {
    for (std::size_t k = 0; k < active;) {
      const Step s = step(tr, walks[k]);
      if (s == Step::more) {
        ++k;
        continue;
      }
      hits[ray_of[k]] = s == Step::hit;
      if (next < n) {  // the lane takes the next ray
        start(tr, walks[k], origins[next], directions[next], max_t[next * max_t_stride]);
        ray_of[k] = next++;
        ++k;
      } else {  // the last lane moves into this one
        --active;
        if (k != active) {
          walks[k] = walks[active];
          ray_of[k] = ray_of[active];
        }
      }
    }
  }
}

// One variant: the bodies above compiled under the given target attributes.
#define QUEMBRA_WALK_VARIANT(name, ...)                                                                                \
  __VA_ARGS__ bool walk_ray_##name(const OccluderTraversal& tr, const Point3& o, const Point3& d, double max_t) {      \
    return walk_ray_body(tr, o, d, max_t);                                                                             \
  }                                                                                                                    \
  __VA_ARGS__ void walk_parallel_rays_##name(const OccluderTraversal& tr, std::span<const Point3> origins,             \
                                             const Point3& d, double max_t, std::uint8_t* hits) {                      \
    walk_parallel_rays_body(tr, origins, d, max_t, hits);                                                              \
  }                                                                                                                    \
  __VA_ARGS__ void walk_rays_##name(const OccluderTraversal& tr, std::span<const Point3> origins,                      \
                                    std::span<const Point3> directions, const double* max_t, std::size_t max_t_stride, \
                                    std::uint8_t* hits) {                                                              \
    walk_rays_body(tr, origins, directions, max_t, max_t_stride, hits);                                                \
  }                                                                                                                    \
  constexpr WalkKernels name##_kernels = {walk_ray_##name, walk_parallel_rays_##name, walk_rays_##name};

QUEMBRA_WALK_VARIANT(baseline)
#if QUEMBRA_WALK_AVX2
QUEMBRA_WALK_VARIANT(avx2, QUEMBRA_TARGET_AVX2)
#endif

const WalkKernels& best_kernels() {
  static const WalkKernels* const best = [] {
    const WalkKernels* avx2 = walk_kernels(WalkVariant::avx2);
    return avx2 != nullptr ? avx2 : &baseline_kernels;
  }();
  return *best;
}

}  // namespace

const WalkKernels* walk_kernels(WalkVariant variant) {
  switch (variant) {
    case WalkVariant::baseline: return &baseline_kernels;
    case WalkVariant::avx2:
#if QUEMBRA_WALK_AVX2
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx2")) return &avx2_kernels;
#endif
      return nullptr;
  }
  return nullptr;
}

WalkVariant best_walk_variant() {
  return &best_kernels() == &baseline_kernels ? WalkVariant::baseline : WalkVariant::avx2;
}

bool walk_ray(const OccluderTraversal& tr, const Point3& o, const Point3& d, double max_t) {
  return best_kernels().ray(tr, o, d, max_t);
}

void walk_parallel_rays(const OccluderTraversal& tr, std::span<const Point3> origins, const Point3& d, double max_t,
                        std::uint8_t* hits) {
  best_kernels().parallel_rays(tr, origins, d, max_t, hits);
}

void walk_rays(const OccluderTraversal& tr, std::span<const Point3> origins, std::span<const Point3> directions,
               const double* max_t, std::size_t max_t_stride, std::uint8_t* hits) {
  best_kernels().rays(tr, origins, directions, max_t, max_t_stride, hits);
}

}  // namespace quembra::core::detail
