// Ground levels, terrain level lines and lot envelopes at the sizes a
// neighbourhood model meets: a square kilometre of 1 m contours with a vertex
// every metre, and a few hundred lots around a site.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "site/plane/future.hpp"
#include "site/plane/ground.hpp"
#include "site/plane/mesh_lines.hpp"

namespace {

using quembra::site::LevelLine;
using quembra::site::Point2;
using quembra::site::Ring;

// A slope rising 1 m every 5 m northward, its contours waved, 200 lines of 1,001 vertices.
std::vector<LevelLine> square_kilometre() {
  std::vector<LevelLine> contours;
  for (int level = 0; level < 200; ++level) {
    std::vector<Point2> points;
    for (int x = -500; x <= 500; ++x) {
      points.push_back({static_cast<double>(x), -500.0 + 5.0 * level + 8.0 * std::sin(x / 37.0 + level * 0.3)});
    }
    contours.push_back({static_cast<double>(level), std::move(points)});
  }
  return contours;
}

void BM_GroundAt10000(benchmark::State& state) {
  const auto contours = square_kilometre();
  const quembra::site::Ground ground(contours, 1.0);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> across(-490.0, 490.0);
  std::vector<Point2> points(10000);
  for (Point2& p : points) p = {across(random), across(random)};
  for (auto _ : state) {
    double sum = 0.0;
    for (const Point2& p : points) sum += ground.at(p).value_or(0.0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_GroundAt10000)->Unit(benchmark::kMillisecond);

void BM_MeshLinesSquareKilometre(benchmark::State& state) {
  const auto contours = square_kilometre();
  const std::vector<Ring> site = {{{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}};
  const std::vector<Ring> outline = {{{-495, -495}, {495, -495}, {495, 495}, {-495, 495}}};
  std::size_t vertices = 0;
  for (auto _ : state) {
    const auto lines = quembra::site::mesh_lines(contours, site, outline, quembra::site::MESH_POINTS, 1.0);
    vertices = lines.vertices();
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_MeshLinesSquareKilometre)->Unit(benchmark::kMillisecond);

// 20 x 15 lots of 15 x 40 m around a site in the middle of the block.
void BM_Envelopes300Lots(benchmark::State& state) {
  std::vector<quembra::site::Lot> lots;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 15; ++j) {
      const double x = 15.0 * i, y = 40.0 * j;
      lots.emplace_back(std::to_string(i) + "/" + std::to_string(j),
                        Ring{{x, y}, {x + 15.0, y}, {x + 15.0, y + 40.0}, {x, y + 40.0}}, "R4", 25.0, 2.0);
    }
  }
  const std::vector<Ring> site = {{{150, 280}, {165, 280}, {165, 320}, {150, 320}}};
  for (auto _ : state) {
    const auto report = quembra::site::envelopes(lots, site);
    benchmark::DoNotOptimize(report.envelopes().size());
  }
}
BENCHMARK(BM_Envelopes300Lots)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
