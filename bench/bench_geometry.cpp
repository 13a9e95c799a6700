// The whole-model array operations (concatenation and transforms of a building's
// meshes) and one assessment's sun positions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/mesh.hpp"
#include "core/primitives.hpp"
#include "core/solar.hpp"

namespace {

using namespace quembra::core;

// Lays the boxes in rows of 100 on a 3 m grid. Each is 2 m wide, so a 1 m gap keeps neighbours
// from touching. The row comes from integer division: box 250 stands at x = 150, y = 6.
std::vector<TriangleMesh> boxes(int count) {
  std::vector<TriangleMesh> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double x = (i % 100) * 3.0;
    const double y = (i / 100) * 3.0;
    out.push_back(box({x, y, 0}, {x + 2, y + 2, 3}));
  }
  return out;
}

void BM_Concatenate(benchmark::State& state) {
  const auto parts = boxes(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TriangleMesh::concatenate(parts));
  // Items are triangles, 12 to a box, so 1,000 boxes count as 12,000 items an iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 12);
}
BENCHMARK(BM_Concatenate)->Arg(1000)->Arg(100000);

void BM_RotateAndTriangles(benchmark::State& state) {
  const auto parts = boxes(static_cast<int>(state.range(0)));
  // Joined ahead of the loop, so the timing holds only the rotation and the triangle list.
  const TriangleMesh whole = TriangleMesh::concatenate(parts);
  for (auto _ : state) benchmark::DoNotOptimize(whole.rotated_about_z(30.0).triangles());
  state.SetItemsProcessed(state.iterations() * state.range(0) * 12);
}
BENCHMARK(BM_RotateAndTriangles)->Arg(100000);

void BM_AssessmentSunPositions(benchmark::State& state) {
  using namespace std::chrono;
  for (auto _ : state) {
    // Built inside the loop, so the time zone work is timed with the sun positions.
    const auto times = assessment_times(2024y / June / 21, "Australia/Sydney", {9, 0}, {15, 0}, 10);
    benchmark::DoNotOptimize(solar_position(times, -33.87, 151.21).unit_vectors_enu());
  }
}
BENCHMARK(BM_AssessmentSunPositions);

}  // namespace

BENCHMARK_MAIN();
