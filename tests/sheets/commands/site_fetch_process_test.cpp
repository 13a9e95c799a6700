// `orvant site ADDRESS --fetch-only` and `--from`, the real executable as a
// child, against the open-data fixture running in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "output_lines.hpp"
#include "../../../tools/site_fixture/fixture.hpp"
#include "proj_check.hpp"
#include "run_fixture.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;
using site::test_support::cs2cs;
using site::test_support::LONLAT;
using site::test_support::MGA56;
using site_fixture::Fixture;

const std::string EPI = "/planning/arcgis/rest/services/Planning/EPI_Primary_Planning_Layers/MapServer/";
const std::string YELLOW = "\x1b[33m";
const std::string RED = "\x1b[31m";

nlohmann::json json_file(const fs::path& path) { return nlohmann::json::parse(file_text(path)); }

// The shoelace area on the MGA grid of PROJ's projection of a ring.
double proj_area(const nlohmann::json& ring) {
  std::vector<core::Point2> points;
  for (const auto& p : ring) points.push_back({p[0].get<double>(), p[1].get<double>()});
  const auto grid = cs2cs(LONLAT, MGA56, points);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
  // double. With no answer from cs2cs the grid is empty, the loop does not run and the area is 0.
  EXPECT_EQ(grid.size(), points.size()) << "cs2cs (Debian proj-bin) did not answer";
  double twice = 0.0;
  // Coordinates are taken relative to the first corner, since MGA northings run to millions of
  // metres and their raw products would swamp the digits that matter. The edge back to the first
  // corner then adds nothing, so closed and open rings give the same area. Corners (0,0), (10,0),
  // (10,10), (0,10) add 0, 100 and 100, so twice is 200 and the area 100.
  for (std::size_t i = 0; i + 1 < grid.size(); ++i)
    twice += (grid[i][0] - grid[0][0]) * (grid[i + 1][1] - grid[0][1]) -
             (grid[i + 1][0] - grid[0][0]) * (grid[i][1] - grid[0][1]);
  // The sign tells only the winding direction and is dropped, so a hole's area is positive too and
  // the caller must subtract it.
  return std::abs(twice) / 2.0;
}

// The fixture, and a home, a local application-data folder and a run folder of
// the test's own; no Transport for NSW key unless the test gives one.
class SiteFetch : public ::testing::Test {
 protected:
  // The key given here is the one the fixture expects; the child gets a key only through
  // environment(). The folder `out` is not created here, which BadOptionsStopBeforeAnyRequest
  // relies on when it checks that the folder does not exist.
  explicit SiteFetch(const std::string& data_set = "sampleville", std::string key = {})
      : fixture({.data = site_fixture::data_set(data_set), .expected_key = std::move(key)}) {
    fs::create_directories(home / "Documents");
    fs::create_directories(local);
  }

  // The fixture's own variables go in first, so the folders set after them win if a name occurs
  // twice. With no key, TFNSW_API_KEY still gets an entry, an empty optional.
  EnvChanges environment(std::optional<std::string> key = std::nullopt) const {
    EnvChanges env;
    for (const auto& [name, value] : fixture.environment()) env[name] = value;
    env["HOME"] = home.string();
    env["LOCALAPPDATA"] = local.string();
    env["APPDATA"] = (scratch / "appdata").string();
    env["TFNSW_API_KEY"] = key;
    return env;
  }
  Finished site(std::vector<std::string> arguments, std::optional<std::string> key = std::nullopt) const {
    arguments.insert(arguments.begin(), "site");
    return run_orvant(arguments, environment(key));
  }
  // The match is on the start of the path, so longer paths under the route count too. The log
  // covers the fixture's whole life, hence tests compare the count before and after a run.
  std::size_t requests_under(const std::string& route) const {
    const auto all = fixture.requests();
    return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path.starts_with(route); });
  }
  fs::path data(const std::string& file) const { return out / "data" / file; }

  // Declared first because home, local and out are built from it, and members are initialised in
  // declaration order. GoogleTest sets the current test before it constructs the fixture, so the
  // name is there, and it keeps the folders of different tests apart.
  Scratch scratch{"site-fetch-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
  fs::path home = scratch / "home";
  fs::path local = scratch / "local";
  fs::path out = scratch / "run";
  Fixture fixture;
};

