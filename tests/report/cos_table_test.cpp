/*
 * Checks how sunlit samples become hourly tables per Zone, and how those tables become an xlsx
 * workbook. The table tests pass Fixture's parallel sample arrays, a matrix from lit() and the
 * instants from window() to zone_tables, so the matrix needs one column per instant. The workbook
 * tests skip that step: they fill ZoneTable values by hand with the help of hours(), write them to
 * a scratch folder and read the saved file back as cells, merges and raw XML parts.
 */
#include "report/cos_table.hpp"

#include <gtest/gtest.h>

#include "workbook_readers.hpp"

namespace quembra::report {
namespace {

using namespace std::chrono_literals;
using testing::read_workbook;
using testing::ScratchFolder;

// Instants on 21 June in Sydney, from `start` to `end` (both included) at `step`.
std::vector<date::zoned_seconds> window(std::chrono::minutes start, std::chrono::minutes end,
                                        std::chrono::minutes step) {
  const auto* zone = date::locate_zone("Australia/Sydney");
  const date::local_days day{date::year{2025} / 6 / 21};
  std::vector<date::zoned_seconds> out;
  // The end is included only when the step lands on it: 9:00 to 15:00 by 10 minutes gives 360 / 10
  // + 1 = 37 instants.
  for (auto at = start; at <= end; at += step) out.emplace_back(zone, date::local_seconds{day + at});
  return out;
}

TEST(CosLabels, StoreyLabels) {
  // An absent storey and an empty one both read COS. A level prefix in either case followed by
  // digits alone shortens to L and the number without leading zeros, so "007" gives L7 and "00"
  // still gives L0. Other text is kept and only trimmed, as "L 3a" shows with its trailing letter.
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, "COS"},  {"", "COS"},        {"LEVEL 02", "L2"},
      {"Lvl10", "L10"},       {"L00", "L0"},      {"GROUND", "GROUND"},
      {"  level 007 ", "L7"}, {"LEVEL", "LEVEL"}, {"Ground Floor", "Ground Floor"},
      {" Podium ", "Podium"}, {"L 3a", "L 3a"}};
  for (const auto& [storey, label] : cases) EXPECT_EQ(storey_label(storey), label) << storey.value_or("none");
}

TEST(CosLabels, ClockLabels) {
  // Times are minutes since midnight. Hour 0 reads 12AM and hour 12 reads 12PM, and the minutes
  // appear only when they are not zero, padded to two digits.
  const std::pair<std::chrono::minutes, const char*> cases[] = {
      {9h, "9AM"}, {12h, "12PM"}, {15h, "3PM"}, {0h, "12AM"}, {9h + 30min, "9:30AM"}, {12h + 5min, "12:05PM"}};
  for (const auto& [at, label] : cases) EXPECT_EQ(clock_label(at), label) << at.count();
}

