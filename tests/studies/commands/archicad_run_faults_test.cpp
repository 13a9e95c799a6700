// archicad-run stopped or refused after the export: the project read back,
// with its floor plan in front and its layers as they were, and the run's
// exit code and words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <chrono>
#include <map>
#include <set>

#include "archicad_run_fixture.hpp"
#include "child_process.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

// The window type of the database the project's window holds as `which`
// ("visible" or "current").
std::string window_type(const Json& project, const char* which) {
  // The window holds only a GUID, so the type is looked up in the project's database list.
  const std::string guid = project["window"][which];
  for (const auto& d : project["databases"])
    if (d["guid"] == guid) return d["windowType"];
  // A GUID that no database carries gives an empty type, so a check against "FloorPlan" fails with
  // a readable message instead of an exception.
  return "";
}

// Holds the run inside a drawing command, asks it to stop through a stop file, and then reads the
// project back. The simulator delays the awaited command by 900 seconds, longer than the five
// minutes the test waits to see it in the log, so the stop arrives while that command is still
// unanswered.
TEST_F(ArchicadRun, AStopAfterTheExportPutsTheFloorPlanBackAndEndsTheRun) {
  const struct {
    const char* name;
    std::vector<std::string> words;
    // Passed to start(); null leaves the default project as it is.
    std::function<void(Json&)> change;
    // A fragment of JSON spliced in front of the "delay" key, so a non-empty one has to end in its
    // own comma.
    std::string faults;  // and the awaited command answers only after the stop
    // The command to be delayed, whose first appearance in the log tells the test that the run has
    // got as far as drawing.
    std::string awaited;
  } cases[] = {
      {"the band diagram", {"--draw", "--no-stats"}, nullptr, "", "CreateHatches"},
      {"the band-diagram layout", {"--draw", "--sheet", "--no-stats"}, nullptr, "", "RotateElements"},
      // On Archicad 26 no window change brings a floor plan back over a
      // worksheet; here it does, so the test sees whether one was asked for.
      {"the series",
       {"--series-worksheet", "14 | Sun series", "--no-stats"},
       series_worksheet,
       R"("changeWindowMovesWindow": true,)",
       "CreateHatches"},
      {"the sheets over the plans", {"--plan-bands", "--sheet", "--no-stats"}, nullptr, "", "CreateHatches"},
      {"the statistics sheet", {}, nullptr, "", "CreateTexts"},
  };
  for (const auto& c : cases) {
    // The simulator has to be started per case: three cases await CreateHatches, and a log entry
    // left from an earlier one would make sent() positive at once.
    start(c.change);
    const Json before = project();
    // For the band diagram this gives {"delay": {"seconds": 900, "command": "CreateHatches"}}; for
    // the series the window fault comes first, then the same delay.
    faults("{" + c.faults + R"("delay": {"seconds": 900, "command": ")" + c.awaited + R"("}})");
    const fs::path stop = folder_ / "stop";
    // The path can be the same from case to case, and a file left by the previous one could stop
    // this run before it draws anything.
    fs::remove(stop);
    // Added to a copy of the usual environment, so TMPDIR still points at the sandbox and
    // scratch_left() looks in the right folder.
    EnvChanges env_with_stop = env();
    env_with_stop["ORVANT_STOP_FILE"] = stop.string();
    // The run's output is drained as it comes: a run this long fills a pipe.
    Finished done;
    // The lambda works on this loop's locals by reference: `done` is written on the child thread
    // and may be read only after join().
    std::thread child([&] { done = run_orvant(line(c.words), env_with_stop); });
    // Read the log a few times a second: each read holds up the run's own requests.
    const bool reached = eventually(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          return sent(c.awaited) > 0;
        },
        std::chrono::minutes(5));
    // Written even when the wait timed out, so that join() has a run that was told to stop. The
    // temporary stream closes at the end of the statement, which puts the file on disk before the
    // join.
    std::ofstream(stop) << "stop";
    // Must come before the ASSERT: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable terminates the whole process.
    child.join();
    ASSERT_TRUE(reached) << c.name << " never reached " << c.awaited << "\n" << done.out << done.err;
    // The exit codes in these tests: 0 for a full run, 1 for a stopped one, 2 for bad input or an
    // Archicad that refuses, 3 for a run that finished only in part.
    EXPECT_EQ(done.code, 1) << c.name << "\n" << done.out << done.err;
    const Json now = project();
    EXPECT_EQ(window_type(now, "current"), "FloorPlan") << c.name << "\n" << done.out << done.err;
    EXPECT_EQ(window_type(now, "visible"), "FloorPlan") << c.name;
    // The expected layers are those from before the run, with the present state taken over for
    // names under the prefix only. A project layer left hidden, one gone missing, or a new one
    // without the prefix still makes the two maps differ.
    std::map<std::string, bool> layers = hidden_by_name(before);
    for (const auto& [name, hidden] : hidden_by_name(now))
      if (name.starts_with("14 | ")) layers[name] = hidden;  // the run's own, made on the way
    EXPECT_EQ(hidden_by_name(now), layers) << c.name;
    EXPECT_EQ(scratch_left(), std::vector<fs::path>{}) << c.name;
  }
}

