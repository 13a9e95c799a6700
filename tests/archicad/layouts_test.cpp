// Masters, layouts, drawings placed on them, stale layouts and filing, read back
// from the stand-in's project.
#include <gtest/gtest.h>

#include <functional>

#include "archicad/databases.hpp"
#include "archicad/layouts.hpp"
#include "cli/naming.hpp"
#include "archicad/navigator.hpp"
#include "scripted.hpp"
#include "sim_project.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadConnection;
using archicad::ArchicadError;
using archicad::NavigatorItem;

// Builds masters that differ in name and in the id derived from it, so a choice has to come from
// the names. Their order matters too, since the first master is the last resort.
std::vector<NavigatorItem> masters(std::initializer_list<const char*> names) {
  std::vector<NavigatorItem> out;
  for (const char* n : names) out.emplace_back(std::string("id ") + n, n, "MasterLayoutItem", "");
  return out;
}

TEST(Masters, ChosenByNameThenScaleThenUnscaledThenFirst) {
  const auto book = masters({"A1 - VERTICAL 1:100", "A1 - VERTICAL 1:200"});
  EXPECT_EQ(archicad::choose_master(book, std::nullopt, 200.0).name(), "A1 - VERTICAL 1:200");
  // An empty wish counts as no wish. No master is marked 1:500 and none is unscaled, so the first
  // in the list is taken.
  EXPECT_EQ(archicad::choose_master(book, "", 500.0).name(), "A1 - VERTICAL 1:100");
  EXPECT_EQ(archicad::choose_master(book, "  a1 -   vertical 1:200 ", 100.0).name(), "A1 - VERTICAL 1:200");
  const auto words = masters({"A1 1:200", "A1 - VERTICAL NO SCALE", "A1 NO SCALE - VERTICAL - SPARE"});
  // Two masters contain the words a1, no and scale. The one with just VERTICAL besides wins over
  // the one with VERTICAL and SPARE, and the 1:200 master is out although it fits the scale.
  EXPECT_EQ(archicad::choose_master(words, "A1 no scale", 200.0).name(), "A1 - VERTICAL NO SCALE");
  // A scale no master is marked for goes on the unscaled master, not on one marked for another scale.
  const auto office = masters({"A1 1:100", "A1 1:200", "A1 no scale"});
  for (const double scale : {300.0, 500.0, 1000.0})
    EXPECT_EQ(archicad::choose_master(office, std::nullopt, scale).name(), "A1 no scale") << scale;
  EXPECT_EQ(archicad::choose_master(office, std::nullopt, 100.0).name(), "A1 1:100");
  EXPECT_EQ(archicad::choose_master(office, "A1 1:200", 500.0).name(), "A1 1:200");
}

TEST(Masters, TiesMissesAndNoMastersAreRefused) {
  const auto book = masters({"A1 - VERTICAL 1:200", "A1 - VERTICAL 1:100"});
  // 'a1 vertical' is in both names with the same amount left over. The scale of 200 passed below
  // would point to one of them, but it does not break a tie between masters asked for by name.
  // '--' has no words to compare and is refused as unknown.
  const struct {
    std::vector<NavigatorItem> masters;
    const char* wanted;
    std::string message;
  } cases[] = {
      {book, "a1 vertical",
       "'a1 vertical' fits 2 master layouts equally well:\n    A1 - VERTICAL 1:200\n    A1 - VERTICAL 1:100\nName one "
       "of them in full."},
      {book, "--",
       "No master layout is called '--'. The project has:\n    A1 - VERTICAL 1:200\n    A1 - VERTICAL 1:100"},
      {book, "A3 landscape",
       "No master layout is called 'A3 landscape'. The project has:\n    A1 - VERTICAL 1:200\n    A1 - "
       "VERTICAL 1:100"},
      {{},
       "",
       "The project has no master layouts, and CreateLayout cannot make a Layout without one. Add a master in "
       "the Layout Book, or run without --sheet."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::choose_master(c.masters, std::string(c.wanted), 200.0); }),
              c.message)
        << c.wanted;
  }
}

