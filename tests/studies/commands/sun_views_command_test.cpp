// sun-views as a user runs it: the built orvant against an archicad-sim process
// whose project has its +Y axis at true bearing 328.4; the views, documents and
// sheets read back from the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "child_process.hpp"
#include "drawn_checks.hpp"
#include "core/solar.hpp"
#include "sun_studies_fixture.hpp"

namespace quembra::testing {
namespace {

// Runs the built sun-views command against a simulated Archicad and judges it by its exit code,
// its printed lines and the project it leaves behind. SetUp loads the sun-study project afresh for
// each test, run() starts the program on that simulator's port, and project() and entries() then
// give the resulting state and the requests sent. The expected sun directions are worked out again
// from the core solar functions instead of being read from the output. Runs within one test share
// a simulator, so a later run meets what an earlier one made.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SunViews : public SimCommand {
 protected:
  void SetUp() override { start_sim(sun_study_project); }
  // The extra arguments go after the defaults, so a test can give --hour a second time; the
  // refusal test counts on that later value being the one read.
  Finished run(std::vector<std::string> extra = {}) const {
    std::vector<std::string> arguments = {"sun-views", "--port", std::to_string(sim_->port()), "--year", "2024",
                                          "--hour",    "9,12,15"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_orvant(arguments);
  }
  int sent(const std::string& command) const {
    int n = 0;
    for (const auto& entry : entries()) n += entry["command"] == command;
    return n;
  }
  std::vector<std::string> layouts() const {
    std::vector<std::string> names;
    // An empty prefix matches every item, folders included, so the type check is what leaves only
    // the layouts.
    for (const auto& n : items_named(project()["navigator"]["LayoutBook"], ""))
      if (n["type"] == "LayoutItem") names.push_back(n["name"]);
    return names;
  }
};

TEST_F(SunViews, EachHoursViewLooksAlongItsOwnSunAndTheDocumentsGoOnSheets) {
  const Finished done = run();
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  // The turn is 360 - 328.4 = 31.6 degrees: a true bearing of 0 becomes 31.6 in the project's
  // frame.
  EXPECT_TRUE(
      has(done.out, "  21 June 2024, 3 instants; project +Y at true bearing 328.400, so bearings turn by 31.600\n"))
      << done.out;
  EXPECT_TRUE(has(done.out, "    hour   altitude   true bearing   project frame\n    09:00   "));
  EXPECT_TRUE(has(done.out, "  layer combination '16 | Sun Views': '04 | Shadow Diagrams' with 1 zone layers hidden"));
  EXPECT_TRUE(has(done.out, "  views of the 3D window, in '16 | Sun Views':\n    16 | Sun View 21 Jun 09:00\n"));
  EXPECT_TRUE(has(done.out, "  3D Documents, with views in '16 | Sun View Documents':\n"));

  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  const core::TimeZone zone = core::resolve_timezone("Australia/Sydney");
  const double latitude = now["location"]["latitude"], longitude = now["location"]["longitude"];
  // The blank after "Jun" and the singular "View" matter: the prefix leaves out the "Sun Views"
  // folder and the "Sun View Document" items, which would upset the count of three.
  const auto views = items_named(now["navigator"]["PublicViewMap"], "16 | Sun View 21 Jun ");
  ASSERT_EQ(views.size(), 3u);
  const int hours[] = {9, 12, 15};
  for (std::size_t i = 0; i < views.size(); ++i) {
    const core::Instant when = core::Instant::from_local(std::chrono::year{2024} / 6 / 21, core::ClockTime(hours[i], 0),
                                                         zone);
    const std::vector<core::Instant> one{when};
    const core::SolarPosition sun = core::solar_position(one, latitude, longitude);
    // Adding 360 before the remainder keeps the angle from going negative: a true azimuth of 45
    // gives 76.6, and one of 340 gives 371.6, which wraps to 11.6.
    const double expected = std::fmod(sun.azimuth_deg()[0] - 328.4 + 360.0, 360.0);
    EXPECT_NEAR(views[i]["projection"]["viewAzimuth"].get<double>(), expected, 0.01) << views[i]["name"];
    EXPECT_NEAR(views[i]["projection"]["viewAltitude"].get<double>(), sun.elevation_deg()[0], 0.01);
    EXPECT_EQ(views[i]["projection"]["sun"]["hour"], hours[i]);
    const Json& pinned = now["viewSettings"][views[i]["guid"].get<std::string>()];
    EXPECT_EQ(pinned["layerCombination"], "16 | Sun Views");
    EXPECT_EQ(pinned["graphicOverrideCombination"], "Sun Eye Views");
    // Two of the three office views in the fixture carry this filter and one carries the other, so
    // the new views are expected to follow the more frequent one.
    EXPECT_EQ(pinned["renovationFilterGuid"], PLANNED_FILTER);
    EXPECT_EQ(pinned["d3styleName"], "OpenGL Shading with Contours with Shadows");
    EXPECT_EQ(pinned["drawingScale"], 1);
  }
  // The set's combination hides the layer the Zones are on and nothing else.
  for (const auto& c : now["layerCombinations"]) {
    if (c["name"] != "16 | Sun Views") continue;
    for (const auto& l : now["layers"])
      EXPECT_EQ(c["layers"][l["guid"].get<std::string>()]["isHidden"], l["name"] == "A-Zones") << l["name"];
  }

  const Json* document = database_named(now, "16 | Sun View 21 Jun 09:00");
  ASSERT_NE(document, nullptr);
  EXPECT_EQ((*document)["reference"], "SE0900");
  const auto document_views = items_named(now["navigator"]["PublicViewMap"], "16 | Sun View Document 21 Jun ");
  ASSERT_EQ(document_views.size(), 3u);
  const Json& pinned = now["viewSettings"][document_views[0]["guid"].get<std::string>()];
  // Unlike the 3D window views, which are pinned at scale 1 with a 3D style, a document's view has
  // a real drawing scale and must carry no 3D style.
  EXPECT_EQ(pinned["drawingScale"], 500);
  EXPECT_FALSE(pinned.contains("d3styleName"));

  const auto sheets = layouts();
  // Three hours at two to a sheet make a full sheet named by its first and last hour, and a second
  // named by its single hour.
  EXPECT_NE(std::find(sheets.begin(), sheets.end(), "16 | Sun Views 09:00-12:00"), sheets.end()) << done.out;
  EXPECT_NE(std::find(sheets.begin(), sheets.end(), "16 | Sun Views 15:00"), sheets.end()) << done.out;
  EXPECT_TRUE(has(done.out, "  each drawing's origin is at the centre of its cell and its frame clips to the cell"));
  // Two cells are expected on both sheets, so the lone 15:00 drawing must sit in the first half of
  // its page and not fill it.
  expect_cells(entries(), 2);
}

TEST_F(SunViews, ARerunKeepsTheDocumentsAndAnotherDayLeavesThisOneWhole) {
  ASSERT_EQ(run({"--no-layout"}).code, 0);
  const Finished again = run({"--no-layout"});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(has(again.out, "    16 | Sun View Document 21 Jun 09:00  (document already there, kept)")) << again.out;
  // The count covers both runs: the first made three documents and the second added none.
  EXPECT_EQ(sent("CreateDocumentFrom3D"), 3);

  const Finished summer = run({"--no-layout", "--date", "summer"});
  ASSERT_EQ(summer.code, 0) << summer.out << summer.err;
  const Json now = project();
  // The December set carries its date in the folder and combination names, so it cannot replace
  // the undated June set.
  EXPECT_EQ(items_named(now["navigator"]["PublicViewMap"], "16 | Sun Views 21 Dec").size(), 1u) << summer.out;
  EXPECT_EQ(items_named(now["navigator"]["PublicViewMap"], "16 | Sun View 21 Dec ").size(), 3u);
  EXPECT_EQ(items_named(now["navigator"]["PublicViewMap"], "16 | Sun View 21 Jun ").size(), 3u) << "June stays";
  bool combination = false;
  for (const auto& c : now["layerCombinations"]) combination = combination || c["name"] == "16 | Sun Views 21 Dec";
  EXPECT_TRUE(combination);
}

TEST_F(SunViews, AnAddOnWithoutTheStoreyFilterOrArrangingStillMakesTheViews) {
  // Both commands are reported as unregistered, but the run must still end with code 0: the
  // missing filter is noted on standard output, the missing sheets on standard error.
  sim_->post(R"({"unregistered": [{"namespace": "Quembra", "command": "Set3DFilter"},
                                  {"namespace": "Quembra", "command": "ArrangeDrawings"}]})",
             "/__sim/faults");
  const Finished done = run();
  EXPECT_EQ(done.code, 0) << done.err;
  EXPECT_TRUE(has(done.out,
                  "  the installed Quembra add-on has no Set3DFilter, so the 3D window keeps whatever storey "
                  "filter the project is set to"))
      << done.out;
  EXPECT_TRUE(has(done.err, "  the documents are made; the sheets are not: ")) << done.err;
  EXPECT_EQ(items_named(project()["navigator"]["PublicViewMap"], "16 | Sun View 21 Jun ").size(), 3u);
}

TEST_F(SunViews, AnHourPastTheDayIsRefusedBeforeArchicadIsAsked) {
  const Finished f = run({"--hour", "9,24"});
  EXPECT_EQ(f.code, 2);
  EXPECT_TRUE(has(f.err, "--hour takes whole hours from 0 to 23, comma separated. '24' is not one.")) << f.err;
  // No window query in the log shows that the hours were checked before the project was touched.
  EXPECT_EQ(sent("GetCurrentWindowType"), 0);
  // Hour 2 is within 0 to 23 and passes the first check; it is refused because the sun is below
  // the horizon then.
  const Finished dark = run({"--hour", "2"});
  EXPECT_EQ(dark.code, 2);
  EXPECT_TRUE(has(dark.err, "  the sun is down at every hour asked for; nothing to draw.")) << dark.err;
}

}  // namespace
}  // namespace quembra::testing
