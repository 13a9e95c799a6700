// The densest Context Analysis sheet (3,000 lots, 600 road pieces, 2,000
// buildings, 1,500 trees, 300 stops, 200 neighbours) and four 2 MB aerial tiles
// written into a worksheet of the in-process Archicad stand-in: the requests,
// the bytes each way and the time the flush takes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../tests/sheets/support/dense_bundles.hpp"
#include "studies/drawing/attributes.hpp"
#include "archicad/connection.hpp"
#include "sheets/context/context_drawing.hpp"
#include "archicad/databases.hpp"
#include "sheets/drawing/drawing_flush.hpp"
#include "cli/naming.hpp"
#include "in_process_archicad.hpp"
#include "simulator.hpp"

namespace {

using namespace quembra;

constexpr int TILES = 4;
// 2 shifted left by 20 bits is 2,097,152 bytes.
constexpr std::size_t TILE_BYTES = 2u << 20;
const std::string WORKSHEET = "5A1E0007-0000-4000-8000-000000000020";

// The figures refer to tiles by path, so the caller keeps the folder until the last flush is over.
sheets::Drawing dense_sheet(const std::filesystem::path& folder) {
  const sheets::Frame frame = sheets::dense::frame();
  sheets::Drawing d = sheets::context_drawing(sheets::dense::context(frame), frame);
  // One repeated byte is no real JPEG despite the file name; the tile stands for its size, not for
  // a picture.
  const std::string tile(TILE_BYTES, '\x5a');
  for (int i = 0; i < TILES; ++i) {
    const auto path = folder / ("aerial_0_" + std::to_string(i) + ".jpg");
    // The unnamed stream closes at the end of this statement, so the tile is complete on disk
    // before the figure names it.
    std::ofstream(path, std::ios::binary) << tile;
    // Steps of 200 match the size of 200, so the tiles stand edge to edge, the last starting at x
    // = 200.
    d.figure("aerial", path.string(), {-400.0 + 200.0 * i, -300.0}, 200.0, 600.0);
  }
  return d;
}

void BM_FlushDenseContextSheet(benchmark::State& state) {
  // The prefix outlasts this function unless it is put back, which happens after the loop.
  cli::set_prefix(std::string{cli::SITE_PREFIX});
  const auto folder = std::filesystem::temp_directory_path() / "quembra-bench-site-flush";
  std::filesystem::create_directories(folder);
  const sheets::Drawing d = dense_sheet(folder);
  long long requests = 0, sent = 0, received = 0;
  sheets::FlushCounts counts;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh simulator for each pass keeps one flush from meeting the elements of the one before.
    auto sim = std::make_unique<archicad_sim::Simulator>();
    auto transport = std::make_shared<bench::InProcess>(*sim);
    archicad::ArchicadConnection connection(transport);
    archicad::activate(connection, WORKSHEET, "Worksheet");
    const studies::Attributes attributes = studies::attributes(connection);
    // Taken after the worksheet is activated and the attributes are read, so those requests stay
    // out of the counters.
    const long long before = transport->requests, sent_before = transport->bytes_sent,
                    received_before = transport->bytes_received;
    state.ResumeTiming();
    counts = sheets::flush(connection, d, attributes);
    state.PauseTiming();
    // Assigned, not added up: the counters show the last pass rather than the sum of three.
    requests = transport->requests - before;
    sent = transport->bytes_sent - sent_before;
    received = transport->bytes_received - received_before;
    // The simulator is torn down while the clock is stopped.
    sim.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  cli::set_prefix(std::string{cli::DEFAULT_PREFIX});
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["MB_sent"] = static_cast<double>(sent) / 1e6;
  state.counters["MB_received"] = static_cast<double>(received) / 1e6;
  state.counters["fills"] = counts.fills;
  state.counters["polylines"] = counts.polylines;
  state.counters["texts"] = counts.texts;
  state.counters["pictures"] = counts.pictures;
}
BENCHMARK(BM_FlushDenseContextSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