TEST(LayoutText, ReportAndFilingDescriptions) {
  const archicad::LayoutReport report("14 | Results", 2, {1, 3}, 200.0, {7}, "db", "A1 1:200",
                                      archicad::LayoutSheet(841.0, 594.0), true, false);
  EXPECT_EQ(report.describe(),
            "placed 2 drawings at 1:200 on layout '14 | Results', on master 'A1 1:200'\n"
            "  storey index 1, 3, one drawing each\n"
            "  arranged on a 841 x 594 mm sheet, which Archicad would not state and was assumed\n"
            "  no Project Map storey found for index 7, so those fills are drawn but not on a sheet\n"
            "  the drawings are linked, so re-running the study updates the sheet");
  EXPECT_FALSE(report.complete());
  const archicad::LayoutReport reused("S", 1, {}, 100.0, {}, "db", "M", std::nullopt, false, true);
  EXPECT_EQ(reused.describe().rfind("placed 1 drawings at 1:100 on layout 'S'\n  the layout already existed and was "
                                    "reused, so it is on whatever master it was made on",
                                    0),
            0u);
  EXPECT_EQ(
      archicad::Filing("Plans", {}, {}, {"A"}, true).describe(),
      "  no subset called 'Plans' in the Layout Book, so the sheets were left at the book root. Make the subset, or "
      "name an existing one with --layout-subset.");
  // The flag separates the two texts: both Filings moved nothing and miss 'A', but without it the
  // subset exists and there was simply nothing to file.
  EXPECT_EQ(archicad::Filing("Plans", {}, {}, {"A"}).describe(), "  nothing to file under 'Plans'");
  // The 2 is the sum of one sheet moved and one already there; the missing names are listed and
  // not counted.
  EXPECT_EQ(archicad::Filing("Plans", {"B"}, {"A"}, {"C", "D"}).describe(),
            "  filed 2 sheet(s) under 'Plans' (1 already there); not in the Layout Book: C, D");
}

TEST(LayoutsScripted, APageThatWillNotDescribeItselfIsAssumedA1) {
  // A zero width, an empty settings list and an absent width lead to the same fallback, with the
  // flag set so that a caller can report it.
  for (const Json& response :
       {Json{{"layoutSettings", {{{"horizontalSize", 0}, {"verticalSize", 594}}}}},
        Json{{"layoutSettings", Json::array()}}, Json{{"layoutSettings", {{{"verticalSize", 594}}}}}}) {
    ArchicadConnection connection(std::make_shared<Scripted>(std::deque<Json>{answered(response)}));
    const auto [sheet, assumed] = archicad::layout_sheet(connection, "L");
    EXPECT_TRUE(assumed) << response.dump();
    EXPECT_EQ(sheet, archicad::DEFAULT_SHEET);
  }
}

// A layout made since the last save states no page of its own. One made here is
// placed for its master's; a reused one, whose master cannot be known, and one
// whose master states none either are placed on an assumed A1, and say so.
class LayoutPages : public SimProject {};

