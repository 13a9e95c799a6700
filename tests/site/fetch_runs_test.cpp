/*
 * Runs the summary, context, site and model fetches from start to end against a local fixture
 * server, with the client's waits skipped. A run geocodes the address, reads the layers into a
 * bundle, logs its progress and, given a folder, saves JSON under data; the tests check the
 * bundle, the log lines, the requests the server saw and the file read back. Delays and faults
 * must be set on the fixture before the run that should meet them.
 */
#include "site/fetch_runs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>

#include "proj_check.hpp"
#include "site/http/fetch_error.hpp"
#include "site/plane/plane.hpp"
#include "site/plane/site_outline.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
const std::string ADDRESS = "12 Example St, Sampleville NSW 2000";

// Collects log lines without a lock, so it suits only a run that logs from one thread; FetchRun
// locks for the others.
class SummaryRun : public ::testing::Test {
 protected:
  SummaryRun() { folder = scratch_path("summary-run"); }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Must come before http, whose settings are taken from it; members are built in this order and
  // destroyed in reverse, so the client goes before its server.
  Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  Http http{settings_for(fixture), {}, skip_waits()};
  std::filesystem::path folder;
  std::vector<std::string> lines;
  Log log{[this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(SummaryRun, ReadsTheLotsAndControlsAndSavesTheBundle) {
  const SummaryBundle bundle = run_summary(http, ADDRESS, folder, log);
  EXPECT_EQ(bundle.address, ADDRESS);
  EXPECT_EQ(bundle.site_address, "12 EXAMPLE STREET SAMPLEVILLE");
  EXPECT_EQ(bundle.lot_description, "LOT 1 - DP 123456");
  ASSERT_TRUE(bundle.site_area_m2.has_value());
  // Lot 1's ring turned to MGA zone 56 by PROJ, and its shoelace area.
  std::ifstream data(site_fixture::data_set("sampleville") / "arcgis.json");
  // The expected area is worked out from the fixture's own data by PROJ, so an error in the
  // project's projection cannot hide in both numbers.
  const auto layers = nlohmann::json::parse(data).at("layers");
  std::vector<Point2> ring;
  for (const auto& lot :
       layers.at("/spatial/server/rest/services/NSW_Land_Parcel_Property_Theme/FeatureServer/8").at("features"))
    if (lot.at("attributes").at("lotidstring") == "1//DP123456")
      for (const auto& p : lot.at("geometry").at("rings").at(0))
        ring.push_back({p[0].get<double>(), p[1].get<double>()});
  // These are the parameters of MGA zone 56: central meridian 153, scale 0.9996 and a false origin
  // of 500000 east, 10000000 north.
  const auto grid = cs2cs(LONLAT, "+proj=tmerc +lon_0=153 +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=GRS80", ring);
  ASSERT_EQ(grid.size(), ring.size()) << "cs2cs (Debian proj-bin) did not answer";
  // Corners are taken relative to the first one: with northings in the millions the products would
  // be huge and their rounding could show in so small an area. The sum is twice the area, with a
  // sign that depends on the ring's direction.
  double twice = 0.0;
  // The last corner repeats the first, so stopping one short still covers every side.
  for (std::size_t i = 0; i + 1 < grid.size(); ++i)
    twice += (grid[i][0] - grid[0][0]) * (grid[i + 1][1] - grid[0][1]) -
             (grid[i + 1][0] - grid[0][0]) * (grid[i][1] - grid[0][1]);
  EXPECT_NEAR(*bundle.site_area_m2, std::abs(twice) / 2.0, 0.01);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "geocoding \"" + ADDRESS + "\"...");
  EXPECT_EQ(lines[1], "  matched: 12 EXAMPLE STREET SAMPLEVILLE");
  EXPECT_EQ(lines[2], "reading planning controls at the site...");
  EXPECT_EQ(lines[3], "  Sampleville Local Environmental Plan 2012 - R3");
  EXPECT_EQ(bundle.controls.zone_code(), "R3");
  const auto saved = folder / "data" / "summary.json";
  EXPECT_EQ(lines[4], "  saved " + saved.string());
  EXPECT_EQ(load_summary(saved), bundle);
}

TEST_F(SummaryRun, WithoutAFolderNothingIsSavedAndAnUnknownAddressStopsTheRun) {
  run_summary(http, ADDRESS, std::nullopt, log);
  // The constructor only picked the path, so a folder here would have been made by the run.
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_THROW(run_summary(http, "99 Nowhere Road, Sampleville NSW 2000"), std::invalid_argument);
}

// A layer number is appended: 0 answers for heritage and 2 for zoning in the tests below.
const std::string EPI = "/planning/arcgis/rest/services/Planning/EPI_Primary_Planning_Layers/MapServer/";
const std::string LOTS_LAYER = "/spatial/server/rest/services/NSW_Land_Parcel_Property_Theme/FeatureServer/8";

// A fixture and an Http on it, a run folder and an answer cache of the test's own,
// and the log lines.
class FetchRun : public ::testing::Test {
 protected:
  explicit FetchRun(FixtureOptions options = {.data = site_fixture::data_set("sampleville")})
      : fixture(std::move(options)) {}
  void TearDown() override {
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(cache);
  }
  // Returns a copy made under the lock, so a test can walk the lines after letting go of it.
  std::vector<std::string> logged() {
    const std::lock_guard lock(mutex);
    return lines;
  }
  // Goes through logged() and takes no lock of its own, since locking a std::mutex twice on one
  // thread is undefined. The whole line must match.
  bool logged_line(const std::string& line) {
    const auto all = logged();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  std::size_t requests_under(const std::string& route) {
    const auto all = fixture.requests();
    return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path.starts_with(route); });
  }
  ContextSettings context_settings() {
    return {.out_dir = folder, .with_aerial = true, .log = log, .key = std::nullopt, .cache = cache};
  }
  // The scale is left out, which makes run_site fit one.
  SiteSettings site_settings() {
    return {.out_dir = folder, .with_aerial = true, .log = log, .key = std::nullopt, .cache = cache};
  }

  Fixture fixture;
  Http http{settings_for(fixture), {}, skip_waits()};
  std::filesystem::path folder = scratch_path("fetch-run");
  std::filesystem::path cache = scratch_path("fetch-cache");
  std::mutex mutex;
  std::vector<std::string> lines;
  // Lines can come from fetches running in parallel, hence the lock.
  Log log{[this](const std::string& line) {
    const std::lock_guard lock(mutex);
    lines.push_back(line);
  }};
};

using ContextRun = FetchRun;

TEST_F(ContextRun, FetchesEverySourceAndSavesTheBundle) {
  const ContextBundle bundle = run_context(http, site_fixture::SAMPLE_ADDRESS, context_settings());
  const auto all = logged();
  // Both ends of the list are indexed below, three lines from the front and two from the back;
  // lines between them are not pinned.
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(all[0], "geocoding \"" + site_fixture::SAMPLE_ADDRESS + "\"...");
  EXPECT_EQ(all[1], "  matched: 12 EXAMPLE STREET SAMPLEVILLE; 14 EXAMPLE STREET SAMPLEVILLE");
  EXPECT_EQ(all[2], "fetching planning layers, cadastre, transport, points of interest, isochrones...");
  EXPECT_EQ(all[all.size() - 2],
            "  lots:2 zoning:1 roads:4 stations:1 parks:1 complexes:2 institutions:1 bus stops:3 isochrones:2");
  const auto saved = folder / "data" / "context.json";
  EXPECT_EQ(all.back(), "  saved " + saved.string());
  EXPECT_EQ(load_context(saved), bundle);

  EXPECT_EQ(bundle.scale, 3000.0);
  EXPECT_EQ(bundle.extent, extent_for(bundle.centre, MAP_WIDTH_MM, MAP_HEIGHT_MM, 3000.0));
  EXPECT_TRUE(bundle.warnings.empty());
  EXPECT_FALSE(bundle.stops_from_tfnsw);
  // The hospital's parcel is its institution; the library is "community" and gets none.
  ASSERT_EQ(bundle.complexes.size(), 2u);
  EXPECT_EQ(bundle.complexes[1].category(), "community");
  ASSERT_EQ(bundle.institutions.size(), 1u);
  EXPECT_EQ(bundle.institutions[0].category(), "medical");
  EXPECT_EQ(bundle.institutions[0].name(), "SAMPLEVILLE HOSPITAL");
  ASSERT_TRUE(bundle.aerial.has_value());
  EXPECT_EQ(std::filesystem::path(bundle.aerial->folder()), folder / "data" / "aerial-context");
  EXPECT_FALSE(bundle.aerial->tiles().empty());
}

TEST_F(ContextRun, AFailedHeritageIsAWarningAndTheRunGoesOn) {
  fixture.script(EPI + "0", nlohmann::json::array({{{"status", 400}}}));
  const ContextBundle bundle = run_context(http, site_fixture::SAMPLE_ADDRESS, context_settings());
  ASSERT_EQ(bundle.warnings.size(), 1u);
  EXPECT_TRUE(bundle.warnings[0].starts_with("heritage failed: ")) << bundle.warnings[0];
  EXPECT_TRUE(bundle.warnings[0].ends_with("-> HTTP 400")) << bundle.warnings[0];
  EXPECT_TRUE(logged_line("  WARN " + bundle.warnings[0]));
  // A failed layer is an empty collection in the bundle, so readers need no case for a missing
  // one.
  EXPECT_EQ(bundle.heritage, empty());
  EXPECT_EQ(load_context(folder / "data" / "context.json").warnings, bundle.warnings);
}

TEST_F(ContextRun, AFailedZoningEndsTheRunOnlyAfterEveryOtherFetchEnded) {
  // These slow routes are still in flight when zoning fails, so a run that threw straight away
  // would leave them open.
  fixture.latency("/spatial/server/rest/services/NSW_Transport_Theme", 0.3);
  fixture.latency("/valhalla", 0.3);
  fixture.always(EPI + "2", {{"status", 400}});
  EXPECT_THROW(run_context(http, site_fixture::SAMPLE_ADDRESS, context_settings()), FetchError);
  const auto requests = fixture.requests();
  // Without this the loop below could pass with no slow request ever sent. A status of 0 marks a
  // request not yet answered.
  EXPECT_GT(requests_under("/valhalla"), 0u);
  for (const auto& r : requests) EXPECT_NE(r.status, 0) << r.path << " was still open";
  EXPECT_FALSE(std::filesystem::exists(folder / "data" / "context.json"));
}

TEST_F(ContextRun, EightFetchesGoOutTogether) {
  fixture.latency("/", 0.3);
  // Eight held together however slowly a loaded machine sends them; a ninth never joins.
  fixture.gather(8);
  run_context(http, site_fixture::SAMPLE_ADDRESS, context_settings());
  EXPECT_EQ(fixture.peak_in_flight(), 8);
}

TEST_F(ContextRun, WithoutAFolderNothingIsSavedAndNoPictureFetched) {
  ContextSettings settings = context_settings();
  // Tiles need a folder to go to, so with_aerial stays true and still nothing is fetched.
  settings.out_dir.reset();
  const ContextBundle bundle = run_context(http, site_fixture::SAMPLE_ADDRESS, settings);
  EXPECT_FALSE(bundle.aerial.has_value());
  EXPECT_EQ(requests_under("/imagery"), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

class KeyedContextRun : public FetchRun {
 protected:
  // The server expects this key and records whether it matched, so a test must put the same text
  // in its settings.
  KeyedContextRun() : FetchRun({.data = site_fixture::data_set("sampleville"), .expected_key = "fixture-key"}) {}
};

TEST_F(KeyedContextRun, TheStopFindersStopsReplaceOpenStreetMaps) {
  ContextSettings settings = context_settings();
  settings.key = "fixture-key";
  // The run without a key is the baseline: against it the stops must differ while the routes stay
  // equal, so just the stops are replaced.
  const ContextBundle osm = run_context(http, site_fixture::SAMPLE_ADDRESS, context_settings());
  const ContextBundle bundle = run_context(http, site_fixture::SAMPLE_ADDRESS, settings);
  EXPECT_TRUE(bundle.stops_from_tfnsw);
  EXPECT_TRUE(logged_line("  bus stops from TfNSW: " + std::to_string(bundle.bus.stops().size())));
  EXPECT_NE(bundle.bus.stops(), osm.bus.stops());
  EXPECT_EQ(bundle.bus.routes(), osm.bus.routes());
  for (const auto& r : fixture.requests())
    if (r.path.starts_with("/tfnsw")) {
      EXPECT_EQ(r.authorization, "matched");
    }

  // An answer without stops still replaces them.
  fixture.always("/tfnsw", {{"json", {{"locations", nlohmann::json::array()}}}});
  // The cache folder is the one the runs above used, so this passes only if their stop-finder
  // answer is not reused.
  const ContextBundle none = run_context(http, site_fixture::SAMPLE_ADDRESS, settings);
  EXPECT_TRUE(none.stops_from_tfnsw);
  EXPECT_TRUE(none.bus.stops().empty());
}

using SiteRun = FetchRun;

TEST_F(SiteRun, FitsTheScaleToTheOutlineAndMergesTheTrees) {
  const SiteBundle bundle = run_site(http, site_fixture::SAMPLE_ADDRESS, site_settings());
  EXPECT_EQ(bundle.scale, 300.0);
  EXPECT_TRUE(logged_line("  site sheet scale 1:300"));
  EXPECT_TRUE(logged_line("fetching contours, lots, roads, neighbours, street furniture, trees..."));
  EXPECT_EQ(logged()[logged().size() - 2],
            "  contours:3 lots:3 roads:4 neighbours:3 trees:7 (council 3, OSM 4) buildings:2 bus stops:0");
  ASSERT_EQ(bundle.site_rings.size(), 1u);
  EXPECT_EQ(bundle.site_rings[0].size(), 6u);
  // The sheet is centred on the outline's box, not on the geocoded point.
  EXPECT_EQ(bundle.centre, outline_box(bundle.site_rings).centre());
  EXPECT_EQ(bundle.extent, extent_for(bundle.centre, MAP_WIDTH_MM, MAP_HEIGHT_MM, 300.0));
  EXPECT_EQ(std::filesystem::path(bundle.aerial->folder()), folder / "data" / "aerial-site");
  EXPECT_EQ(load_site(folder / "data" / "site.json"), bundle);
}

TEST_F(SiteRun, AGivenScaleIsKeptAndZeroMeansFitted) {
  SiteSettings settings = site_settings();
  settings.out_dir.reset();
  settings.scale = 500.0;
  EXPECT_EQ(run_site(http, site_fixture::SAMPLE_ADDRESS, settings).scale, 500.0);
  EXPECT_TRUE(logged_line("  site sheet scale 1:500"));
  // A large scale shows that the number is logged in full digits; default stream formatting would
  // give 1.23457e+06.
  settings.scale = 1234567.0;
  run_site(http, site_fixture::SAMPLE_ADDRESS, settings);
  EXPECT_TRUE(logged_line("  site sheet scale 1:1234567"));
  // Zero counts as no scale, so the run fits 300 again.
  settings.scale = 0.0;
  EXPECT_EQ(run_site(http, site_fixture::SAMPLE_ADDRESS, settings).scale, 300.0);
}

TEST_F(SiteRun, AFailedZoningOnlyCostsTheZoning) {
  fixture.always(EPI + "2", {{"status", 400}});
  // Unlike the context run, which throws on this fault, the site run keeps going with empty zoning
  // and a warning.
  const SiteBundle bundle = run_site(http, site_fixture::SAMPLE_ADDRESS, site_settings());
  ASSERT_EQ(bundle.warnings.size(), 1u);
  EXPECT_TRUE(bundle.warnings[0].starts_with("zoning failed: "));
  EXPECT_EQ(bundle.zoning, empty());
}

TEST_F(SiteRun, LotsWithoutARingStopTheRunNamingTheAddress) {
  // The lot has attributes but no geometry, so there is no ring to draw an outline from.
  fixture.always(LOTS_LAYER + "/query",
                 {{"json", {{"features", {{{"attributes", {{"lotidstring", "1//DP123456"}}}}}}}}});
  try {
    run_site(http, site_fixture::SAMPLE_ADDRESS, site_settings());
    FAIL() << "the run went on without an outline";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(site_fixture::SAMPLE_ADDRESS), std::string::npos) << error.what();
  }
  EXPECT_THROW(run_model(http, site_fixture::SAMPLE_ADDRESS, {.log = log, .cache = cache}), std::invalid_argument);
}

using ModelRun = FetchRun;

TEST_F(ModelRun, ASquareOfTheRadiusOnTheGroundAroundTheSite) {
  const SiteBundle bundle = run_model(http, site_fixture::SAMPLE_ADDRESS,
                                      {.out_dir = folder, .log = log, .cache = cache});
  // Plane distances are stretched by k at this latitude. Dividing by it gives ground metres: a
  // radius of 500 makes a side of 1000.
  const double k = scale_factor(bundle.centre_lonlat()[1]);
  EXPECT_NEAR(bundle.extent.width() / k, 1000.0, 1e-6);
  EXPECT_NEAR(bundle.extent.height() / k, 1000.0, 1e-6);
  EXPECT_EQ(bundle.extent.centre(), bundle.centre);
  EXPECT_EQ(bundle.scale, 1000.0);
  EXPECT_TRUE(logged_line("fetching contours, footprints and controls 500 m around the site..."));
  EXPECT_EQ(logged()[logged().size() - 2], "  contours:4 footprints:3 lots:3");
  // 1234567.4 is logged as 1234567, a whole number in full digits. The checks after it still look
  // at the first bundle.
  run_model(http, site_fixture::SAMPLE_ADDRESS, {.radius_m = 1234567.4, .log = log, .cache = cache});
  EXPECT_TRUE(logged_line("fetching contours, footprints and controls 1234567 m around the site..."));
  EXPECT_EQ(bundle.furniture.buildings().size(), 3u);
  EXPECT_TRUE(bundle.furniture.trees().empty());
  EXPECT_TRUE(bundle.roads.empty());
  EXPECT_FALSE(bundle.aerial.has_value());
  // Model and site bundles share one file format, so load_site reads both.
  EXPECT_EQ(load_site(folder / "data" / "model.json"), bundle);
}

}  // namespace
}  // namespace quembra::site
