// The grid across one direction against the scalar walk, ray for ray, on scenes
// that sit on its edges: rays through edges and corners, origins on triangles,
// triangles edge-on to the rays, degenerate triangles, a site millions of metres
// out, limits, and the smallest calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "core/occluder.hpp"
#include "core/occluder_layout.hpp"
#include "core/primitives.hpp"
#include "core/ray_triangle.hpp"

namespace quembra::core {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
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
