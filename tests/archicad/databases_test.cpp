// Moving the current database: activation checked, the database behind an item,
// the floor plan made current before reading, and the restore after a run.
#include <gtest/gtest.h>

#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "scripted.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadConnection;
using archicad::ArchicadError;

// Both hints start with a space because they are appended straight after the full stop of the
// refusal.
const std::string WORKSHEET_HINT =
    " A worksheet created through the API has to be opened by a person once -- double-clicked in the Project Map -- "
    "before it can ever be activated. Reopening the project does not do it (measured, D95).";
const std::string LAYOUT_HINT = " A layout is only readable once the project has been saved since it was made.";

class Databases : public SimTest {
 protected:
  // Reads the simulator's own state. connection_.database() is only what the connection believes,
  // and the tests compare the two separately.
  std::string current() { return state()["project"]["window"]["current"].get<std::string>(); }
  // Goes around connection_, so the current database moves while the connection's record stays as
  // it was, as when somebody else moves it.
  void change_window(const std::string& guid, const std::string& type) {
    EXPECT_EQ(response("ChangeWindow", {{"databaseId", {{"guid", guid}}}, {"windowType", type}})["success"], true);
  }
  // Declared before connection_, which is built from it.
  std::shared_ptr<SimTransport> transport_ = std::make_shared<SimTransport>(*sim_);
  ArchicadConnection connection_{transport_};
};

TEST_F(Databases, NoRequestOnceAFloorPlanIsRecorded) {
  // With a floor plan on record, ensure_model_database trusts the record and asks nothing. Its
  // empty result means that there is no switch to report.
  connection_.note_model_database();
  EXPECT_FALSE(archicad::ensure_model_database(connection_));
  EXPECT_EQ(transport_->sent(), 0);
}

TEST_F(Databases, AFloorPlanWithWallsIsLeftAndRecorded) {
  // Nothing is switched, yet the database is recorded, so that the next call can return without a
  // request.
  EXPECT_FALSE(archicad::ensure_model_database(connection_));
  ASSERT_TRUE(connection_.database());
  EXPECT_TRUE(connection_.database()->is_model());
  EXPECT_EQ(current(), LEVEL_1);
}

TEST_F(Databases, AnUnreadableModelSwitchesToTheLowestStoreyAndSaysWhatWasShowing) {
  // A worksheet in front; then a floor plan in front with a worksheet current.
  act({{"act", "front"}, {"database", WORKSHEET}});
  // The result is the type of window that was showing before the switch, for the caller to
  // mention; it is not the type switched to.
  EXPECT_EQ(archicad::ensure_model_database(connection_), "Worksheet");
  EXPECT_EQ(current(), LEVEL_1);
  EXPECT_EQ(connection_.database()->guid(), LEVEL_1);

  act({{"act", "front"}, {"database", database_guid(2)}});
  // This moves the current database and leaves the window alone, so a floor plan is showing while
  // reads go to the worksheet. The expected result is therefore FloorPlan, even though a switch
  // was needed.
  connection_.run_quembra("SetCurrentDatabase", {{"databaseId", {{"guid", WORKSHEET}}}, {"windowType", "Worksheet"}});
  // The first connection has LEVEL_1 on record and would return without looking, so the second
  // half needs one with no record.
  ArchicadConnection fresh(transport_);
  EXPECT_EQ(archicad::ensure_model_database(fresh), "FloorPlan");
  EXPECT_EQ(current(), LEVEL_1);
}

TEST_F(Databases, ReadableWallsUnderALayoutStillSwitchButReportNothing) {
  act({{"act", "front"}, {"database", LAYOUT}});
  // Storey 3 is current while the layout stays in front. Walls can be read, but the call still
  // moves to the lowest storey, and its empty result shows that this is not reported as an
  // unreadable model.
  change_window(database_guid(3), "FloorPlan");
  EXPECT_FALSE(archicad::ensure_model_database(connection_));
  EXPECT_EQ(current(), LEVEL_1);
}