// Four Zones: heights out of storey order, one storey reported twice, one Zone
// without a storey; sample s is lit at instant i when (s + i) is even.
struct Fixture {
  // The vectors run in parallel, one entry per sample. Samples 2 and 3 share the id "mid" and so
  // fall into one table.
  std::vector<std::string> ids{"top", "low", "mid", "mid", "twin", "bare"};
  std::vector<double> areas{10.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  // A Zone is placed by its lowest sample: "mid" counts as 6.0, not 6.5, which ties it with
  // "twin".
  std::vector<double> heights{12.0, 3.0, 6.5, 6.0, 6.0, 20.0};
  // "bare" has no entry here, which is how a Zone without a storey is given.
  std::map<std::string, std::optional<std::string>> storeys{
      {"top", "LEVEL 11"}, {"low", "Level 02"}, {"mid", "LEVEL 02"}, {"twin", "LEVEL 02"}};
  // The trailing blank in "North Court " has to be trimmed from the title. "top" has a name too,
  // but it is alone on its storey, so its title leaves the name out.
  std::map<std::string, std::string> names{{"mid", "North Court "}, {"twin", "South"}, {"top", "Roof"}};
  core::SunlitMatrix lit(std::size_t instants) const {
    core::SunlitMatrix out(ids.size(), instants);
    for (std::size_t s = 0; s < ids.size(); ++s) {
      // The checkerboard makes neighbouring samples differ at every instant, so a mixed-up row or
      // column changes the summed area.
      for (std::size_t i = 0; i < instants; ++i) out(s, i) = (s + i) % 2 == 0;
    }
    return out;
  }
};

TEST(ZoneTables, ZonesByLowestHeightWithCrowdedStoreysNamed) {
  const Fixture f;
  const auto instants = window(9h, 15h, 10min);
  const auto tables = zone_tables(f.ids, f.areas, f.heights, f.lit(instants.size()), instants, f.storeys, f.names);
  std::vector<std::string> titles;
  for (const auto& table : tables) titles.push_back(table.title);
  // "mid" and "twin" both lie at 6 m; first appearance decides.
  EXPECT_EQ(titles, (std::vector<std::string>{"L2 COS SOLAR ANALYSIS", "L2 North Court COS SOLAR ANALYSIS",
                                              "L2 South COS SOLAR ANALYSIS", "L11 COS SOLAR ANALYSIS",
                                              "COS COS SOLAR ANALYSIS"}));
  // The table keeps the storey as it was given; only the title uses the short label.
  EXPECT_EQ(tables[1].storey, "LEVEL 02");
  EXPECT_EQ(tables[4].storey, std::nullopt);
  EXPECT_DOUBLE_EQ(tables[1].area_m2, 7.0);

  // Seven whole hours; the first tabled instant is 9:00 (index 0), the second
  // 10:00 (index 6): "mid" has samples 2 and 3, lit at even and odd instants.
  ASSERT_EQ(tables[1].hours.size(), 7u);
  EXPECT_EQ(tables[1].hours.front().at, 9h);
  EXPECT_EQ(tables[1].hours.back().at, 15h);
  // Sample 2 is lit (2 + 0 is even) and sample 3 is not, so the area is 3.0 out of 7.0. With
  // 10-minute steps each whole hour falls on a multiple of 6, hence the same figure an hour later.
  EXPECT_DOUBLE_EQ(tables[1].hours[0].area_m2, 3.0);
  EXPECT_DOUBLE_EQ(tables[1].hours[1].area_m2, 3.0);
  EXPECT_FALSE(tables[1].threshold_hours);
  EXPECT_FALSE(tables[1].achieved_m2);
}

TEST(ZoneTables, ZonesWithoutStoreysAreCrowdedToo) {
  const std::vector<std::string> ids{"a", "b"};
  const std::vector<double> areas{1.0, 1.0};
  const std::vector<double> heights{0.0, 1.0};
  // The storey map is empty, so both Zones share the absent storey and need their names to be told
  // apart. The window from 9:00 to 9:00 holds a single instant, matching the one matrix column.
  const auto tables = zone_tables(ids, areas, heights, core::SunlitMatrix(2, 1, 1), window(9h, 9h, 10min), {},
                                  {{"a", "East"}, {"b", "West"}});
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].title, "COS East COS SOLAR ANALYSIS");
  EXPECT_EQ(tables[1].title, "COS West COS SOLAR ANALYSIS");
}

TEST(ZoneTables, OnlyWholeHoursTheStudySampled) {
  const Fixture f;
  // The second window passes 9:00 on its fourth step. The third samples 9:10, 9:30 and 9:50, so
  // its tables exist but hold no hour rows.
  const std::tuple<std::chrono::minutes, std::chrono::minutes, std::chrono::minutes, std::size_t> cases[] = {
      {9h, 15h, 15min, 7}, {8h + 30min, 9h + 30min, 10min, 1}, {9h + 10min, 9h + 50min, 20min, 0}};
  for (const auto& [start, end, step, rows] : cases) {
    const auto instants = window(start, end, step);
    const auto tables = zone_tables(f.ids, f.areas, f.heights, f.lit(instants.size()), instants, f.storeys, f.names);
    EXPECT_EQ(tables[0].hours.size(), rows) << start.count() << " to " << end.count();
  }
  const auto half_past = window(8h + 30min, 9h + 30min, 10min);
  const auto one = zone_tables(f.ids, f.areas, f.heights, f.lit(half_past.size()), half_past, f.storeys, f.names);
  EXPECT_EQ(one[0].hours[0].at, 9h);
}

TEST(ZoneTables, AchievedAreaNeedsMinutesAndThreshold) {
  const Fixture f;
  // Sunlit minutes per sample, while the threshold passed below is in hours: 2.0 means 120
  // minutes, and reaching it exactly is enough.
  const std::vector<double> minutes{200.0, 60.0, 120.0, 119.9, 0.0, 500.0};
  const auto instants = window(9h, 15h, 10min);
  const auto sunlit = f.lit(instants.size());
  const auto tables = zone_tables(f.ids, f.areas, f.heights, sunlit, instants, f.storeys, f.names,
                                  std::span<const double>(minutes), 2.0);
  EXPECT_EQ(tables[1].threshold_hours, 2.0);
  EXPECT_EQ(tables[1].achieved_m2, 3.0);  // 120 counts, 119.9 does not
  // "low" has 60 minutes, so its result is a real 0.0, distinct from the empty value given when
  // nothing was asked.
  EXPECT_EQ(tables[0].achieved_m2, 0.0);
  const auto without = zone_tables(f.ids, f.areas, f.heights, sunlit, instants, f.storeys, f.names,
                                   std::span<const double>(minutes));
  EXPECT_FALSE(without[1].achieved_m2);
}

