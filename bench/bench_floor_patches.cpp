// The floor drawings' own work against the cast it draws: 200 flats of 8 x 6 m
// at 0.25 m cells (153,600 cells), the patch shapes and the fill requests of 7
// instants, along cell edges and traced to the true shadow edge, beside the
// floor-patch cast of the same cells over 37 instants. The goal is drawing no
// longer than that cast.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "studies/apartments/floor_patches.hpp"
#include "box_mesh.hpp"
#include "core/analysis.hpp"
#include "core/occluder.hpp"
#include "core/sampling.hpp"

namespace {

using quembra::core::Face;
using quembra::core::Point3;

constexpr int COLUMNS = 20, STOREYS = 10;
constexpr double FLAT_X = 8.0, FLAT_Y = 6.0, STOREY_M = 3.0, SPACING = 0.25;
constexpr int INSTANTS = 37, DRAWN = 7;

using quembra::bench::add_box;

// Each flat a ceiling, three full walls and a parapet on its north side, so
// the low winter sun reaches a band of floor behind the parapet.
struct Scene {
  quembra::core::Occluder occluder;
  quembra::core::SamplePoints samples;
  std::vector<Point3> suns;
  std::vector<std::string> parents;
};

Scene make_scene() {
  std::vector<Point3> v;
  std::vector<Face> f;
  std::vector<Point3> cells, normals;
  std::vector<std::string> parents;
  for (int s = 0; s < STOREYS; ++s)
    for (int c = 0; c < COLUMNS; ++c) {
      const double x0 = c * FLAT_X, z0 = s * STOREY_M;
      add_box(v, f, {x0, 0, z0 + 2.7}, {x0 + FLAT_X, FLAT_Y, z0 + 3.0});
      add_box(v, f, {x0, -0.2, z0}, {x0 + FLAT_X, 0, z0 + 2.7});
      add_box(v, f, {x0 - 0.1, 0, z0}, {x0, FLAT_Y, z0 + 2.7});
      add_box(v, f, {x0 + FLAT_X, 0, z0}, {x0 + FLAT_X + 0.1, FLAT_Y, z0 + 2.7});
      add_box(v, f, {x0, FLAT_Y, z0}, {x0 + FLAT_X, FLAT_Y + 0.2, z0 + 0.9});
      const std::string id = "flat-" + std::to_string(s) + "-" + std::to_string(c);
      for (int i = 0; i < static_cast<int>(FLAT_X / SPACING); ++i)
        for (int j = 0; j < static_cast<int>(FLAT_Y / SPACING); ++j) {
          cells.push_back({x0 + (i + 0.5) * SPACING, (j + 0.5) * SPACING, z0 + 0.05});
          normals.push_back({0, 0, 1});
          parents.push_back(id);
        }
    }
  std::vector<Point3> suns;
  for (int k = 0; k < INSTANTS; ++k) {
    // From the north-east round to the north-west, peaking at 33 degrees.
    const double az = (45.0 + 270.0 * k / (INSTANTS - 1) - 180.0) * std::numbers::pi / 180.0;
    const double el = (12.0 + 21.0 * std::sin(std::numbers::pi * k / (INSTANTS - 1))) * std::numbers::pi / 180.0;
    suns.push_back({std::sin(az) * std::cos(el), std::cos(az) * std::cos(el), std::sin(el)});
  }
  return Scene{quembra::core::Occluder(quembra::core::TriangleMesh(v, f)),
               quembra::core::SamplePoints(cells, normals, parents), suns, parents};
}

Scene& scene() {
  static Scene made = make_scene();
  return made;
}

void BM_floor_patch_cast(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    auto sunlit = quembra::core::sunlit_matrix(s.samples, s.occluder, s.suns);
    benchmark::DoNotOptimize(sunlit);
  }
  state.counters["cells"] = static_cast<double>(s.samples.size());
}

// The patches and their fill requests of 7 instants, per flat.
void draw_requests(benchmark::State& state, bool traced) {
  Scene& s = scene();
  const auto sunlit = quembra::core::sunlit_matrix(s.samples, s.occluder, s.suns);
  const quembra::core::PlanTransform turn({{{1.0, 0.0}, {0.0, 1.0}}}, {250.0, -80.0}, 0.0);
  const std::size_t per_flat = s.samples.size() / (COLUMNS * STOREYS);
  std::size_t fills = 0;
  for (auto _ : state) {
    fills = 0;
    for (int d = 0; d < DRAWN; ++d) {
      const std::size_t column = static_cast<std::size_t>(d * (INSTANTS - 1) / (DRAWN - 1));
      quembra::core::InsideTest exact = nullptr;
      if (traced) {
        exact = [&, column](std::span<const Point3> points) {
          std::vector<std::uint8_t> blocked(points.size());
          s.occluder.any_hit_towards(points, s.suns[column], std::numeric_limits<double>::infinity(), blocked);
          std::vector<bool> lit(points.size());
          for (std::size_t i = 0; i < lit.size(); ++i) lit[i] = blocked[i] == 0;
          return lit;
        };
      }
      quembra::archicad::Json requests = quembra::archicad::Json::array();
      for (std::size_t from = 0; from < s.samples.size(); from += per_flat) {
        const std::vector<Point3> cells(s.samples.positions().begin() + static_cast<long>(from),
                                        s.samples.positions().begin() + static_cast<long>(from + per_flat));
        std::vector<bool> lit(per_flat);
        for (std::size_t i = 0; i < per_flat; ++i) lit[i] = sunlit(from + i, column) != 0;
        for (const auto& ring : quembra::studies::patch_shapes(cells, lit, SPACING, exact))
          requests.push_back(
              quembra::studies::patch_fill(ring, turn, 7, quembra::studies::PATCH_STYLE, std::nullopt, false, 2));
      }
      fills += requests.size();
      benchmark::DoNotOptimize(requests);
    }
  }
  state.counters["fills"] = static_cast<double>(fills);
}

void BM_patches_cell_edges(benchmark::State& state) { draw_requests(state, false); }
void BM_patches_traced(benchmark::State& state) { draw_requests(state, true); }

}  // namespace

BENCHMARK(BM_floor_patch_cast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_patches_cell_edges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_patches_traced)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
