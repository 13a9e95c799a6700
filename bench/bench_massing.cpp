// The massing study at district size: 8 towers among 500 context blocks, its
// three casts (facade, ground, Zones) against the bare sunlit matrix over the
// same samples; and a skin of 20,000 walls built in the in-process Archicad
// stand-in, counting the requests each step costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../tests/ingest/scene_fixture.hpp"
#include "archicad/connection.hpp"
#include "studies/massing/model_bands.hpp"
#include "core/analysis.hpp"
#include "core/solar.hpp"
#include "in_process_archicad.hpp"
#include "pipeline/pipeline.hpp"
#include "simulator.hpp"

namespace {

using namespace quembra;

// Writes the model under one fixed name in the temporary directory, so a later call replaces the
// file and both cast benchmarks run on the same district.
std::filesystem::path district() {
  const auto path = std::filesystem::temp_directory_path() / "orvant-bench-district.qmb";
  testing::ModelBuilder model;
  for (int t = 0; t < 8; ++t) {
    // Two rows of four towers at a 45 m pitch: tower 5 stands at x = 45, y = 45. Being 20 m
    // square, they leave 25 m between them.
    const double x = (t % 4) * 45.0, y = (t / 4) * 45.0;
    const std::string id = "T" + std::to_string(t);
    model.add(
        {id, "IfcBuildingElementProxy", core::box({x, y, 0}, {x + 20, y + 20, 60}), "Tower " + id, "", "Massing"});
    // The terrace lies 2 to 12 m off the tower's low-y side, clear of the row before it. Its
    // "Zones" must match zone_layers in district_config for the third cast to have samples.
    model.add({"S" + id, "IfcSpace", core::box({x + 2, y - 12, 0}, {x + 18, y - 2, 3}), "Terrace " + id, "", "Zones"});
  }
  for (int b = 0; b < 500; ++b) {
    const double x = -300.0 + (b % 25) * 30.0, y = -300.0 + (b / 25) * 30.0;
    // The 25 x 20 grid loses the 8 columns from x = -30 to 180 in the 5 rows from y = -30 to 90,
    // 40 blocks in all, so 460 of the 500 are added.
    if (x > -40 && x < 200 && y > -40 && y < 110) continue;  // the site itself
    // Heights step through 9 to 45 m, below the 60 m towers. As 25 is no multiple of 7, the
    // sequence shifts from row to row.
    model.add({"C" + std::to_string(b), "IfcBuildingElementProxy",
               core::box({x, y, 0}, {x + 18, y + 18, 9.0 + (b % 7) * 6.0}), "Context " + std::to_string(b), "",
               "Context"});
  }
  testing::write_as_native(model.build(path.filename().string()), path);
  return path;
}

ingest::MassingConfig district_config() {
  return ingest::MassingConfig{
      .timezone = "Australia/Sydney", .assess_facade = true, .assess_ground = true, .zone_layers = {"Zones"}};
}

// The rays the three casts send, from the result's samples and its day's sun.
std::size_t rays_of(const MassingResult& result) {
  const core::SolarPosition sun = core::solar_position(result.times, result.model.latitude_deg(),
                                                       result.model.longitude_deg());
  const auto vectors = result.scene.orientation.sun_vectors(sun, true);
  // Only pairs of a sample and a sun above the horizon that it faces count as rays, so this is
  // less than samples times instants.
  return core::candidate_rays(result.scene.facade_samples, vectors) +
         core::candidate_rays(result.scene.ground_samples, vectors) +
         core::candidate_rays(result.scene.zone_samples, vectors);
}

void BM_MassingThreeCasts(benchmark::State& state) {
  const auto model = district();
  std::size_t rays = 0;
  for (auto _ : state) {
    // The timed work is the whole run from the model path to the result, not the casts alone;
    // writing the district stays outside the loop.
    const MassingResult result = run_massing(
        model, MassingRequest{.timezone = "Australia/Sydney", .massing_config = district_config()});
    rays = rays_of(result);
    benchmark::DoNotOptimize(result.facade);
  }
  state.counters["rays"] = static_cast<double>(rays);
  // This flag multiplies the value by the iteration count before dividing by time, so it takes the
  // rays of one iteration: 1,000,000 rays over 3 iterations in 2 s give 1,500,000 a second.
  state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(rays),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MassingThreeCasts)->Unit(benchmark::kSecond)->Iterations(3);

// The same samples, occluders and suns through the sunlit matrix alone.
void BM_SunlitMatrixSameScene(benchmark::State& state) {
  const MassingResult result = run_massing(
      district(), MassingRequest{.timezone = "Australia/Sydney", .massing_config = district_config()});
  const core::SolarPosition sun = core::solar_position(result.times, result.model.latitude_deg(),
                                                       result.model.longitude_deg());
  const auto vectors = result.scene.orientation.sun_vectors(sun, true);
  // Built before the loop, so the rate leaves out the occluder's set-up.
  const core::Occluder occluder(result.scene.occluders);
  const std::vector<core::SamplePoints> sets{result.scene.facade_samples, result.scene.ground_samples,
                                             result.scene.zone_samples};
  // Joined into one set so that a single matrix call answers all three. The ray count goes sample
  // by sample, so it equals the sum in rays_of.
  const core::SamplePoints samples = core::SamplePoints::concatenate(sets);
  const std::size_t rays = core::candidate_rays(samples, vectors);
  for (auto _ : state) benchmark::DoNotOptimize(core::sunlit_matrix(samples, occluder, vectors));
  state.counters["rays"] = static_cast<double>(rays);
  state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(rays),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SunlitMatrixSameScene)->Unit(benchmark::kSecond)->Iterations(3);

// Counts each request by its command name.
class Counting : public archicad::Transport {
 public:
  explicit Counting(archicad_sim::Simulator& sim) : sim_(sim) {}
  archicad::Json send(const archicad::Json& payload) override {
    const archicad::Json& p = payload.value("parameters", archicad::Json::object());
    std::string name = payload.value("command", "");
    // An add-on command travels inside a general one, so the inner name is counted where there is
    // one, else the outer. The skin benchmark looks its counters up by these names.
    if (p.contains("addOnCommandId")) name = p["addOnCommandId"].value("commandName", name);
    // Counted before the simulator answers, so a request it refuses still counts.
    ++by_command[name];
    return archicad::Json::parse(sim_.handle(payload.dump()).body);
  }
  std::map<std::string, long long> by_command;

