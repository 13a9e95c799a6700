// The site road for one address, stage by stage, against the open-data fixture
// with the services' own pace scripted (300 ms an ArcGIS page, 1 s an Overpass
// answer, 400 ms an aerial tile) and the in-process Archicad stand-in: the four
// fetches one after another, the boundary fit with the location moved to the
// site, the three sheets drawn, and the neighbourhood with its future context.
// Requests per stage are counted: fixture requests for the fetch, Archicad commands for the rest.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>

#include "archicad/connection.hpp"
#include "sheets/neighbourhood/context_model.hpp"
#include "sheets/neighbourhood/future_context.hpp"
#include "sheets/commands/site_sheets.hpp"
#include "sheets/commands/site_road.hpp"
#include "fixture.hpp"
#include "in_process_archicad.hpp"
#include "sim_support.hpp"
#include "simulator.hpp"
#include "site/fetch_runs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quembra;
using archicad::Json;

const std::string PAIR = "12-14 Example St, Sampleville NSW 2000";

// The process id keeps two runs at once out of each other's folders. Within a process the same
// name gives the same path, so callers can ask again for a path they want to remove.
fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("bench-site-road-" + name + "-" + std::to_string(::getpid()));
}

using bench::InProcess;

// fetch_all fills these by position. The site and the model share a type, so swapping those two
// would still compile and hand each benchmark the wrong bundle.
struct Bundles {
  site::ContextBundle context;
  site::SiteBundle site;
  site::SummaryBundle summary;
  site::SiteBundle model;
};

// A braced list is evaluated from left to right, so the four fetches run strictly one after
// another. The context, site and model runs are given the same cache folder; the summary takes
// none.
Bundles fetch_all(const site::Http& http, const fs::path& folder, const fs::path& cache) {
  return {site::run_context(http, PAIR, {.out_dir = folder, .with_aerial = true, .key = std::nullopt, .cache = cache}),
          site::run_site(http, PAIR, {.out_dir = folder, .with_aerial = true, .key = std::nullopt, .cache = cache}),
          site::run_summary(http, PAIR, folder), site::run_model(http, PAIR, {.out_dir = folder, .cache = cache})};
}

// The bundles fetched once, unpaced, for the Archicad stages.
const Bundles& fetched() {
  // The static is filled by the first call and shared by later ones. The Archicad benchmarks call
  // this ahead of their loops, so the fetch stays out of their timings.
  static const Bundles bundles = [] {
    site_fixture::Fixture fixture({.data = site_fixture::data_set("sampleville")});
    const site::Http http(site::ServiceSettings::from_variables(fixture.environment()));
    Bundles b = fetch_all(http, scratch("once"), scratch("once-cache"));
    fs::remove_all(scratch("once"));
    fs::remove_all(scratch("once-cache"));
    return b;
  }();
  return bundles;
}

