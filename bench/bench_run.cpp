// `orvant run` end to end, as a user starts it: wall time and the child's peak
// resident memory, on the example building and on a generated block of 200 flats;
// and the IFC read and the scene alone on the example's plate repeated.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/ingest/scene_fixture.hpp"
#include "example_building.hpp"
#include "ingest/ifc_reader.hpp"
#include "ingest/scene.hpp"

extern char** environ;

namespace {

const std::filesystem::path SOURCE = std::filesystem::path(__FILE__).parent_path().parent_path();

// The executable sits beside this program's build folder: build/bench -> build/src/orvant.
std::filesystem::path orvant() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "orvant";
}

// Ten storeys of a double-loaded slab, ten flats a side: north flats look over their
// balconies, south flats look south; a neighbour block stands to the north-west.
// Further blocks of 200 flats stand in a row to the east.
quembra::ingest::IfcModel generated_blocks(int blocks, const std::string& file) {
  using core_box = quembra::core::TriangleMesh (*)(const quembra::core::Point3&, const quembra::core::Point3&);
  const core_box box = quembra::core::box;
  quembra::testing::ModelBuilder model;
  constexpr double W = 8.0, D = 8.0, H = 3.0, T = 0.2, PITCH = 12 * W;
  int serial = 0;
  // Built with += : g++ 12 warns falsely on a literal added to a string.
  const auto cat = [](std::string_view a, std::string_view b) {
    std::string out(a);
    out += b;
    return out;
  };
  const auto id = [&] { return cat("E", std::to_string(++serial)); };
  for (int block = 0; block < blocks; ++block) {
    const double x0 = block * PITCH;
    const std::string prefix = block == 0 ? "" : cat(cat("B", std::to_string(block + 1)), " ");
    for (int level = 0; level < 10; ++level) {
      const double z = level * H;
      const std::string storey = cat("L", std::to_string(level + 1));
      const std::string named = prefix + storey;
      model.add({id(), "IfcSlab", box({x0, -D, z - 0.3}, {x0 + 10 * W, D, z}), named + " floor", "", "Slabs", storey});
      model.add({id(), "IfcWall", box({x0, D, z}, {x0 + 10 * W, D + T, z + 2.7}), named + " north wall", "", "Walls",
                 storey});
      model.add({id(), "IfcWall", box({x0, -D - T, z}, {x0 + 10 * W, -D, z + 2.7}), named + " south wall", "", "Walls",
                 storey});
      for (int flat = 0; flat < 10; ++flat) {
        const double x = x0 + flat * W;
        for (const int side : {1, -1}) {
          const std::string name = cat(cat(named, side > 0 ? "N" : "S"), std::to_string(flat + 1));
          const double y0 = side > 0 ? 0.0 : -D;
          model.add({id(), "IfcSpace", box({x + T, y0 + T, z}, {x + W - T, y0 + D - T, z + 2.7}), name, "Living Room",
                     "Zones", storey});
          const double face = side > 0 ? D : -D - T;
          model.add({id(), "IfcWindow", box({x + 2, face, z + 0.9}, {x + 5, face + T, z + 2.4}), cat("W", name), "",
                     "Windows", storey});
          if (side > 0)
            model.add({id(), "IfcSlab", box({x + 1, D + T, z - 0.2}, {x + 7, D + 1.7, z}), cat("Balcony ", name), "",
                       "Slabs", storey});
        }
      }
    }
  }
  model.add({"NB", "IfcBuildingElementProxy", box({-40, 30, 0}, {10, 45, 24}), "Neighbour", "", "Context"});
  return model.build(file);
}

std::filesystem::path generated_block() {
  const auto path = std::filesystem::temp_directory_path() / "orvant-bench-block.qmb";
  quembra::testing::write_as_native(generated_blocks(1, path.filename().string()), path);
  return path;
}

// The example's plate as blocks of ten storeys (forty flats a block), as IFC.
std::filesystem::path plate_ifc(const quembra::example::ExampleSize& size) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("orvant-bench-plate-" + std::to_string(size.flats()) + "-" + std::to_string(getpid()) + ".ifc");
  std::ofstream(path, std::ios::binary) << quembra::example::example_ifc(size);
  return path;
}

quembra::example::ExampleSize plate_of(const benchmark::State& state) {
  return {.blocks = static_cast<int>(state.range(0)) / 40, .storeys = 10};
}

// The IFC read alone, the largest part of a run, on the plate repeated.
void BM_ReadPlate(benchmark::State& state) {
  const auto path = plate_ifc(plate_of(state));
  std::size_t elements = 0;
  for (auto _ : state) elements = quembra::ingest::read_model(path).elements().size();
  std::filesystem::remove(path);
  state.counters["elements"] = static_cast<double>(elements);
}

// The scene alone, in process: how it grows with the number of flats, on the
// plate read from IFC.
void BM_BuildScene(benchmark::State& state) {
  const quembra::example::ExampleSize size = plate_of(state);
  const auto path = plate_ifc(size);
  const auto model = quembra::ingest::read_model(path);
  std::filesystem::remove(path);
  const quembra::ingest::SceneConfig config{.timezone = "Australia/Sydney"};
  std::size_t flats = 0;
  for (auto _ : state) {
    const quembra::ingest::Scene scene = quembra::ingest::build_scene(model, config);
    flats = scene.window_samples.unique_parents().size();
  }
  if (flats != static_cast<std::size_t>(size.flats())) state.SkipWithError("the scene lost flats");
  state.counters["flats"] = static_cast<double>(flats);
}

void BM_Run(benchmark::State& state, const std::filesystem::path& model) {
  const std::string executable = orvant().string();
  if (!std::filesystem::exists(executable) || !std::filesystem::exists(model)) {
    state.SkipWithError("orvant or the model is missing");
    return;
  }
  const auto out = std::filesystem::temp_directory_path() / "orvant-bench-run";
  std::vector<std::string> arguments{executable,
                                     "run",
                                     model.string(),
                                     "-z",
                                     "Australia/Sydney",
                                     "--csv",
                                     (out / "r.csv").string(),
                                     "--json",
                                     (out / "r.json").string()};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  long peak_kb = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("could not start orvant");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("orvant run failed");
      break;
    }
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
  std::filesystem::remove_all(out);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Run, example_12_flats, SOURCE / "examples" / "apartments.ifc")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Run, block_200_flats, generated_block())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK(BM_ReadPlate)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildScene)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
