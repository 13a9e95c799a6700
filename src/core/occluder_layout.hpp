// The occluder's walk layout: a binary tree of its own collapsed eight-wide, its
// leaves short runs of packets of up to four triangles held as structure of
// arrays, so one SIMD step tests eight boxes or four triangles.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "core/bounds.hpp"
#include "core/mesh.hpp"

namespace quembra::core::detail {

// The float next to f towards +inf (up) or -inf, for f neither a NaN nor the
// infinity it steps towards: std::nextafter's answer without its call.
inline float float_step(float f, bool up) {
  if (f == 0.0f) return up ? std::numeric_limits<float>::denorm_min() : -std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return std::bit_cast<float>((f > 0.0f) == up ? bits + 1u : bits - 1u);
}

// The nearest float at or below (above) x, so a rounded box still holds what it bounds.
inline float float_below(double x) {
  const auto f = static_cast<float>(x);
  return static_cast<double>(f) > x ? float_step(f, false) : f;
}
inline float float_above(double x) {
  const auto f = static_cast<float>(x);
  return static_cast<double>(f) < x ? float_step(f, true) : f;
}

inline constexpr int WIDTH = 4;  // triangles in a packet
// Binary levels folded into a wide node below its own: its children are the
// great-grandchildren, eight of them.
inline constexpr int FOLDED_LEVELS = 2;
inline constexpr int NODE_WIDTH = 1 << (FOLDED_LEVELS + 1);
static_assert(NODE_WIDTH <= 31, "a node's passing children are the bits of one unsigned");

// One ray's walk keeps its pending nodes on a fixed stack. Each wide node opened
// pops one entry and pushes at most NODE_WIDTH, so a walk down a tree of `depth`
// wide levels never holds more than stack_needed(depth).
inline constexpr int STACK_DEPTH = 256;
constexpr int stack_needed(int depth) { return (NODE_WIDTH - 1) * depth + 1; }
// The builder keeps every leaf within MAX_BINARY_DEPTH binary levels of the
// root (halving in whole packets where it nears that), and a wide node's inner
// children lie at least FOLDED_LEVELS + 1 binary levels below it.
inline constexpr int MAX_BINARY_DEPTH = 64;
static_assert(stack_needed((MAX_BINARY_DEPTH - 1) / (FOLDED_LEVELS + 1) + 1) <= STACK_DEPTH,
              "the walk's stack holds the deepest tree the builder makes");

// Boxes in single precision, rounded outward, so an eight-wide node is four cache lines: the
// walk is bound by memory latency. The slab test allows for the rounding, so it
// never culls a box the exact test would pass. The boxes are relative to the
// traversal's origin, so a model far from its coordinates' zero (a site in map
// coordinates) keeps the precision of one at the zero.
struct alignas(64) WideNode {
  // Per axis, per child, less the origin; padded outward (see the builder). An
  // unused child's box is inverted, +inf below and -inf above.
  float lo[3][NODE_WIDTH];
  float hi[3][NODE_WIDTH];
  std::int32_t child[NODE_WIDTH];  // >= 0 a wide node; < 0 a leaf (see leaf_of)
  std::int32_t child_count;
};

// A leaf is a run of packets in sequence, tested one after another: a span of
// at most LEAF_TRIANGLES, which would otherwise be a wide node of a few packets,
// an extra fetch on every path through it.
inline constexpr int RUN_BITS = 2;
inline constexpr int MAX_RUN = 1 << RUN_BITS;  // packets in a leaf
inline constexpr int LEAF_TRIANGLES = 12;
static_assert(LEAF_TRIANGLES <= MAX_RUN * WIDTH, "a leaf's triangles, packed full, fit its run");
struct Leaf {
  std::int32_t first;
  int count;
};
inline constexpr std::int32_t leaf_ref(std::int32_t first, int count) { return ~((first << RUN_BITS) | (count - 1)); }
inline constexpr Leaf leaf_of(std::int32_t ref) { return {(~ref) >> RUN_BITS, ((~ref) & (MAX_RUN - 1)) + 1}; }
// Packets a leaf reference can name.
inline constexpr std::int64_t MAX_PACKETS = std::int64_t{1} << (31 - RUN_BITS);

// The corners themselves, so the occluder needs no other copy of its triangles.
// Unused lanes hold a triangle of three equal corners, whose determinant is 0: it
// never hits.
struct alignas(32) Packet {
  double a[3][WIDTH];
  double b[3][WIDTH];
  double c[3][WIDTH];
};

// Packets cover the walk's own order of the triangles in sequence: packet i
// starts at packet_start[i], and faces[p] is the mesh face at position p.
struct OccluderTraversal {
  std::vector<WideNode> nodes;                // root at 0 unless empty
  std::vector<std::int64_t> triangles_below;  // per wide node
  std::vector<Packet> packets;
  std::vector<std::int64_t> packet_start;
  std::vector<std::int64_t> faces;
  int depth = 0;  // wide levels on the deepest path; 0 when empty
  // The largest corner coordinate in magnitude; NaN when some corner is not a number.
  double magnitude = 0.0;
  // The point the boxes are relative to: the middle of the corners' extent.
  Point3 origin{};
  // The largest box coordinate in magnitude, relative to the origin.
  double reach = 0.0;
};

// The walks below, each built for one instruction set. walk_ray and its siblings
// run the best variant the processor has; the variants themselves are for tests.
// The avx2 walk also needs FMA; the sweep's own AVX2 cast does not.
enum class WalkVariant { baseline, avx2 };

struct WalkKernels {
  bool (*ray)(const OccluderTraversal&, const Point3& o, const Point3& d, double max_t);
  void (*parallel_rays)(const OccluderTraversal&, std::span<const Point3> origins, const Point3& d, double max_t,
                        std::uint8_t* hits);
  void (*rays)(const OccluderTraversal&, std::span<const Point3> origins, std::span<const Point3> directions,
               const double* max_t, std::size_t max_t_stride, std::uint8_t* hits);
};

// The variant's walks, or nullptr where this build or processor cannot run it.
const WalkKernels* walk_kernels(WalkVariant variant);
// The best variant this processor can run.
WalkVariant best_walk_variant();

// Any hit of o + t d at 1e-9 < t < max_t.
bool walk_ray(const OccluderTraversal& traversal, const Point3& o, const Point3& d, double max_t);

// Many origins along one direction d, walked in spatial order; hit i is origin i's.
void walk_parallel_rays(const OccluderTraversal& traversal, std::span<const Point3> origins, const Point3& d,
                        double max_t, std::uint8_t* hits);

// Many origins along one direction d through a grid across d built for the call
// (see occluder_sweep.cpp); hit i is origin i's, as walk_parallel_rays answers.
// Returns false, leaving hits alone, where the walk is the cheaper route or the
// grid cannot hold the rays; `always` builds the grid whenever it can.
bool sweep_parallel_rays(const OccluderTraversal& traversal, std::span<const Point3> origins, const Point3& d,
                         double max_t, std::uint8_t* hits, WalkVariant variant, bool always = false);

// The grid of sweep_parallel_rays, built once for rays that come in several
// calls: built for about `rays` origins within the box, then cast for any
// origins along the same d and max_t; an origin outside the box walks the tree.
// Null where sweep_parallel_rays would decline a call of rays_per_call of these
// rays, or where the grid would take more than max_bytes. Nothing in it changes
// after building, so casts may run side by side.
struct Sweep;
struct SweepDeleter {
  void operator()(const Sweep* s) const;
};
using SweepPtr = std::unique_ptr<const Sweep, SweepDeleter>;
SweepPtr build_sweep(const OccluderTraversal& traversal, const Bounds3& within, std::size_t rays, const Point3& d,
                     double max_t, WalkVariant variant, bool always, std::size_t max_bytes, std::size_t rays_per_call);
void cast_sweep(const Sweep& sweep, std::span<const Point3> origins, std::uint8_t* hits);
// The memory it holds.
std::size_t sweep_bytes(const Sweep& sweep);

// The same for many rays, walked side by side; ray i's limit is max_t[i * stride].
void walk_rays(const OccluderTraversal& traversal, std::span<const Point3> origins, std::span<const Point3> directions,
               const double* max_t, std::size_t max_t_stride, std::uint8_t* hits);

}  // namespace quembra::core::detail