// CreateHatches is answered busy after --hide-layer has given the run a layer of the project's own
// to hide, so the test covers both the refusal and the clearing up.
TEST_F(ArchicadRun, ABusyArchicadDuringTheBandDiagramEndsTheRunWithItsLayersBack) {
  start();
  const Json before = project();
  faults(R"({"busy": {"command": "CreateHatches"}})");
  const Finished done = run({"--draw", "--sheet", "--hide-layer", "Context"});
  EXPECT_EQ(done.code, 2) << done.out << done.err;
  EXPECT_TRUE(holds(done.err, "Archicad is busy")) << done.err;
  EXPECT_FALSE(holds(done.out, "placed ")) << "no layout after a diagram that was not drawn\n" << done.out;
  const Json now = project();
  EXPECT_EQ(hidden_by_name(now)["Context"], false);
  EXPECT_EQ(window_type(now, "current"), "FloorPlan");
  // Hatches are counted over the whole project and compared with the count from before, so the
  // default project may hold some of its own. The comparison adds 0 or 1 for an element.
  int hatches = 0;
  for (const auto& e : now["elements"]) hatches += e["type"] == "Hatch";
  int earlier = 0;
  for (const auto& e : before["elements"]) earlier += e["type"] == "Hatch";
  EXPECT_EQ(hatches, earlier);
  EXPECT_EQ(scratch_left(), std::vector<fs::path>{});
}

TEST_F(ArchicadRun, ASummaryThatCannotHandTheWindowBackMakesTheRunPartial) {
  start();
  // A statistics-only run changes the window twice: into the summary, and back.
  faults(R"({"refuse": {"command": "ChangeWindow", "nth": 2}})");
  const Finished done = run({});
  // The summary itself is written and reported on the output; only the way back to the floor plan
  // fails, which goes to the error stream and makes the code 3.
  EXPECT_EQ(done.code, 3) << done.out << done.err;
  EXPECT_TRUE(holds(done.out, "  statistics sheet '14 | Orvant Summary': 15 lines")) << done.out;
  EXPECT_TRUE(holds(done.err, "  statistics sheet: Could not make FloorPlan database ")) << done.err;
}

// Three runs against one project: the first makes the layout but cannot save, the second finds it
// unsaved, and the third succeeds after a save.
TEST_F(ArchicadRun, ASummaryLeftUnsavedByAnEarlierRunIsNamedWithTheSaveThatFreesIt) {
  start();
  faults(R"({"saveRefused": true})");
  EXPECT_EQ(run({}).code, 3);
  // Clearing the fault does not save the project, so the layout from the first run is still
  // unsaved and the next run meets it in that state.
  faults(R"({"clear": true})");
  const Finished jammed = run({});
  EXPECT_EQ(jammed.code, 3) << jammed.out << jammed.err;
  EXPECT_TRUE(holds(jammed.err,
                    "  statistics sheet: the layout '14 | Orvant Summary' was made by an earlier run, and Archicad "
                    "would not make it current: it answered "))
      << jammed.err;
  // Archicad's own answer is checked apart from the run's words before and after it, which leaves
  // the text between the pieces free.
  EXPECT_TRUE(holds(jammed.err, "The layout cannot be activated until the project is saved.")) << jammed.err;
  EXPECT_TRUE(holds(jammed.err,
                    ". The project has not been saved since the layout was made: save the project in Archicad (File > "
                    "Save) and run again.\n"))
      << jammed.err;
  // Saves within the simulator, as the user would from the File menu; no orvant command does it
  // here.
  sim_->post(R"({"act": "save"})", "/__sim/act");
  const Finished saved = run({});
  EXPECT_EQ(saved.code, 0) << saved.out << saved.err;
  EXPECT_TRUE(holds(saved.out, "  statistics sheet '14 | Orvant Summary': 15 lines")) << saved.out;
}

