// OpenStreetMap answers as the site sheet and the neighbourhood model read them:
// merging a sheet's council and OpenStreetMap trees, and the footprints of a
// neighbourhood half a kilometre each way.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/services/osm.hpp"
#include "site/services/trees.hpp"

namespace {

using nlohmann::json;
using quembra::site::Tree;

// Trees scattered over a 300 m square; every other OpenStreetMap tree sits
// within a metre of a council tree.
std::pair<std::vector<Tree>, std::vector<Tree>> trees(int count) {
  // The fixed seed repeats the same trees on every run of a build, so timings can be compared.
  std::mt19937 random(7);
  // Metres become degrees at 111,320 to the degree on both axes. Jitter of up to 0.5 m on each
  // axis leaves a pair at most about 0.71 m apart.
  std::uniform_real_distribution<double> spread(0.0, 300.0 / 111320.0), jitter(-0.5 / 111320.0, 0.5 / 111320.0);
  std::vector<Tree> council, osm;
  for (int i = 0; i < count; ++i) council.emplace_back(151.2 + spread(random), -33.9 + spread(random));
  for (int i = 0; i < count; ++i) {
    // Even indices reuse the council tree of the same index, so the council list must be filled
    // first; 1000 trees give 500 such pairs.
    if (i % 2 == 0) osm.emplace_back(council[i].lon() + jitter(random), council[i].lat() + jitter(random));
    else osm.emplace_back(151.2 + spread(random), -33.9 + spread(random));
  }
  return {council, osm};
}

void BM_MergeTrees1000And1000(benchmark::State& state) {
  // Made before the loop, so that only the merge is timed.
  const auto [council, osm] = trees(1000);
  for (auto _ : state) {
    auto merged = quembra::site::merge_trees(council, osm);
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_MergeTrees1000And1000)->Unit(benchmark::kMillisecond);

json square(double lon, double lat, double side) {
  json geometry = json::array();
  // The fifth corner repeats the first to close the ring, and footprints() relies on it when it
  // reads corners[k + 1].
  for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {side, 0.0}, {side, side}, {0.0, side}, {0.0, 0.0}})
    geometry.push_back({{"lon", lon + dx}, {"lat", lat + dy}});
  return geometry;
}

// 4,500 house ways and 500 courtyard relations of four member ways and a hole.
json footprints() {
  json elements = json::array();
  const double step = 1e-4;
  for (int i = 0; i < 4500; ++i) {
    // Seventy houses to a row: i = 75 falls in column 5 of row 1. Sides of 0.6 of a step keep
    // neighbours from touching.
    const double lon = 151.2 + (i % 70) * step, lat = -33.9 + (i / 70) * step;
    elements.push_back({{"type", "way"},
                        {"id", i},
                        {"tags", {{"building", "house"}, {"building:levels", "2"}}},
                        {"geometry", square(lon, lat, 0.6 * step)}});
  }
  for (int i = 0; i < 500; ++i) {
    // The courtyard blocks start east of the last house column, 25 to a row, with one step between
    // them.
    const double lon = 151.3 + (i % 25) * 4 * step, lat = -33.9 + (i / 25) * 4 * step, s = 3 * step;
    const json corners = square(lon, lat, s);
    json members = json::array();
    // Each side is its own two-point way, so the outer ring has to be joined from four pieces; k =
    // 3 ends on the repeated first corner.
    for (int k = 0; k < 4; ++k)
      members.push_back({{"type", "way"},
                         {"ref", 10000 + 4 * i + k},
                         {"role", "outer"},
                         {"geometry", json::array({corners[k], corners[k + 1]})}});
    // The hole is the middle third of the block, already closed in a single way.
    members.push_back({{"type", "way"},
                       {"ref", 20000 + i},
                       {"role", "inner"},
                       {"geometry", square(lon + s / 3, lat + s / 3, s / 3)}});
    elements.push_back({{"type", "relation"},
                        {"id", 30000 + i},
                        {"tags", {{"type", "multipolygon"}, {"building", "yes"}, {"building:levels", "5"}}},
                        {"members", members}});
  }
  return {{"elements", elements}};
}

void BM_Buildings5000(benchmark::State& state) {
  const json answer = footprints();
  for (auto _ : state) {
    auto found = quembra::site::buildings_in(answer);
    // 4500 ways and 500 relations: a relation counts once, however many members it has.
    if (found.size() != 5000) state.SkipWithError("not every footprint came back");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Buildings5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
