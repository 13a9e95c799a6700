// A site sheet's label placement, ring sorting and hatching at the sizes of a
// busy 1:3000 sheet (2070 x 1782 m of ground).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "studies/drawing/placer.hpp"
#include "sheets/drawing/sheet_rings.hpp"

namespace {

using namespace quembra;
using namespace quembra::sheets;

constexpr double SCALE = 3000.0;
// Millimetres on paper to metres on the ground: 2.5 mm at 1:3000 is 7.5 m.
double mm(double value) { return value * SCALE / 1000.0; }

// Fills a placer with boxes of 6 to 36 m a side, standing for what a sheet already holds. It draws
// from the caller's generator and moves it on, so a different count also changes the labels made
// afterwards.
quembra::studies::Placer reserved(int count, std::mt19937& random) {
  std::uniform_real_distribution<double> x(0.0, 2070.0), y(0.0, 1782.0), size(mm(2.0), mm(12.0));
  quembra::studies::Placer p;
  for (int i = 0; i < count; ++i) p.reserve(x(random), y(random), size(random), size(random));
  return p;
}

void BM_PlaceLabels(benchmark::State& state) {
  std::mt19937 random(7);
  const quembra::studies::Placer base = reserved(2000, random);
  std::uniform_real_distribution<double> x(0.0, 2070.0), y(0.0, 1782.0), length(mm(8.0), mm(60.0));
  // Radians, a quarter turn either way.
  std::uniform_real_distribution<double> turn(-std::numbers::pi / 2.0, std::numbers::pi / 2.0);
  struct Label {
    double x, y, w, h, angle;
  };
  std::vector<Label> labels;
  // On the ground the labels are 24 to 180 m long and 16.5 m high.
  for (int i = 0; i < 5000; ++i) labels.push_back({x(random), y(random), length(random), mm(5.5), turn(random)});
  std::size_t placed = 0;
  for (auto _ : state) {
    // Each pass works on a copy, so it starts from the 2,000 reserved boxes and not from a placer
    // the previous pass has used.
    studies::Placer p = base;
    placed = 0;
    for (const Label& l : labels) placed += p.place(l.x, l.y, l.w, l.h, mm(4.0), mm(12.0), l.angle) ? 1 : 0;
    benchmark::DoNotOptimize(placed);
  }
  // The rate multiplies the labels by the iterations and divides by the time, and the inversion
  // turns that into seconds per label: 10 passes in 2 s are 50,000 labels, or 40 microseconds
  // each.
  state.counters["per_label"] = benchmark::Counter(
      static_cast<double>(labels.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["placed"] = static_cast<double>(placed);
}
BENCHMARK(BM_PlaceLabels)->Unit(benchmark::kMillisecond);

// A lot of 4 to 9 corners about (cx, cy), some with a courtyard.
std::vector<quembra::sheets::PlaneRing> lot(double cx, double cy, std::mt19937& random) {
  std::uniform_int_distribution<int> corners(4, 9);
  std::uniform_real_distribution<double> radius(8.0, 15.0);
  const int n = corners(random);
  quembra::sheets::PlaneRing outer;
  for (int i = 0; i < n; ++i) {
    // Corners go round at equal angles and only the radius varies, so the ring cannot cross
    // itself.
    const double a = 2.0 * std::numbers::pi * i / n;
    const double r = radius(random);
    outer.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  std::vector<quembra::sheets::PlaneRing> rings{outer};
  // About one lot in four gets a courtyard, wound against the outer ring. It fits inside even the
  // tightest lot: with four corners at radius 8 the sides pass 5.66 m from the centre, and the
  // courtyard's corners lie 2.83 m out.
  if (random() % 4 == 0) rings.push_back({{cx - 2, cy - 2}, {cx - 2, cy + 2}, {cx + 2, cy + 2}, {cx + 2, cy - 2}});
  return rings;
}

void BM_PolygonsOfLots(benchmark::State& state) {
  std::mt19937 random(11);
  std::vector<std::vector<sheets::PlaneRing>> lots;
  // Radii stay within 15 m and centres are 32 m apart, so neighbouring lots keep clear of each
  // other.
  for (int i = 0; i < 3000; ++i) lots.push_back(lot((i % 60) * 32.0, (i / 60) * 32.0, random));
  for (auto _ : state)
    for (const auto& rings : lots) benchmark::DoNotOptimize(sheets::polygons(rings));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lots.size()));
}
BENCHMARK(BM_PolygonsOfLots)->Unit(benchmark::kMillisecond);

// The same lots as one multipolygon, as a zoning layer hands them over.
void BM_PolygonsOfOneLayer(benchmark::State& state) {
  // The seed and the loop order must match BM_PolygonsOfLots for the lots to be the same.
  std::mt19937 random(11);
  std::vector<quembra::sheets::PlaneRing> rings;
  for (int i = 0; i < 3000; ++i)
    for (sheets::PlaneRing& r : lot((i % 60) * 32.0, (i / 60) * 32.0, random)) rings.push_back(std::move(r));
  for (auto _ : state) benchmark::DoNotOptimize(quembra::sheets::polygons(rings));
  // Items here are rings, courtyards included, whereas BM_PolygonsOfLots counts lots, so the two
  // rates do not compare directly.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rings.size()));
}
BENCHMARK(BM_PolygonsOfOneLayer)->Unit(benchmark::kMillisecond);

// 2 km2 of heritage: 2,000 items of 1,000 m2, hatched at 2.5 mm.
void BM_HatchHeritage(benchmark::State& state) {
  std::vector<quembra::sheets::PlaneRing> items;
  for (int i = 0; i < 2000; ++i) {
    // Items touch along a row, 40 m wide at a 40 m pitch, while rows are 15 m apart.
    const double x = (i % 50) * 40.0;
    const double y = (i / 50) * 40.0;
    items.push_back({{x, y}, {x + 40, y}, {x + 40, y + 25}, {x, y + 25}});
  }
  std::size_t segments = 0;
  for (auto _ : state) {
    // Reset so that the counter shows one pass and not the total of them all.
    segments = 0;
    for (const quembra::sheets::PlaneRing& ring : items)
      segments +=
          quembra::sheets::hatch_segments(std::span<const quembra::sheets::PlaneRing>(&ring, 1), mm(2.5)).size();
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_HatchHeritage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
