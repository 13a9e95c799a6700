// The Context Analysis and Site Analysis sheets composed from a dense synthetic
// neighbourhood (3,000 lots, 600 road pieces, 2,000 buildings, 1,500 trees,
// 300 stops, 200 neighbours within 70 m), with the label placer's share of the time.
#include <benchmark/benchmark.h>

#include "../tests/sheets/support/dense_bundles.hpp"
#include "sheets/context/context_drawing.hpp"
#include "sheets/site/site_drawing.hpp"

namespace {

using namespace quembra::sheets;

template <class Compose>
void run(benchmark::State& state, Compose compose) {
  double placer_s = 0.0;
  std::size_t elements = 0;
  for (auto _ : state) {
    quembra::studies::Placer placer;
    const quembra::sheets::Drawing d = compose(placer);
    placer_s += std::chrono::duration<double>(placer.busy()).count();
    elements = d.fills().size() + d.lines().size() + d.texts().size();
    benchmark::DoNotOptimize(elements);
  }
  state.counters["placer_s"] = benchmark::Counter(placer_s, benchmark::Counter::kAvgIterations);
  state.counters["elements"] = static_cast<double>(elements);
}

void BM_ContextDrawing(benchmark::State& state) {
  const Frame frame = dense::frame();
  const quembra::site::ContextBundle bundle = dense::context(frame);
  run(state, [&](quembra::studies::Placer& placer) { return context_drawing(bundle, frame, &placer); });
}
BENCHMARK(BM_ContextDrawing)->Unit(benchmark::kMillisecond);

void BM_SiteDrawing(benchmark::State& state) {
  const Frame frame = dense::frame();
  const quembra::site::SiteBundle bundle = dense::site_bundle(frame);
  run(state, [&](quembra::studies::Placer& placer) { return site_drawing(bundle, frame, std::nullopt, &placer); });
}
BENCHMARK(BM_SiteDrawing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
