// The hot loop: one ray down the eight-wide tree with a fixed stack, returning at
// the first hit. Eight boxes or four triangles per step, in the fixed-width SIMD
// values of core/simd.hpp. The kernels (occluder_walk_kernels.hpp) are built
// twice: once for the baseline instruction set and once for AVX2 with FMA,
// chosen by what the processor has.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "core/occluder_layout.hpp"
#include "core/ray_triangle.hpp"
#include "core/simd.hpp"

#if QUEMBRA_WALK_AVX2
#include <immintrin.h>
#endif

namespace quembra::core::detail {

namespace {

static_assert(sizeof(Double4) / sizeof(double) == WIDTH, "a packet's triangles fill one four-lane value");
static_assert(sizeof(Float8) / sizeof(float) == NODE_WIDTH, "a node's boxes fill one eight-lane value");
static_assert(NODE_WIDTH % WIDTH == 0, "the exact slab test takes a node's boxes four at a time");

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// The single-precision slab bounds' slack, as a share of the largest distance a
// ray can have to any box plane on an axis: at least four times what every
// rounding in the bounds adds up to (about four of 2^-24 of that distance).
constexpr double SLAB_SLACK = 0x1p-20;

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
  // The single-precision slab test's share, relative to the boxes' origin. Per
  // axis a plane p gives the bounds p x scale + near_shift and p x scale +
  // far_shift on the ray parameter, the near one never above the true distance
  // and the far one never below. Kept as scalars and broadcast where read: GCC
  // builds a stored eight-lane copy lane by lane. The limit is stored whole, once
  // a ray, for the same reason.
  float o_f[3];    // for a parallel axis
  float scale[3];  // the inverse direction
  float near_shift[3], far_shift[3];
  Float8 max_t_f;  // rounded up
};

// A node's eight bounds on one side of one axis, at a byte offset of the ray's.
QUEMBRA_INLINE const float* plane(const WideNode& n, std::uint32_t at) {
  return reinterpret_cast<const float*>(reinterpret_cast<const char*>(&n) + at);
}

// Four of a node's single-precision bounds, as doubles.
QUEMBRA_INLINE Double4 widened(const float* p) {
  Double4 out;
  for (int k = 0; k < WIDTH; ++k) out.v[k] = p[k];
  return out;
}

// One ray's walk in progress: the node or leaf to open next and the stack.
struct Walk {
  Ray r;
  bool exact = false;
  int top = 0;
  std::int32_t current = 0;
  std::int32_t stack[STACK_DEPTH];
};

enum class Step { more, hit, miss };

QUEMBRA_INLINE void prefetch(const OccluderTraversal& tr, std::int32_t ref) {
  const char* at = ref < 0 ? reinterpret_cast<const char*>(&tr.packets[static_cast<std::size_t>(leaf_of(ref).first)])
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

// Of the boxes that passed (at least one), the last is opened next, in place of a
// push and a pop of its own; the others are pushed. Returns the last.
QUEMBRA_INLINE std::int32_t descend(const OccluderTraversal& tr, const WideNode& n, unsigned hit, std::int32_t* stack,
                                    int& top, bool fetch = true) {
  const int last = 31 - __builtin_clz(hit);
  push_children(tr, n, hit & ~(1u << last), stack, top, fetch);
  return n.child[last];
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

// The direction's share of a ray; false where a float cannot hold its inverse to
// full precision (outside 1e-30 to 1e30 in magnitude).
QUEMBRA_INLINE bool set_direction(Ray& r, const Point3& d, double max_t) {
  bool fits = true;
  for (int axis = 0; axis < 3; ++axis) {
    const double inv = 1.0 / d[axis];  // a zero gives an infinity of the zero's sign
    r.parallel[axis] = std::isinf(inv);
    r.d[axis] = d[axis];
    r.inv[axis] = inv;
    r.scale[axis] = static_cast<float>(inv);
    const bool negative = inv < 0.0;
    r.near_at[axis] = negative ? hi_at(axis) : lo_at(axis);
    r.far_at[axis] = negative ? lo_at(axis) : hi_at(axis);
    if (!r.parallel[axis] && !(std::fabs(inv) < 1e30 && std::fabs(inv) > 1e-30)) fits = false;
  }
  r.dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  r.max_t = max_t;
  r.max_t_f = Float8(max_t > 3e38 ? inf_f : float_above(max_t));
  return fits;
}

// The origin's share, relative to the boxes' origin; false where a float cannot
// hold it or the slab distances from it to the boxes.
//
// For a plane p the true distance is (p - o) x inv, at most R = (|o| + reach) x
// |inv| in magnitude, as every plane lies within the reach. Each rounding on the
// way to a bound is within 2^-24 of R or of a value about R: the scale's, the
// shift's, the product p x scale where it is not fused, and the sum's. So shifts
// of -o x scale less and plus SLAB_SLACK x R put the near bound below the true
// distance and the far bound above it, on any processor, with no slack left for
// the test itself to add.
QUEMBRA_INLINE bool set_origin(const OccluderTraversal& tr, Ray& r, const Point3& o) {
  bool fits = true;
  for (int axis = 0; axis < 3; ++axis) {
    const double local = o[axis] - tr.origin[axis];
    r.o[axis] = o[axis];
    r.o_local[axis] = local;
    r.o_f[axis] = static_cast<float>(local);
    r.near_shift[axis] = r.far_shift[axis] = 0.0f;  // unread on a parallel axis
    if (!(std::fabs(local) <= 1e30)) {              // also not a number
      fits = false;
    } else if (!r.parallel[axis]) {
      const double largest = (std::fabs(local) + tr.reach) * std::fabs(r.inv[axis]);  // R above
      if (!(largest < MAX_SLAB_DISTANCE)) fits = false;
      const double shift = -local * static_cast<double>(r.scale[axis]);
      const double slack = largest * SLAB_SLACK;
      r.near_shift[axis] = static_cast<float>(shift - slack);
      r.far_shift[axis] = static_cast<float>(shift + slack);
    }
  }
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

// Chunk positions in walking order, each entry (Morton code << CHUNK_BITS) |
// position; false, leaving keys alone, where the origins are walked as they come.
bool order_chunk(std::span<const Point3> origins, const Point3& d, std::vector<std::uint64_t>& keys,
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
  // A NaN fails the test, so its origins are sorted, to a corner.
  if (steps <= COHERENT_STEPS * sorted_step * rays) return false;
  keys.resize(n);
  scratch.resize(n);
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
  return true;
}

namespace baseline {
#define QUEMBRA_WALK_FUSED 0
#include "core/occluder_walk_kernels.hpp"
#undef QUEMBRA_WALK_FUSED
}  // namespace baseline

#if QUEMBRA_WALK_AVX2
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2 {
#define QUEMBRA_WALK_FUSED 1
#include "core/occluder_walk_kernels.hpp"
#undef QUEMBRA_WALK_FUSED
}  // namespace avx2
#pragma GCC pop_options
#endif

const WalkKernels& best_kernels() {
  static const WalkKernels* const best = [] {
    const WalkKernels* avx2 = walk_kernels(WalkVariant::avx2);
    return avx2 != nullptr ? avx2 : &baseline::kernels;
  }();
  return *best;
}

}  // namespace

const WalkKernels* walk_kernels(WalkVariant variant) {
  switch (variant) {
    case WalkVariant::baseline: return &baseline::kernels;
    case WalkVariant::avx2:
#if QUEMBRA_WALK_AVX2
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return &avx2::kernels;
#endif
      return nullptr;
  }
  return nullptr;
}

WalkVariant best_walk_variant() {
  return &best_kernels() == &baseline::kernels ? WalkVariant::baseline : WalkVariant::avx2;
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
