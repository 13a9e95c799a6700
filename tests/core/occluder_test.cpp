#include "core/occluder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "core/occluder_layout.hpp"
#include "core/primitives.hpp"
#include "core/ray_triangle.hpp"
#include "core/vector3.hpp"

namespace quembra::core {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr double inf = std::numeric_limits<double>::infinity();

TriangleMesh square_panel(double x0, double y0, double x1, double y1, double z) {
  return rectangle({x0, y0, z}, {x1 - x0, 0, 0}, {0, y1 - y0, 0});
}

TriangleMesh soup(std::size_t count, std::mt19937_64& rng, double extent, double size) {
  std::uniform_real_distribution<double> where(0.0, extent), offset(-size, size);
  std::vector<Point3> v;
  std::vector<Face> f;
  for (std::size_t i = 0; i < count; ++i) {
    const Point3 c = {where(rng), where(rng), where(rng)};
    for (int k = 0; k < 3; ++k) v.push_back({c[0] + offset(rng), c[1] + offset(rng), c[2] + offset(rng)});
    const auto b = static_cast<std::int64_t>(3 * i);
    f.push_back({b, b + 1, b + 2});
  }
  return TriangleMesh(std::move(v), std::move(f));
}

bool brute_force(const TriangleMesh& mesh, const Point3& o, const Point3& d, double max_t) {
  for (const Triangle& t : mesh.triangles()) {
    if (ray_hits_triangle(o, d, t[0], t[1], t[2], max_t)) return true;
  }
  return false;
}

// One answer per ray, through the occluder's flags.
std::vector<bool> hits_of(const Occluder& occ, std::span<const Point3> origins, std::span<const Point3> directions,
                          std::span<const double> limits = {}) {
  std::vector<std::uint8_t> hits(origins.size(), 2);
  occ.any_hit(origins, directions, limits, hits);
  return {hits.begin(), hits.end()};
}
std::vector<bool> hits_towards(const Occluder& occ, std::span<const Point3> origins, const Point3& d,
                               double max_t = inf) {
  std::vector<std::uint8_t> hits(origins.size(), 2);
  occ.any_hit_towards(origins, d, max_t, hits);
  return {hits.begin(), hits.end()};
}

// The wide nodes below ref, ref first.
void wide_nodes_below(const detail::OccluderTraversal& tr, std::int32_t ref, std::vector<std::int32_t>& out) {
  if (ref < 0) return;
  out.push_back(ref);
  const detail::WideNode& n = tr.nodes.at(static_cast<std::size_t>(ref));
  for (int c = 0; c < n.child_count; ++c) wide_nodes_below(tr, n.child[c], out);
}

// The triangles below a child reference, a wide node's or a leaf's.
std::int64_t triangles_under(const detail::OccluderTraversal& tr, std::int32_t ref) {
  if (ref >= 0) return tr.triangles_below.at(static_cast<std::size_t>(ref));
  const detail::Leaf leaf = detail::leaf_of(ref);
  const auto end = static_cast<std::size_t>(leaf.first + leaf.count);
  const std::int64_t last = end < tr.packet_start.size() ? tr.packet_start[end]
                                                         : static_cast<std::int64_t>(tr.faces.size());
  return last - tr.packet_start.at(static_cast<std::size_t>(leaf.first));
}

// The boxes' outward rounding: the nearest float on the right side of x, also
// across zero, at the subnormals and at the ends of the float range.
TEST(OccluderBuild, BoxRoundingIsTheNearestFloatOutward) {
  constexpr float big = std::numeric_limits<float>::max();
  constexpr float tiny = std::numeric_limits<float>::denorm_min();
  const double cases[] = {
      0.0,    -0.0,         0.1,           -0.1, 1.0,   -1.0,         1e-45,         -1e-45,         1e-40,
      -1e-40, 0x1p-149 / 4, -0x1p-149 / 4, 1e38, -1e38, 3.4028235e38, -3.4028235e38, 334512.0000001, 6251234.3};
  for (const double x : cases) {
    const auto f = static_cast<float>(x);
    const float below = static_cast<double>(f) > x ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
    const float above = static_cast<double>(f) < x ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
    EXPECT_EQ(detail::float_below(x), below) << x;
    EXPECT_EQ(detail::float_above(x), above) << x;
    EXPECT_LE(static_cast<double>(detail::float_below(x)), x) << x;
    EXPECT_GE(static_cast<double>(detail::float_above(x)), x) << x;
  }
  EXPECT_EQ(detail::float_above(0x1p-160), tiny);
  EXPECT_EQ(detail::float_below(-0x1p-160), -tiny);
  EXPECT_EQ(detail::float_above(static_cast<double>(big) * 1.0000001), std::numeric_limits<float>::infinity());
  EXPECT_EQ(detail::float_below(-static_cast<double>(big) * 1.0000001), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(detail::float_above(std::nan(""))));
}

// A leaf's reference names its run at either end of what it can hold.
TEST(OccluderBuild, LeafReferencesNameTheirRun) {
  const detail::Leaf cases[] = {{0, 1},
                                {0, detail::MAX_RUN},
                                {1, 1},
                                {12345, 3},
                                {static_cast<std::int32_t>(detail::MAX_PACKETS - 1), 1},
                                {static_cast<std::int32_t>(detail::MAX_PACKETS - 1), detail::MAX_RUN}};
  for (const detail::Leaf& c : cases) {
    const std::int32_t ref = detail::leaf_ref(c.first, c.count);
    EXPECT_LT(ref, 0) << c.first << " " << c.count;
    EXPECT_EQ(detail::leaf_of(ref).first, c.first);
    EXPECT_EQ(detail::leaf_of(ref).count, c.count);
  }
}

// The node count is the walk tree's, whose nodes are numbered in pre-order from
// the root at 0: a parent before its children, each child's subtree before the
// next child's. A child's box holds its own children's, and packets hold one to
// four triangles.
// Twice the area of a packet's triangles, from its corners.
double packet_area(const detail::OccluderTraversal& tr, std::int32_t p) {
  const detail::Packet& k = tr.packets.at(static_cast<std::size_t>(p));
  double area = 0.0;
  for (int lane = 0; lane < detail::WIDTH; ++lane) {
    const Point3 a = {k.a[0][lane], k.a[1][lane], k.a[2][lane]};
    const Point3 b = {k.b[0][lane], k.b[1][lane], k.b[2][lane]};
    const Point3 c = {k.c[0][lane], k.c[1][lane], k.c[2][lane]};
    area += length(cross(subtract(b, a), subtract(c, a)));
  }
  return area;
}

// Each wide node is numbered before its subtree, which takes the numbers right
// after it; its children are stored most triangles first, so the walk, which
// opens the last box that passes first, tries the smallest first. A leaf's run
// holds its largest packet first.
TEST(OccluderBuild, WalkTreeNumbersSubtreesInRunsSmallestChildLast) {
  std::mt19937_64 rng(11);
  const struct {
    std::size_t triangles;
    std::size_t fewest_packets;
  } cases[] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}, {33, 9}, {1000, 250}, {20000, 5000}};
  for (const auto& c : cases) {
    const Occluder occ(soup(c.triangles, rng, 50.0, 2.0));
    const detail::OccluderTraversal& tr = detail::traversal_of(occ);
    EXPECT_EQ(occ.triangle_count(), c.triangles);
    EXPECT_EQ(occ.node_count(), tr.nodes.size()) << c.triangles << " triangles";
    EXPECT_GE(tr.packets.size(), c.fewest_packets) << c.triangles << " triangles";
    if (c.triangles == 0) {
      EXPECT_EQ(occ.node_count(), 0u);
      continue;
    }
    if (c.triangles <= detail::WIDTH) {
      EXPECT_EQ(occ.node_count(), 1u);
    }
    std::vector<std::int32_t> order;
    wide_nodes_below(tr, 0, order);
    ASSERT_EQ(order.size(), tr.nodes.size()) << c.triangles << " triangles: a node unreached or reached twice";
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i) {
      ASSERT_EQ(order[i], static_cast<std::int32_t>(i)) << c.triangles << " triangles: a node reached twice";
    }
    for (std::size_t i = 0; i < tr.nodes.size(); ++i) {
      std::vector<std::int32_t> below;
      wide_nodes_below(tr, static_cast<std::int32_t>(i), below);
      EXPECT_EQ(*std::max_element(below.begin(), below.end()), static_cast<std::int32_t>(i + below.size() - 1))
          << c.triangles << " triangles: node " << i << "'s subtree is not numbered in one run after it";
      const detail::WideNode& n = tr.nodes[i];
      for (int k = 1; k < n.child_count; ++k) {
        EXPECT_GE(triangles_under(tr, n.child[k - 1]), triangles_under(tr, n.child[k]))
            << c.triangles << " triangles: node " << i << ", child " << k;
      }
      for (int k = 0; k < n.child_count; ++k) {
        if (n.child[k] >= 0) continue;
        const detail::Leaf leaf = detail::leaf_of(n.child[k]);
        for (int j = 1; j < leaf.count; ++j) {
          EXPECT_GE(packet_area(tr, leaf.first + j - 1), packet_area(tr, leaf.first + j))
              << c.triangles << " triangles: node " << i << ", leaf " << k << ", packet " << j;
        }
      }
    }
    for (std::size_t p = 0; p < tr.packets.size(); ++p) {
      const std::int64_t end = p + 1 < tr.packet_start.size() ? tr.packet_start[p + 1]
                                                              : static_cast<std::int64_t>(c.triangles);
      EXPECT_GE(end - tr.packet_start[p], 1);
      EXPECT_LE(end - tr.packet_start[p], detail::WIDTH);
    }
    for (const detail::WideNode& n : tr.nodes) {
      for (int i = 0; i < n.child_count; ++i) {
        if (n.child[i] < 0) continue;
        const detail::WideNode& below = tr.nodes[static_cast<std::size_t>(n.child[i])];
        for (int j = 0; j < below.child_count; ++j) {
          for (int k = 0; k < 3; ++k) {
            EXPECT_LE(n.lo[k][i], below.lo[k][j]) << c.triangles << " triangles";
            EXPECT_GE(n.hi[k][i], below.hi[k][j]) << c.triangles << " triangles";
          }
        }
      }
    }
  }
}

