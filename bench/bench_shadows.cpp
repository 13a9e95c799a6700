// The shadow study at a council submission's size: 2.25 million samples (a
// 1.5 km square at 1 m), three legend rows and three days at seven hours. Each
// stage is its own benchmark, run once, with the process's peak memory and the
// bytes it holds per sample-instant.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/analysis.hpp"
#include "core/instant.hpp"
#include "core/orientation.hpp"
#include "core/occluder.hpp"
#include "core/primitives.hpp"
#include "core/resources.hpp"
#include "core/shadow.hpp"
#include "core/shadow_plane.hpp"
#include "core/solar.hpp"

namespace {

namespace core = quembra::core;

constexpr double SPACING_M = 1.0;
constexpr double HALF_SIDE_M = 750.0;
// Three months by seven hours, the count instants() returns. Nothing ties the two together, so a
// change to the loops there needs the same change here, or report() divides by the wrong number.
constexpr std::size_t INSTANTS = 21;

// The order matters: BM_SunlitMatricesOfTheCast takes the first source as what stands and joins
// each later one to it, so the baseline must stay at index 0.
std::vector<core::ShadowSource> legend() {
  std::vector<core::TriangleMesh> context;
  for (int i = 0; i < 40; ++i) {
    const double x = -400.0 + 20.0 * i;
    // Boxes 12 m wide every 20 m leave gaps of 8 m. The height is 10 + (i % 5) * 6, so it cycles
    // through 10, 16, 22, 28 and 34 m.
    context.push_back(core::box({x, -200.0, 0.0}, {x + 12.0, -185.0, 10.0 + i % 5 * 6.0}));
  }
  return {{"EXISTING", "EXISTING", core::TriangleMesh::concatenate(std::span<const core::TriangleMesh>(context)),
           core::BASELINE},
          {"ENVELOPE", "ENVELOPE", core::box({-40, -30, 0}, {40, 30, 45}), core::SCENARIO},
          {"PROPOSED", "PROPOSED", core::box({-30, -20, 0}, {30, 20, 60}), core::SCENARIO}};
}

core::Bounds3 extent() { return {{-HALF_SIDE_M, -HALF_SIDE_M, 0.0}, {HALF_SIDE_M, HALF_SIDE_M, 60.0}}; }

// Moments and labels are filled in step, so an index into one fits the other. The labels hold the
// bare hour and repeat from day to day: index 0 and index 7 are both "9", in June and in
// September.
std::pair<std::vector<core::Instant>, std::vector<std::string>> instants() {
  const auto zone = core::resolve_timezone("Australia/Sydney");
  std::vector<core::Instant> moments;
  std::vector<std::string> labels;
  for (const unsigned month : {6u, 9u, 12u})
    for (int hour = 9; hour <= 15; ++hour) {
      moments.push_back(core::Instant::from_local(std::chrono::year{2024} / std::chrono::month{month} / 21,
                                                  core::ClockTime(hour, 0), zone));
      labels.push_back(std::to_string(hour));
    }
  return {moments, labels};
}

// The peak belongs to the whole process, so a stage run after a heavier one in the same process
// can show the earlier stage's peak. A reading that is not available counts as 0. With 2,250,000
// samples the divisor is 47.25 million, and a peak of 945 MB gives 20 bytes.
void report(benchmark::State& state, std::size_t samples) {
  const double peak = static_cast<double>(core::peak_memory_bytes().value_or(0));
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["bytes_per_sample_instant"] = peak / (static_cast<double>(samples) * INSTANTS);
}

void BM_LayGrid(benchmark::State& state) {
  std::size_t samples = 0;
  for (auto _ : state) {
    const auto grid = core::ground_plane_grid(extent(), 0.0, SPACING_M, 0.0);
    samples = grid.size();
    benchmark::DoNotOptimize(samples);
  }
  report(state, samples);
}
BENCHMARK(BM_LayGrid)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DrapeOntoTerrain(benchmark::State& state) {
  const auto grid = core::ground_plane_grid(extent(), 0.0, SPACING_M, 0.0);
  // The top face lies at 0 and covers the same square as extent(), so the terrain reaches as far
  // as the grid does.
  const core::TriangleMesh terrain = core::box({-HALF_SIDE_M, -HALF_SIDE_M, -2.0}, {HALF_SIDE_M, HALF_SIDE_M, 0.0});
  for (auto _ : state) {
    const auto draped = core::drape_onto_terrain(grid, terrain);
    benchmark::DoNotOptimize(draped.on_terrain.size());
  }
  report(state, grid.size());
}
BENCHMARK(BM_DrapeOntoTerrain)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CastThreeSourcesAt21Instants(benchmark::State& state) {
  const auto grid = core::ground_plane_grid(extent(), 0.0, SPACING_M, 0.0);
  const auto sources = legend();
  const auto [moments, labels] = instants();
  const core::SiteOrientation site(-33.87, 151.21, "Australia/Sydney", 0.0);
  // The sun vectors are worked out before the loop, which leaves the cast alone under the clock.
  const auto suns = site.sun_vectors(core::solar_position(moments, site.latitude_deg(), site.longitude_deg()));
  core::CastOptions options;
  options.edge_tolerance_m = 0.001;
  for (auto _ : state) {
    const auto series = core::cast_shadows(grid, sources, suns, moments, labels, SPACING_M, options);
    benchmark::DoNotOptimize(series.instants.size());
  }
  report(state, grid.size());
}
BENCHMARK(BM_CastThreeSourcesAt21Instants)->Iterations(1)->Unit(benchmark::kSecond);

// The cast's yardstick: the sunlit matrices it casts, against the occluders it
// builds (what stands, then what stands with each scenario), and nothing else.
void BM_SunlitMatricesOfTheCast(benchmark::State& state) {
  const auto grid = core::ground_plane_grid(extent(), 0.0, SPACING_M, 0.0);
  const auto sources = legend();
  const auto [moments, labels] = instants();
  const core::SiteOrientation site(-33.87, 151.21, "Australia/Sydney", 0.0);
  const auto suns = site.sun_vectors(core::solar_position(moments, site.latitude_deg(), site.longitude_deg()));
  std::vector<core::Occluder> occluders;
  // Three occluders come out of this: the existing buildings, those with the envelope, and those
  // with the proposal. A scenario is never cast without its surroundings.
  occluders.emplace_back(sources[0].mesh);
  for (std::size_t k = 1; k < sources.size(); ++k) {
    const std::vector<const core::TriangleMesh*> joined = {&sources[0].mesh, &sources[k].mesh};
    occluders.emplace_back(core::TriangleMesh::concatenate(joined));
  }
  for (auto _ : state) {
    for (const core::Occluder& occluder : occluders) {
      // The matrix goes out of scope before the next occluder's is built, so the loop holds one at
      // a time.
      const auto lit = core::sunlit_matrix(grid, occluder, suns);
      benchmark::DoNotOptimize(lit.rows());
    }
  }
  report(state, grid.size());
}
BENCHMARK(BM_SunlitMatricesOfTheCast)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
