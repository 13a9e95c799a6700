// Reading and tessellating the shared sample exports: time per read and the peak
// memory one read adds, beside the size of the triangle data it yields.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ingest/ifc_reader.hpp"

namespace {

std::filesystem::path sample(const std::string& name) {
  if (const char* env = std::getenv("QUEMBRA_SAMPLES"); env && *env) return std::filesystem::path(env) / "ifc" / name;
  return std::filesystem::path("/work/shared/samples/ifc") / name;
}

// A figure of /proc/self/status in kB (Linux): "VmHWM:" the peak resident set,
// "VmRSS:" the current one. Run one sample per process (--benchmark_filter) for a
// clean peak: freed heap stays resident.
long status_kb(const std::string& wanted) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == wanted) {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

void BM_ReadIfc(benchmark::State& state, const std::string& name) {
  const auto path = sample(name);
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("sample absent: " + path.string()).c_str());
    return;
  }
  double triangles_bytes = 0;
  // Taken at the first call: the harness calls again with more iterations.
  static const long before = status_kb("VmRSS:");
  for (auto _ : state) {
    const auto model = quembra::ingest::read_ifc(path);
    triangles_bytes = 0;
    for (const auto& e : model.elements()) {
      triangles_bytes += static_cast<double>(e.mesh().vertex_count() * sizeof(quembra::core::Point3) +
                                             e.mesh().triangle_count() * sizeof(quembra::core::Face));
    }
    benchmark::DoNotOptimize(model);
  }
  const double added_kb = static_cast<double>(status_kb("VmHWM:") - before);
  state.counters["peak_added_MB"] = added_kb / 1024.0;
  state.counters["triangle_data_MB"] = triangles_bytes / (1024.0 * 1024.0);
  state.counters["peak_over_triangles"] = added_kb * 1024.0 / triangles_bytes;
}

BENCHMARK_CAPTURE(BM_ReadIfc, archicad_house, std::string("AC20-FZK-Haus.ifc"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadIfc, ifc2x3_sample, std::string("tested_sample_project.ifc"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