TEST_F(LayoutPages, ANewLayoutTakesItsMastersPageAndAssumesA1OnlyWhenNoneIsRead) {
  const auto [left, top, right, bottom] = WIDE_MARGINS;
  const archicad::LayoutSheet wide(841.0, 594.0, left, top, right, bottom);
  const std::vector<archicad::ViewDrawing> views = {{item_guid(10), "Ground"}, {item_guid(11), "First"}};
  const struct {
    bool master_readable, reused;
    archicad::LayoutSheet page;
  } cases[] = {{true, false, wide}, {false, false, archicad::DEFAULT_SHEET}, {true, true, archicad::DEFAULT_SHEET}};
  for (const auto& c : cases) {
    Json fixture = default_fixture();
    master_pages(fixture, c.master_readable ? std::optional(WIDE_MARGINS) : std::nullopt);
    // Loading starts the case from a project without '14 | Plans'. Without it the second case
    // would find the layout the first one made and report it as reused.
    load(fixture);
    // For the reused case an earlier run makes the layout, and the call below then finds it by
    // name. No save lies between, so the layout still states no page.
    if (c.reused) archicad::layout_from_views(connection(), views, "14 | Plans");
    const auto report = archicad::layout_from_views(connection(), views, "14 | Plans");
    const std::string said = report.describe();
    EXPECT_EQ(report.reused(), c.reused);
    EXPECT_EQ(report.page(), c.page) << said;
    EXPECT_EQ(report.sheet_assumed(), c.page == archicad::DEFAULT_SHEET) << said;
    EXPECT_EQ(said.find("which Archicad would not state and was assumed") != std::string::npos, report.sheet_assumed())
        << said;
  }
}

// Lets a test act through connection_ and then look at the simulated project itself: parents() for
// where Layout Book items hang, drawings_on() for what was placed. transport_ stands above
// connection_ because members are initialised in that order, and its sent() count shows when a
// call asked nothing.
class Layouts : public SimTest {
 protected:
  Json project() { return state()["project"]; }
  // Layout Book items by name with their parent's name.
  std::map<std::string, std::string> parents() {
    std::map<std::string, std::string> out;
    // A std::function, since a lambda held by auto cannot call itself by name. Names are the keys,
    // so two items of one name share an entry and the later visit stays. The root gets an empty
    // parent, and count() on the result tells whether an item exists.
    std::function<void(const Json&, const std::string&)> look = [&](const Json& n, const std::string& parent) {
      out[n["name"].get<std::string>()] = parent;
      for (const auto& c : n.value("children", Json::array())) look(c, n["name"].get<std::string>());
    };
    look(project()["navigator"]["LayoutBook"], "");
    return out;
  }
  std::vector<Json> drawings_on(const std::string& layout_db) {
    std::vector<Json> out;
    // project() returns by value, and this copy keeps the result alive for the loop. Looping
    // straight over project()["elements"] would, before C++23, run on a reference into a destroyed
    // temporary.
    const Json now = project();
    for (const auto& e : now["elements"])
      if (e["type"] == "Drawing" && e.value("database", "") == layout_db) out.push_back(e);
    return out;
  }
  std::shared_ptr<SimTransport> transport_ = std::make_shared<SimTransport>(*sim_);
  ArchicadConnection connection_{transport_};
};

TEST_F(Layouts, ResultsPlaceOneDrawingPerFoundStoreyOnANewLayout) {
  // Storeys asked for as 2, 0 come back as 0, 2, and the drawings follow that order. Index 7 is no
  // error: it is reported as missing and the other two are still placed.
  const auto report = archicad::layout_results(connection_, {2, 0, 7}, "14 | Results");
  EXPECT_EQ(report.storeys(), (std::vector<int>{0, 2}));
  EXPECT_EQ(report.missing_storeys(), std::vector<int>{7});
  EXPECT_FALSE(report.reused());
  EXPECT_EQ(report.master_name(), "A1 1:200");
  const auto placed = drawings_on(report.database_id());
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0]["details"]["customName"], "Solar Analysis -- storey 0");
  EXPECT_EQ(placed[1]["details"]["customName"], "Solar Analysis -- storey 2");
  EXPECT_EQ(parents()["14 | Results"], "Layout Book");
  const auto lines = report.describe();
  EXPECT_NE(lines.find("\n  no Project Map storey found for index 7, so those"), std::string::npos) << lines;
}

