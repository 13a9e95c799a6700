/*
 * Checks which contour lines are chosen where both a council's survey and the state's layer could
 * serve. serve() writes a small data set and starts a fixture and a client on it, so it has to run
 * before a test fetches anything. The test then calls sheet_contours or model_contours and
 * compares the lines, their source, the log text gathered by recorder() and sometimes the
 * requests. A sheet takes a single source for the whole, while a model square may join both, cut
 * at the council's boundary.
 */
#include "site/services/contour_sources.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "site/http/fetch_error.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
using nlohmann::json;

// The paths serve both as keys of the layers in the data set and as the addresses whose answers a
// test overrides with always().
const std::string STATE = "/spatial/server/rest/services/NSW_Elevation_and_Depth_Theme/FeatureServer/2";
const std::string AREAS = "/spatial/server/rest/services/NSW_Administrative_Boundaries_Theme/FeatureServer/8";
const std::string COUNCIL = "/council/Terrain_Contours/FeatureServer/0";
// The expected log lines are built from this text, so it must match the source's own name to the
// letter.
const std::string COUNCIL_NAME = "City of Sydney 1 m contours, 2020 aerial survey";

// Lines running west to east well past both sides of the box, at evenly spaced latitudes.
json lines_across(const LonLatBox& b, int count, const char* field, double first_level) {
  // For a count of 3 the latitudes are the south edge, the middle and the north edge. A single
  // line goes to the middle, which also avoids dividing by count - 1 = 0.
  json features = json::array();
  for (int i = 0; i < count; ++i) {
    // The first and last just inside the south and north edges, so the lines' box covers the sheet.
    const double lat = count == 1 ? (b[1] + b[3]) / 2.0 : b[1] + 1e-9 + (b[3] - b[1] - 2e-9) * i / (count - 1);
    // Levels rise by 1 from first_level. The ends lie 0.01 degrees outside the box, so a test can
    // tell a cut line from an uncut one.
    features.push_back({{"attributes", {{field, first_level + i}}},
                        {"geometry", {{"paths", {{{b[0] - 0.01, lat}, {b[2] + 0.01, lat}}}}}}});
  }
  return features;
}

// The SYDNEY area from well west of the box to the given longitude.
json area_to(const LonLatBox& b, double east) {
  // West, south and north lie 0.05 degrees outside the box, which leaves the east edge alone to
  // decide how much of it is covered.
  const double w = b[0] - 0.05, s = b[1] - 0.05, n = b[3] + 0.05;
  // The name is padded and in lower case, and has to be recognised as SYDNEY all the same. The
  // ring closes by repeating its first corner.
  return json::array({{{"attributes", {{"lganame", " sydney "}, {"councilname", "CITY OF SYDNEY"}}},
                       {"geometry", {{"rings", {{{w, s}, {east, s}, {east, n}, {w, n}, {w, s}}}}}}}});
}

class ContourFetch : public ::testing::Test {
 protected:
  // Starts the fixture on a data set of its own holding these layers.
  void serve(const json& layers) {
    // The counter separates folders within one process and the process id those of test runs side
    // by side.
    static std::atomic<int> counter{0};
    folder = std::filesystem::path(::testing::TempDir()) /
             ("contours-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // fixture starts on the folder.
    std::ofstream(folder / "arcgis.json") << json{{"layers", layers}}.dump();
    fixture = std::make_unique<Fixture>(FixtureOptions{.data = folder});
    http = std::make_unique<Http>(settings_for(*fixture), core::StopProbe{}, waits.sleeper());
  }
  void TearDown() override {
    // A test may have stopped the fixture already, or never called serve(), which leaves the
    // pointer null and the folder empty.
    if (fixture) fixture->stop();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : fixture->requests()) out.push_back(r.path);
    return out;
  }
  Log recorder() {
    // The log holds a pointer to this test object and adds to `lines`, so a test that fetches
    // twice clears them in between.
    return Log([this](const std::string& line) { lines.push_back(line); });
  }

  std::filesystem::path folder;
  RecordedWaits waits;
  std::unique_ptr<Fixture> fixture;
  std::unique_ptr<Http> http;
  std::vector<std::string> lines;
  Extent extent = around(151.205, -33.892, 0.003);
  // Computed from `extent`, which therefore has to be declared first.
  LonLatBox box = lonlat_box(extent);
};