// The texts of one layout, by GUID.
std::set<std::string> texts_on(const Json& project, const std::string& layout_name) {
  // Elements refer to their layout by GUID, so the name is first turned into one; a worksheet of
  // the same name is passed over because the type must match too.
  std::string layout;
  for (const auto& d : project["databases"])
    if (d.value("name", "") == layout_name && d["windowType"] == "Layout") layout = d["guid"];
  // A set makes two readings comparable whatever order the project lists its elements in.
  std::set<std::string> texts;
  for (const auto& e : project["elements"])
    if (e["type"] == "Text" && e.value("database", "") == layout) texts.insert(e["guid"].get<std::string>());
  return texts;
}

// Archicad busy when the Summary's new lines are written: the old ones stay,
// and the floor plan is in front again.
TEST_F(ArchicadRun, ABusySummaryKeepsItsOldLinesAndHandsTheFloorPlanBack) {
  start();
  ASSERT_EQ(run({}).code, 0);
  const std::set<std::string> before = texts_on(project(), "14 | Orvant Summary");
  // With no texts to begin with, the comparisons below would hold without showing anything.
  ASSERT_FALSE(before.empty());
  faults(R"({"busy": {"command": "CreateTexts"}})");
  const Finished busy = run({});
  EXPECT_NE(busy.code, 0) << busy.out << busy.err;
  EXPECT_TRUE(holds(busy.err, "Archicad is busy")) << busy.err;
  const Json now = project();
  // GUIDs are compared, not words: lines deleted and written again with the same content would
  // fail here.
  EXPECT_EQ(texts_on(now, "14 | Orvant Summary"), before) << "the old lines stand";
  EXPECT_EQ(window_type(now, "current"), "FloorPlan") << busy.out << busy.err;
  faults(R"({"clear": true})");
  ASSERT_EQ(run({}).code, 0);
  const std::set<std::string> after = texts_on(project(), "14 | Orvant Summary");
  // An equal count together with no shared GUID means replacement: new lines added beside the old
  // ones would double the count.
  EXPECT_EQ(after.size(), before.size());
  for (const auto& guid : before) EXPECT_EQ(after.count(guid), 0u) << "replaced once Archicad answers";
}

// A move answered success that does nothing leaves the layout current: the
// command says so and stops, instead of reporting a project with no Zones.
TEST_F(ArchicadRun, AWindowChangeThatDoesNothingStopsTheRunAndArchicadInfo) {
  start();
  // Brings a layout to the front first, so that the run needs a window change before it can read
  // the floor plan.
  sim_->post(Json{{"act", "front"}, {"database", "5A1E0007-0000-4000-8000-000000000031"}}.dump(), "/__sim/act");
  faults(R"({"noop": ["ChangeWindow"]})");
  const Finished done = run({});
  EXPECT_EQ(done.code, 2) << done.out << done.err;
  EXPECT_TRUE(holds(done.err,
                    "Archicad answered success, but the current database is still the Layout "
                    "'A-101 Plans'"))
      << done.err;
  // The run must stop before it writes an export, since the elements it would read are the
  // layout's.
  EXPECT_FALSE(holds(done.out, "wrote ")) << done.out;
  // Called through run_orvant directly, because line() puts archicad-run in front of its
  // arguments.
  const Finished info = run_orvant({"archicad-info", "--port", std::to_string(sim_->port())}, env());
  EXPECT_EQ(info.code, 2) << info.out << info.err;
  EXPECT_TRUE(holds(info.err, "Archicad answered success, but the current database is still the Layout")) << info.err;
  EXPECT_FALSE(holds(info.out, "No Zones")) << info.out;
  const Json now = project();
  EXPECT_EQ(window_type(now, "current"), "Layout");
  EXPECT_EQ(now["window"]["visible"], "5A1E0007-0000-4000-8000-000000000031");
}