TEST(DatabasesScripted, TheLowestStoreyIndexWinsAndTheFirstOnATie) {
  // The storey index travels as text in the prefix. It has to be compared as a number: -2 is below
  // 0 and 3 wherever it stands in the list.
  auto storey = [](const std::string& id, const std::string& prefix) {
    return Json{{"navigatorItem", {{"navigatorItemId", {{"guid", id}}}, {"type", "StoryItem"}, {"prefix", prefix}}}};
  };
  // Two storeys share -2. sm2 comes before the one called again, so it must be chosen.
  const Json tree = {{"navigatorItemTree",
                      {{"navigatorItemId", {{"guid", "root"}}},
                       {"children", Json::array({storey("s0", "0"), storey("sm2", "-2"), storey("s3", "3"),
                                                 storey("again", "-2")})}}}};
  // The answers are used up in order: the window type, an empty wall list, the storey tree, the
  // database of the chosen item, the move, the read-back and the window type once more. Adding or
  // reordering a request in the code means changing this list too.
  auto transport = std::make_shared<Scripted>(std::deque<Json>{
      answered({{"currentWindowType", "Worksheet"}}), answered({{"elements", Json::array()}}), answered(tree),
      answered({{"databases", Json::array({{{"databaseId", {{"guid", "db-2"}}}}})}}), answered({{"success", true}}),
      answered({{"databaseId", {{"guid", "db-2"}}}, {"windowType", "FloorPlan"}, {"name", "Level -2"}}),
      answered({{"currentWindowType", "Worksheet"}})});
  ArchicadConnection connection(transport);
  EXPECT_EQ(archicad::ensure_model_database(connection), "Worksheet");
  ASSERT_EQ(transport->sent.size(), 7u);
  // The fourth request shows which storey was picked, before any database is involved.
  const Json& asked = transport->sent[3]["parameters"]["addOnCommandParameters"];
  EXPECT_EQ(asked["navigatorItemIds"][0]["navigatorItemId"]["guid"], "sm2");
  const Json& moved = transport->sent[4]["parameters"]["addOnCommandParameters"];
  EXPECT_EQ(moved, (Json{{"databaseId", {{"guid", "db-2"}}}, {"windowType", "FloorPlan"}}));
  EXPECT_EQ(connection.database()->guid(), "db-2");
}

// A move answered success that never happened is read back and refused, naming
// where Archicad still stands; an add-on that will not say is taken at its word.
TEST(DatabasesScripted, AMoveAnsweredSuccessIsReadBack) {
  const Json layout = {{"databaseId", {{"guid", "db-layout"}}}, {"windowType", "Layout"}, {"name", "14 | Sheet"}};
  // The move is answered with success, but the read-back names db-layout where db-1 was asked for.
  // That mismatch decides, not the success value.
  auto transport = std::make_shared<Scripted>(
      std::deque<Json>{answered({{"success", true}}), answered(layout), answered({{"currentWindowType", "Layout"}})});
  ArchicadConnection connection(transport);
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::activate(connection, "db-1", "FloorPlan"); }),
            "Could not make FloorPlan database db-1 current: Archicad answered success, but the current database is "
            "still the Layout '14 | Sheet'.");
}

TEST(DatabasesScripted, NoStoreyOrNoTreeLeavesTheDatabaseWhereItIs) {
  const Json no_storeys = {{"navigatorItemTree", {{"navigatorItemId", {{"guid", "root"}}}, {"type", "FolderItem"}}}};
  // One tree has a root without children, the other is an empty array where an object belongs.
  // Both have to end as 'no storey found' and not as an error.
  for (const Json& tree : {no_storeys, Json{{"navigatorItemTree", Json::array()}}}) {
    auto transport = std::make_shared<Scripted>(std::deque<Json>{
        answered({{"currentWindowType", "Layout"}}),
        answered({{"databaseId", {{"guid", "db-l"}}}, {"windowType", "Layout"}, {"name", "A-101 Plans"}}),
        answered({{"elements", Json::array()}}), answered(tree)});
    ArchicadConnection connection(transport);
    EXPECT_FALSE(archicad::ensure_model_database(connection));
    // Four requests and no fifth: without a storey to go to, no move is tried, and nothing is
    // recorded below.
    EXPECT_EQ(transport->sent.size(), 4u);
    EXPECT_EQ(connection.front_layout(), "A-101 Plans");
    EXPECT_FALSE(connection.database());
  }
}

