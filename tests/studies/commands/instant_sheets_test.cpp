// How the study sheets of drawn labels are named, dealt and filed.
#include <gtest/gtest.h>

#include <sstream>

#include "scripted.hpp"
#include "studies/commands/instant_sheets.hpp"

namespace quembra::cli {
namespace {

const std::vector<std::string> HOURS = {"09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"};

// One view for each label on each storey. Storeys count from 0 but are named from 1, so storey 0
// at 09:00 is "Level 1 09:00"; the id joins label and index to stay unique.
std::map<std::string, std::vector<archicad::StoreyView>> views_on(int storeys) {
  std::map<std::string, std::vector<archicad::StoreyView>> out;
  for (const std::string& label : HOURS)
    for (int s = 0; s < storeys; ++s)
      out[label].emplace_back(s, "Level " + std::to_string(s + 1) + " " + label, label + std::to_string(s));
  return out;
}

const std::map<int, std::string> THREE_STOREYS = {{0, "Ground"}, {1, "Level 1"}, {2, "Level 2"}};

// Seven labels on two sheets split four and three, yet both sheets get the grid of the fuller one.
// With three storeys that is 12 cells each, and the second sheet fills only 9, so plans keep one
// size across the set.
TEST(PlanSheets, SevenLabelsInTwoShareOneGridWhateverTheStoreys) {
  const struct {
    int storeys;
    int cells;
  } cases[] = {{1, 4}, {3, 12}};
  for (const auto& c : cases) {
    const auto sheets = studies::plan_sheets(HOURS, views_on(c.storeys), THREE_STOREYS, false, "two");
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "09:00-12:00");
    EXPECT_EQ(sheets[1].name, "13:00-15:00");
    EXPECT_EQ(sheets[0].cells, c.cells);
    EXPECT_EQ(sheets[1].cells, c.cells);
    EXPECT_EQ(sheets[1].views.size(), static_cast<std::size_t>(3 * c.storeys));
  }
}

TEST(PlanSheets, PerStoreySheetsAreNamedByTheirStorey) {
  const auto each = studies::plan_sheets(HOURS, views_on(3), THREE_STOREYS, true, "each");
  // Seven labels on three storeys make 21 sheets, dealt storey by storey, so the last is the top
  // storey at the last hour.
  ASSERT_EQ(each.size(), 21u);
  EXPECT_EQ(each[0].name, "Ground 09:00");
  EXPECT_EQ(each[20].name, "Level 2 15:00");
  EXPECT_EQ(each[20].cells, 1);
  const auto one = studies::plan_sheets(HOURS, views_on(3), THREE_STOREYS, true, "one");
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[1].name, "Level 1");
  // With one sheet per storey the seven labels share it, and the name needs only the storey.
  EXPECT_EQ(one[1].cells, 7);
  const auto solo = studies::plan_sheets({"Bands"}, {{"Bands", {archicad::StoreyView(0, "v", "id")}}}, THREE_STOREYS,
                                         false, "each");
  ASSERT_EQ(solo.size(), 1u);
  EXPECT_EQ(solo[0].name, "Bands");
}

// A name of spaces alone counts as no name, and so does a missing item; both fall back to the
// index given.
TEST(StoreyLabel, TheTrimmedNameElseTheLevelIndex) {
  const archicad::NavigatorItem named("id", "  Ground  ", "StoryItem", "0");
  const archicad::NavigatorItem blank("id", " ", "StoryItem", "4");
  EXPECT_EQ(studies::storey_label(&named, 0), "Ground");
  EXPECT_EQ(studies::storey_label(&blank, 4), "Level 4");
  EXPECT_EQ(studies::storey_label(nullptr, 2), "Level 2");
}