 private:
  // Not owned: the simulator must outlive this transport, which is why the benchmark declares it
  // first.
  archicad_sim::Simulator& sim_;
};

void BM_SkinOf20000Walls(benchmark::State& state) {
  constexpr int WALLS = 20000;
  const auto& bands = studies::default_bands();
  // One list per band, at the band's own index; draw_model_bands is handed both side by side.
  std::vector<std::vector<core::PanelRectangle>> rectangles(bands.size());
  for (int i = 0; i < WALLS; ++i) {
    // A sheet 200 m long and 100 m high of 1 m squares: wall 450 is at x = 50, z = 2.
    const double x = (i % 200) * 1.0, z = (i / 200) * 1.0;
    // The corners run anticlockwise seen from the -y side, which agrees with the normal (0, -1,
    // 0).
    core::PanelRectangle r{{{{x, 0, z}, {x + 1, 0, z}, {x + 1, 0, z + 1}, {x, 0, z + 1}}}, {0, -1, 0}, 1.0};
    // Bands are dealt in turn, so with more than one band, neighbours along a row never share one.
    // The list of bands must not be empty, or the remainder divides by zero.
    rectangles[static_cast<std::size_t>(i) % bands.size()].push_back(r);
  }
  const core::PlanTransform identity({{{1, 0}, {0, 1}}}, {0, 0}, 0);
  std::map<std::string, long long> counts;
  int drawn = 0;
  for (auto _ : state) {
    // Each iteration gets a fresh simulator and counter with the clock stopped, so no walls or
    // counts carry over.
    state.PauseTiming();
    archicad_sim::Simulator sim;
    auto transport = std::make_shared<Counting>(sim);
    archicad::ArchicadConnection connection(transport);
    state.ResumeTiming();
    const studies::ModelBandReport report = studies::draw_model_bands(
        connection,
        {.bands = bands, .rectangles = rectangles, .layer_name = "14 | Solar Analysis.Facade", .transform = identity});
    drawn = report.walls_drawn;
    // Copied out because the transport ends with the iteration; the counters therefore show the
    // last iteration, not a sum.
    counts = transport->by_command;
  }
  state.counters["walls"] = drawn;
  for (const char* command : {"CreateWalls", "SetDetailsOfElements", "GetDetailsOfElements"})
    state.counters[command] = static_cast<double>(counts[command]);
}
BENCHMARK(BM_SkinOf20000Walls)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
