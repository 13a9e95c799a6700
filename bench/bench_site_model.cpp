// The neighbourhood model at the sizes a site meets: the street blocks of 3,000
// lots, 20,000 kerb corners read off a square kilometre of 1 m contours, and
// 2,000 footprints (1 % of them refused as drawn) created in the in-process
// Archicad stand-in, counting the requests the halving costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "archicad/connection.hpp"
#include "sheets/neighbourhood/context_ground.hpp"
#include "sheets/neighbourhood/context_slabs.hpp"
#include "sheets/placement/datum_storey.hpp"
#include "sheets/placement/site_frame.hpp"
#include "sheets/neighbourhood/street_blocks.hpp"
#include "in_process_archicad.hpp"
#include "simulator.hpp"
#include "site/bundles/features.hpp"
#include "site/plane/frames.hpp"

namespace {

using namespace quembra;
using archicad::Json;
using core::Point2;
using core::Ring;

constexpr double LON = 151.2053, LAT = -33.892;

// No project location is given here, so the frame rests on the coordinates alone.
sheets::Frame frame() { return sheets::frame_for(nullptr, {LON, LAT}, "site"); }

// 60 blocks of 50 lots, 10 m by 30 m, two rows back to back, streets 20 m wide.
site::FeatureCollection three_thousand_lots(const sheets::Frame& f) {
  std::vector<site::Feature> lots;
  for (int block = 0; block < 60; ++block) {
    // Six blocks to a row. The pitch of 270 m is 25 lots of 10 m plus a 20 m street, and 80 m is
    // two lots of 30 m plus a street. Block 59 falls in column 5, row 9, and starts at (550, 320).
    const double bx = (block % 6) * 270.0 - 800.0, by = (block / 6) * 80.0 - 400.0;
    for (int i = 0; i < 50; ++i) {
      // The first 25 lots form the front row and the rest the back row: lot 30 sits at column 5 of
      // the second, 50 m along and 30 m up from the block's corner.
      const double x = bx + (i % 25) * 10.0, y = by + (i / 25) * 30.0;
      nlohmann::ordered_json ring = nlohmann::ordered_json::array();
      // The first corner is repeated at the end because a GeoJSON polygon ring must be closed.
      for (const Point2& p : Ring{{x, y}, {x + 10, y}, {x + 10, y + 30}, {x, y + 30}, {x, y}}) {
        const Point2 ll = f.unproject(p[0], p[1]);
        ring.push_back({ll[0], ll[1]});
      }
      lots.push_back({{"type", "Feature"},
                      {"properties", {{"lotidstring", std::to_string(i) + "//DP" + std::to_string(block)}}},
                      {"geometry", {{"type", "Polygon"}, {"coordinates", {ring}}}}});
    }
  }
  return site::collection_of(lots);
}

void BM_StreetBlocksOf3000Lots(benchmark::State& state) {
  const sheets::Frame f = frame();
  const site::FeatureCollection lots = three_thousand_lots(f);
  const Point2 c = site::lonlat_to_mercator(LON, LAT);
  // These are Mercator metres, stretched by 1/cos(latitude): at this latitude 1,200 of them cover
  // about 996 m of ground. The lots reach 800 m from the frame's zero, so widening the blocks soon
  // calls for a larger extent.
  const site::Extent extent(c[0] - 1200, c[1] - 1200, c[0] + 1200, c[1] + 1200);
  std::size_t blocks = 0;
  for (auto _ : state) {
    // The empty collection leaves the lots as the one set of features the blocks can be found
    // from.
    const sheets::StreetBlocks found = sheets::street_blocks(extent, site::empty(), lots, f);
    blocks = found.rings.size();
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_StreetBlocksOf3000Lots)->Unit(benchmark::kMillisecond);

// 1 m contours 5 m apart, waved, over a square kilometre, a vertex every metre.
std::vector<site::LevelLine> square_kilometre_of_1m_contours() {
  std::vector<site::LevelLine> contours;
  // The phase moves by 0.2 from one level to the next, which shifts neighbouring waves by at most
  // 1.2 m against each other. The 5 m spacing therefore never falls below about 3.8 m, and no two
  // contours cross.
  for (int level = 0; level < 200; ++level) {
    std::vector<Point2> points;
    for (int x = -500; x <= 500; ++x)
      points.push_back({static_cast<double>(x), -500.0 + 5.0 * level + 6.0 * std::sin(x / 41.0 + level * 0.2)});
    contours.emplace_back(static_cast<double>(level), std::move(points));
  }
  return contours;
}

void BM_KerbCornerGroundReads20000(benchmark::State& state) {
  // Built once outside the loop, so the timing covers the reads and not the setup.
  const sheets::ContextGround ground(square_kilometre_of_1m_contours(), 1.0);
  // The fixed seed keeps the corners the same from pass to pass, and the range stops 5 m short of
  // the contours' ends at x = 500 and x = -500.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> across(-495.0, 495.0);
  std::vector<Point2> corners(20000);
  for (Point2& p : corners) p = {across(random), across(random)};
  for (auto _ : state) {
    double sum = 0.0;
    for (const Point2& p : corners) sum += ground.at(p) + sheets::KERB_M;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corners.size()));
}
BENCHMARK(BM_KerbCornerGroundReads20000)->Unit(benchmark::kMillisecond);

using bench::InProcess;

void BM_CreateSlabs2000OnePercentBad(benchmark::State& state) {
  std::vector<sheets::Slab> slabs;
  for (int i = 0; i < 2000; ++i) {
    const double x = (i % 50) * 15.0, y = (i / 50) * 15.0;
    Ring outline = {{x, y}, {x + 10, y}, {x + 10, y + 8}, {x + 4, y + 8}, {x + 4, y + 12}, {x, y + 12}};
    // Remainder 37 picks 20 of the 2,000. The extra point goes between the first two corners,
    // halfway along the 10 m edge, so the shape itself is unchanged.
    if (i % 100 == 37) outline.insert(outline.begin() + 1, {x + 5, y});  // a collinear node
    slabs.emplace_back(outline, std::vector<Ring>{}, 0.0, 6.2, "SA NEIGHBOUR 2 STOREY (ASSUMED)");
  }
  long long requests = 0, made = 0, simplified = 0;
  for (auto _ : state) {
    state.PauseTiming();
    archicad_sim::Simulator sim;
    auto transport = std::make_shared<InProcess>(sim);
    archicad::ArchicadConnection connection(transport);
    sheets::on_the_floor_plan(connection);
    // Counted from here so that the switch to the floor plan is left out of the halving's cost.
    const long long before = transport->requests;
    state.ResumeTiming();
    const auto created = sheets::create_slabs(sheets::send_through_the_addon(connection, 1, 0), slabs);
    // These three hold the last pass's values, as each pass starts from an empty count.
    requests = transport->requests - before;
    made = static_cast<long long>(created->made.size());
    simplified = created->simplified;
  }
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["made"] = static_cast<double>(made);
  state.counters["simplified"] = static_cast<double>(simplified);
}
BENCHMARK(BM_CreateSlabs2000OnePercentBad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