TEST_F(Layouts, AReusedLayoutKeepsItsDrawingsAndLeavesTheirCellsEmpty) {
  const std::vector<archicad::ViewDrawing> two = {{item_guid(10), "Ground"}, {item_guid(11), "First"}};
  const auto first = archicad::layout_from_views(connection_, two, "14 | Plans", 200.0, std::nullopt, 3);
  ASSERT_EQ(drawings_on(first.database_id()).size(), 2u);
  // Saved, since an unsaved layout states no page and the second run would have to assume one.
  act({{"act", "save"}});
  const std::vector<archicad::ViewDrawing> three = {
      {item_guid(10), "Ground"}, {item_guid(11), "First"}, {item_guid(12), "Second"}};
  const auto second = archicad::layout_from_views(connection_, three, "14 | Plans");
  EXPECT_TRUE(second.reused());
  EXPECT_EQ(second.database_id(), first.database_id());
  // The count covers the two drawings already there. Placing them again would leave five on the
  // layout, and the next check finds three.
  EXPECT_EQ(second.drawings_placed(), 3);
  const auto placed = drawings_on(second.database_id());
  ASSERT_EQ(placed.size(), 3u);
  // The third View's own cell of a three-cell grid, in metres of paper.
  const auto cells = archicad::LayoutSheet(841.0, 594.0, 10.0, 10.0, 10.0, 10.0).grid(3);
  // Index 2 is the third cell, though this is the one drawing the second run adds: the first two
  // cells belong to the kept drawings. grid() gives millimetres and positions are metres of paper,
  // hence the 1000.
  EXPECT_NEAR(placed[2]["details"]["pos"]["x"].get<double>(), cells[2].first / 1000.0, 1e-9);
  EXPECT_NEAR(placed[2]["details"]["pos"]["y"].get<double>(), cells[2].second / 1000.0, 1e-9);
}

TEST_F(Layouts, ViewsWithASavedZoomAreTiledAtTheirSize) {
  const auto report = archicad::layout_from_views(connection_, {{item_guid(42), "Level 1"}}, "14 | Tiled");
  const auto placed = drawings_on(report.database_id());
  ASSERT_EQ(placed.size(), 1u);
  // One 34 x 22 m view at 1:200 centred on the usable area of the master's page.
  EXPECT_NEAR(placed[0]["details"]["pos"]["x"].get<double>(), 0.4205, 1e-9);
  // At 1:200 the view takes 170 x 110 mm. Its centre is also the page's: 841 / 2 = 420.5 mm across
  // and 594 / 2 = 297 mm up, in metres 0.4205 and 0.297.
  EXPECT_NEAR(placed[0]["details"]["pos"]["y"].get<double>(), 0.297, 1e-9);
  EXPECT_EQ(archicad::view_extents(connection_, {item_guid(42), item_guid(10)}).size(), 1u);
}

TEST_F(Layouts, AMasterIsChosenBeforeTheLayoutIsLookedUp) {
  // 'A-101 Plans' is in the book already, so a lookup first would reuse it and the wrong master
  // name would go unnoticed.
  EXPECT_NE(message_of<ArchicadError>([&] {
              archicad::layout_from_views(connection_, {{item_guid(10), "G"}}, "A-101 Plans", 200.0, "A3 portrait");
            }).find("No master layout is called 'A3 portrait'."),
            std::string::npos);
}

TEST_F(Layouts, AnOldAddOnIsRefusedBeforeAnythingIsMade) {
  faults({{"version", "1.3.9"}});
  EXPECT_THROW(archicad::layout_from_views(connection_, {{item_guid(10), "G"}}, "14 | X"),
               archicad::TapirUnavailableError);
  EXPECT_EQ(parents().count("14 | X"), 0u);
}