// Each of the three bundles finds the address for itself, so the geocoding and matched lines are
// expected three times, before the context, the site and the summary lines. The workers' lines
// inside the site bundle have no fixed order and are checked apart.
TEST_F(SiteFetch, FetchOnlySavesTheThreeBundlesAndDrawsNothing) {
  const Finished run = site({site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const auto lines = lines_of(run.out);
  const std::string geocoding = "geocoding \"" + site_fixture::SAMPLE_ADDRESS + "\"...";
  const std::string matched = "  matched: 12 EXAMPLE STREET SAMPLEVILLE; 14 EXAMPLE STREET SAMPLEVILLE";
  expect_in_order(
      lines, {
                 "  run folder: " + out.string(),
                 geocoding,
                 matched,
                 "fetching planning layers, cadastre, transport, points of interest, isochrones...",
                 "  lots:2 zoning:1 roads:4 stations:1 parks:1 complexes:2 institutions:1 bus stops:3 isochrones:2",
                 "  saved " + data("context.json").string(),
                 geocoding,
                 matched,
                 "  site sheet scale 1:300",
                 "fetching contours, lots, roads, neighbours, street furniture, trees...",
                 "  contours:3 lots:3 roads:4 neighbours:3 trees:7 (council 3, OSM 4) buildings:2 bus stops:0",
                 "  saved " + data("site.json").string(),
                 geocoding,
                 matched,
                 "reading planning controls at the site...",
                 "  Sampleville Local Environmental Plan 2012 - R3",
                 "  saved " + data("summary.json").string(),
                 "  fetched only; nothing drawn.",
             });
  // What the site run's workers print, in whatever order they end.
  const auto from = std::find(lines.begin(), lines.end(),
                              "fetching contours, lots, roads, neighbours, street furniture, trees...");
  const auto to = std::find(
      from, lines.end(), "  contours:3 lots:3 roads:4 neighbours:3 trees:7 (council 3, OSM 4) buildings:2 bus stops:0");
  EXPECT_EQ(std::set<std::string>(from + 1, to),
            (std::set<std::string>{
                "  City of Sydney 1 m contours, 2020 aerial survey cover 39% of the sheet -- the state's instead",
                "  City of Sydney tree inventory: 3 trees"}));
  EXPECT_EQ(lines.back(), "  fetched only; nothing drawn.");

  for (const char* file : {"context.json", "site.json", "summary.json"}) EXPECT_TRUE(fs::exists(data(file))) << file;
  EXPECT_FALSE(fs::exists(data("model.json")));
  EXPECT_TRUE(fs::is_directory(data("aerial-context")));
  EXPECT_TRUE(fs::is_directory(data("aerial-site")));

  const auto summary = json_file(data("summary.json"));
  EXPECT_EQ(summary["lot_description"], "LOT 1&2 - DP 123456");
  const auto site_bundle = json_file(data("site.json"));
  // The site is lots 1 and 2 of one plan, joined in a single ring, while site_lots keeps them as
  // separate features.
  EXPECT_EQ(site_bundle["site_rings"].size(), 1u);
  double lots = 0.0;
  // Sums the outer ring of each lot through PROJ, an independent route to the area that
  // summary.json states; the two must agree to 0.01 square metres.
  for (const auto& lot : site_bundle["site_lots"]["features"]) lots += proj_area(lot["geometry"]["coordinates"][0]);
  EXPECT_NEAR(summary["site_area_m2"].get<double>(), lots, 0.01);
}

// With the three default bundles switched off, --model leaves one bundle to fetch. Exit code 0
// shows that the bogus --aerial-as and --datum values do not stop a fetch.
TEST_F(SiteFetch, TheModelAloneIsTheOnlyFile) {
  // The placement and the datum matter only to drawing, which a fetch-only run never reaches.
  const Finished run = site({site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string(), "--model",
                             "--no-context", "--no-site", "--no-summary", "--aerial-as", "bogus", "--datum",
                             "nonsense"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  expect_in_order(lines_of(run.out), {"fetching contours, footprints and controls 500 m around the site...",
                                      "  contours:4 footprints:3 lots:3", "  saved " + data("model.json").string(),
                                      "  fetched only; nothing drawn."});
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(out / "data")) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"model.json"});
}

// One refused layer costs only its own content: the run ends with 0, and the warning is printed
// and stored in context.json, from where the offline run prints it again. The later steps reuse
// that saved folder and damage one bundle at a time.
TEST_F(SiteFetch, ASoftFailureIsPrintedPlainlyThenInYellowAndSavedThenLoadedOffline) {
  // A scripted list is used up answer by answer and the fixture then answers as usual. One 400 is
  // enough here, so the layer was not asked again after it; a second request would have succeeded
  // and left no warning.
  fixture.script(EPI + "0", nlohmann::json::array({{{"status", 400}}}));
  const Finished run = run_orvant_on_terminal(
      {"site", site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string(), "--no-site", "--no-summary"},
      environment());
  ASSERT_EQ(run.code, 0) << run.out;
  const auto warnings = json_file(data("context.json"))["warnings"];
  ASSERT_EQ(warnings.size(), 1u);
  const std::string warning = warnings[0];
  EXPECT_EQ(warning, "heritage failed: " + fixture.url(EPI + "0") + " -> HTTP 400");
  // The terminal turns each newline into a carriage return and a newline, hence the \r\n. Finding
  // the plain line and the coloured one separately, then comparing offsets, shows that the plain
  // one came first.
  const std::size_t plain = run.out.find("\n  WARN " + warning + "\r\n");
  const std::size_t yellow = run.out.find(YELLOW + "  WARN " + warning);
  EXPECT_NE(plain, std::string::npos) << run.out;
  EXPECT_NE(yellow, std::string::npos) << run.out;
  EXPECT_LT(plain, yellow);

  // Offline from the saved folder: loaded lines, the saved warning once, no request.
  const std::size_t before = fixture.requests().size();
  const Finished again = site({"--from", out.string(), "--fetch-only"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  const auto lines = lines_of(again.out);
  expect_in_order(lines, {"  run folder: " + out.string(), "  loaded " + data("context.json").string(),
                          "  no saved site bundle at " + data("site.json").string() + "; skipped.",
                          "  no saved summary bundle at " + data("summary.json").string() + "; skipped.",
                          "  WARN " + warning, "  fetched only; nothing drawn."});
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  WARN " + warning), 1);
  EXPECT_EQ(fixture.requests().size(), before);

  // A saved bundle with anything after its document stops the run, naming the
  // file, the line and the way out; the bundle is left as it was.
  const std::string saved = file_text(data("context.json"));
  // The NUL is streamed as a character of its own; inside a string literal it would end the text,
  // and neither it nor the rest would be written.
  std::ofstream(data("context.json"), std::ios::app | std::ios::binary) << '\0' << "junk";
  const Finished trailing = site({"--from", out.string(), "--fetch-only"});
  EXPECT_EQ(trailing.code, 2);
  const auto lines_before = static_cast<std::size_t>(std::count(saved.begin(), saved.end(), '\n'));
  EXPECT_NE(trailing.err.find("  context: " + data("context.json").string() +
                              ": a NUL byte follows the JSON document at line " + std::to_string(lines_before + 1) +
                              "; nothing but whitespace may follow it; remove what follows, or fetch the site again."),
            std::string::npos)
      << trailing.err;
  EXPECT_EQ(file_text(data("context.json")), saved + std::string(1, '\0') + "junk");
  std::ofstream(data("context.json"), std::ios::binary) << saved;

  // A saved bundle that does not read stops the run, naming its kind.
  std::ofstream(data("site.json")) << R"({"kind": "context"})";
  const Finished unreadable = site({"--from", out.string(), "--fetch-only"});
  EXPECT_EQ(unreadable.code, 2);
  EXPECT_NE(unreadable.err.find("  site: " + data("site.json").string() + " is not a saved site bundle"),
            std::string::npos)
      << unreadable.err;
}

// Two scripted 503 answers are used up and the third request gets the normal one, so a good run
// needs exactly three arrivals. Only the context bundle is fetched, which keeps other bundles'
// requests out of the count.
TEST_F(SiteFetch, ATransientZoningRefusalIsRetriedWithBackOff) {
  fixture.script(EPI + "2", nlohmann::json::array({{{"status", 503}}, {{"status", 503}}}));
  const Finished run = site({site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string(), "--no-site",
                             "--no-summary", "--no-aerial"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  std::vector<double> arrivals;
  for (const auto& r : fixture.requests())
    if (r.path.starts_with(EPI + "2")) arrivals.push_back(r.arrival_s);
  ASSERT_EQ(arrivals.size(), 3u);
  // 1.5 s and then 3 s, each scattered by 0.7 to 1.3.
  EXPECT_GE(arrivals[1] - arrivals[0], 1.0);
  // The lower bounds sit just under the shortest waits, 1.5 x 0.7 = 1.05 s and 3 x 0.7 = 2.1 s.
  // The longest waits add up to 1.95 + 3.9 = 5.85 s, so the 60 s limit leaves room for a slow
  // machine.
  EXPECT_GE(arrivals[2] - arrivals[1], 2.0);
  EXPECT_LT(arrivals[2] - arrivals[0], 60.0);
}

// Zoning is not optional: its refusal ends the context bundle in a red line, and neither the
// context nor the site bundle is saved. Unlike a scripted list, this answer is not used up, so
// whichever bundle asks for the layer gets the 400.
TEST_F(SiteFetch, AHardFailureNamesTheBundleAndSavesNothing) {
  fixture.always(EPI + "2", {{"status", 400}});
  const Finished zoning = run_orvant_on_terminal(
      {"site", site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string()}, environment());
  EXPECT_EQ(zoning.code, 2);
  EXPECT_NE(zoning.out.find(RED + "  context: " + fixture.url(EPI + "2") + " -> HTTP 400"), std::string::npos)
      << zoning.out;
  EXPECT_FALSE(fs::exists(data("context.json")));
  EXPECT_FALSE(fs::exists(data("site.json")));

  const Finished unknown = site({"99 Nowhere Road, Sampleville NSW 2000", "--fetch-only", "--out", out.string()});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("  context: Address not found: "), std::string::npos) << unknown.err;
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out[entry.path().filename().string()] = file_text(entry.path());
  return out;
}

// Fetches once, then again at another scale while zoning fails. A saved bundle and its tiles
// belong together, so after the failure both must still be those of the first run, byte for byte.
TEST_F(SiteFetch, AFailedFetchLeavesTheLastRunsTilesUnderItsBundle) {
  const std::vector<std::string> context_only{
      site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string(), "--no-site", "--no-summary"};
  ASSERT_EQ(site(context_only).code, 0);
  const auto tiles = folder_files(data("aerial-context"));
  ASSERT_FALSE(tiles.empty());
  const std::string bundle = file_text(data("context.json"));

  // Another extent's tiles come in while the zoning fails.
  fixture.always(EPI + "2", {{"status", 400}});
  std::vector<std::string> wider = context_only;
  wider.insert(wider.end(), {"--scale", "2000"});
  const std::size_t pictures = requests_under("/imagery");
  const Finished failed = site(wider);
  EXPECT_EQ(failed.code, 2) << failed.out << failed.err;
  // Shows that the failed run did ask for new pictures, so the folder is not unchanged merely for
  // want of any.
  EXPECT_GT(requests_under("/imagery"), pictures);
  EXPECT_EQ(folder_files(data("aerial-context")), tiles);
  EXPECT_EQ(file_text(data("context.json")), bundle);
  // Two entries, context.json and aerial-context: no working folder or partial file stays beside
  // them.
  EXPECT_EQ(std::distance(fs::directory_iterator(out / "data"), fs::directory_iterator()), 2);
}

// The Overpass cache lies under the application-data folder, not in the run folder. The request
// counts are cumulative, so an unchanged total means that the second run asked those routes
// nothing.
TEST_F(SiteFetch, OverpassAnswersComeFromTheCacheOnTheSecondRun) {
  const std::vector<std::string> context_only{
      site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string(), "--no-site", "--no-summary", "--no-aerial"};
  ASSERT_EQ(site(context_only).code, 0);
  const std::size_t overpass = requests_under("/m1") + requests_under("/local");
  EXPECT_GT(overpass, 0u);
  ASSERT_EQ(site(context_only).code, 0);
  EXPECT_EQ(requests_under("/m1") + requests_under("/local"), overpass);

  // Past its 30 days, a cached answer still stands in when every interpreter fails.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
  // Every cached file is dated 40 days back, past the 30 days, so the next run cannot take it as
  // fresh and has to try the interpreters first.
  for (const auto& entry : fs::recursive_directory_iterator(local))
    if (entry.is_regular_file()) fs::last_write_time(entry.path(), old);
  for (const char* route : {"/m1", "/m2", "/m3", "/m4", "/m5", "/m6", "/local"})
    fixture.always(route, {{"status", 503}});
  const Finished stale = site(context_only);
  ASSERT_EQ(stale.code, 0) << stale.out << stale.err;
  EXPECT_NE(stale.out.find("  OSM unavailable -- using cached data from an earlier run"), std::string::npos)
      << stale.out;
}

TEST_F(SiteFetch, TheRunFolderDefaultsToTheAddressSlugUnderDocuments) {
  const Finished run = site({site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--no-context", "--no-site"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const fs::path folder = home / "Documents" / "Quembra" / "site-analysis" / "12-14-example-st-sampleville-nsw-2000";
  expect_in_order(lines_of(run.out), {"  run folder: " + folder.string()});
  EXPECT_TRUE(fs::exists(folder / "data" / "summary.json"));
}

TEST_F(SiteFetch, BadOptionsStopBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> words;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--north", "bogus"}, "  --north takes 'true' or 'grid'."},
      {{"--anchor", "bogus"}, "  --anchor takes 'location' or 'site'."},
      {{"--no-context", "--no-site", "--no-summary"},
       "  Nothing to do: every sheet, the model and the future context are switched off."},
      {{"--scale", "0"}, "--scale takes a scale denominator above 0"},
      {{"--site-scale", "-500"}, "--site-scale takes a scale denominator above 0"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string()};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const Finished run = site(words);
    EXPECT_EQ(run.code, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  const Finished blank = site({"  ", "--fetch-only"});
  EXPECT_EQ(blank.code, 2);
  EXPECT_NE(blank.err.find("  Give an address, or --from a folder of saved bundles."), std::string::npos);
  // Checked once for all the runs above: none reached the fixture or made the run folder.
  EXPECT_TRUE(fixture.requests().empty());
  EXPECT_FALSE(fs::exists(out));
}

// The routing request is left hanging, so the run is still busy when the stop file appears.
TEST_F(SiteFetch, AStopEndsTheRunWithNothingHalfWritten) {
  fixture.script("/valhalla", nlohmann::json::array({{{"hang", true}}}));
  const fs::path stop = scratch / "stop";
  EnvChanges env = environment();
  env["ORVANT_STOP_FILE"] = stop.string();
  Finished run;
  // run_orvant returns only when the child has ended, so it needs a thread of its own. `run` is
  // written there and may be read only after join.
  std::thread child([&] {
    run = run_orvant({"site", site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string()}, env);
  });
  // Kept in a variable and asserted after join: a failing ASSERT here would return while the
  // thread is still joinable, and its destructor would then terminate the program.
  const bool asked = eventually([&] { return requests_under("/valhalla") > 0; });
  // The bundles fetch side by side: while the context bundle waits, the site and
  // summary bundles have geocoded the address too, and they save nothing.
  const auto geocodes = [&] {
    const auto all = fixture.requests();
    // The first request of a run is a geocoding one, so requests with its path count the bundles
    // that have got that far. With an empty log the predicate is not called and front() is not
    // touched.
    return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == all.front().path; });
  };
  EXPECT_TRUE(eventually([&] { return geocodes() >= 3; }));
  std::ofstream(stop) << "stop";
  child.join();
  ASSERT_TRUE(asked);
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("aborted: stopped by the stop file"), std::string::npos) << run.err;
  if (fs::exists(out / "data")) {
    for (const auto& entry : fs::directory_iterator(out / "data"))
      EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " was left behind";
  }
}

class KeyedSiteFetch : public SiteFetch {
 protected:
  KeyedSiteFetch() : SiteFetch("sampleville", KEY) {}
  static constexpr const char* KEY = "fixture-tfnsw-key-5150";
};

TEST_F(KeyedSiteFetch, TheStopFindersStopsAndTheKeyNowhere) {
  const Finished run = site({site_fixture::SAMPLE_ADDRESS, "--fetch-only", "--out", out.string(), "--no-summary"}, KEY);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const auto context = json_file(data("context.json"));
  EXPECT_TRUE(context["stops_from_tfnsw"].get<bool>());
  expect_in_order(lines_of(run.out), {"  bus stops from TfNSW: " + std::to_string(context["bus"]["stops"].size())});
  // The key is sought in all that the run leaves behind: both output streams, every file in the
  // run, application-data and home folders, and the fixture's request log.
  EXPECT_EQ(run.out.find(KEY), std::string::npos);
  EXPECT_EQ(run.err.find(KEY), std::string::npos);
  for (const fs::path& folder : {out, local, home})
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) {
        EXPECT_EQ(file_text(entry.path()).find(KEY), std::string::npos) << entry.path();
      }
  for (const auto& r : fixture.requests()) {
    EXPECT_EQ(r.to_json().dump().find(KEY), std::string::npos) << r.path;
    if (r.path.starts_with("/tfnsw")) {
      EXPECT_EQ(r.authorization, "matched");
    }
  }
}

class OthertonFetch : public SiteFetch {
 protected:
  OthertonFetch() : SiteFetch("otherton") {}
};

TEST_F(OthertonFetch, ARangedParentAndTheLotsPartsAndHoles) {
  const std::vector<std::string> summary_only{"--fetch-only", "--out", out.string(), "--no-context", "--no-site"};
  std::vector<std::string> holed{"214 Sample Street, Otherton"};
  holed.insert(holed.end(), summary_only.begin(), summary_only.end());
  const Finished run = site(holed);
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  expect_in_order(lines_of(run.out), {"  matched: 212-218 SAMPLE STREET OTHERTON"});
  const auto arcgis = json_file(site_fixture::data_set("otherton") / "arcgis.json");
  const auto& lots =
      arcgis["layers"]["/spatial/server/rest/services/NSW_Land_Parcel_Property_Theme/FeatureServer/8"]["features"];
  auto summary = json_file(data("summary.json"));
  EXPECT_EQ(summary["lot_description"], "LOT 7 - DP 765432");
  // proj_area gives positive areas, so the hole, ring 1, is subtracted here; the second lot's two
  // rings are separate parts and are added below.
  EXPECT_NEAR(summary["site_area_m2"].get<double>(),
              proj_area(lots[0]["geometry"]["rings"][0]) - proj_area(lots[0]["geometry"]["rings"][1]), 0.01);

  std::vector<std::string> parted{"136 Sample Street, Otherton"};
  parted.insert(parted.end(), summary_only.begin(), summary_only.end());
  ASSERT_EQ(site(parted).code, 0);
  summary = json_file(data("summary.json"));
  EXPECT_EQ(summary["lot_description"], "LOT 5 - SP 12345");
  EXPECT_NEAR(summary["site_area_m2"].get<double>(),
              proj_area(lots[1]["geometry"]["rings"][0]) + proj_area(lots[1]["geometry"]["rings"][1]), 0.01);
}

}  // namespace
}  // namespace quembra::testing
