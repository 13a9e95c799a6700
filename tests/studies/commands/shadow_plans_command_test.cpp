// shadow-plans as a user runs it: the built orvant against an archicad-sim
// process, the documents, views and sheets read back from the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "child_process.hpp"
#include "drawn_checks.hpp"
#include "sun_studies_fixture.hpp"

namespace quembra::testing {
namespace {

// Runs the built orvant's shadow-plans against a simulator and checks its messages, the documents,
// views and sheets left in the project, and the requests in the log. SetUp starts the simulator on
// the sun study project before each test, and a test that needs another project starts it again.
// Each run asks for the same two dates and three hours unless the test adds options. The log grows
// from run to run in one simulator, so tests note its length before a rerun to count only what
// came later.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ShadowPlans : public SimCommand {
 protected:
  void SetUp() override { start_sim(sun_study_project); }
  // Two dates by three hours ask for six moments. The extra options go last, and tests repeat an
  // option such as --shadow-hour there, counting on the later value to be the one used.
  Finished run(std::vector<std::string> extra = {}) const {
    std::vector<std::string> arguments = {"shadow-plans",  "--port",        std::to_string(sim_->port()),
                                          "--shadow-date", "winter,summer", "--shadow-hour",
                                          "6,9,12"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_orvant(arguments);
  }
  std::vector<std::string> layouts() const {
    std::vector<std::string> names;
    for (const auto& n : items_named(project()["navigator"]["LayoutBook"], ""))
      if (n["type"] == "LayoutItem") names.push_back(n["name"]);
    return names;
  }
  // Requests of that command since the log's entry `since`.
  int sent(const std::string& command, std::size_t since = 0) const {
    int n = 0;
    const Json log = entries();
    for (std::size_t i = since; i < log.size(); ++i) n += log[i]["command"] == command;
    return n;
  }
  // The project as it is now, with the document so named gone, as if a person had deleted it.
  void restart_without(const std::string& document) {
    Json state = project();
    Json& map = state["navigator"]["ProjectMap"]["children"];
    // Erasing moves the next child into slot i, so i steps back to look at that slot again. At i =
    // 0 the unsigned index wraps to its largest value and the loop's ++i brings it back to 0.
    for (std::size_t i = 0; i < map.size(); ++i)
      if (map[i]["name"] == document) map.erase(i--);
    std::ofstream(folder_ / "after.json") << state.dump();
    // Port 0 asks for a free port, which matters because the new process starts before the
    // assignment lets the old one go. The next run picks up the new port from sim_.
    sim_ = std::make_unique<SimProcess>(0, std::vector<std::string>{"--fixture", (folder_ / "after.json").string()});
  }
};

// Six moments are asked for and June 21 6AM is dark, which leaves the 5 plans: two in June and
// three in December.
TEST_F(ShadowPlans, AnOverheadDocumentPerSunlitHourWithViewsAndADaysSheets) {
  const Finished done = run();
  ASSERT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_TRUE(has(done.out, "  JUNE 21 -6AM: the sun is below the horizon, so there is no plan to draw")) << done.out;
  EXPECT_TRUE(has(done.out,
                  "  5 plans, overhead with north up, each with Archicad's sun and shadows; views on "
                  "'15 | Shadow Plans' ('04 | Shadow Diagrams' with the other studies' layers hidden) at 1:1000\n"));
  EXPECT_TRUE(has(done.out, "    document                               sun altitude\n"));
  EXPECT_TRUE(has(done.out, "    15 | Shadow Plan 21 Jun 09:00          "));
  EXPECT_TRUE(has(done.out, "timing: made the documents"));
  EXPECT_TRUE(has(done.out, "  timing: the whole run took"));

  const Json now = project();
  EXPECT_TRUE(drawn_well(now));
  // The lookup gives a pointer into now, so now has to stay alive while june is read; null means
  // that no document has the name.
  const Json* june = database_named(now, "15 | Shadow Plan 21 Jun 09:00");
  ASSERT_NE(june, nullptr);
  EXPECT_EQ((*june)["reference"], "SP0621-0900");
  EXPECT_EQ((*june)["viewAzimuth"], 0);
  EXPECT_EQ((*june)["viewAltitude"], 90.0);
  EXPECT_EQ((*june)["sunShadows"], true);
  // Summer time follows each document's own date: off for 21 June and on for 21 December, as in
  // the southern hemisphere.
  EXPECT_EQ((*june)["sun"]["summerTime"], false);
  EXPECT_EQ(database_named(now, "15 | Shadow Plan 21 Dec 12:00")->at("sun")["summerTime"], true);
  EXPECT_EQ(database_named(now, "15 | Shadow Plan 21 Jun 06:00"), nullptr);
  int documents = 0;
  for (const auto& db : now["databases"]) documents += db["windowType"] == "DocumentFrom3D";
  EXPECT_EQ(documents, 5);

  // The trailing space keeps out the folder '15 | Shadow Plans', where an s follows 'Plan'; only
  // names that go on with a day are meant.
  const auto views = items_named(now["navigator"]["PublicViewMap"], "15 | Shadow Plan ");
  ASSERT_EQ(views.size(), 5u);
  for (const auto& view : views) {
    const Json& pinned = now["viewSettings"][view["guid"].get<std::string>()];
    EXPECT_EQ(pinned["layerCombination"], "15 | Shadow Plans");
    EXPECT_EQ(pinned["drawingScale"], 1000);
    EXPECT_EQ(pinned["structureDisplay"], "EntireStructure");
    EXPECT_EQ(pinned["renovationFilterGuid"], PLANNED_FILTER) << "the filter most views carry";
  }
  EXPECT_EQ(items_named(now["navigator"]["PublicViewMap"], "15 | Shadow Plans").size(), 1u) << "one folder";

  const auto sheets = layouts();
  EXPECT_NE(std::find(sheets.begin(), sheets.end(), "15 | Shadow Plans - JUNE 21 9AM"), sheets.end()) << done.out;
  for (const char* sheet : {"15 | Shadow Plans - JUNE 21 12PM", "15 | Shadow Plans - DECEMBER 21 (1 of 2)",
                            "15 | Shadow Plans - DECEMBER 21 12PM"})
    EXPECT_NE(std::find(sheets.begin(), sheets.end(), sheet), sheets.end()) << sheet << "\n" << done.out;
  expect_cells(entries(), 2);
}

// The run saves nothing before it frames the sheets: each is framed on the page
// of the master its new layout is made on, and an A1 is assumed, and said, only
// when the master states none.
TEST_F(ShadowPlans, TheSheetsAreFramedOnTheirMastersPageAndAssumeA1OnlyWhenItStatesNone) {
  const auto [left, top, right, bottom] = WIDE_MARGINS;
  const struct {
    // readable says whether the master states its page. When it does, page is the 841 x 594 sheet
    // with the wide margins; when not, the default sheet is expected.
    bool readable;
    archicad::LayoutSheet page;
  } cases[] = {{true, {841.0, 594.0, left, top, right, bottom}}, {false, archicad::DEFAULT_SHEET}};
  for (const auto& c : cases) {
    start_sim([&](Json& f) {
      sun_study_project(f);
      master_pages(f, c.readable ? std::optional(WIDE_MARGINS) : std::nullopt);
    });
    const Finished done = run();
    ASSERT_EQ(done.code, 0) << done.out << done.err;
    // Comparing with !c.readable checks both ways: the notice must appear when the page is unknown
    // and be absent when it is stated.
    EXPECT_EQ(has(done.out, "  arranged on a 841 x 594 mm sheet, which Archicad would not state and was assumed"),
              !c.readable)
        << done.out;
    if (c.readable) {
      EXPECT_TRUE(drawn_well(project()));
    }
    expect_cells(entries(), 2, c.page);
  }
}

TEST_F(ShadowPlans, ARerunReSetsTheDocumentsAndRemakesOneAPersonDeleted) {
  ASSERT_EQ(run({"--no-layout"}).code, 0);
  // Taken after the first run, so the next counts cover the rerun alone: no document made, all 5
  // set again.
  const std::size_t first = entries().size();
  const Finished again = run({"--no-layout"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_TRUE(has(again.out, "  every document was already there, so their sun shadows are as the last run left them"))
      << again.out;
  EXPECT_TRUE(has(again.out, "(already there, re-set)"));
  EXPECT_EQ(sent("CreateDocumentFrom3D", first), 0);
  EXPECT_EQ(sent("SetDocumentFrom3D", first), 5);

  restart_without("15 | Shadow Plan 21 Jun 12:00");
  const Finished remade = run({"--no-layout"});
  ASSERT_EQ(remade.code, 0) << remade.out << remade.err;
  EXPECT_FALSE(has(remade.out, "every document was already there"));
  // No offset is needed, as the restarted simulator's log holds only this run: one document is
  // remade.
  EXPECT_EQ(sent("CreateDocumentFrom3D"), 1);
  // Counts the requests that carry effects3D: 5 documents less the remade one is 4.
  int copied = 0;
  for (const auto& entry : entries())
    if (entry["command"] == "SetDocumentFrom3D")
      copied += entry["request"]["parameters"]["addOnCommandParameters"].contains("effects3D");
  EXPECT_EQ(copied, 4) << "the fresh switch goes onto every other document";

  // The label becomes part of the document and folder names, so this set stands beside the
  // unlabelled one instead of replacing it.
  const Finished existing = run({"--no-layout", "--label", "Existing"});
  ASSERT_EQ(existing.code, 0) << existing.err;
  const Json now = project();
  EXPECT_NE(database_named(now, "15 | Shadow Plan Existing 21 Jun 09:00"), nullptr);
  EXPECT_NE(database_named(now, "15 | Shadow Plan 21 Jun 09:00"), nullptr);
  EXPECT_EQ(items_named(now["navigator"]["PublicViewMap"], "15 | Shadow Plans Existing").size(), 1u);
}

TEST_F(ShadowPlans, ARerunBeforeASaveFindsItsSheetsDrawingsWithoutEnteringThem) {
  // The run saves nothing, and Archicad will not enter a layout made since the last save.
  ASSERT_EQ(run().code, 0);
  // Counted over the whole log, so an equal total after the rerun means that it placed no drawing
  // a second time. ArrangeDrawings is counted from first instead, to leave out the first run's
  // requests.
  const int placed = sent("CreateDrawings");
  const std::size_t first = entries().size();
  const Finished again = run();
  EXPECT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_TRUE(has(again.out, "timing: placed them on sheets")) << again.out;
  EXPECT_EQ(sent("CreateDrawings"), placed) << "every drawing was already on its sheet";
  EXPECT_GT(sent("ArrangeDrawings", first), 0);
}

TEST_F(ShadowPlans, AnOlderAddOnKeepsTheDocumentsAsTheyWere) {
  ASSERT_EQ(run({"--no-layout"}).code, 0);
  // The command is withdrawn only after the first run, so the rerun finds documents it cannot set
  // again. It still has to end with code 0.
  sim_->post(R"({"unregistered": [{"namespace": "Quembra", "command": "SetDocumentFrom3D"}]})", "/__sim/faults");
  const Finished again = run({"--no-layout"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(has(again.out,
                  "  the installed Quembra add-on has no SetDocumentFrom3D, so the documents already there "
                  "are kept as they were made; install the current build"))
      << again.out;
}

TEST_F(ShadowPlans, NothingIsMadeWhenTheRunCannotDrawAPlan) {
  sim_->post(Json{{"act", "front"}, {"database", database_guid(10)}}.dump(), "/__sim/act");
  const Finished front = run();
  EXPECT_EQ(front.code, 2);
  EXPECT_TRUE(has(front.err,
                  "  Archicad has a 3DModel in front. Click a floor plan tab first: a 3D Document is made "
                  "from the 3D window's state"))
      << front.err;
  EXPECT_EQ(sent("CreateDocumentFrom3D"), 0);

  // The floor plan goes back in front, so the dark hour is the only reason left for the second
  // refusal.
  sim_->post(Json{{"act", "front"}, {"database", database_guid(1)}}.dump(), "/__sim/act");
  const Finished dark = run({"--shadow-hour", "2"});
  EXPECT_EQ(dark.code, 2);
  EXPECT_TRUE(has(dark.err, "  the sun is down at every hour asked for.")) << dark.err;
  EXPECT_EQ(sent("CreateDocumentFrom3D"), 0);
}

TEST_F(ShadowPlans, BadValuesAreRefusedBeforeArchicadIsAsked) {
  const struct {
    std::vector<std::string> arguments;
    const char* words;
  } refused[] = {
      {{"--shadow-hour", "24"}, "--shadow-hour takes whole hours, comma separated. '24' is not one."},
      {{"--year", "2023", "--shadow-date", "02-29"}, "--shadow-date asks for '02-29', which 2023 does not have."},
      {{"--timezone", "Mars/Olympus"}, "Unknown IANA timezone 'Mars/Olympus'"},
      {{"--sheets", "three"}, "three"},
      {{"--scale", "0"}, "--scale is 0; it has to be a number above 0."},
      {{"--title-block-mm", "-1"}, "--title-block-mm is -1; it has to be a number above 0."},
      {{"--shadow-hour", "9,9"}, "is asked for twice"},
  };
  for (const auto& c : refused) {
    const Finished f = run(c.arguments);
    EXPECT_EQ(f.code, 2) << c.words;
    EXPECT_TRUE(has(f.err, c.words)) << f.err;
  }
  // All seven runs went to one simulator, so one count after the loop covers them. The 0 for
  // GetCurrentWindowType shows that the values were refused before even that query went out.
  EXPECT_EQ(sent("CreateDocumentFrom3D"), 0);
  EXPECT_EQ(sent("GetCurrentWindowType"), 0);
}

}  // namespace
}  // namespace quembra::testing
