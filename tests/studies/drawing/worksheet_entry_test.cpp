// Getting into the tool's worksheet in the stand-in: made current by the add-on,
// made by Tapir and waited for, reused by its tidied name, and the refusal when
// nobody opens it.
#include <gtest/gtest.h>

#include "archicad/databases.hpp"
#include "studies/drawing/worksheet_entry.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using studies::ensure_worksheet;
using studies::WorksheetNotEnteredError;

class WorksheetEntry : public SimProject {
 protected:
  std::string current_guid() { return project()["window"]["current"].get<std::string>(); }
  // The name must match exactly, without the tidying the code under test does. The result is a
  // JSON null when no database has the name.
  Json database_named(const std::string& name) {
    const Json state = project();
    for (const auto& db : state["databases"])
      if (db.value("name", "") == name) return db;
    return nullptr;
  }
};

// The add-on's command both makes the worksheet and brings it to the front, so Tapir's
// CreateWorksheets is not sent.
TEST_F(WorksheetEntry, TheAddOnMakesItCurrentAndARerunReusesItByItsTidiedName) {
  const auto made = ensure_worksheet(connection(), "17 | Context Analysis");
  EXPECT_FALSE(made.reused);
  EXPECT_EQ(current_guid(), made.database_id);
  EXPECT_FALSE(made.navigator_id.empty());
  EXPECT_EQ(sent("CreateWorksheets"), 0);

  // Another window is brought to the front first; otherwise the worksheet would still be current
  // and the second call would prove nothing about entering it.
  archicad::activate(connection(), LEVEL_1, "FloorPlan");
  // Runs of blanks and letter case are ignored when looking for an existing worksheet. A stricter
  // comparison would make a second one on each differently typed run, which the count of one below
  // rules out.
  const auto again = ensure_worksheet(connection(), "17 |  context   ANALYSIS");
  EXPECT_TRUE(again.reused);
  EXPECT_EQ(again.database_id, made.database_id);
  EXPECT_EQ(current_guid(), made.database_id);
  EXPECT_EQ(databases_named("17 | Context Analysis", "Worksheet"), 1);
}

TEST_F(WorksheetEntry, MadeWithoutBeingCurrentTheRunWaitsUntilAPersonOpensIt) {
  faults({{"worksheetNotCurrent", true}});
  std::vector<std::string> said;
  // The callback plays the person: it is called once the worksheet exists and the wait begins, and
  // opening the worksheet there lets the wait end well before its 600 seconds, the 10 minutes in
  // the message.
  const auto entry = ensure_worksheet(connection(), "17 | Site Analysis", 600.0, [&](const std::string& line) {
    said.push_back(line);
    act({{"act", "open"}, {"database", database_named("17 | Site Analysis")["guid"]}});
  });
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0],
            "  waiting for '17 | Site Analysis' to become current -- save the project (Ctrl+S), and double-click the "
            "worksheet under Worksheets in the Project Map -- within 10 minutes...");
  EXPECT_EQ(current_guid(), entry.database_id);
  EXPECT_FALSE(entry.reused);
}

TEST_F(WorksheetEntry, WithoutTheAddOnsCommandTapirMakesItAndWaitZeroRefusesAtOnce) {
  // With the add-on's command gone, the worksheet is made by Tapir, which does not bring it to the
  // front.
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "CreateWorksheet"}}}}});
  const std::string name =
      "17 | Context Analysis "
      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";
  // Collected to show that a wait of zero asks nobody for anything and goes straight to the
  // refusal.
  std::vector<std::string> said;
  try {
    ensure_worksheet(connection(), name, 0.0, [&](const std::string& line) { said.push_back(line); });
    FAIL() << "entered a worksheet nobody opened";
  } catch (const WorksheetNotEnteredError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The worksheet '" + name +
                  "' is in the project but Archicad refused to make it current, and it was not opened while the run "
                  "waited. Open it -- double-click it under Worksheets in the Project Map -- and run again; the run "
                  "draws into the worksheet in front.");
  }
  EXPECT_TRUE(said.empty());
  // The reference id is a shortened name: 22 plain characters and nine of the fifteen accented
  // ones, 40 bytes in UTF-8. The cut falls between characters; half of a two-byte one would be
  // invalid text.
  const Json asked = last_request("CreateWorksheets");
  EXPECT_EQ(asked["worksheetsData"][0]["referenceId"],
            "17 | Context Analysis \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
  // A refused entry leaves the window where it was.
  EXPECT_EQ(current_guid(), LEVEL_1);

  // The next run finds it by name and, once a person has opened it, goes in.
  act({{"act", "open"}, {"database", database_named(name)["guid"]}});
  // Level 1 is put in front again, so the run has to make the worksheet current itself.
  archicad::activate(connection(), LEVEL_1, "FloorPlan");
  const auto entry = ensure_worksheet(connection(), name);
  EXPECT_TRUE(entry.reused);
  // The failed run already left the worksheet in the project, and the second one must pick it up
  // instead of adding another.
  EXPECT_EQ(databases_named(name, "Worksheet"), 1);
}

TEST_F(WorksheetEntry, AStopEndsTheWait) {
  // A plain struct outside the exception hierarchy, so a handler for std::exception inside the
  // wait could not swallow it.
  struct EntryStopped {};
  faults({{"worksheetNotCurrent", true}});
  int polled = 0;
  EXPECT_THROW(ensure_worksheet(connection(), "17 | Site Analysis", 3600.0, {},
                                [&] {
                                  // Thrown at the second poll and not the first, so the stop
                                  // arrives after polling has begun. If the stop were not polled,
                                  // the call would sit out its full hour.
                                  if (++polled > 1) throw EntryStopped{};
                                }),
               EntryStopped);
}

}  // namespace
}  // namespace quembra::testing