TEST_F(ContourFetch, AnExtentOutsideEveryCouncilBoxAsksNoCouncil) {
  const Extent otherton = around(151.015, -33.801, 0.003);
  // The council's layer gets lines here too, so asking it by mistake would find something and show
  // in the counts.
  serve({{STATE, {{"features", lines_across(lonlat_box(otherton), 2, "elevation", 40)}}},
         {COUNCIL, {{"features", lines_across(lonlat_box(otherton), 5, "Contour", 40)}}}});
  const auto sheet = sheet_contours(*http, otherton, recorder());
  const auto model = model_contours(*http, otherton, recorder());
  EXPECT_EQ(sheet.size(), 2u);
  EXPECT_EQ(model.size(), 2u);
  EXPECT_EQ(sheet[0].source(), "nsw-spatial");
  for (const std::string& path : paths()) EXPECT_FALSE(path.starts_with("/council")) << path;
  // A council that was never in question is not mentioned in the log either.
  EXPECT_TRUE(lines.empty());
}

// Cover alone is not enough: with the area reaching past the sheet, three lines are accepted and
// two are turned down at 100%. An area_share of 1.2 puts the east edge a fifth of the width beyond
// the box.
TEST_F(ContourFetch, ASheetTakesTheCouncilsOnlyWhereItCoversTheSheet) {
  const struct {
    const char* name;
    int council_lines;
    double area_share;
    std::string log;
    const char* source;
  } cases[] = {
      {"whole", 3, 1.2, "  contours: " + COUNCIL_NAME + " (3 lines)", "cityofsydney"},
      {"area on 36%", 3, 0.36, "  " + COUNCIL_NAME + " cover 36% of the sheet -- the state's instead", "nsw-spatial"},
      {"two lines", 2, 1.2, "  " + COUNCIL_NAME + " cover 100% of the sheet -- the state's instead", "nsw-spatial"},
  };
  for (const auto& c : cases) {
    lines.clear();
    serve({{STATE, {{"features", lines_across(box, 2, "elevation", 20)}}},
           {COUNCIL, {{"features", lines_across(box, c.council_lines, "Contour", 20)}}},
           {AREAS, {{"features", area_to(box, box[0] + (box[2] - box[0]) * c.area_share)}}}});
    const auto found = sheet_contours(*http, extent, recorder());
    EXPECT_EQ(lines, std::vector<std::string>{c.log}) << c.name;
    // Ends the test on an empty answer, before found[0] is read.
    ASSERT_FALSE(found.empty()) << c.name;
    EXPECT_EQ(found[0].source(), c.source) << c.name;
    fixture->stop();
  }
}

TEST_F(ContourFetch, AModelSquareWhollyInsideTakesTheCouncilsUncut) {
  serve({{STATE, {{"features", lines_across(box, 2, "elevation", 20)}}},
         {COUNCIL, {{"features", lines_across(box, 3, "Contour", 20)}}},
         {AREAS, {{"features", area_to(box, box[2] + 0.05)}}}});
  const auto found = model_contours(*http, extent, recorder());
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].coords().size(), 2u);
  // The line still starts 0.01 degrees west of the box, so nothing was clipped, not even to the
  // square.
  EXPECT_EQ(found[0].coords()[0][0], box[0] - 0.01);
  EXPECT_EQ(lines, std::vector<std::string>{"  contours: " + COUNCIL_NAME + " (3 lines)"});
  const auto requests = fixture->requests();
  const auto council = std::find_if(requests.begin(), requests.end(),
                                    [](const auto& r) { return r.path.starts_with("/council"); });
  // Without a council request the iterator could not be followed in param below.
  ASSERT_NE(council, requests.end());
  auto param = [&](const std::string& name) {
    for (const auto& [key, value] : council->params) {
      if (key == name) return value;
    }
    // Text no parameter would hold, so a missing one is plain in the failure message.
    return std::string("(absent)");
  };
  // The tolerance is written in plain decimals, without an exponent.
  EXPECT_EQ(param("maxAllowableOffset"), "0.000000898311");
  EXPECT_EQ(param("outFields"), "Contour");
}

TEST_F(ContourFetch, AModelSquareHalfInsideIsCutAtTheBoundary) {
  const double mid = (box[0] + box[2]) / 2.0;
  serve({{STATE, {{"features", lines_across(box, 2, "elevation", 20)}}},
         {COUNCIL, {{"features", lines_across(box, 3, "Contour", 20)}}},
         {AREAS, {{"features", area_to(box, mid)}}}});
  const auto found = model_contours(*http, extent, recorder());
  // The pieces are cut to this wider box and not to the square itself: the council's run from its
  // west edge to mid, the state's from mid to its east edge.
  const LonLatBox wide = widened_box(extent);
  // Three lines of the council's come first, then the state's two.
  ASSERT_EQ(found.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const bool council = i < 3;
    EXPECT_EQ(found[i].source(), council ? "cityofsydney" : "nsw-spatial");
    // The limit of 1e-12 degrees is about a ten-thousandth of a millimetre, so the two sets meet
    // at the boundary without a gap or an overlap.
    EXPECT_NEAR(found[i].coords().front()[0], council ? wide[0] : mid, 1e-12) << i;
    EXPECT_NEAR(found[i].coords().back()[0], council ? mid : wide[2], 1e-12) << i;
  }
  EXPECT_EQ(lines, std::vector<std::string>{"  contours: " + COUNCIL_NAME +
                                            " inside SYDNEY (50% of the square, 3 lines), the state's 2 m outside it "
                                            "(2 lines)"});
  // A mixed set gets one legend: a single interval of 1.0, both credits joined, and the sources in
  // the order of the lines.
  EXPECT_EQ(described(found),
            (ContourLegend{1.0, "CITY OF SYDNEY 2020 SURVEY / NSW SPATIAL SERVICES", {"cityofsydney", "nsw-spatial"}}));
}