// One or two digits, a colon and two digits, with nothing before or after. The label decides which
// subset a sheet is filed under, so "Communal 09:00" must not pass for an instant.
TEST(ClockLabel, OnlyAWholeClockTimeFilesWithTheInstants) {
  const std::pair<const char*, bool> cases[] = {{"09:00", true},   {"9:00", true},  {"12:00", true},
                                                {"Bands", false},  {"2h", false},   {"Communal 09:00", false},
                                                {"123:00", false}, {"09:0", false}, {"09-00", false}};
  for (const auto& [label, clock] : cases) EXPECT_EQ(studies::is_clock_label(label), clock) << label;
}

TEST(SheetTable, OneLabelsTableElseTheLabelsStackedUnderHeadings) {
  studies::InstantSheets request;
  request.tables = {{"Bands", {{"0 hrs", 1.0, 0.5, 91}, {"5+ hrs", 1.0, 0.5, 97}}}, {"2h", {{"all floor", 2.0, 1.0}}}};
  request.titles = {{"Bands", "Direct sun on the floor"}};
  const auto [one, one_title] = studies::sheet_table({"Bands"}, request, "Bands");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->size(), 2u);
  EXPECT_EQ(one_title, "Direct sun on the floor");
  // The unqualified call resolves through the namespace of its request argument.
  const auto [both, both_title] = sheet_table({"Bands", "2h", "09:00"}, request, "Bands-09:00");
  ASSERT_TRUE(both.has_value());
  // A heading and two rows for "Bands", then a heading and one row for "2h". "09:00" has no table
  // and adds nothing, not even a heading.
  ASSERT_EQ(both->size(), 5u);
  EXPECT_TRUE((*both)[0].heading());
  EXPECT_EQ((*both)[3].label(), "2h");
  // The title given for "Bands" covers only part of this sheet, so the sheet's own name is used.
  EXPECT_EQ(both_title, "Bands-09:00");
  const auto [none, none_title] = sheet_table({"09:00"}, request, "09:00");
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none_title, "09:00");
}

// The sheets' report, printed by the caller: each line on its stream, and
// short only where a study was to be laid on paper.
TEST(SheetPerInstant, ReportsWhatItSaidAndFallsShortOnlyOnThePaperRoute) {
  const archicad::Json refusal = {{"succeeded", false}, {"error", {{"code", 1}, {"message", "the project is busy"}}}};
  // Its address alone picks the route: a null pointer means the labels are on the plan already,
  // any other that they are to be laid on paper.
  const studies::PaperSink paper;
  const struct {
    const char* name;
    std::vector<std::string> labels;
    const studies::PaperSink* paper;
    bool complete;
    std::string on_stderr;
    bool asks_archicad;
  } cases[] = {
      {"nothing drawn", {}, &paper, true, "  nothing was drawn, so there are no sheets to make\n", 0},
      {"refused, plan route", {"09:00"}, nullptr, true, "the project is busy (code 1)\n", true},
      {"refused, sheet route", {"09:00"}, &paper, false, "the project is busy (code 1)\n", true},
  };
  for (const auto& c : cases) {
    // Four copies of the refusal are queued, so a case is not tied to a single request.
    auto transport = std::make_shared<testing::Scripted>(std::deque<archicad::Json>(4, refusal));
    archicad::ArchicadConnection connection(transport);
    const studies::SheetsReport report = studies::sheet_per_instant(
        connection, {.labels = c.labels, .storeys = {0}, .layer_prefix = "14 |", .paper = c.paper});
    EXPECT_EQ(report.complete(), c.complete) << c.name;
    // With nothing drawn, the report must be made without sending Archicad any request.
    EXPECT_EQ(!transport->sent.empty(), c.asks_archicad) << c.name;
    std::ostringstream out, err;
    Printer printer(out, err, false, false);
    say(report, printer);
    EXPECT_EQ(out.str(), "") << c.name;
    EXPECT_NE(err.str().find(c.on_stderr), std::string::npos) << c.name << ": " << err.str();
    // The report's own text must match what say() prints, line end aside, so the two cannot drift
    // apart.
    EXPECT_EQ(report.describe() + "\n", err.str()) << c.name;
  }
}

}  // namespace
}  // namespace quembra::cli
