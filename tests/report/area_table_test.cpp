/*
 * Checks the forms in which an area schedule is shown: table rows, console lines, notes and an
 * Excel workbook. Rows and console lines share their order, so an index means the same entry in
 * both. The workbook tests write into a scratch folder, read the file back as JSON and compare
 * formulas and stored values by cell. The expected cell addresses depend on the number of mix
 * types and storeys in the shared schedules, so a change to those fixtures moves them.
 */
#include "report/area_table.hpp"

#include <gtest/gtest.h>

#include "area_fixtures.hpp"
#include "workbook_readers.hpp"

namespace quembra::report {
namespace {

using testing::default_schedule;
using testing::empty_schedule;
using testing::read_workbook;
using testing::ScratchFolder;
using testing::sparse_schedule;

TEST(AreaForms, FiguresAsTheTableWritesThem) {
  EXPECT_EQ(m2(14607.24), "14607.24 m²");
  EXPECT_EQ(m2(0.125), "0.12 m²");  // ties to even
  // Factors drop trailing zeros, unlike areas, which keep two decimals.
  EXPECT_EQ(factor(0.75), "0.75");
  EXPECT_EQ(factor(0.9), "0.9");
  EXPECT_EQ(percent(0.15), "15 %");
  // 12.5 is an exact tie and goes to the even 12, as with areas.
  EXPECT_EQ(percent(0.125), "12 %");
  EXPECT_EQ(percent(0.7), "70 %");
  EXPECT_EQ(units(1), "1 unit");
  EXPECT_EQ(units(0), "0 units");
  EXPECT_EQ(units(78), "78 units");
}

// Builds the common row without a count; an empty target means that nothing is shown in that
// column.
TableRow row(std::string label, std::string proposed, std::string target = {}) {
  return {
      .kind = RowKind::ROW, .label = std::move(label), .proposed = std::move(proposed), .target = std::move(target)};
}

// Residential: 13200 x 0.75 = 9900 GFA, x 0.85 = 8415 NSA, and 8415 / 75 m² average gives 112
// whole units. The shares ask for 16.8, 78.4 and 16.8 units; rounded down that is 110, and the two
// left over go to the largest remainders, giving 17, 78 and 17. GFA per unit uses residential GFA
// only: 9900 / 112 = 88.39.
TEST(AreaRows, DefaultMixOf112Units) {
  const TableRow gap{.kind = RowKind::GAP};
  const std::vector<TableRow> expected{
      {.kind = RowKind::HEAD, .proposed = "Proposed", .target = "Target"},
      gap,
      row("Total GBA", "14000.00 m²"),
      row("Non resi. GBA", "800.00 m²"),
      row("Resi. GBA", "13200.00 m²"),
      gap,
      row("Total GFA", "10620.00 m²", "12000.00 m²"),
      row("Non resi. GFA", "720.00 m²"),
      row("Resi. GFA", "9900.00 m²"),
      gap,
      row("Total NSA", "9063.00 m²"),
      row("Non resi. NSA", "648.00 m²"),
      row("Resi. NSA", "8415.00 m²"),
      gap,
      row("Total FSR", "2.65", "3.00"),  // 2.655 lies just below the tie
      row("Non resi. FSR", "0.18"),
      row("Resi. FSR", "2.48"),
      gap,
      {.kind = RowKind::SECTION, .label = "YIELD", .proposed = "Proposed", .target = "Target"},
      {.kind = RowKind::ROW, .count = "112 units", .proposed = "Mix", .target = "120 units"},
      {.kind = RowKind::ROW, .label = "1 Bedroom", .count = "17 units", .proposed = "15 %", .target = "15 %"},
      {.kind = RowKind::ROW, .label = "2 Bedroom", .count = "78 units", .proposed = "70 %", .target = "70 %"},
      {.kind = RowKind::ROW, .label = "3 Bedroom", .count = "17 units", .proposed = "15 %", .target = "15 %"},
      row("GFA/unit", "88.39 m²"),
  };
  EXPECT_EQ(rows(default_schedule()), expected);
}

// Without a site area there is no ratio to show, so a dash stands in; an absent target is simply
// empty. The mix rows start at index 20, so the indices before that hold for any number of types,
// while the last row is reached through back().
TEST(AreaRows, AbsentFiguresShowAsDashesOrNothing) {
  const auto sparse = rows(sparse_schedule());
  EXPECT_EQ(sparse[6], row("Total GFA", "750.00 m²"));
  EXPECT_EQ(sparse[14], row("Total FSR", "-"));
  EXPECT_EQ(sparse[16], row("Resi. FSR", "-"));
  EXPECT_EQ(sparse[19].target, "");
  EXPECT_EQ(sparse.size(), 23u);  // two mix types
  // No floors still leaves the default mix, with zero units and 0 %. GFA per unit becomes a dash
  // because there is nothing to divide by.
  const auto empty = rows(empty_schedule());
  EXPECT_EQ(empty[19].count, "0 units");
  EXPECT_EQ(empty[20].proposed, "0 %");
  EXPECT_EQ(empty.back(), row("GFA/unit", "-"));
}

TEST(AreaRows, ConsoleLinesInFixedColumns) {
  const auto lines = text_lines(default_schedule());
  ASSERT_EQ(lines.size(), 24u);
  // The 31 columns before "Proposed" are an indent of 2, the label in 16, the count right-aligned
  // in 11, and a gap of 2. "Proposed" itself is padded to 15.
  EXPECT_EQ(lines[0], std::string(31, ' ') + "Proposed       Target");
  // A gap becomes a truly empty line, and a row without a target ends after its figure, with no
  // trailing spaces.
  EXPECT_EQ(lines[1], "");
  // "m²" is one character wide: the target still starts in column 32 + 15.
  EXPECT_EQ(lines[6], "  Total GFA" + std::string(7 + 11 + 2, ' ') + "10620.00 m²    12000.00 m²");
  EXPECT_EQ(lines[2], "  Total GBA" + std::string(7 + 11 + 2, ' ') + "14000.00 m²");
  EXPECT_EQ(lines[18], "  YIELD" + std::string(11 + 11 + 2, ' ') + "Proposed       Target");
  EXPECT_EQ(lines[19], "  " + std::string(16 + 2, ' ') + "112 units  Mix            120 units");
  EXPECT_EQ(lines[20], "  1 Bedroom          17 units  15 %           15 %");
  // Longer texts are not cut.
  rules::ScheduleOptions options;
  // The 22-character name overruns its 16 columns and pushes the rest of the line to the right.
  options.mix = {{"Penthouse with terrace", 1.0, 200.0}};
  const auto long_name = rules::schedule({}, options);
  EXPECT_EQ(text_lines(long_name)[20], "  Penthouse with terrace    0 units  0 %            100 %");
}

// The averages are weighted by share: 0.15 x 55 + 0.7 x 75 + 0.15 x 95 = 75 here, and 0.4 x 40 +
// 0.6 x 80 = 64 for the sparse schedule. Leaving out the site area line moves the unit sizes up to
// index 4 there.
TEST(AreaNotes, FactorsSiteSizesAverageThenSources) {
  const std::vector<std::string> sources{"GBA : 3 slabs, measured to their outside edge"};
  EXPECT_EQ(notes(default_schedule(), sources),
            (std::vector<std::string>{
                "GBA to GFA (Residential) : 0.75", "GBA to GFA (Non-Residential) : 0.9",
                "GFA to NSA (Residential) : 0.85", "GFA to NSA (Non-Residential) : 0.9", "Site area : 4000.00 m²",
                "Unit sizes (NSA) : 1 Bedroom 55 m², 2 Bedroom 75 m², 3 Bedroom 95 m²", "Average unit (NSA) : 75.0 m²",
                "GBA : 3 slabs, measured to their outside edge"}));
  const auto sparse = notes(sparse_schedule());
  ASSERT_EQ(sparse.size(), 6u);  // no site area line, no sources
  EXPECT_EQ(sparse[4], "Unit sizes (NSA) : Studio 40 m², 2 Bed 80 m²");
  EXPECT_EQ(sparse[5], "Average unit (NSA) : 64.0 m²");
}

// Expected formulas and values of one workbook, by cell.
struct Cell {
  const char* ref;
  // Written without the leading "=", which expect_cells adds.
  const char* formula;  // nullptr for a plain value
  nlohmann::json value;
};

// A missing cell ends this helper at once, leaving the later cells unchecked, but the calling test
// goes on. SCOPED_TRACE puts the cell's address into each failure message.
void expect_cells(const nlohmann::json& cells, std::initializer_list<Cell> expected) {
  for (const auto& cell : expected) {
    SCOPED_TRACE(cell.ref);
    ASSERT_TRUE(cells.contains(cell.ref));
    const auto& got = cells[cell.ref];
    if (cell.formula != nullptr) {
      // The empty default makes a cell that lacks a formula fail the comparison instead of
      // throwing.
      EXPECT_EQ(got.value("formula", ""), std::string("=") + cell.formula);
    } else {
      EXPECT_FALSE(got.contains("formula"));
    }
    // Stored results carry floating-point rounding, so numbers are compared with a tolerance; text
    // and null must match exactly.
    if (got["value"].is_number() && cell.value.is_number()) {
      EXPECT_NEAR(got["value"].get<double>(), cell.value.get<double>(), 1e-9);
    } else {
      EXPECT_EQ(got["value"], cell.value);
    }
  }
}

TEST(AreaWorkbook, DefaultScheduleFormulasAndValues) {
  ScratchFolder folder("area-default");
  const auto file = folder / "area/calc.xlsx";
  // The returned path is the one given, which the later tests rely on when they pass the result
  // straight to read_workbook.
  EXPECT_EQ(write_workbook(file, default_schedule(), "GBA : 3 slabs"), file);
  const auto book = read_workbook(file);
  EXPECT_EQ(book["sheets"], nlohmann::json::array({"Area calculation"}));
  EXPECT_EQ(book["widths"], nlohmann::json::parse(R"({"A": 32.0, "B": 18.0, "C": 18.0, "D": 18.0, "E": 10.0, "F": 10.0,
                                      "G": 10.0, "H": 10.0})"));
  EXPECT_EQ(book["merges"], nlohmann::json::array());
  const auto& c = book["cells"];
  // The storey totals in row 45 feed the areas in rows 21 to 32, and these feed the yield. Columns
  // E to H spread the units: quota, whole part, remainder, rank. COUNTIF adds one for each equal
  // remainder higher up, so ranks stay distinct: remainders 0.8, 0.4 and 0.8 rank 1, 3 and 2. With
  // 112 - 110 = 2 units left, ranks 1 and 2 gain one each. The 1E-9 keeps a quotient that rounding
  // left just under a whole number from losing a unit.
  expect_cells(c, {
                      {"A1", nullptr, "AREA CALCULATION — GFA + Yield"},
                      {"A2", nullptr, "GBA : 3 slabs"},
                      {"A4", nullptr, "INPUTS"},
                      {"A5", nullptr, "Site area (m²)"},
                      {"B5", nullptr, 4000.0},
                      {"B6", nullptr, 3.0},
                      {"B7", nullptr, 120.0},
                      {"A9", nullptr, "GBA to GFA (Non-Residential)"},
                      {"B8", nullptr, 0.75},
                      {"B11", nullptr, 0.9},
                      {"C14", nullptr, "Size (m² NSA)"},
                      {"A16", nullptr, "2 Bedroom"},
                      {"B16", nullptr, 0.7},
                      {"C17", nullptr, 95.0},
                      {"B18", "SUMPRODUCT(B15:B17,C15:C17)/SUM(B15:B17)", 75.0},
                      {"A20", nullptr, "AREAS"},
                      {"B21", "B22+B23", 14000.0},
                      {"B22", "C45", 800.0},
                      {"B23", "B45", 13200.0},
                      {"A24", nullptr, "Total GFA"},
                      {"B25", "B22*$B$9", 720.0},
                      {"B26", "B23*$B$8", 9900.0},
                      {"C24", "IF(AND($B$5>0,$B$6>0),$B$5*$B$6,\"\")", 12000.0},
                      {"C25", nullptr, ""},
                      {"B28", "B25*$B$11", 648.0},
                      {"B29", "B26*$B$10", 8415.0},
                      {"B30", "IF($B$5>0,B24/$B$5,\"\")", 2.655},
                      {"B32", "IF($B$5>0,B26/$B$5,\"\")", 2.475},
                      {"C30", "IF($B$6>0,$B$6,\"\")", 3.0},
                      {"E34", nullptr, "quota"},
                      {"H34", nullptr, "rank"},
                      {"B35", "IF(AND($B$18>0,B29>0),INT(B29/$B$18+1E-9),0)", 112.0},
                      {"D35", "IF($B$7=\"\",\"\",$B$7)", 120.0},
                      {"A36", "A15", "1 Bedroom"},
                      {"B36", "F36+IF(H36<=($B$35-SUM($F$36:$F$38)),1,0)", 17.0},
                      {"B37", "F37+IF(H37<=($B$35-SUM($F$36:$F$38)),1,0)", 78.0},
                      {"B38", "F38+IF(H38<=($B$35-SUM($F$36:$F$38)),1,0)", 17.0},
                      {"C37", "IF($B$35>0,B37/$B$35,0)", 78.0 / 112.0},
                      {"D38", "B17", 0.15},
                      {"E36", "$B$35*B15/SUM($B$15:$B$17)", 16.8},
                      {"F37", "INT(E37+1E-9)", 78.0},
                      {"G36", "E36-F36", 112.0 * 0.15 - 16.0},
                      {"G37", "E37-F37", 112.0 * 0.7 - 78.0},
                      {"H36", "RANK(G36,$G$36:$G$38,0)", 1.0},
                      {"H37", "RANK(G37,$G$36:$G$38,0)+COUNTIF($G$36:G36,G37)", 3.0},
                      {"H38", "RANK(G38,$G$36:$G$38,0)+COUNTIF($G$36:G37,G38)", 2.0},
                      {"B39", "IF($B$35>0,B26/$B$35,\"\")", 9900.0 / 112.0},
                      {"A42", nullptr, "BY STOREY"},
                      {"A43", nullptr, "GROUND"},
                      {"B43", nullptr, 1200.0},
                      {"C43", nullptr, 800.0},
                      {"D44", "B44+C44", 12000.0},
                      {"A45", nullptr, "Total"},
                      {"B45", "SUM(B43:B44)", 13200.0},
                      {"C45", "SUM(C43:C44)", 800.0},
                      {"D45", "B45+C45", 14000.0},
                  });
  // Shading marks the cells a user fills in, while calculated cells stay plain. The units sit in
  // the number format, not in the value, so the cells remain numbers that other formulas can use.
  const std::tuple<const char*, const char*, bool, bool> looks[] = {
      // cell, number format, shaded, bold
      {"B5", "0.00", true, false},         {"B7", "0", true, false},
      {"A15", "General", true, false},     {"B15", "0.0%", true, false},
      {"B21", "0.00\" m²\"", false, true}, {"B22", "0.00\" m²\"", false, false},
      {"B30", "0.00", false, false},       {"B35", "0\" units\"", false, false},
      {"C36", "0%", false, false},         {"E36", "0.000", false, false},
      {"A21", "General", false, true},     {"A4", "General", false, true},
  };
  for (const auto& [ref, number_format, shaded, bold] : looks) {
    SCOPED_TRACE(ref);
    EXPECT_EQ(c[ref]["number_format"], number_format);
    EXPECT_EQ(c[ref]["fill"] == "FFFFF6D5", shaded);
    EXPECT_EQ(c[ref]["bold"], bold);
  }
  EXPECT_EQ(c["A1"]["size"], 14.0);
  EXPECT_EQ(c["A2"]["italic"], true);
  EXPECT_EQ(c["B14"]["align"], "center");
  // The helper columns of the unit split are set apart by smaller, grey, unboxed text.
  EXPECT_EQ(c["E36"]["size"], 9.0);
  EXPECT_EQ(c["E36"]["font_colour"], "FF595959");
  EXPECT_EQ(c["E34"]["italic"], true);
  EXPECT_EQ(c["B22"]["boxed"], true);
  EXPECT_EQ(c["E36"]["boxed"], false);
}

TEST(AreaWorkbook, AbsentFiguresAreBlankInputsAndEmptyResults) {
  ScratchFolder folder("area-sparse");
  const auto book = read_workbook(write_workbook(folder / "sparse.xlsx", sparse_schedule()));
  const auto& c = book["cells"];
  EXPECT_FALSE(c.contains("A2"));  // no note
  // Absent inputs are still written and shaded, as blanks to be filled in. The formulas that
  // depend on them are present as well and give an empty result until then.
  for (const char* input : {"B5", "B6", "B7"}) {
    SCOPED_TRACE(input);
    EXPECT_EQ(c[input]["value"], nullptr);
    EXPECT_EQ(c[input]["fill"], "FFFFF6D5");
  }
  // Two mix types: the areas heading on 19, the storeys heading on 40.
  expect_cells(c, {
                      {"A19", nullptr, "AREAS"},
                      {"C23", "IF(AND($B$5>0,$B$6>0),$B$5*$B$6,\"\")", nullptr},
                      {"B29", "IF($B$5>0,B23/$B$5,\"\")", nullptr},
                      {"D34", "IF($B$7=\"\",\"\",$B$7)", nullptr},
                      {"B35", "F35+IF(H35<=($B$34-SUM($F$35:$F$36)),1,0)", 4.0},
                      {"B36", "F36+IF(H36<=($B$34-SUM($F$35:$F$36)),1,0)", 5.0},
                      {"A40", nullptr, "BY STOREY"},
                      {"A41", nullptr, "(no storey)"},
                      {"B42", "SUM(B41:B41)", 1000.0},
                  });
}

TEST(AreaWorkbook, WithoutStoreysTheTotalFollowsTheHeading) {
  ScratchFolder folder("area-empty");
  const auto book = read_workbook(write_workbook(folder / "empty.xlsx", empty_schedule()));
  // With no storey rows there is no range to sum, so the totals in B43 and C43 are plain zeros,
  // while D43 still adds them. The guards in B35 and B39 turn the missing area into zero units and
  // a blank, not a division by zero.
  expect_cells(book["cells"], {
                                  {"A42", nullptr, "BY STOREY"},
                                  {"A43", nullptr, "Total"},
                                  {"B43", nullptr, 0.0},
                                  {"C43", nullptr, 0.0},
                                  {"D43", "B43+C43", 0.0},
                                  {"B35", "IF(AND($B$18>0,B29>0),INT(B29/$B$18+1E-9),0)", 0.0},
                                  {"B39", "IF($B$35>0,B26/$B$35,\"\")", nullptr},
                              });
}

}  // namespace
}  // namespace quembra::report