// The area covers 0.05% of the width. That counts as outside, so the state's lines come uncut and
// nothing is logged, unlike the sheet at 36%, which is told why.
TEST_F(ContourFetch, ASquareHardlyInsideMovesOnWithoutALine) {
  serve({{STATE, {{"features", lines_across(box, 2, "elevation", 20)}}},
         {COUNCIL, {{"features", lines_across(box, 3, "Contour", 20)}}},
         {AREAS, {{"features", area_to(box, box[0] + (box[2] - box[0]) * 0.0005)}}}});
  const auto found = model_contours(*http, extent, recorder());
  EXPECT_TRUE(lines.empty());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].source(), "nsw-spatial");
}

TEST_F(ContourFetch, FailuresAreWarningsExceptTheStatesOwnAnswer) {
  const double mid = (box[0] + box[2]) / 2.0;
  serve({{STATE, {{"features", lines_across(box, 2, "elevation", 20)}}},
         {COUNCIL, {{"features", lines_across(box, 3, "Contour", 20)}}},
         {AREAS, {{"features", area_to(box, mid)}}}});
  // The council failing: a warning and the state's lines.
  fixture->always("/council", {{"status", 404}});
  // The state's two lines take over, so a failing council costs a warning and not the sheet.
  EXPECT_EQ(sheet_contours(*http, extent, recorder()).size(), 2u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("  WARN " + COUNCIL_NAME + " failed: ")) << lines[0];
  EXPECT_NE(lines[0].find("Terrain_Contours"), std::string::npos);
  // The state's failing when it is the answer raises.
  fixture->always(STATE, {{"status", 404}});
  EXPECT_THROW(sheet_contours(*http, extent), FetchError);
}

TEST_F(ContourFetch, AFailedStateFetchLeavesTheCouncilsAloneAndAFailedAreaKeepsTheCover) {
  const double mid = (box[0] + box[2]) / 2.0;
  serve({{STATE, {{"features", lines_across(box, 2, "elevation", 20)}}},
         {COUNCIL, {{"features", lines_across(box, 3, "Contour", 20)}}},
         {AREAS, {{"features", area_to(box, mid)}}}});
  fixture->always(STATE, {{"status", 404}});
  const auto council = model_contours(*http, extent, recorder());
  ASSERT_EQ(council.size(), 3u);
  // The council's lines are still cut at the boundary; the part outside stays empty rather than
  // being filled from beyond it.
  EXPECT_NEAR(council[0].coords().back()[0], mid, 1e-12);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("  WARN the state's contours failed: ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("; the council's alone")) << lines[0];

  lines.clear();
  // The state's 404 still stands, so these lines can only be the council's. With the area unknown,
  // its edge at mid no longer limits the cover, which then rests on the box of the lines, and
  // lines_across lays those over the whole sheet.
  fixture->always(AREAS, {{"status", 404}});
  const auto sheet = sheet_contours(*http, extent, recorder());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("  WARN the local government areas failed: ")) << lines[0];
  EXPECT_EQ(lines[1], "  contours: " + COUNCIL_NAME + " (3 lines)");
  EXPECT_EQ(sheet.size(), 3u);
}

TEST(ContourData, SamplevilleCarriesTheCouncilsLinesAndSkipsAnUnlevelledOne) {
  Fixture fixture({.data = site_fixture::data_set("sampleville")});
  RecordedWaits waits;
  const Http http(settings_for(fixture), {}, waits.sleeper());
  // Asks the council's source directly, so neither cover nor boundary plays a part. The line
  // without a level is left out of the four.
  const auto found = fetch_source(http, COUNCIL_CONTOURS[0], around(151.205, -33.892, 0.003));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].elevation(), 20.0);
  EXPECT_EQ(found[0].source(), "cityofsydney");
}

}  // namespace
}  // namespace quembra::site