TEST_F(Layouts, StaleLayoutsGoOnlyUnderTheRunsOwnStem) {
  archicad::create_layout(connection_, "14 | Sheet 1", fixture_guid(8, 62));
  archicad::create_layout(connection_, "14 | Sheet 2", fixture_guid(8, 62));
  const int sent = transport_->sent();
  // An empty stem would match every layout, and 'A-' the office's 'A-101 Plans'. Both are turned
  // down without a request, as the unchanged count shows.
  EXPECT_TRUE(archicad::remove_stale_layouts(connection_, "", {}).empty());
  EXPECT_TRUE(archicad::remove_stale_layouts(connection_, "A-", {}).empty());  // not the run's prefix
  EXPECT_EQ(transport_->sent(), sent);
  EXPECT_EQ(archicad::remove_stale_layouts(connection_, "14 | Sheet", {"14 | Sheet 2"}),
            std::vector<std::string>{"14 | Sheet 1"});
  const auto book = parents();
  EXPECT_EQ(book.count("14 | Sheet 1"), 0u);
  EXPECT_EQ(book.count("14 | Sheet 2"), 1u);
  EXPECT_EQ(book.count("A-101 Plans"), 1u);
}

// Deleting the layout Archicad stands in takes it down: the one a person has in
// front goes once Archicad has moved off it, never while it still stands there,
// and an office layout in front stops nothing.
TEST_F(Layouts, AStaleLayoutInFrontGoesOnlyOnceArchicadMovesOffIt) {
  archicad::create_layout(connection_, "14 | Sheet 1", fixture_guid(8, 62));
  archicad::create_layout(connection_, "14 | Sheet 2", fixture_guid(8, 62));
  act({{"act", "save"}});
  std::string sheet;
  const Json now = project();
  for (const auto& db : now["databases"])
    if (db.value("name", "") == "14 | Sheet 1") sheet = db["guid"];
  act({{"act", "front"}, {"database", sheet}});
  // ChangeWindow answers success and moves nothing. The refusal shows that the place is read again
  // after the move, not inferred from the answer.
  faults({{"noop", {"ChangeWindow"}}});
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::remove_stale_layouts(connection_, "14 | Sheet", {"14 | Sheet 2"}); }),
      "Archicad stands in the layout '14 | Sheet 1' and would not move to a floor plan, so it cannot be deleted "
      "safely: deleting the layout Archicad stands in closes it with the project unsaved. Click a floor plan tab and "
      "run again.");
  EXPECT_EQ(parents().count("14 | Sheet 1"), 1u);

  // The database moves, the layout stays in front: still nothing goes.
  faults({{"clear", true}});
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::remove_stale_layouts(connection_, "14 | Sheet", {"14 | Sheet 2"}); }),
      "Archicad still shows the layout '14 | Sheet 1' in front after the move to a floor plan, and this run replaces "
      "it: deleting the layout in front closes Archicad with the project unsaved, so nothing was deleted. Click a "
      "floor plan tab and run again.");
  EXPECT_EQ(parents().count("14 | Sheet 1"), 1u);
  EXPECT_EQ(state()["fatal"], Json::array());

  act({{"act", "front"}, {"database", sheet}});
  faults({{"changeWindowMovesWindow", true}});
  EXPECT_EQ(archicad::remove_stale_layouts(connection_, "14 | Sheet", {"14 | Sheet 2"}),
            std::vector<std::string>{"14 | Sheet 1"});
  EXPECT_EQ(parents().count("14 | Sheet 1"), 0u);
  EXPECT_EQ(archicad::standing_in(connection_).kind, "FloorPlan");

  act({{"act", "front"}, {"database", fixture_guid(7, 31)}});  // the office's A-101 Plans
  // The keep list is empty, so Sheet 2 is stale too. The office layout is not among the doomed; it
  // is still in front afterwards, although ChangeWindow would now move the window.
  EXPECT_EQ(archicad::remove_stale_layouts(connection_, "14 | Sheet", {}), std::vector<std::string>{"14 | Sheet 2"});
  EXPECT_EQ(archicad::standing_in(connection_).name, "A-101 Plans");
}