TEST_F(ArchicadRun, AnUnknownTimeZoneIsBadInputBeforeArchicadIsAsked) {
  start();
  // Spelled out in full because line() already fixes the zone to Australia/Sydney.
  const Finished done = run_orvant({"archicad-run", "-z", "Mars/Olympus", "--port", std::to_string(sim_->port())},
                                   env());
  EXPECT_EQ(done.code, 2) << done.out << done.err;
  EXPECT_TRUE(holds(done.err, "Unknown IANA timezone 'Mars/Olympus'")) << done.err;
  // An empty log shows that the zone was checked before the first command was sent.
  EXPECT_TRUE(entries().empty());
}

TEST_F(ArchicadRun, WithTapirAloneEveryTextTakesTapirsShape) {
  // Leaves TapirCommand as the only add-on namespace, so a command sent in another shape has
  // nothing to answer it.
  start([](Json& f) { f["addOn"]["namespaces"] = Json::array({"TapirCommand"}); });
  const Finished done = run({"--draw", "--sheet", "--plan-bands", "--on-plan"});
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_TRUE(holds(done.out, "  statistics sheet '14 | Orvant Summary': 15 lines")) << done.out;
  // The simulator notes findings on a command beside its log entry; an empty array means it had
  // none.
  for (const auto& entry : entries()) EXPECT_EQ(entry["findings"], Json::array()) << entry["command"];
  const Json now = project();
  // The pointer leads into `now`, which therefore has to outlive it.
  const Json* summary = layout_named(now["navigator"]["LayoutBook"], SUMMARY);
  ASSERT_NE(summary, nullptr);
  // The sheet holds one text more than the 15 lines the run reports.
  EXPECT_EQ(in_database(now, (*summary)["database"], "Text").size(), 16u);
  // The figures table beside the bands: each swatch with its label.
  const Json* bands = layout_named(now["navigator"]["LayoutBook"], "14 | Orvant Bands");
  ASSERT_NE(bands, nullptr);
  const auto labels = in_database(now, (*bands)["database"], "Text");
  const auto swatches = in_database(now, (*bands)["database"], "Hatch");
  // Without this, a sheet with neither swatches nor labels would pass the next check as 0 >= 0.
  EXPECT_FALSE(swatches.empty());
  EXPECT_GE(labels.size(), swatches.size());
}

TEST_F(ArchicadRun, OnTheSheetRouteASliverIsLeftOutAndTheRestDrawn) {
  start();
  const Finished done = run({"--plan-bands", "--sheet", "--no-stats"});
  // Leaving fills out counts as a partial run although the rest is drawn: of 78 fills, 49 are
  // placed and 29 left out.
  EXPECT_EQ(done.code, 3) << done.out << done.err;
  EXPECT_TRUE(holds(done.out,
                    "    Bands: 3 drawing(s) placed by their origin, and on the sheet over them: 49 fills, 0 outlines, "
                    "0 texts; 29 fill(s) left out, thinner than 1 mm on paper, which Archicad refuses, table of 9 rows "
                    "on the sheet\n"))
      << done.out;
  const Json now = project();
  const Json* bands = layout_named(now["navigator"]["LayoutBook"], "14 | Orvant Bands");
  ASSERT_NE(bands, nullptr);
  EXPECT_EQ(in_database(now, (*bands)["database"], "Hatch").size(), 49u + 7u)
      << "the three plans' fills and the seven bands' swatches";
}

TEST_F(ArchicadRun, AMissingSubsetIsAdvisedThroughTheOptionThatNamedIt) {
  start();
  const Finished done = run({"--adg-subset", "NOWHERE"});
  // A missing subset is only advice: the sheets are still made, at the book root, and the code
  // stays 0.
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  EXPECT_TRUE(holds(done.out,
                    "  no subset called 'NOWHERE' in the Layout Book, so the sheets were left at the book root. Make "
                    "the subset, or name an existing one with --adg-subset.\n"))
      << done.out;
}

}  // namespace
}  // namespace quembra::testing