TEST(OccluderBuild, SplitsOnTheWidestCentroidSpread) {
  // 64 small triangles on a line along y: the root's children part along y, the
  // boxes of each apart from the next's.
  std::vector<Point3> v;
  std::vector<Face> f;
  for (int i = 0; i < 64; ++i) {
    const double y = 0.5 * (i * 37 % 64);
    v.push_back({0.0, y, 0.0});
    v.push_back({0.1, y, 0.0});
    v.push_back({0.0, y + 0.1, 0.1});
    f.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  const Occluder occ(TriangleMesh(v, f));
  const detail::WideNode& root = detail::traversal_of(occ).nodes.at(0);
  ASSERT_EQ(root.child_count, detail::NODE_WIDTH);
  std::vector<std::pair<float, float>> spans;
  for (int c = 0; c < root.child_count; ++c) spans.emplace_back(root.lo[1][c], root.hi[1][c]);
  std::sort(spans.begin(), spans.end());
  for (std::size_t c = 1; c < spans.size(); ++c) EXPECT_LT(spans[c - 1].second, spans[c].first) << "child " << c;
}

int wide_depth(const detail::OccluderTraversal& tr, std::int32_t node) {
  int below = 0;
  const detail::WideNode& n = tr.nodes[static_cast<std::size_t>(node)];
  for (int i = 0; i < n.child_count; ++i) {
    if (n.child[i] >= 0) below = std::max(below, wide_depth(tr, n.child[i]));
  }
  return below + 1;
}

// The stack check at construction relies on the depth the builder records.
TEST(OccluderBuild, RecordsTheDepthOfItsWideTree) {
  std::mt19937_64 rng(7);
  for (const std::size_t count : {1, 4, 5, 33, 700, 5000}) {
    const Occluder occ(soup(count, rng, 20.0, 1.5), 5);
    const detail::OccluderTraversal& tr = detail::traversal_of(occ);
    EXPECT_EQ(tr.depth, wide_depth(tr, 0)) << count << " triangles";
    EXPECT_LE(detail::stack_needed(tr.depth), detail::STACK_DEPTH);
  }
  EXPECT_EQ(detail::traversal_of(Occluder(TriangleMesh({}, {}))).depth, 0);
}

TEST(OccluderBuild, RefusesALeafSizeBelowOne) {
  EXPECT_THAT([] { Occluder(TriangleMesh{}, 0); },
              ThrowsMessage<std::invalid_argument>("max_leaf_triangles must be >= 1, got 0"));
}

TEST(OccluderCast, EdgeCases) {
  const Occluder panel(square_panel(0, 0, 1, 1, 2.0));
  const Point3 up = {0, 0, 1};
  const struct {
    const char* what;
    Point3 origin;
    Point3 direction;
    double max_t;
    bool hit;
  } cases[] = {
      {"vertical ray below the panel", {0.5, 0.5, 0.0}, up, inf, true},
      {"vertical ray beside the panel", {1.5, 0.5, 0.0}, up, inf, false},
      {"limit shorter than the gap", {0.5, 0.5, 0.0}, up, 1.5, false},
      {"panel exactly at the limit", {0.5, 0.5, 0.0}, up, 2.0, false},
      {"panel just inside the limit", {0.5, 0.5, 0.0}, up, 2.0 + 1e-9, true},
      {"unnormalised direction, limit in its units", {0.5, 0.5, 0.0}, {0, 0, 4}, 0.6, true},
      {"starting on the panel", {0.5, 0.5, 2.0}, up, inf, false},
      {"panel just beyond 1e-9", {0.5, 0.5, 2.0 - 1e-8}, up, inf, true},
      {"panel within 1e-9", {0.5, 0.5, 2.0 - 1e-10}, up, inf, false},
      {"ray in the panel's plane", {-1.0, 0.5, 2.0}, {1, 0, 0}, inf, false},
      {"through the shared diagonal", {0.5, 0.5, 0.0}, up, inf, true},
      {"through a corner", {1.0, 1.0, 0.0}, up, inf, true},
      {"along the outline's edge", {1.0, 0.5, 0.0}, up, inf, true},
      {"from above, back face", {0.25, 0.75, 5.0}, {0, 0, -1}, inf, true},
      {"pointing away", {0.5, 0.5, 0.0}, {0, 0, -1}, inf, false},
      {"slanted through", {-1.0, 0.5, 0.0}, {0.75, 0, 1}, inf, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panel.any_hit(c.origin, c.direction, c.max_t), c.hit) << c.what;
  }
}

TEST(OccluderCast, FromInsideAClosedBoxEveryDirectionHits) {
  const Occluder box(core::box({0, 0, 0}, {2, 3, 4}));
  std::mt19937_64 rng(3);
  std::normal_distribution<double> g;
  for (int i = 0; i < 500; ++i) {
    const Point3 d = {g(rng), g(rng), g(rng)};
    EXPECT_TRUE(box.any_hit({1.0, 1.5, 2.0}, d)) << d[0] << " " << d[1] << " " << d[2];
  }
  for (const Point3 d :
       {Point3{1, 0, 0}, Point3{-1, 0, 0}, Point3{0, 1, 0}, Point3{0, -1, 0}, Point3{0, 0, 1}, Point3{0, 0, -1}}) {
    EXPECT_TRUE(box.any_hit({1.0, 1.5, 2.0}, d));
  }
}

TEST(OccluderCast, BatchesAndLimits) {
  const Occluder panel(square_panel(0, 0, 1, 1, 2.0));
  const std::vector<Point3> origins = {{0.5, 0.5, 0.0}, {0.5, 0.5, 1.0}, {3.0, 0.5, 0.0}};
  const std::vector<Point3> directions(3, Point3{0, 0, 1});
  EXPECT_THAT(hits_of(panel, origins, directions), ElementsAre(true, true, false));
  const double one_limit = 1.5;
  EXPECT_THAT(hits_of(panel, origins, directions, std::span(&one_limit, 1)), ElementsAre(false, true, false));
  const std::vector<double> limits = {2.5, 0.5, 9.0};
  EXPECT_THAT(hits_of(panel, origins, directions, limits), ElementsAre(true, false, false));
  EXPECT_TRUE(hits_of(panel, std::vector<Point3>{}, std::vector<Point3>{}).empty());
  const Occluder nothing(TriangleMesh{});
  EXPECT_EQ(nothing.node_count(), 0u);
  EXPECT_THAT(hits_of(nothing, origins, directions), ElementsAre(false, false, false));
}

TEST(OccluderCast, RefusesMismatchedShapes) {
  const Occluder panel(square_panel(0, 0, 1, 1, 2.0));
  const std::vector<Point3> two(2, Point3{0, 0, 1});
  const std::vector<Point3> three(3, Point3{0, 0, 1});
  std::vector<std::uint8_t> hits(3);
  EXPECT_THAT([&] { panel.any_hit(two, three, {}, std::span(hits).first(2)); },
              ThrowsMessage<std::invalid_argument>("origins (2, 3) and directions (3, 3) must match"));
  EXPECT_THAT(
      [&] {
        panel.any_hit(three, three, std::vector<double>{1.0, 2.0}, hits);
      },
      ThrowsMessage<std::invalid_argument>("max_distance has 2 values for 3 rays"));
  EXPECT_THAT([&] { panel.any_hit(three, three, {}, std::span(hits).first(2)); },
              ThrowsMessage<std::invalid_argument>("2 hit flags for 3 rays"));
}

// The walk is built once per instruction set; each variant, and the occluder's
// own choice among them, must answer alike.
enum class Walk { dispatched, baseline, avx2 };

class Caster {
 public:
  Caster(const Occluder& occ, Walk walk) : occ_(occ) {
    if (walk == Walk::baseline) kernels_ = detail::walk_kernels(detail::WalkVariant::baseline);
    if (walk == Walk::avx2) kernels_ = detail::walk_kernels(detail::WalkVariant::avx2);
  }
  bool any_hit(const Point3& o, const Point3& d, double max_t) const {
    return kernels_ ? kernels_->ray(detail::traversal_of(occ_), o, d, max_t) : occ_.any_hit(o, d, max_t);
  }
  std::vector<bool> any_hit(std::span<const Point3> origins, std::span<const Point3> directions,
                            std::span<const double> limits) const {
    if (!kernels_) return hits_of(occ_, origins, directions, limits);
    std::vector<std::uint8_t> hits(origins.size());
    kernels_->rays(detail::traversal_of(occ_), origins, directions, limits.data(), 1, hits.data());
    return {hits.begin(), hits.end()};
  }
  std::vector<bool> any_hit_towards(std::span<const Point3> origins, const Point3& d, double max_t) const {
    if (!kernels_) return hits_towards(occ_, origins, d, max_t);
    std::vector<std::uint8_t> hits(origins.size());
    kernels_->parallel_rays(detail::traversal_of(occ_), origins, d, max_t, hits.data());
    return {hits.begin(), hits.end()};
  }

 private:
  const Occluder& occ_;
  const detail::WalkKernels* kernels_ = nullptr;
};

class OccluderWalk : public ::testing::TestWithParam<Walk> {
 protected:
  void SetUp() override {
    if (GetParam() == Walk::avx2 && detail::walk_kernels(detail::WalkVariant::avx2) == nullptr) {
      GTEST_SKIP() << "this processor or build has no AVX2 walk";
    }
  }
};

std::string walk_name(const ::testing::TestParamInfo<Walk>& walk) {
  switch (walk.param) {
    case Walk::baseline: return "baseline";
    case Walk::avx2: return "avx2";
    default: return "dispatched";
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, OccluderWalk, ::testing::Values(Walk::dispatched, Walk::baseline, Walk::avx2),
                         walk_name);

// The walk must answer exactly what testing every triangle answers: random rays,
// axis-parallel and nearly parallel rays, rays aimed at corners and edge points,
// short limits.
TEST_P(OccluderWalk, EqualsBruteForceOnRandomSoups) {
  std::mt19937_64 rng(20240621);
  for (const std::int64_t leaf : {32, 5, 1}) {
    const TriangleMesh mesh = soup(700, rng, 20.0, 1.5);
    const auto tris = mesh.triangles();
    const Occluder occluder(mesh, leaf);
    const Caster occ(occluder, GetParam());
    std::uniform_real_distribution<double> where(-2.0, 22.0), unit(0.0, 1.0);
    std::normal_distribution<double> g;
    std::uniform_int_distribution<std::size_t> pick(0, tris.size() - 1);
    int hits = 0;
    std::vector<Point3> origins, directions;
    std::vector<double> limits;
    std::vector<bool> expected_all;
    for (int i = 0; i < 4000; ++i) {
      Point3 o = {where(rng), where(rng), where(rng)};
      Point3 d = {g(rng), g(rng), g(rng)};
      const int kind = i % 4;
      if (kind == 1) {  // axis-parallel, either sign
        const int axis = i / 4 % 3;
        d = {0, 0, 0};
        d[axis] = (i / 12) % 2 ? 1.0 : -1.0;
        if (i % 3 == 0) {  // lined up with a vertex so the ray grazes it
          const Point3& corner = tris[pick(rng)][i % 3];
          for (int k = 0; k < 3; ++k) {
            if (k != axis) o[k] = corner[k];
          }
        }
      } else if (kind == 2 || kind == 3) {  // aimed at a corner or a point on an edge
        const Triangle& t = tris[pick(rng)];
        const double s = kind == 2 ? 0.0 : unit(rng);
        Point3 target;
        for (int k = 0; k < 3; ++k) target[k] = t[0][k] + s * (t[1][k] - t[0][k]);
        for (int k = 0; k < 3; ++k) d[k] = target[k] - o[k];
      }
      if (i % 7 == 0) d[i / 7 % 3] = i % 2 ? 1e-35 : -1e-35;  // nearly parallel to a slab
      // So steep across a slab that a float holds its inverse as zero.
      if (i % 11 == 0) d[i / 11 % 3] = i % 2 ? 1e50 : -1e50;
      const double max_t = i % 5 == 0 ? unit(rng) : inf;
      const bool expected = brute_force(mesh, o, d, max_t);
      hits += expected;
      origins.push_back(o);
      directions.push_back(d);
      limits.push_back(max_t);
      expected_all.push_back(expected);
      ASSERT_EQ(occ.any_hit(o, d, max_t), expected) << "leaf " << leaf << " ray " << i << " o " << o[0] << "," << o[1]
                                                    << "," << o[2] << " d " << d[0] << "," << d[1] << "," << d[2];
    }
    // The batch walks several rays side by side; it must answer the same.
    EXPECT_EQ(occ.any_hit(origins, directions, limits), expected_all) << "leaf " << leaf;
    EXPECT_GT(hits, 400);
    EXPECT_LT(hits, 3600);
  }
}

bool brute_force(const std::vector<Triangle>& tris, const Point3& o, const Point3& d, double max_t) {
  for (const Triangle& t : tris) {
    if (ray_hits_triangle(o, d, t[0], t[1], t[2], max_t)) return true;
  }
  return false;
}

// Many origins in one direction, walked in the route's own order with the last hit
// tried first, must answer as every triangle does: random, coherent grid, corner-
// and edge-aimed and far-off origins, under axis-parallel and nearly parallel
// directions of either sign.
TEST_P(OccluderWalk, TowardsOneDirectionEqualsBruteForce) {
  std::mt19937_64 rng(20260621);
  const Point3 directions[] = {{0.3, -0.5, 0.8}, {-0.7, 0.2, -0.1}, {0, 0, 1},      {0, 0, -1},   {1, 0, 0},
                               {0, -2, 0},       {1e-35, 0.4, 0.9}, {-1e-35, 0, 1}, {0.2, 0.3, 5}};
  for (const std::int64_t leaf : {32, 5, 1}) {
    const TriangleMesh mesh = soup(700, rng, 20.0, 1.5);
    const auto tris = mesh.triangles();
    const Occluder occluder(mesh, leaf);
    const Caster occ(occluder, GetParam());
    std::uniform_real_distribution<double> where(-2.0, 22.0), unit(0.0, 1.0);
    std::uniform_int_distribution<std::size_t> pick(0, tris.size() - 1);
    for (const Point3& d : directions) {
      std::vector<Point3> origins;
      for (int i = 0; i < 1200; ++i) {
        const int kind = i % 4;
        if (kind == 0) {
          origins.push_back({where(rng), where(rng), where(rng)});
        } else if (kind == 1) {  // a grid, neighbours in turn
          origins.push_back({0.1 * (i / 4 % 20) + 5.0, 0.1 * (i / 80) + 5.0, 2.0});
        } else {  // through a corner or a point on an edge, from a random distance back
          const Triangle& t = tris[pick(rng)];
          const double s = kind == 2 ? 0.0 : unit(rng), back = 0.5 + 10.0 * unit(rng);
          Point3 o;
          for (int k = 0; k < 3; ++k) o[k] = t[0][k] + s * (t[1][k] - t[0][k]) - back * d[k];
          origins.push_back(o);
        }
      }
      origins.push_back({1e31, 5.0, 5.0});  // beyond a float: the double-precision walk
      origins.push_back({5.0, 5.0, -1e31});
      for (const double max_t : {inf, 3.0}) {
        std::vector<bool> expected;
        for (const Point3& o : origins) expected.push_back(brute_force(tris, o, d, max_t));
        const auto hits = std::count(expected.begin(), expected.end(), true);
        EXPECT_EQ(occ.any_hit_towards(origins, d, max_t), expected)
            << "leaf " << leaf << " d " << d[0] << "," << d[1] << "," << d[2] << " max_t " << max_t;
        if (max_t == inf) {
          EXPECT_GT(hits, 200) << "d " << d[0] << "," << d[1] << "," << d[2];
        }
      }
      // The grid alone comes in spatial order already, and is walked as it comes.
      std::vector<Point3> grid;
      std::vector<bool> expected;
      for (std::size_t i = 1; i < 1200; i += 4) {
        grid.push_back(origins[i]);
        expected.push_back(brute_force(tris, origins[i], d, inf));
      }
      EXPECT_EQ(occ.any_hit_towards(grid, d, inf), expected) << "the grid, d " << d[0] << "," << d[1] << "," << d[2];
    }
  }
}

// Where o + t d meets the plane of (a, b, c), as barycentric (u, v), in extended
// precision: the test's own measure of where a hit lies.
std::pair<long double, long double> crossing(const Point3& o, const Point3& d, const Point3& a, const Point3& b,
                                             const Point3& c) {
  using L = long double;
  const L e1[3] = {L(b[0]) - a[0], L(b[1]) - a[1], L(b[2]) - a[2]};
  const L e2[3] = {L(c[0]) - a[0], L(c[1]) - a[1], L(c[2]) - a[2]};
  const L s[3] = {L(o[0]) - a[0], L(o[1]) - a[1], L(o[2]) - a[2]};
  const L p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  const L q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const L det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  return {(s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det, (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det};
}

// A triangle of about `size` metres with its first corner at `at`.
struct TriangleCase {
  const char* what;
  double size;
  Point3 at;
};

// Rays that lie in a tilted triangle's plane but for the rounding of their ends
// never hit it outside its outline, however large it is and wherever it stands
// (where the rounding tilts a ray across the plane, it may meet it inside); rays
// that cross the plane at a slant of 1e-6 through its inside hit. Every answer,
// one by one, side by side and towards one direction, is the brute force's.
TEST_P(OccluderWalk, RaysInATiltedTrianglesPlaneNeverHitOutsideIt) {
  const TriangleCase cases[] = {{"10 m", 10.0, {3, 7, 2}},
                                {"40 m", 40.0, {20, 31, 8}},
                                {"120 m", 120.0, {-60, 15, 4}},
                                {"40 m at map coordinates", 40.0, {334512.0, 6251234.0, 30.0}}};
  std::mt19937_64 rng(16122026);
  std::uniform_real_distribution<double> plane(-2.0, 3.0);
  const Point3 n = normalised({0.3, -0.4, 0.87});
  const Point3 t1 = normalised(cross(n, {0, 0, 1}));
  const Point3 t2 = cross(n, t1);
  const Point3 along = normalised(add(t1, scaled(t2, 0.5)));
  for (const auto& c : cases) {
    const Point3 a = c.at;
    const Point3 b = add(a, scaled(t1, c.size));
    const Point3 e = add(a, add(scaled(t1, 0.3 * c.size), scaled(t2, 0.8 * c.size)));
    const TriangleMesh mesh({a, b, e}, {{0, 1, 2}});
    const Occluder occluder(mesh);
    const Caster occ(occluder, GetParam());
    const Point3 e1 = subtract(b, a), e2 = subtract(e, a);
    const auto in_plane = [&](double u, double v) { return add(a, add(scaled(e1, u), scaled(e2, v))); };
    std::vector<Point3> origins, directions;
    std::vector<bool> expected;
    int outside = 0;
    for (int i = 0; i < 4000; ++i) {
      const Point3 o = in_plane(plane(rng), plane(rng));
      Point3 d = subtract(in_plane(plane(rng), plane(rng)), o);
      if (i % 2 == 1) d = normalised(d);
      expected.push_back(brute_force(mesh, o, d, inf));
      if (expected.back()) {
        const auto [u, v] = crossing(o, d, a, b, e);
        outside += !(u >= -1e-6L && v >= -1e-6L && u + v <= 1.0L + 1e-6L);
      }
      ASSERT_EQ(occ.any_hit(o, d, inf), expected.back()) << c.what << " ray " << i;
      origins.push_back(o);
      directions.push_back(d);
    }
    EXPECT_EQ(outside, 0) << c.what;
    const std::vector<double> limits(origins.size(), inf);
    EXPECT_EQ(occ.any_hit(origins, directions, limits), expected) << c.what;
    std::vector<bool> towards;
    for (const Point3& o : origins) towards.push_back(brute_force(mesh, o, along, inf));
    EXPECT_EQ(occ.any_hit_towards(origins, along, inf), towards) << c.what;
    if (c.at[0] < 1000.0) {  // exactly in the plane but for roundings far below the cut-off
      EXPECT_EQ(std::count(expected.begin(), expected.end(), true), 0) << c.what;
      EXPECT_EQ(std::count(towards.begin(), towards.end(), true), 0) << c.what;
    }

    // A slant of 1e-6 off the plane, through points well inside.
    std::vector<Point3> slanted;
    const Point3 d = normalised(add(along, scaled(n, 1e-6)));
    for (int i = 0; i < 300; ++i) {
      const Point3 q = in_plane(0.2 + 0.001 * (i % 20), 0.2 + 0.01 * (i / 20));
      slanted.push_back(subtract(q, scaled(d, 0.1 * c.size)));
      ASSERT_TRUE(brute_force(mesh, slanted.back(), d, inf)) << c.what << " ray " << i;
      ASSERT_TRUE(occ.any_hit(slanted.back(), d, inf)) << c.what << " ray " << i;
    }
    const std::vector<bool> hit = occ.any_hit_towards(slanted, d, inf);
    EXPECT_EQ(std::count(hit.begin(), hit.end(), true), 300) << c.what;
  }
}

// One ray asked one by one, in a batch of one and towards its direction: each
// must give the answer of every triangle.
::testing::AssertionResult every_form_answers(const Caster& occ, const Point3& o, const Point3& d, bool expected,
                                              double max_t = inf) {
  const std::vector<Point3> one = {o}, dir = {d};
  const std::vector<double> limit = {max_t};
  const bool answers[] = {occ.any_hit(o, d, max_t), occ.any_hit(one, dir, limit)[0],
                          occ.any_hit_towards(one, d, max_t)[0]};
  const char* const forms[] = {"one by one", "in a batch", "towards its direction"};
  for (int k = 0; k < 3; ++k) {
    if (answers[k] != expected) {
      return ::testing::AssertionFailure() << forms[k] << " answers " << answers[k] << ", every triangle " << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// A tilted triangle of the case's size at its corner, and the occluder of it alone.
struct TiltedTriangle {
  explicit TiltedTriangle(const TriangleCase& c)
      : a(c.at),
        b(add(a, {c.size, 0.13 * c.size, 0.31 * c.size})),
        e(add(a, {0.27 * c.size, 0.91 * c.size, -0.37 * c.size})),
        e1(subtract(b, a)),
        e2(subtract(e, a)),
        mesh({a, b, e}, {{0, 1, 2}}),
        occluder(mesh) {}
  Point3 a, b, e, e1, e2;
  TriangleMesh mesh;
  Occluder occluder;
};

// Rays through the edges of the barycentric tolerance, a few roundings either
// side of it: the packet test rounds every product as ray_hits_triangle does, so
// its answers flip exactly where the triangle test's do, whatever the processor
// could fuse.
TEST_P(OccluderWalk, RaysOnTheToleranceEdgesAnswerAsTheTriangleTest) {
  const TriangleCase cases[] = {{"1 m", 1.0, {0.3, 0.7, 0.2}},
                                {"30 m", 30.0, {-12, 41, 5}},
                                {"30 m at map coordinates", 30.0, {334512, 6251234, 30}}};
  std::mt19937_64 rng(18122026);
  std::normal_distribution<double> g;
  for (const auto& c : cases) {
    const TiltedTriangle t(c);
    const Caster occ(t.occluder, GetParam());
    const Point3 &a = t.a, &e1 = t.e1, &e2 = t.e2;
    const TriangleMesh& mesh = t.mesh;
    const double tol = BARYCENTRIC_TOLERANCE;
    int hits = 0, rays = 0;
    for (int i = 0; i < 6000; ++i) {
      const double along = std::uniform_real_distribution<double>(0.05, 0.95)(rng);
      const double off = tol + (i % 41 - 20) * 4e-17;  // beyond each edge by about the tolerance
      double u = 0.0, v = 0.0;
      switch (i % 3) {
        case 0: u = -off, v = along; break;
        case 1: u = along, v = -off; break;
        default: u = (1.0 + off) * along, v = (1.0 + off) * (1.0 - along); break;
      }
      const Point3 aim = add(a, add(scaled(e1, u), scaled(e2, v)));
      const Point3 d = scaled(normalised({g(rng), g(rng), g(rng)}), i % 2 ? 1.0 : 7.3);
      const Point3 o = subtract(aim, scaled(d, (0.5 + i % 5) * c.size / length(d)));
      const bool expected = brute_force(mesh, o, d, inf);
      hits += expected;
      ++rays;
      ASSERT_TRUE(every_form_answers(occ, o, d, expected)) << c.what << ", ray " << i;
    }
    // Both sides of every edge are reached.
    EXPECT_GT(hits, rays / 10) << c.what;
    EXPECT_LT(hits, rays * 9 / 10) << c.what;
  }
}

// Rays aimed well inside a triangle whose hit lies about the self-hit distance
// from the origin, or about the limit: the packet test settles a hit well inside
// without its divisions, and must still answer as the triangle test at both ends.
TEST_P(OccluderWalk, HitsAboutTheSelfHitDistanceAndTheLimitAnswerAsTheTriangleTest) {
  const TriangleCase cases[] = {{"1 m", 1.0, {0.3, 0.7, 0.2}}, {"30 m", 30.0, {-12, 41, 5}}};
  std::mt19937_64 rng(19122026);
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> inside(0.2, 0.4);
  for (const auto& c : cases) {
    const TiltedTriangle t(c);
    const Caster occ(t.occluder, GetParam());
    const Point3 &a = t.a, &e1 = t.e1, &e2 = t.e2;
    const TriangleMesh& mesh = t.mesh;
    int near_hits = 0, limit_hits = 0;
    for (int i = 0; i < 4000; ++i) {
      const Point3 aim = add(a, add(scaled(e1, inside(rng)), scaled(e2, inside(rng))));
      const Point3 d = scaled(normalised({g(rng), g(rng), g(rng)}), i % 2 ? 1.0 : 7.3);
      const double step = (i % 41 - 20) / 20.0;  // -1 to 1
      if (i % 2 == 0) {                          // the hit at 0.3 to 1.7 times the self-hit distance
        const Point3 o = subtract(aim, scaled(d, SELF_HIT_EPSILON * (1.0 + 0.7 * step)));
        const bool expected = brute_force(mesh, o, d, inf);
        near_hits += expected;
        ASSERT_TRUE(every_form_answers(occ, o, d, expected)) << c.what << ", ray " << i;
      } else {  // the limit a few roundings either side of the hit
        const Point3 o = subtract(aim, scaled(d, 0.5 * c.size / length(d)));
        const double max_t = 0.5 * c.size / length(d) * (1.0 + step * 2e-12);
        const bool expected = brute_force(mesh, o, d, max_t);
        limit_hits += expected;
        ASSERT_TRUE(every_form_answers(occ, o, d, expected, max_t)) << c.what << ", ray " << i;
      }
    }
    // Both sides of both ends are reached.
    EXPECT_GT(near_hits, 200) << c.what;
    EXPECT_LT(near_hits, 1800) << c.what;
    EXPECT_GT(limit_hits, 200) << c.what;
    EXPECT_LT(limit_hits, 1800) << c.what;
  }
}

// The length of the direction only sets the units of t: a ray of a tiny direction
// hits what the same ray of unit direction hits, within the limit scaled alike,
// however it is asked. On a panel at 5 m, and on a vast one 5e8 m off, where the
// hit's t passes what a float holds.
TEST_P(OccluderWalk, TinyDirectionsHitAsUnitOnesDo) {
  const struct {
    const char* what;
    TriangleMesh mesh;
    double distance;
  } scenes[] = {{"panel at 5 m", square_panel(-1, -1, 1, 1, 5.0), 5.0},
                {"vast panel 5e8 m off", square_panel(-1e9, -1e9, 1e9, 1e9, 5e8), 5e8}};
  for (const auto& scene : scenes) {
    const Occluder occluder(scene.mesh);
    const Caster occ(occluder, GetParam());
    std::vector<Point3> grid;
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 20; ++j) grid.push_back({0.01 * i, 0.01 * j, 0.0});
    }
    for (const double length : {1.0, 1e-10, 1.2e-30, 1e-100}) {
      const Point3 d = {0.0, 0.1 * length, 0.995 * length};
      const double t = scene.distance / (0.995 * length);
      const std::string where = std::string(scene.what) + ", |d| " + std::to_string(length);
      for (const auto& [max_t, hit] : {std::pair{inf, true}, {1.01 * t, true}, {0.99 * t, false}}) {
        const Point3 o = {0.0, 0.0, 0.0};
        EXPECT_EQ(brute_force(scene.mesh, o, d, max_t), hit) << where << ", max_t " << max_t;
        EXPECT_EQ(occ.any_hit(o, d, max_t), hit) << where << ", max_t " << max_t;
        const std::vector<bool> one = occ.any_hit_towards(std::vector<Point3>{o}, d, max_t);
        EXPECT_EQ(one[0], hit) << where << ", max_t " << max_t;
        const std::vector<bool> many = occ.any_hit_towards(grid, d, max_t);
        EXPECT_EQ(std::count(many.begin(), many.end(), hit), std::ssize(grid)) << where << ", max_t " << max_t;
      }
    }
  }
}

// Rays aimed exactly at a triangle's corners and along its edges, or a hair
// inside or outside them, pass or fail only by the exact test's slack: whatever
// rounds the walk's own arithmetic must never cost such a hit. At several sizes,
// slants and distances, at the zero and at map coordinates, with short and long
// directions.
TEST_P(OccluderWalk, RaysGrazingCornersAndEdgesHitAsEveryTriangleSays) {
  const TriangleCase cases[] = {{"5 cm", 0.05, {1, 2, 3}},
                                {"3 m", 3.0, {-4, 9, 1}},
                                {"200 m", 200.0, {50, -80, 0}},
                                {"3 m at map coordinates", 3.0, {334512.0, 6251234.0, 30.0}},
                                {"200 m at map coordinates", 200.0, {334512.0, 6251234.0, 30.0}}};
  std::mt19937_64 rng(21062026);
  std::normal_distribution<double> g;
  for (const auto& c : cases) {
    // A tilted triangle and copies of it along x, so the tree has more than one packet.
    const Point3 a = c.at;
    const Point3 b = add(a, {c.size, 0.1 * c.size, 0.3 * c.size});
    const Point3 e = add(a, {0.2 * c.size, 0.9 * c.size, -0.4 * c.size});
    std::vector<Point3> vertices = {a, b, e};
    std::vector<Face> faces = {{0, 1, 2}};
    for (int k = 1; k <= 6; ++k) {
      const Point3 off = {3.0 * c.size * k, 0.0, 0.0};
      const auto base = static_cast<std::int64_t>(vertices.size());
      for (const Point3& p : {a, b, e}) vertices.push_back(add(p, off));
      faces.push_back({base, base + 1, base + 2});
    }
    const TriangleMesh mesh(std::move(vertices), std::move(faces));
    const Occluder occluder(mesh);
    const Caster occ(occluder, GetParam());
    const Point3 e1 = subtract(b, a), e2 = subtract(e, a);
    std::vector<Point3> targets = {a, b, e};
    for (const double f : {0.5, 1e-7, 1.0 - 1e-7}) {
      targets.push_back(add(a, scaled(e1, f)));
      targets.push_back(add(a, scaled(e2, f)));
      targets.push_back(add(b, scaled(subtract(e, b), f)));
    }
    int hits = 0, rays = 0;
    for (const Point3& target : targets) {
      for (const double nudge : {0.0, 2e-9, -2e-9, 1e-8, -1e-8}) {
        // Into the triangle or out of it, by a share of its size.
        const Point3 aim = add(target, scaled(add(e1, e2), nudge));
        for (const double distance : {0.01, 1.0, 300.0}) {
          const Point3 towards = normalised({g(rng), g(rng), g(rng)});
          for (const double length : {1.0, 1e-3, 1e3}) {
            const Point3 d = scaled(towards, length);
            const Point3 o = subtract(aim, scaled(towards, distance * c.size));
            const bool expected = brute_force(mesh, o, d, inf);
            hits += expected;
            ++rays;
            ASSERT_TRUE(every_form_answers(occ, o, d, expected)) << c.what << ", ray " << rays;
            // A limit just past the hit and just short of it.
            const double t = distance * c.size / length;
            EXPECT_EQ(occ.any_hit(o, d, t * (1.0 + 1e-6)), brute_force(mesh, o, d, t * (1.0 + 1e-6)))
                << c.what << ", ray " << rays;
            EXPECT_EQ(occ.any_hit(o, d, t * (1.0 - 1e-6)), brute_force(mesh, o, d, t * (1.0 - 1e-6)))
                << c.what << ", ray " << rays;
          }
        }
      }
    }
    // Most of them graze a true hit, so a walk that loses one is caught.
    EXPECT_GT(hits, rays / 2) << c.what;
  }
}

// Past one sorting chunk of origins, and the degenerate calls.
TEST(OccluderCast, TowardsOneDirectionAcrossChunksAndEmpty) {
  std::mt19937_64 rng(5);
  const TriangleMesh mesh = soup(60, rng, 10.0, 2.0);
  const auto tris = mesh.triangles();
  const Occluder occ(mesh);
  std::uniform_real_distribution<double> where(0.0, 10.0);
  std::vector<Point3> origins(70000);
  for (Point3& o : origins) o = {where(rng), where(rng), -1.0};
  const Point3 d = {0.1, 0.05, 1.0};
  std::vector<bool> expected;
  for (const Point3& o : origins) expected.push_back(brute_force(tris, o, d, inf));
  EXPECT_EQ(hits_towards(occ, origins, d), expected);
  EXPECT_GT(std::count(expected.begin(), expected.end(), true), 1000);

  EXPECT_TRUE(hits_towards(occ, {}, d).empty());
  const Occluder nothing(TriangleMesh({}, {}));
  EXPECT_THAT(hits_towards(nothing, std::span(origins).first(3), d), ElementsAre(false, false, false));
  std::vector<std::uint8_t> two(2);
  EXPECT_THAT([&] { occ.any_hit_towards(std::span(origins).first(3), d, inf, two); },
              ThrowsMessage<std::invalid_argument>("2 hit flags for 3 rays"));
}

TEST(OccluderCast, CopiesAnswerAlike) {
  const Occluder panel(square_panel(0, 0, 1, 1, 2.0));
  const Occluder copy = panel;
  EXPECT_TRUE(copy.any_hit({0.5, 0.5, 0.0}, {0, 0, 1}));
  EXPECT_EQ(copy.node_count(), 1u);
}

// The grid across one direction against the scalar walk, ray for ray, on scenes
// that sit on its edges: rays through edges and corners, origins on triangles,
// triangles edge-on to the rays, degenerate triangles, a site millions of metres
// out, limits, and the smallest calls.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using Hits = std::vector<std::uint8_t>;

// The scalar walk, one ray at a time: the oracle.
Hits walked(const Occluder& occ, const std::vector<Point3>& origins, const Point3& d, double max_t) {
  Hits out;
  for (const Point3& o : origins) out.push_back(occ.any_hit(o, d, max_t));
  return out;
}

// The grid, built whatever the cost; false where it declined.
bool swept(const Occluder& occ, const std::vector<Point3>& origins, const Point3& d, double max_t,
           detail::WalkVariant variant, Hits& out) {
  out.assign(origins.size(), 2);
  return detail::sweep_parallel_rays(detail::traversal_of(occ), origins, d, max_t, out.data(), variant, true);
}

TriangleMesh merged(const std::vector<TriangleMesh>& parts) {
  std::vector<Point3> v;
  std::vector<Face> f;
  for (const TriangleMesh& m : parts) {
    const auto base = static_cast<std::int64_t>(v.size());
    v.insert(v.end(), m.vertices().begin(), m.vertices().end());
    for (const Face& face : m.faces()) f.push_back({face[0] + base, face[1] + base, face[2] + base});
  }
  return TriangleMesh(std::move(v), std::move(f));
}

TriangleMesh shifted(const TriangleMesh& m, const Point3& by) {
  std::vector<Point3> v = m.vertices();
  for (Point3& p : v) p = {p[0] + by[0], p[1] + by[1], p[2] + by[2]};
  std::vector<Face> f = m.faces();
  return TriangleMesh(std::move(v), std::move(f));
}

// A street of boxes on a ground of unit squares (their shared edges and corners
// on the lines rays are aimed along), vertical walls that vertical rays meet
// edge-on, and degenerate triangles: a point, a line, a repeated triangle.
TriangleMesh street() {
  std::vector<TriangleMesh> parts;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      parts.push_back(rectangle({double(i), double(j), 0.0}, {1, 0, 0}, {0, 1, 0}));
    }
  }
  for (int b = 0; b < 6; ++b) {
    const double x = 1.0 + 2.0 * (b % 3), y = 1.0 + 5.0 * (b / 3);
    parts.push_back(box({x, y, 0.0}, {x + 1.5, y + 2.5, 2.0 + b}));
  }
  parts.push_back(rectangle({3.25, 0.5, 0.0}, {0, 4, 0}, {0, 0, 3}));  // a wall in the plane x = 3.25
  std::vector<Point3> v = {{5, 5, 3}, {5, 5, 3}, {5, 5, 3}, {4, 4, 1}, {5, 5, 2}, {6, 6, 3}};
  std::vector<Face> f = {{0, 1, 2}, {3, 4, 5}};
  parts.push_back(TriangleMesh(std::move(v), std::move(f)));
  parts.push_back(rectangle({7.0, 7.0, 4.0}, {1, 0, 0}, {0, 1, 0}));
  parts.push_back(rectangle({7.0, 7.0, 4.0}, {1, 0, 0}, {0, 1, 0}));
  return merged(parts);
}

// Floor slabs and facades forty metres across beside hundreds of small boxes and
// a few long beams, as a building's model is: the walk's tree splits it unevenly.
TriangleMesh slabs_and_boxes(std::mt19937_64& rng) {
  std::vector<TriangleMesh> parts;
  for (int level = 0; level < 6; ++level) parts.push_back(rectangle({0, 0, 3.0 * level}, {40, 0, 0}, {0, 40, 0}));
  parts.push_back(rectangle({0, 0, 0}, {40, 0, 0}, {0, 0, 18}));
  parts.push_back(rectangle({0, 40, 0}, {40, 0, 0}, {0, 0, 18}));
  parts.push_back(rectangle({0, 0, 0}, {0, 40, 0}, {0, 0, 18}));
  parts.push_back(rectangle({40, 0, 0}, {0, 40, 0}, {0, 0, 18}));
  for (int b = 0; b < 4; ++b) parts.push_back(box({0, 5.0 + 9.0 * b, 2.5}, {40, 5.3 + 9.0 * b, 2.9}));
  std::uniform_real_distribution<double> where(1.0, 39.0), height(0.0, 17.0), size(0.2, 0.6);
  for (int b = 0; b < 300; ++b) {
    const Point3 lo = {where(rng), where(rng), height(rng)};
    parts.push_back(box(lo, {lo[0] + size(rng), lo[1] + size(rng), lo[2] + size(rng)}));
  }
  return merged(parts);
}

// Triangles shrinking by 2^-6 each, so every binned split can only part the
// largest from the rest: without a limit the tree would be as deep as the mesh.
TriangleMesh shrinking_triangles(int count) {
  std::vector<Point3> v;
  std::vector<Face> f;
  for (int i = 0; i < count; ++i) {
    const double x = std::ldexp(1.0, -6 * i);
    v.push_back({x, 0, 0});
    v.push_back({1.05 * x, 0.05 * x, 0});
    v.push_back({x, 0, 0.05 * x});
    f.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  return TriangleMesh(std::move(v), std::move(f));
}

// The positions (into the walk's face order) of the triangles below ref, checking
// each node on the way: every child's box holds its triangles' corners, and a
// node's count of triangles below it is right. visits counts each packet reached.
std::vector<std::int64_t> walk_tree_positions(const detail::OccluderTraversal& tr, std::int32_t ref,
                                              std::vector<int>& visits) {
  std::vector<std::int64_t> out;
  if (ref < 0) {
    const detail::Leaf leaf = detail::leaf_of(ref);
    EXPECT_GE(leaf.count, 1);
    EXPECT_LE(leaf.count, detail::MAX_RUN);
    for (int k = 0; k < leaf.count; ++k) {
      const auto p = static_cast<std::size_t>(leaf.first + k);
      ++visits.at(p);
      const std::int64_t end = p + 1 < tr.packet_start.size() ? tr.packet_start[p + 1]
                                                              : static_cast<std::int64_t>(tr.faces.size());
      for (std::int64_t i = tr.packet_start.at(p); i < end; ++i) out.push_back(i);
    }
    // Packed full: a run no longer than its triangles need.
    EXPECT_EQ(leaf.count, (static_cast<int>(out.size()) + detail::WIDTH - 1) / detail::WIDTH) << "leaf " << ref;
    return out;
  }
  const detail::WideNode& n = tr.nodes.at(static_cast<std::size_t>(ref));
  EXPECT_GE(n.child_count, 1);
  EXPECT_LE(n.child_count, detail::NODE_WIDTH);
  for (int c = 0; c < n.child_count; ++c) {
    const std::vector<std::int64_t> below = walk_tree_positions(tr, n.child[c], visits);
    for (const std::int64_t position : below) {
      const auto packet = static_cast<std::size_t>(
          std::upper_bound(tr.packet_start.begin(), tr.packet_start.end(), position) - tr.packet_start.begin() - 1);
      const auto lane = static_cast<std::size_t>(position - tr.packet_start[packet]);
      const detail::Packet& pk = tr.packets[packet];
      for (const auto* corner : {pk.a, pk.b, pk.c}) {
        for (int k = 0; k < 3; ++k) {
          // Boxes are kept relative to the tree's origin.
          EXPECT_LE(n.lo[k][c] + tr.origin[k], corner[k][lane])
              << "node " << ref << " child " << c << " position " << position;
          EXPECT_GE(n.hi[k][c] + tr.origin[k], corner[k][lane])
              << "node " << ref << " child " << c << " position " << position;
        }
      }
    }
    out.insert(out.end(), below.begin(), below.end());
  }
  EXPECT_EQ(tr.triangles_below.at(static_cast<std::size_t>(ref)), static_cast<std::int64_t>(out.size()))
      << "node " << ref;
  return out;
}

// Through the tree from its root every packet is reached once, every triangle is
// in exactly one packet as the mesh has it, and every box holds what it bounds;
// the walk's depth stays within its stack even where splits are most uneven.
TEST(OccluderBuild, WalkTreeHoldsEveryTriangleOnceWithinItsBoxes) {
  std::mt19937_64 rng(31);
  const struct {
    const char* what;
    TriangleMesh mesh;
  } cases[] = {{"slabs and boxes", slabs_and_boxes(rng)},
               {"shrinking triangles", shrinking_triangles(170)},
               {"soup", soup(3000, rng, 30.0, 1.0)},
               {"four", soup(4, rng, 3.0, 1.0)},
               {"five", soup(5, rng, 3.0, 1.0)},
               {"one", soup(1, rng, 3.0, 1.0)},
               {"one point, repeated", TriangleMesh({{1, 1, 1}}, std::vector<Face>(9, Face{0, 0, 0}))}};
  for (const auto& c : cases) {
    const Occluder occ(c.mesh, 5);
    const detail::OccluderTraversal& tr = detail::traversal_of(occ);
    const auto tris = c.mesh.triangles();
    ASSERT_EQ(tr.faces.size(), tris.size()) << c.what;
    std::vector<int> visits(tr.packets.size(), 0);
    std::vector<std::int64_t> positions = walk_tree_positions(tr, 0, visits);
    EXPECT_THAT(visits, ::testing::Each(1)) << c.what;
    std::sort(positions.begin(), positions.end());
    std::vector<int> seen(tris.size(), 0);
    for (std::size_t p = 0; p < positions.size(); ++p) {
      ASSERT_EQ(positions[p], static_cast<std::int64_t>(p)) << c.what << ": a position lost or doubled";
      ++seen.at(static_cast<std::size_t>(tr.faces[p]));
    }
    EXPECT_THAT(seen, ::testing::Each(1)) << c.what;
    EXPECT_EQ(occ.triangles(), tris) << c.what;
    EXPECT_EQ(tr.depth, wide_depth(tr, 0)) << c.what;
    EXPECT_LE(detail::stack_needed(tr.depth), detail::STACK_DEPTH) << c.what;
    // Lanes past a packet's triangles are points, which never hit.
    for (std::size_t p = 0; p < tr.packets.size(); ++p) {
      const std::int64_t end = p + 1 < tr.packet_start.size() ? tr.packet_start[p + 1]
                                                              : static_cast<std::int64_t>(tris.size());
      for (auto lane = static_cast<std::size_t>(end - tr.packet_start[p]); lane < detail::WIDTH; ++lane) {
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(tr.packets[p].a[k][lane], tr.packets[p].b[k][lane]) << c.what;
          EXPECT_EQ(tr.packets[p].a[k][lane], tr.packets[p].c[k][lane]) << c.what;
        }
      }
    }
  }
  // The slabs' few large triangles part from the boxes' many small ones: the
  // root's children are far from even.
  const Occluder building(cases[0].mesh);
  const detail::OccluderTraversal& tr = detail::traversal_of(building);
  std::vector<int> visits(tr.packets.size(), 0);
  std::size_t fewest = building.triangle_count(), most = 0;
  for (int c = 0; c < tr.nodes[0].child_count; ++c) {
    const std::size_t below = walk_tree_positions(tr, tr.nodes[0].child[c], visits).size();
    fewest = std::min(fewest, below);
    most = std::max(most, below);
  }
  EXPECT_GT(most, 4 * fewest);
}

// A model in map coordinates, or a billion metres out, keeps boxes as tight as
// the same model at the zero: they are kept relative to a point within it.
TEST(OccluderBuild, BoxesFarFromTheZeroAreAsTightAsAtIt) {
  std::mt19937_64 rng(5);
  const TriangleMesh here = slabs_and_boxes(rng);
  // The mean width of a child's box, over every node and axis.
  const auto mean_width = [](const Occluder& occ) {
    const detail::OccluderTraversal& tr = detail::traversal_of(occ);
    double sum = 0.0;
    int boxes = 0;
    for (const detail::WideNode& node : tr.nodes) {
      for (int c = 0; c < node.child_count; ++c, ++boxes) {
        for (int k = 0; k < 3; ++k) sum += static_cast<double>(node.hi[k][c]) - static_cast<double>(node.lo[k][c]);
      }
    }
    return sum / (3.0 * boxes);
  };
  const double at_zero = mean_width(Occluder(here));
  for (const Point3& by : {Point3{334512.0, 6251234.0, 0.0}, Point3{1e9, -1e9, 1e9}}) {
    // Float boxes at 6e6 m are half a metre apart, at 1e9 m 64 m; about the model's
    // middle, microns. Boxes are padded by 1e-12 of the largest coordinate besides.
    const double magnitude = std::max({std::fabs(by[0]), std::fabs(by[1]), std::fabs(by[2])});
    EXPECT_NEAR(mean_width(Occluder(shifted(here, by))), at_zero, 1e-4 * at_zero + 4e-12 * magnitude)
        << by[0] << "," << by[1] << "," << by[2];
  }
}

// Far from the zero the walk answers as every triangle does, one by one and
// towards one direction.
TEST_P(OccluderWalk, FarFromTheZeroEqualsBruteForce) {
  std::mt19937_64 rng(2026);
  const TriangleMesh here = slabs_and_boxes(rng);
  std::uniform_real_distribution<double> where(-5.0, 45.0), unit(0.0, 1.0);
  std::normal_distribution<double> g;
  for (const Point3& by : {Point3{334512.0, 6251234.0, 0.0}, Point3{1e9, -1e9, 1e9}}) {
    const TriangleMesh mesh = shifted(here, by);
    const auto tris = mesh.triangles();
    const Occluder occluder(mesh);
    const Caster occ(occluder, GetParam());
    std::uniform_int_distribution<std::size_t> pick(0, tris.size() - 1);
    int hits = 0;
    for (int i = 0; i < 1500; ++i) {
      const Point3 o = add(by, {where(rng), where(rng), 20.0 * unit(rng) - 1.0});
      Point3 d = {g(rng), g(rng), g(rng)};
      if (i % 2 == 0) {  // at a point on an edge
        const Triangle& t = tris[pick(rng)];
        const double s = unit(rng);
        for (int k = 0; k < 3; ++k) d[k] = t[0][k] + s * (t[1][k] - t[0][k]) - o[k];
      }
      const bool expected = brute_force(tris, o, d, inf);
      hits += expected;
      ASSERT_EQ(occ.any_hit(o, d, inf), expected) << by[0] << " ray " << i;
    }
    EXPECT_GT(hits, 300) << by[0];
    const Point3 sun = {0.3, -0.5, 0.8};
    std::vector<Point3> toward;
    for (int i = 0; i < 600; ++i) toward.push_back(add(by, {where(rng), where(rng), 20.0 * unit(rng) - 1.0}));
    std::vector<bool> want;
    for (const Point3& o : toward) want.push_back(brute_force(tris, o, sun, inf));
    EXPECT_EQ(occ.any_hit_towards(toward, sun, inf), want) << by[0];
  }
}

// A building's mix of large slabs and small boxes, whose tree is uneven: rays
// through corners and along edges of both, along the slabs' planes and edges,
// and short ones, answer as testing every triangle does, one by one, side by
// side and towards one direction.
TEST_P(OccluderWalk, UnevenTreeEqualsBruteForceThroughEdges) {
  std::mt19937_64 rng(4242);
  const TriangleMesh mesh = slabs_and_boxes(rng);
  const auto tris = mesh.triangles();
  const Occluder occluder(mesh);
  const Caster occ(occluder, GetParam());
  std::uniform_real_distribution<double> where(-5.0, 45.0), unit(0.0, 1.0);
  std::normal_distribution<double> g;
  std::uniform_int_distribution<std::size_t> pick(0, tris.size() - 1);
  std::vector<Point3> origins, directions;
  std::vector<double> limits;
  std::vector<bool> expected;
  for (int i = 0; i < 3000; ++i) {
    Point3 o = {where(rng), where(rng), 20.0 * unit(rng) - 1.0};
    Point3 d = {g(rng), g(rng), g(rng)};
    // Most of the triangles are the boxes'; every third ray aims at a slab or facade.
    const Triangle& t = tris[i % 3 == 0 ? static_cast<std::size_t>(i / 3 % 20) : pick(rng)];
    const int kind = i % 5;
    if (kind < 3) {  // a corner, a point on an edge, a point inside
      const double s = kind == 0 ? 0.0 : unit(rng), r = kind == 2 ? unit(rng) * (1.0 - s) : 0.0;
      for (int k = 0; k < 3; ++k) d[k] = t[0][k] + s * (t[1][k] - t[0][k]) + r * (t[2][k] - t[0][k]) - o[k];
    } else if (kind == 3) {  // along an axis through a corner, grazing the slabs' edges and planes
      const int axis = i / 5 % 3;
      o = t[i % 3];
      o[axis] -= 50.0;
      d = {0, 0, 0};
      d[axis] = 1.0;
    }
    const double max_t = i % 4 == 0 ? 0.999 + 0.002 * unit(rng) : inf;
    origins.push_back(o);
    directions.push_back(d);
    limits.push_back(max_t);
    expected.push_back(brute_force(tris, o, d, max_t));
    ASSERT_EQ(occ.any_hit(o, d, max_t), expected.back())
        << "ray " << i << " o " << o[0] << "," << o[1] << "," << o[2] << " d " << d[0] << "," << d[1] << "," << d[2];
  }
  EXPECT_EQ(occ.any_hit(origins, directions, limits), expected);
  const auto hits = std::count(expected.begin(), expected.end(), true);
  EXPECT_GT(hits, 600);
  EXPECT_LT(hits, 2900);
  for (const Point3& d : {Point3{0.3, -0.5, 0.8}, Point3{0, 0, 1}, Point3{1, 0, 0}}) {
    std::vector<Point3> toward;
    for (std::size_t i = 0; i < 600; ++i) {
      const Triangle& t = tris[i % 2 == 0 ? i / 2 % 20 : pick(rng)];
      const double s = i % 3 == 0 ? 0.0 : unit(rng), back = 0.5 + 30.0 * unit(rng);
      Point3 o;
      for (int k = 0; k < 3; ++k) o[k] = t[0][k] + s * (t[1][k] - t[0][k]) - back * d[k];
      toward.push_back(o);
    }
    std::vector<bool> want;
    for (const Point3& o : toward) want.push_back(brute_force(tris, o, d, inf));
    EXPECT_EQ(occ.any_hit_towards(toward, d, inf), want) << d[0] << "," << d[1] << "," << d[2];
  }
}

// Origins that stress the grid for direction d: on corners and on points of edges
// (from some way back along d, and exactly on them), inside triangles, on a
// regular grid through the ground's lines, and scattered.
std::vector<Point3> origins_for(const TriangleMesh& mesh, const Point3& d, const Point3& centre, double extent,
                                std::mt19937_64& rng) {
  const auto tris = mesh.triangles();
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<std::size_t> pick(0, tris.size() - 1);
  std::vector<Point3> out;
  for (int i = 0; i < 600; ++i) {
    const Triangle& t = tris[pick(rng)];
    const int kind = i % 6;
    const double s = kind == 0 ? 0.0 : kind == 1 ? 1.0 : unit(rng);
    const double r = kind == 3 ? unit(rng) * (1.0 - s) : 0.0;  // inside the triangle
    const double back = kind == 4 ? 0.0 : 0.5 + 20.0 * unit(rng);
    Point3 o;
    for (int k = 0; k < 3; ++k) o[k] = t[0][k] + s * (t[1][k] - t[0][k]) + r * (t[2][k] - t[0][k]) - back * d[k];
    out.push_back(o);
  }
  for (int i = 0; i <= 24; ++i) {
    for (int j = 0; j <= 24; ++j) {
      out.push_back({centre[0] - extent / 2 + 0.5 * i, centre[1] - extent / 2 + 0.5 * j, centre[2] - 0.5});
    }
  }
  for (int i = 0; i < 300; ++i) {
    out.push_back({centre[0] + extent * (unit(rng) - 0.5), centre[1] + extent * (unit(rng) - 0.5),
                   centre[2] + extent * (unit(rng) - 0.5)});
  }
  return out;
}

class OccluderSweep : public ::testing::TestWithParam<detail::WalkVariant> {
 protected:
  void SetUp() override {
    if (detail::walk_kernels(GetParam()) == nullptr) GTEST_SKIP() << "this processor or build has no AVX2 path";
  }
};

std::string variant_name(const ::testing::TestParamInfo<detail::WalkVariant>& variant) {
  return variant.param == detail::WalkVariant::avx2 ? "avx2" : "baseline";
}

INSTANTIATE_TEST_SUITE_P(Variants, OccluderSweep,
                         ::testing::Values(detail::WalkVariant::baseline, detail::WalkVariant::avx2), variant_name);

TEST_P(OccluderSweep, AnswersAsTheWalkRayForRay) {
  std::mt19937_64 rng(21062026);
  const TriangleMesh city = street();
  const struct {
    const char* what;
    TriangleMesh mesh;
    Point3 centre;
    double extent;
  } scenes[] = {
      {"street", city, {6, 6, 0}, 12.0},
      {"street 4e6 m out", shifted(city, {4.0e6, 6.2e6, 35.0}), {4.0e6 + 6, 6.2e6 + 6, 35.0}, 12.0},
      {"random soup", soup(800, rng, 20.0, 1.5), {10, 10, 10}, 24.0},
  };
  const Point3 directions[] = {{0, 0, 1},    {0.3, -0.5, 0.8},   {-0.7, 0.2, -0.1}, {1, 0, 0},     {0, -2, 0},
                               {1e-9, 0, 1}, {-1e-35, 0.4, 0.9}, {0.35, 0.85, 0.2}, {0.2, 0.3, 5}, {0, 0, -1}};
  for (const auto& scene : scenes) {
    const Occluder occ(scene.mesh);
    for (const Point3& d : directions) {
      const std::vector<Point3> origins = origins_for(scene.mesh, d, scene.centre, scene.extent, rng);
      for (const double max_t : {inf, 3.0, 1e-9, 0.0, -1.0, nan}) {
        const Hits expected = walked(occ, origins, d, max_t);
        Hits got;
        ASSERT_TRUE(swept(occ, origins, d, max_t, GetParam(), got)) << scene.what;
        const std::string where = std::string(scene.what) + ", d " + std::to_string(d[0]) + "," + std::to_string(d[1]) +
                                  "," + std::to_string(d[2]) + ", max_t " + std::to_string(max_t);
        for (std::size_t i = 0; i < origins.size(); ++i) {
          ASSERT_EQ(got[i], expected[i]) << where << ", ray " << i << " from " << origins[i][0] << "," << origins[i][1]
                                         << "," << origins[i][2];
        }
        if (max_t == inf) {
          EXPECT_GT(std::count(expected.begin(), expected.end(), 1), 100) << where;
          EXPECT_GT(std::count(expected.begin(), expected.end(), 0), 100) << where;
        }
      }
    }
  }
}

// Vertical rays in a wall's own plane, and along the ground's grid lines, corner
// by corner: the boxes of edge-on and abutting triangles are where a grid cell's
// boundary or a rounding would drop a triangle.
TEST_P(OccluderSweep, EdgeOnAndGrazingRays) {
  const Occluder occ(street());
  std::vector<Point3> origins;
  for (int i = 0; i <= 48; ++i) {
    origins.push_back({3.25, 0.5 + i / 12.0, -1.0});                              // in the wall's plane, from below
    origins.push_back({3.25 + 1e-12, 0.5 + i / 12.0, 1.0});                       // a hair beside it, inside its height
    for (int j = 0; j <= 48; ++j) origins.push_back({i * 0.25, j * 0.25, -0.5});  // through corners and edges
  }
  origins.push_back({7.5, 7.5, 4.0});  // on the repeated triangles
  origins.push_back({5.0, 5.0, 1.0});  // below the point-like triangle
  for (const Point3& d : {Point3{0, 0, 1}, Point3{0, 1e-15, 1}, Point3{1, 0, 0}, Point3{0, 0, -1}}) {
    const Hits expected = walked(occ, origins, d, inf);
    Hits got;
    ASSERT_TRUE(swept(occ, origins, d, inf, GetParam(), got));
    for (std::size_t i = 0; i < origins.size(); ++i) {
      ASSERT_EQ(got[i], expected[i]) << "d " << d[0] << "," << d[1] << "," << d[2] << " from " << origins[i][0] << ","
                                     << origins[i][1] << "," << origins[i][2];
    }
  }
}

// One ray, a ray that is not a number among good ones, and where the grid declines:
// nothing to hit, no rays, coordinates past its range.
TEST_P(OccluderSweep, SmallestCallsAndWhereItDeclines) {
  const Occluder panel(rectangle({0, 0, 2}, {1, 0, 0}, {0, 1, 0}));
  const Point3 up = {0, 0, 1};
  Hits got;
  ASSERT_TRUE(swept(panel, {{0.5, 0.5, 0.0}}, up, inf, GetParam(), got));
  EXPECT_THAT(got, ::testing::ElementsAre(1));
  ASSERT_TRUE(swept(panel, {{0.5, 0.5, 0.0}}, up, 1.0, GetParam(), got));
  EXPECT_THAT(got, ::testing::ElementsAre(0));
  const std::vector<Point3> mixed = {
      {0.5, 0.5, 0.0}, {nan, 0.5, 0.0}, {0.5, inf, 0.0}, {1e31, 0.5, 0.0}, {2.0, 0.5, 0.0}};
  ASSERT_TRUE(swept(panel, mixed, up, inf, GetParam(), got));
  EXPECT_EQ(got, walked(panel, mixed, up, inf));

  EXPECT_FALSE(swept(Occluder(TriangleMesh{}), {{0, 0, 0}}, up, inf, GetParam(), got));
  EXPECT_FALSE(swept(panel, {}, up, inf, GetParam(), got));
  EXPECT_FALSE(swept(panel, {{nan, 0, 0}}, up, inf, GetParam(), got));
  EXPECT_FALSE(swept(panel, {{0.5, 0.5, 0.0}}, {0, 0, 0}, inf, GetParam(), got));
  const Occluder far(rectangle({1e13, 0, 2}, {1, 0, 0}, {0, 1, 0}));
  EXPECT_FALSE(swept(far, {{1e13, 0.5, 0.0}}, up, inf, GetParam(), got));
}

// A grid set up once for a box and cast in several calls, against the walk: origins
// inside the box, and outside it on every side (across the direction, nearer and
// deeper along it, where a limit makes the depth matter), which must walk the tree.
TEST_P(OccluderSweep, SetUpForABoxAnswersAsTheWalkInsideAndOutsideIt) {
  std::mt19937_64 rng(16122026);
  const TriangleMesh city = street();
  const struct {
    const char* what;
    TriangleMesh mesh;
    Point3 centre;
  } scenes[] = {{"street", city, {6, 6, 0}},
                {"street 4e6 m out", shifted(city, {4.0e6, 6.2e6, 35.0}), {4.0e6 + 6, 6.2e6 + 6, 35.0}}};
  const Point3 directions[] = {{0, 0, 1}, {0.3, -0.5, 0.8}, {-0.7, 0.2, -0.1}, {1, 0, 0}, {0.2, 0.3, 5}};
  for (const auto& scene : scenes) {
    const Occluder occ(scene.mesh);
    for (const Point3& d : directions) {
      const std::vector<Point3> origins = origins_for(scene.mesh, d, scene.centre, 12.0, rng);
      // The box of the origins in one corner of the street: the rest fall outside it.
      std::vector<Point3> some;
      for (const Point3& o : origins) {
        if (o[0] < scene.centre[0] - 1.0 && o[1] < scene.centre[1] + 2.0) some.push_back(o);
      }
      const Bounds3 box = *bounds_of(some);
      for (const double max_t : {inf, 3.0, 0.0, nan}) {
        const detail::SweepPtr grid = detail::build_sweep(detail::traversal_of(occ), box, some.size(), d, max_t,
                                                          GetParam(), true, std::numeric_limits<std::size_t>::max(),
                                                          std::numeric_limits<std::size_t>::max());
        ASSERT_TRUE(grid) << scene.what;
        const Hits expected = walked(occ, origins, d, max_t);
        Hits got(origins.size(), 2);
        // In three calls, as blocks come.
        const std::size_t third = origins.size() / 3;
        for (std::size_t begin = 0; begin < origins.size(); begin += third) {
          const std::size_t count = std::min(third, origins.size() - begin);
          detail::cast_sweep(*grid, std::span(origins).subspan(begin, count), got.data() + begin);
        }
        for (std::size_t i = 0; i < origins.size(); ++i) {
          ASSERT_EQ(got[i], expected[i]) << scene.what << ", d " << d[0] << "," << d[1] << "," << d[2] << ", max_t "
                                         << max_t << ", ray " << i;
        }
      }
    }
  }
  // Panels just below and above a flat box: an origin nearer than the box sees the
  // lower, one deeper sees the upper within a limit the box's own rays do not reach.
  const Occluder panels(
      merged({rectangle({0, 0, -0.5}, {1, 0, 0}, {0, 1, 0}), rectangle({0, 0, 2}, {1, 0, 0}, {0, 1, 0})}));
  const std::vector<Point3> nearer_and_deeper = {{0.5, 0.5, 0.0}, {0.5, 0.5, -1.0}, {0.5, 0.5, 1.0}};
  for (const double max_t : {inf, 1.5}) {
    const detail::SweepPtr grid = detail::build_sweep(
        detail::traversal_of(panels), {{0, 0, 0}, {1, 1, 0}}, 1, {0, 0, 1}, max_t, GetParam(), true,
        std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(grid);
    Hits got(nearer_and_deeper.size(), 2);
    detail::cast_sweep(*grid, nearer_and_deeper, got.data());
    EXPECT_EQ(got, walked(panels, nearer_and_deeper, {0, 0, 1}, max_t)) << max_t;
    EXPECT_EQ(got[1], 1);
    EXPECT_EQ(got[2], 1);
  }
  // Boxes it cannot set up for: not numbers, inside out, past its range, no rays.
  const Occluder occ(city);
  const auto declines = [&](const Bounds3& box, std::size_t rays) {
    return !detail::build_sweep(detail::traversal_of(occ), box, rays, {0, 0, 1}, inf, GetParam(), true,
                                std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max());
  };
  EXPECT_FALSE(declines({{0, 0, 0}, {12, 12, 1}}, 1));
  EXPECT_TRUE(declines({{0, 0, 0}, {12, 12, 1}}, 0));
  EXPECT_TRUE(declines({{nan, 0, 0}, {12, 12, 1}}, 10));
  EXPECT_TRUE(declines({{0, 0, 0}, {12, inf, 1}}, 10));
  EXPECT_TRUE(declines({{12, 0, 0}, {0, 12, 1}}, 10));
  EXPECT_TRUE(declines({{0, 0, 0}, {1e13, 12, 1}}, 10));
}

// The public form: where the rays per call are too few for the triangles they
// reach, or the grid would not fit, each call is any_hit_towards'; else the grid.
TEST(OccluderSweepChoice, SetUpForABoxBuildsTheGridOnlyWhereACallWould) {
  const Occluder occ(street());
  const Bounds3 ground = {{0, 0, 0.01}, {12, 12, 0.01}};
  const Point3 sun = {0.3, 0.9, 0.3};
  EXPECT_GT(occ.parallel_rays(ground, 60000, sun, inf, 60000).bytes(), 0u);
  EXPECT_EQ(occ.parallel_rays(ground, 60000, sun, inf, 100).bytes(), 0u);  // a call of 100 rays walks
  EXPECT_EQ(occ.parallel_rays(ground, 60000, sun, inf, 60000, 1000).bytes(), 0u);
  std::vector<Point3> origins;
  for (int i = 0; i < 240; ++i) {
    for (int j = 0; j < 240; ++j) origins.push_back({0.05 * i - 0.5, 0.05 * j, 0.01});  // some outside the box
  }
  for (const std::size_t per_call : {std::size_t{60000}, std::size_t{100}}) {
    const Occluder::ParallelRays rays = occ.parallel_rays(ground, 60000, sun, inf, per_call);
    Hits got(origins.size(), 2);
    rays.any_hit(origins, got);
    EXPECT_EQ(got, walked(occ, origins, sun, inf)) << per_call;
    Hits wrong_size(3);
    EXPECT_THROW(rays.any_hit(origins, wrong_size), std::invalid_argument);
  }
}

// A grid set up within a memory limit never holds more than the limit, all of it
// counted, so a caller sharing one budget among suns cannot overspend it.
TEST(OccluderSweepChoice, SetUpWithinALimitHoldsNoMoreThanIt) {
  const Occluder occ(street());
  const Bounds3 ground = {{0, 0, 0.01}, {12, 12, 0.01}};
  const Point3 sun = {0.3, 0.9, 0.3};
  const std::size_t whole = occ.parallel_rays(ground, 60000, sun, inf, 60000).bytes();
  ASSERT_GT(whole, 64u);
  for (const std::size_t limit : {whole, whole - 1, whole - 16, whole / 2, std::size_t{1}, std::size_t{0}}) {
    const Occluder::ParallelRays rays = occ.parallel_rays(ground, 60000, sun, inf, 60000, limit);
    EXPECT_LE(rays.bytes(), limit) << "limit " << limit << " of " << whole;
  }
  EXPECT_EQ(occ.parallel_rays(ground, 60000, sun, inf, 60000, whole).bytes(), whole);
}

// The occluder's own choice between grid and walk, over a grid of samples as an
// assessment lays them and from several threads at once.
TEST(OccluderSweepChoice, TowardsOneSunAnswersAsTheWalkFromManyThreads) {
  const Occluder occ(street());
  std::vector<Point3> origins;
  for (int i = 0; i < 240; ++i) {
    for (int j = 0; j < 240; ++j) origins.push_back({0.05 * i, 0.05 * j, 0.01});
  }
  const Point3 suns[] = {{0.3, 0.9, 0.3}, {0.1, 0.4, 0.9}, {-0.6, 0.5, 0.6}, {0.0, 0.0, 1.0}};
  std::vector<Hits> expected, got(std::size(suns));
  for (const Point3& sun : suns) expected.push_back(walked(occ, origins, sun, inf));
  std::vector<std::thread> threads;
  for (std::size_t s = 0; s < std::size(suns); ++s) {
    threads.emplace_back([&, s] {
      got[s].assign(origins.size(), 2);
      occ.any_hit_towards(origins, suns[s], inf, got[s]);
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t s = 0; s < std::size(suns); ++s) {
    EXPECT_EQ(got[s], expected[s]) << "sun " << s;
    EXPECT_GT(std::count(expected[s].begin(), expected[s].end(), 1), 1000) << "sun " << s;
  }
}

}  // namespace
}  // namespace quembra::core
