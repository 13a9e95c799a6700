// Site geometry: dissolving a street block of touching lots into one outline, and
// MGA round trips as the sheets project every fetched vertex.
#include <benchmark/benchmark.h>

#include <vector>

#include "site/plane/frames.hpp"
#include "site/plane/plane.hpp"

namespace {

using quembra::site::Point2;
using quembra::site::Ring;

// Two rows of 100 lots, 12 by 40 m, each sharing its sides with its neighbours.
std::vector<Ring> block_of_lots() {
  std::vector<Ring> lots;
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 100; ++i) {
      const double x = 12.0 * i, y = 40.0 * row;
      lots.push_back({{x, y}, {x + 12.0, y}, {x + 12.0, y + 40.0}, {x, y + 40.0}});
    }
  }
  return lots;
}

void BM_Dissolve200Lots(benchmark::State& state) {
  const auto lots = block_of_lots();
  for (auto _ : state) {
    auto outline = quembra::site::dissolve(lots);
    if (outline.size() != 1) state.SkipWithError("the block did not dissolve into one outline");
    benchmark::DoNotOptimize(outline);
  }
}
BENCHMARK(BM_Dissolve200Lots)->Unit(benchmark::kMillisecond);

void BM_MgaRoundTrip(benchmark::State& state) {
  double lon = 151.2, lat = -33.9;
  for (auto _ : state) {
    const Point2 en = quembra::site::lonlat_to_mga(lon, lat, 56);
    const Point2 back = quembra::site::mga_to_lonlat(en[0], en[1], 56);
    benchmark::DoNotOptimize(back);
    lon = 151.2 + (back[0] - 151.2) * 0.5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MgaRoundTrip);

}  // namespace

BENCHMARK_MAIN();