TEST(DatabasesScripted, ARefusedActivationNamesTheAnswerAndTheHint) {
  const struct {
    const char* window;
    std::string hint;
  } cases[] = {{"Worksheet", WORKSHEET_HINT}, {"Layout", LAYOUT_HINT}, {"FloorPlan", ""}};
  // Only worksheets and layouts have a known reason for refusing, so a floor plan's message ends
  // at the answer itself.
  for (const auto& c : cases) {
    ArchicadConnection connection(std::make_shared<Scripted>(std::deque<Json>{answered({{"success", false}})}));
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::activate(connection, "D1", c.window); }),
              std::string("Could not make ") + c.window + " database D1 current: {'success': False}." + c.hint);
  }
  // An answer that is not an object has no success value to read. It counts as a refusal and is
  // printed as it came.
  ArchicadConnection odd(std::make_shared<Scripted>(std::deque<Json>{answered(Json::array())}));
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::activate(odd, "D1", "Layout"); }),
            "Could not make Layout database D1 current: []." + LAYOUT_HINT);
}

TEST_F(Databases, AWorksheetNoPersonOpenedIsRefusedWithItsHint) {
  const std::string made = response(
      "CreateWorksheets",
      {{"worksheetsData", {{{"name", "W"}, {"referenceId", "W"}}}}})["databases"][0]["databaseId"]["guid"];
  const std::string text = message_of<ArchicadError>([&] { archicad::activate(connection_, made, "Worksheet"); });
  // rfind with position 0 tests the beginning only. The error's code and wording lie between the
  // two checked ends and are left open.
  EXPECT_EQ(text.rfind("Could not make Worksheet database " + made + " current: {'success': False, 'error': {", 0), 0u)
      << text;
  EXPECT_TRUE(text.ends_with("}}." + WORKSHEET_HINT)) << text;
}

TEST(DatabasesScripted, TheDatabaseBehindANavigatorItem) {
  // An absent or empty list means that nothing was returned; a row without an id, or with a blank
  // one, is reported against the item asked for. The blank one must be caught here, or it would be
  // passed on as a database.
  const struct {
    Json answer;
    std::string message;
  } cases[] = {
      {{{"databases", Json::array()}}, "GetDatabaseIdFromNavigatorItemId returned nothing: {'databases': []}"},
      {Json::object(), "GetDatabaseIdFromNavigatorItemId returned nothing: {}"},
      {{{"databases", Json::array({Json::object()})}}, "No database id for navigator item N1: {'databases': [{}]}"},
      {{{"databases", Json::array({{{"databaseId", {{"guid", ""}}}}})}},
       "No database id for navigator item N1: {'databases': [{'databaseId': {'guid': ''}}]}"},
  };
  for (const auto& c : cases) {
    ArchicadConnection connection(std::make_shared<Scripted>(std::deque<Json>{answered(c.answer)}));
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::database_of(connection, "N1"); }), c.message);
  }
}

TEST_F(Databases, TheDatabaseOfAStoreyItem) {
  // The same lookup against the simulator's project instead of a scripted answer, so the request
  // itself is checked as well.
  EXPECT_EQ(archicad::database_of(connection_, item_guid(11)), database_guid(2));
}

TEST_F(Databases, RestoreSaysWhetherAFloorPlanIsReallyInFront) {
  act({{"act", "front"}, {"database", WORKSHEET}});
  // ChangeWindow moves only the current database: the worksheet stays in front.
  EXPECT_FALSE(archicad::restore_after(connection_, LEVEL_1));
  EXPECT_EQ(current(), LEVEL_1);
  // From here on the simulator lets ChangeWindow bring the window to the front too, which is the
  // only way the restore can report true.
  faults({{"changeWindowMovesWindow", true}});
  // The worksheet is put in front again, so a true result has to come from the restore and not
  // from what was already showing.
  act({{"act", "front"}, {"database", WORKSHEET}});
  EXPECT_TRUE(archicad::restore_after(connection_, LEVEL_1));
}

}  // namespace
}  // namespace quembra::testing
