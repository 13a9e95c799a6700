// The fetch of one site against the open-data fixture with the services' own
// pace scripted (300 ms an ArcGIS page, 1 s an Overpass answer, 400 ms an aerial
// tile): each run in-process, and `orvant site --fetch-only` as a child. A run
// should last about its slowest chain of requests, not their sum.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fixture.hpp"
#include "site/fetch_runs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quembra;

const std::string PAIR = "12-14 Example St, Sampleville NSW 2000";

void pace(site_fixture::Fixture& fixture) {
  for (const char* route : {"/spatial", "/planning", "/council"}) fixture.latency(route, 0.3);
  for (const char* route : {"/m1", "/m2", "/m3", "/m4", "/m5", "/m6", "/local"}) fixture.latency(route, 1.0);
  fixture.latency("/imagery", 0.4);
}

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("bench-site-fetch-" + name + "-" + std::to_string(::getpid()));
}

// Requests, the server time they took together and the most at once, over the
// requests logged since `first`.
void count(benchmark::State& state, const site_fixture::Fixture& fixture, std::size_t first) {
  const auto requests = fixture.requests();
  double server_s = 0.0;
  for (std::size_t i = first; i < requests.size(); ++i) server_s += requests[i].end_s - requests[i].arrival_s;
  const double runs = static_cast<double>(state.iterations());
  state.counters["requests"] = static_cast<double>(requests.size() - first) / runs;
  state.counters["server_s"] = server_s / runs;
  state.counters["peak_in_flight"] = fixture.peak_in_flight();
}

template <typename Run>
void in_process(benchmark::State& state, Run run) {
  site_fixture::Fixture fixture({.data = site_fixture::data_set("sampleville")});
  pace(fixture);
  const site::Http http(site::ServiceSettings::from_variables(fixture.environment()));
  const fs::path folder = scratch("run"), cache = scratch("cache");
  const std::size_t first = fixture.requests().size();
  for (auto _ : state) {
    fs::remove_all(cache);  // every run asks Overpass afresh
    run(http, folder, cache);
  }
  count(state, fixture, first);
  fs::remove_all(folder);
  fs::remove_all(cache);
}

void BM_ContextRun(benchmark::State& state) {
  in_process(state, [](const site::Http& http, const fs::path& folder, const fs::path& cache) {
    benchmark::DoNotOptimize(
        site::run_context(http, PAIR, {.out_dir = folder, .with_aerial = true, .key = std::nullopt, .cache = cache}));
  });
}
BENCHMARK(BM_ContextRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SiteRun(benchmark::State& state) {
  in_process(state, [](const site::Http& http, const fs::path& folder, const fs::path& cache) {
    benchmark::DoNotOptimize(
        site::run_site(http, PAIR, {.out_dir = folder, .with_aerial = true, .key = std::nullopt, .cache = cache}));
  });
}
BENCHMARK(BM_SiteRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SummaryRun(benchmark::State& state) {
  in_process(state, [](const site::Http& http, const fs::path& folder, const fs::path&) {
    benchmark::DoNotOptimize(site::run_summary(http, PAIR, folder));
  });
}
BENCHMARK(BM_SummaryRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ModelRun(benchmark::State& state) {
  in_process(state, [](const site::Http& http, const fs::path& folder, const fs::path& cache) {
    benchmark::DoNotOptimize(site::run_model(http, PAIR, {.out_dir = folder, .cache = cache}));
  });
}
BENCHMARK(BM_ModelRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole fetch-only road, the three bundles and the model, as a child.
void BM_FetchOnlyChild(benchmark::State& state) {
  site_fixture::Fixture fixture({.data = site_fixture::data_set("sampleville")});
  pace(fixture);
  const fs::path folder = scratch("child"), home = scratch("home"), local = scratch("local");
  std::string command = "env -u TFNSW_API_KEY ORVANT_RUN_CLI=1 HOME='" + home.string() + "' LOCALAPPDATA='" +
                        local.string() + "'";
  for (const auto& [name, value] : fixture.environment()) command += " " + name + "='" + value + "'";
  command += " '" QUEMBRA_ORVANT "' site '" + PAIR + "' --fetch-only --model --out '" + folder.string() +
             "' > /dev/null 2>&1";
  const std::size_t first = fixture.requests().size();
  for (auto _ : state) {
    fs::remove_all(local);
    if (std::system(command.c_str()) != 0) state.SkipWithError("orvant site --fetch-only failed");
  }
  count(state, fixture, first);
  for (const fs::path& path : {folder, home, local}) fs::remove_all(path);
}
BENCHMARK(BM_FetchOnlyChild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