// A layout in front that this run cannot name, since the run moved the database
// before anyone looked: the guard asks what is in front, moves off it, and
// deletes nothing while a layout it cannot tell from the doomed one stays there.
TEST_F(Layouts, ALayoutInFrontThatCannotBeNamedIsNeverDeletedWhileItStaysThere) {
  archicad::create_layout(connection_, "14 | Sheet 1", fixture_guid(8, 62));
  act({{"act", "save"}});
  std::string sheet;
  const Json now = project();
  for (const auto& db : now["databases"])
    if (db.value("name", "") == "14 | Sheet 1") sheet = db["guid"];
  act({{"act", "front"}, {"database", sheet}});
  // The run's own move to the floor plan, before the guard has seen the front.
  archicad::activate(connection_, fixture_guid(7, 1), "FloorPlan");
  // The database is now a floor plan while the window is still the layout. Asking for the window
  // gives its type but no name, so the guard cannot compare it with the doomed sheet and has to
  // treat it as that sheet.
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::remove_stale_layouts(connection_, "14 | Sheet", {}); }),
      "Archicad still shows a layout in front after the move to a floor plan, and does not say which; this run "
      "replaces '14 | Sheet 1', and deleting the window in front closes Archicad with the project unsaved, so nothing "
      "was deleted. Click a floor plan tab and run again.");
  EXPECT_EQ(parents().count("14 | Sheet 1"), 1u);
  EXPECT_EQ(archicad::current_window_type(connection_), "Layout");
  EXPECT_EQ(state()["fatal"], Json::array());

  // With the window following the database, the front can be moved off the unnamed layout, and the
  // same call then deletes. The layout need not be put in front again, as it had stayed there.
  faults({{"changeWindowMovesWindow", true}});
  EXPECT_EQ(archicad::remove_stale_layouts(connection_, "14 | Sheet", {}), std::vector<std::string>{"14 | Sheet 1"});
  EXPECT_EQ(parents().count("14 | Sheet 1"), 0u);
  EXPECT_EQ(archicad::current_window_type(connection_), "FloorPlan");
  EXPECT_EQ(state()["fatal"], Json::array());
}

TEST_F(Layouts, FilingMovesWhatIsElsewhereAndChecksTheBook) {
  archicad::create_layout(connection_, "14 | New", fixture_guid(8, 62));
  const int sent = transport_->sent();
  // '14 | New' is given twice and moved once, which is why three requests suffice. 'A-101 Plans'
  // is in the subset already and costs no move; the 2 filed are that one plus the one moved.
  const auto filing = archicad::file_under_subset(connection_, {"A-101 Plans", "14 | New", "Ghost", "14 | New"},
                                                  "Plans");
  EXPECT_EQ(transport_->sent(), sent + 3);  // read, one move, read again
  EXPECT_EQ(filing.describe(), "  filed 2 sheet(s) under 'Plans' (1 already there); not in the Layout Book: Ghost");
  EXPECT_EQ(parents()["14 | New"], "Plans");

  // With no such subset nothing is made or moved, and the name ends up under missing() although
  // the layout is in the book.
  const auto none = archicad::file_under_subset(connection_, {"14 | New"}, "No such subset");
  EXPECT_TRUE(none.no_such_subset());
  EXPECT_EQ(none.missing(), std::vector<std::string>{"14 | New"});
  EXPECT_EQ(parents().count("No such subset"), 0u);

  archicad::create_layout(connection_, "14 | Stuck", fixture_guid(8, 62));
  // The command answers success without moving. The second read of the book is what finds '14 |
  // Stuck' still outside the subset, and the call throws instead of counting it as filed.
  faults({{"noop", {"MoveNavigatorItem"}}});
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::file_under_subset(connection_, {"14 | Stuck"}, "Plans"); }),
      "1 sheet(s) would not move into 'Plans': 14 | Stuck. MoveNavigatorItem reported success and the Layout Book "
      "still holds them elsewhere.");
}

}  // namespace
}  // namespace quembra::testing