TEST(ZoneTables, RefusesInputsOfTheWrongLength) {
  const Fixture f;
  const auto instants = window(9h, 15h, 10min);
  // The matrix has the right 37 columns here, so the short span of areas is the only thing to
  // refuse.
  EXPECT_THROW(zone_tables(f.ids, std::span(f.areas).first(3), f.heights, f.lit(37), instants, f.storeys, f.names),
               std::invalid_argument);
  // Caught by hand because the message is checked as well; it has to state both the expected and
  // the received shape.
  try {
    zone_tables(f.ids, f.areas, f.heights, f.lit(36), instants, f.storeys, f.names);
    FAIL() << "expected a refusal";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "the sunlit matrix has to be samples by instants, (6, 37), got (6, 36)");
  }
}

// Builds consecutive hour rows starting at 9:00, so seven areas run from 9AM to 3PM.
std::vector<HourArea> hours(std::initializer_list<double> areas) {
  std::vector<HourArea> out;
  auto at = 9h;
  for (const double area : areas) {
    out.push_back({at, area});
    at += 1h;
  }
  return out;
}

TEST(CosWorkbook, LayoutLooksAndNumberForms) {
  ScratchFolder folder("cos-workbook");
  const ZoneTable tables[] = {
      {.title = "L2 COS SOLAR ANALYSIS",
       .storey = "LEVEL 02",
       .area_m2 = 300.04,
       .hours = hours({100.05, 100.0, 0.0, 299.96, 300.0, 12.34, 150.0})},
      {.title = "L3 COS SOLAR ANALYSIS",
       .storey = "LEVEL 3",
       .area_m2 = 1234.5,
       .hours = hours({411.5}),
       .threshold_hours = 1.5,
       .achieved_m2 = 617.25},
      {.title = "COS COS SOLAR ANALYSIS", .area_m2 = 0.0, .hours = hours({0.0})},
      {.title = "BIG", .area_m2 = 123456.7, .hours = hours({123456.7})},
  };
  const std::vector<std::string> notes{"first note", "second & <third>", "third"};
  const std::string name = "Communal open space, solar analysis, 21 June";  // over 31 characters
  // The target lies in a subfolder that this test does not create itself.
  const auto file = write_workbook(folder / "cos/out.xlsx", tables, "COS SOLAR ACCESS", notes, name);
  const auto book = read_workbook(file);
  const auto& c = book["cells"];

  EXPECT_EQ(book["sheets"][0], name);
  EXPECT_EQ(book["entries"], nlohmann::json::parse(R"([["[Content_Types].xml", true], ["_rels/.rels", true],
      ["xl/workbook.xml", true], ["xl/_rels/workbook.xml.rels", true], ["xl/styles.xml", true],
      ["xl/worksheets/sheet1.xml", true]])"));
  EXPECT_EQ(book["widths"], nlohmann::json::parse(R"({"A": 22.0, "B": 18.0, "C": 16.0})"));
  // Heading and three notes fill rows 1 to 4, and row 5 stays empty. A table takes a title, a
  // column row, its hours and a total, plus a threshold row if it has one, then two empty rows: 6
  // + 1 + 7 + 1 + 3 = 18 for the second title.
  EXPECT_EQ(book["merges"], nlohmann::json::parse(R"(["A6:C6", "A18:C18", "A25:C25", "A31:C31"])"));

  EXPECT_EQ(c["A1"]["value"], "COS SOLAR ACCESS");
  EXPECT_EQ(c["A3"]["value"], "second & <third>");
  EXPECT_EQ(c["A3"]["italic"], true);
  EXPECT_EQ(c["A3"]["font_colour"], "FF595959");
  EXPECT_EQ(c["A6"]["value"], "L2 COS SOLAR ANALYSIS");
  EXPECT_EQ(c["A6"]["size"], 12.0);
  EXPECT_EQ(c["B7"]["value"], "AREA (sqm)");
  EXPECT_EQ(c["B7"]["align"], "center");
  EXPECT_EQ(c["A8"]["value"], "9AM");
  EXPECT_EQ(c["A14"]["value"], "3PM");
  // Areas rounded to 0.1 (ties to even on the binary value), shares from the rounded figures.
  EXPECT_EQ(c["B8"]["value"], 100.0);  // 100.05 lies just below the tie
  EXPECT_EQ(c["B8"]["number_format"], "0.0");
  EXPECT_EQ(c["B8"]["align"], "left");
  // The total's row is absolute in the hour rows, and the IF keeps a Zone of no area from dividing
  // by zero.
  EXPECT_EQ(c["C8"]["formula"], "=IF($B$15=0,0,B8/$B$15)");
  EXPECT_EQ(c["C8"]["number_format"], "0.00%");
  // 100.0 / 300.0. The unrounded areas, 100.05 / 300.04, would have given 0.333456.
  EXPECT_EQ(c["C8"]["value"], 0.333333);  // six significant digits
  EXPECT_EQ(c["B13"]["value"], 12.3);
  EXPECT_EQ(c["A15"]["value"], "COS AREA");
  EXPECT_EQ(c["A15"]["bold"], true);
  EXPECT_EQ(c["B15"]["value"], 300.0);
  EXPECT_EQ(c["C15"]["formula"], "=IF(B15=0,0,1)");
  EXPECT_EQ(c["C15"]["value"], 1.0);
  EXPECT_FALSE(c.contains("A16"));

  // Second table: title on 18, one hour, total on 21 and the threshold row on 22.
  EXPECT_EQ(c["B20"]["value"], 411.5);
  EXPECT_EQ(c["B21"]["value"], 1234.5);
  EXPECT_EQ(c["A22"]["value"], "1.5 HRS OR MORE");
  // 617.25 is exact in binary, a true tie, so it goes to the even digit: 617.2 rather than 617.3.
  EXPECT_EQ(c["B22"]["value"], 617.2);
  EXPECT_EQ(c["C22"]["formula"], "=IF($B$21=0,0,B22/$B$21)");
  EXPECT_EQ(c["C22"]["value"], 0.499959);  // 617.2 / 1234.5 to six digits
  EXPECT_EQ(c["C22"]["bold"], true);

  // A Zone of no area: shares of 0 everywhere.
  EXPECT_EQ(c["C27"]["value"], 0.0);
  EXPECT_EQ(c["C28"]["value"], 0.0);
  // 123456.7 needs seven significant digits; at six it is stored as 123457.
  EXPECT_EQ(c["B34"]["value"], 123457.0);

  const std::string styles = book["parts"]["xl/styles.xml"];
  // Custom number formats are numbered from 164 up; the percentage format below needs no entry
  // because 10 is a built-in id.
  EXPECT_NE(styles.find("<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"),
            std::string::npos);
  EXPECT_NE(styles.find("<fills count=\"2\">"), std::string::npos);
  // Cells refer to these records by position, so the order matters: record 1 is the title look
  // that s="1" selects in the sheet.
  EXPECT_NE(styles.find("<cellXfs count=\"11\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                        "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" "
                        "applyBorder=\"1\"/>"),
            std::string::npos);
  EXPECT_NE(
      styles.find("<xf numFmtId=\"10\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
                  "applyNumberFormat=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"left\"/>"),
      std::string::npos);
  const std::string sheet = book["parts"]["xl/worksheets/sheet1.xml"];
  // The merged title's other cells keep the title look (openpyxl redraws merged borders itself).
  EXPECT_NE(sheet.find("<c r=\"B6\" s=\"1\"/><c r=\"C6\" s=\"1\"/>"), std::string::npos);
  EXPECT_NE(sheet.find("<v>1234.5</v>"), std::string::npos);
  // In the XML a formula has no leading equals sign, and a whole cached value is written without
  // decimals.
  EXPECT_NE(sheet.find("<f>IF(B15=0,0,1)</f><v>1</v>"), std::string::npos);
}