void BM_FetchContextSiteSummaryModel(benchmark::State& state) {
  site_fixture::Fixture fixture({.data = site_fixture::data_set("sampleville")});
  // Latencies are in seconds. They are set before the client is made, so no request goes out
  // unpaced.
  for (const char* route : {"/spatial", "/planning", "/council"}) fixture.latency(route, 0.3);
  for (const char* route : {"/m1", "/m2", "/m3", "/m4", "/m5", "/m6", "/local"}) fixture.latency(route, 1.0);
  fixture.latency("/imagery", 0.4);
  const site::Http http(site::ServiceSettings::from_variables(fixture.environment()));
  const fs::path folder = scratch("run"), cache = scratch("cache");
  // Whatever the fixture has logged up to now is subtracted below.
  const std::size_t first = fixture.requests().size();
  for (auto _ : state) {
    // Without this the second pass could be answered from the first one's cache. Removing a folder
    // that does not exist yet is no error.
    fs::remove_all(cache);
    benchmark::DoNotOptimize(fetch_all(http, folder, cache));
  }
  // The log runs over all passes, so it is divided by their number: 80 requests in two passes
  // would read as 40.
  state.counters["requests"] = static_cast<double>(fixture.requests().size() - first) /
                               static_cast<double>(state.iterations());
  fs::remove_all(folder);
  fs::remove_all(cache);
}
// Real time, because a fetch spends most of its life waiting, which processor time would not show.
BENCHMARK(BM_FetchContextSiteSummaryModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A project located near the site, its boundary drawn as a polyline where the
// located frame puts the site, turned 7 degrees and moved.
fs::path located_project(const site::SiteBundle& bundle) {
  // Starts from the simulator's default project and adds a location, a layer and a boundary to it.
  Json project = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
  const archicad::GeoLocation near(-33.89213, 151.20497, 21.5, std::numbers::pi / 2);
  project["location"] = {{"latitude", near.latitude_deg()},
                         {"longitude", near.longitude_deg()},
                         {"altitude", near.altitude_m()},
                         {"north", near.north_radians()}};
  // The known turn of 7 degrees and shift of (20, -35) give the fit something to recover; a
  // boundary drawn straight from the located frame would already lie in place.
  const sheets::Frame drawn = sheets::frame_for(&near, bundle.centre_lonlat()).turned_and_moved(7.0, {20.0, -35.0});
  Json corners = Json::array();
  // The outline is taken from the first site ring, carried from longitude and latitude into the
  // turned frame.
  for (const auto& p : drawn.ring(bundle.site_rings.front())) corners.push_back({{"x", p[0]}, {"y", p[1]}});
  // The index 40 must agree with the layer number of the polyline below, which is how the boundary
  // is tied to this layer.
  project["layers"].push_back({{"index", 40},
                               {"guid", "5A1E0001-0000-4000-8000-000000000040"},
                               {"name", "A-SITE BOUNDARY"},
                               {"isHidden", false},
                               {"isLocked", false},
                               {"isWireframe", false},
                               {"intersectionGroupNr", 1}});
  project["elements"].push_back({{"guid", "5A1E0009-0000-4000-8000-000000000900"},
                                 {"type", "PolyLine"},
                                 {"floor", 0},
                                 {"layer", 40},
                                 {"details", {{"coordinates", corners}, {"zCoordinate", 0.0}}},
                                 {"classifications", Json::array()}});
  quembra::testing::add_a1_no_scale(project);
  // The path is the same for each caller in this process, so the benchmarks overwrite one file,
  // with the same content as they share the bundles.
  const fs::path path = scratch("project.json");
  // The unnamed stream closes with this statement, so the project is fully written before a
  // simulator opens it.
  std::ofstream(path) << project.dump();
  return path;
}

// A simulator with a connection to it. Members are built in the order declared, and each is needed
// by the next: the transport takes the simulator and the connection takes the transport.
// Destruction runs backwards, so the simulator goes last. Reordering the fields would break both.
struct Stand {
  explicit Stand(const fs::path& project)
      : sim(archicad_sim::SimulatorOptions{.fixture = project}),
        transport(std::make_shared<InProcess>(sim)),
        connection(transport) {}
  archicad_sim::Simulator sim;
  std::shared_ptr<InProcess> transport;
  archicad::ArchicadConnection connection;
};

// Both objects are static because the printer is handed the stream and is itself returned by
// reference. The stream comes first so that it exists when the printer is made and is destroyed
// after it.
cli::Printer& quiet() {
  static std::ofstream sink("/dev/null");
  static cli::Printer printer(sink, sink, false, false);
  return printer;
}

void BM_FitAndLocation(benchmark::State& state) {
  const Bundles& b = fetched();
  const fs::path project = located_project(b.site);
  const fs::path data = scratch("fit");
  long long requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new project for each pass, since settling the location may change the one it works on and
    // the next fit must start from the displaced boundary again.
    Stand stand(project);
    state.ResumeTiming();
    // Reading the project's location is inside the timing here, unlike in the two benchmarks
    // below.
    sheets::SiteRoad road(stand.connection, archicad::read_geo_location(stand.connection), "location", "true", data,
                          quiet());
    // The fit comes first, so that the location is settled with its outcome at hand.
    road.fit_to_boundary({b.site.centre_lonlat(), b.site.site_rings}, "auto");
    road.settle_location({b.site.centre_lonlat(), b.site.site_rings}, sheets::LocationChoice::unset, std::nullopt);
    if (!road.fit()) state.SkipWithError("no fit");
    // No earlier count is subtracted: the stand is new, so this is the total since it was made,
    // the location read included.
    requests = stand.transport->requests;
  }
  state.counters["archicad_requests"] = static_cast<double>(requests);
  fs::remove_all(data);
}
BENCHMARK(BM_FitAndLocation)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NeighbourhoodAndFuture(benchmark::State& state) {
  const Bundles& b = fetched();
  const fs::path project = located_project(b.site);
  long long requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Stand stand(project);
    // Read with the clock stopped and before the count is taken, so the stage is charged for
    // neither the time nor the request.
    const archicad::GeoLocation at = archicad::read_geo_location(stand.connection);
    const sheets::Frame frame = sheets::frame_for(&at, b.model.centre_lonlat());
    const long long before = stand.transport->requests;
    state.ResumeTiming();
    benchmark::DoNotOptimize(sheets::model_context(stand.connection, b.model, frame));
    // Worked out from the bundle and the frame without the connection, so it adds time to the
    // stage but no Archicad requests.
    const site::FutureReport future = sheets::future_envelopes(b.model, frame);
    benchmark::DoNotOptimize(sheets::model_future(stand.connection, b.model, frame, {}, future));
    // Covers both models, the present neighbourhood and the future one, in the last pass.
    requests = stand.transport->requests - before;
  }
  state.counters["archicad_requests"] = static_cast<double>(requests);
}
BENCHMARK(BM_NeighbourhoodAndFuture)->Unit(benchmark::kMillisecond)->Iterations(5);

// The three sheets drawn into a fresh project: the two worksheets with their
// views and layouts, then the summary on its layout.
void BM_DrawTheSheets(benchmark::State& state) {
  const Bundles& b = fetched();
  const fs::path project = located_project(b.site);
  long long requests = 0, bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Stand stand(project);
    const archicad::GeoLocation at = archicad::read_geo_location(stand.connection);
    // Requests and bytes are noted together, after the location read, so both counters cover the
    // drawing alone.
    const long long before = stand.transport->requests, sent = stand.transport->bytes_sent;
    state.ResumeTiming();
    sheets::WorksheetOptions options;
    // Without the layouts the count would leave out part of what this stage is meant to measure.
    options.layout = true;
    benchmark::DoNotOptimize(
        sheets::draw_context(stand.connection, b.context, sheets::frame_for(&at, b.context.centre_lonlat()), options));
    benchmark::DoNotOptimize(
        sheets::draw_site(stand.connection, b.site, sheets::frame_for(&at, b.site.centre_lonlat()), options));
    // The summary takes no frame and no worksheet options, unlike the two drawings before it,
    // which each get a frame about their own bundle's centre.
    benchmark::DoNotOptimize(sheets::draw_summary(stand.connection, b.summary));
    requests = stand.transport->requests - before;
    bytes = stand.transport->bytes_sent - sent;
  }
  state.counters["archicad_requests"] = static_cast<double>(requests);
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DrawTheSheets)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