TEST(CosWorkbook, TablesFollowTwoEmptyRowsApart) {
  ScratchFolder folder("cos-rows");
  const ZoneTable plain{.title = "A", .area_m2 = 1.0, .hours = hours({1, 1, 1, 1, 1, 1, 1})};
  ZoneTable with_threshold = plain;
  with_threshold.threshold_hours = 2.0;
  with_threshold.achieved_m2 = 0.5;
  const std::vector<std::string> notes{"1", "2", "3"};
  // With seven hours the total stands on row 15, so the next title is on 18; the threshold row on
  // 16 pushes it to 19.
  const std::pair<ZoneTable, int> cases[] = {{plain, 18}, {with_threshold, 19}};
  for (const auto& [first, second_title] : cases) {
    const ZoneTable tables[] = {first, {.title = "B", .area_m2 = 1.0, .hours = hours({1})}};
    // Both passes write to the same path, so the second has to replace the first workbook.
    const auto book = read_workbook(write_workbook(folder / "rows.xlsx", tables, "H", notes));
    const auto& c = book["cells"];
    EXPECT_EQ(book["sheets"][0], "COS Solar Analysis");
    EXPECT_EQ(c["A6"]["value"], "A");
    EXPECT_EQ(c["A15"]["value"], "COS AREA");
    EXPECT_EQ(c["A" + std::to_string(second_title)]["value"], "B");
    if (first.threshold_hours) {
      EXPECT_EQ(c["A16"]["value"], "2 HRS OR MORE");
    }
  }
}

}  // namespace
}  // namespace quembra::report
