/*
 * Checks a table of planning controls in two stages: the rows built from a site bundle, then the
 * drawing that shows them. Small builders make a bundle holding just the fields a test cares
 * about, so whatever stays unset exercises the fallbacks. Row tests look controls up by label.
 * Drawing tests read back the rules and texts, where y goes negative down the page and the scale
 * turns paper millimetres into metres. One test swaps the process-wide locale and must put it back
 * before the others run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

#include "sheets/summary/summary_sheet.hpp"
#include "support/sheet_svg.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using Lines = std::vector<std::string>;

using Values = site::SiteControls::Values;

// Controls with only what `set` fills in.
template <typename Set>
Values values(Set set) {
  // The callback has to take this by reference: a lambda taking it by value would still compile,
  // but its settings would be lost.
  Values v;
  set(v);
  return v;
}

// The address and lot are fixed, so a test varies just the area and the controls. An area of
// nullopt stands for a site whose area is not known, which is a different input from 0.0.
site::SummaryBundle bundle_of(std::optional<double> area, site::SiteControls::Values controls = {}) {
  site::SummaryBundle bundle;
  bundle.site_address = "12 EXAMPLE STREET SAMPLEVILLE 2000";
  bundle.lot_description = "Lot 1 DP 12345";
  bundle.site_area_m2 = area;
  bundle.controls = site::SiteControls(std::move(controls));
  return bundle;
}

// Returns the controls of the first row with exactly this label. Labels can repeat: "CAR PARKING"
// and the blank label occur more than once, and later ones can't be reached this way. EXPECT_NE
// records a missing row without stopping the test, so the end iterator still has to be kept from
// being dereferenced below.
Lines controls_of(const std::vector<SummaryRow>& rows, std::string_view label) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const SummaryRow& r) { return r.label() == label; });
  EXPECT_NE(it, rows.end()) << label;
  return it == rows.end() ? Lines{} : it->controls();
}

TEST(SummaryRows, AreaDependentRowsWithAndWithoutASiteArea) {
  // One input pair and the control lines expected in the four rows that depend on the area. An
  // area of 0.0 must read like a missing one. With 800 and a ratio of 1.5, floor area is 1,200,
  // communal space 25% = 200 and deep soil 7% = 56. The 12345.67 case shows that rounding comes
  // last: 25% is 3086.4175, written 3,086.4.
  struct Case {
    std::optional<double> area;
    std::optional<double> fsr;
    Lines site_area, gfa, communal, deep_soil;
  };
  const std::string cos = "Communal open space has a minimum area equal to 25% of the site";
  const std::string dsz = "6m minimum dimension, and equal to 7% of the site area";
  const std::vector<Case> cases = {
      {std::nullopt, 1.5, {"-"}, {"-"}, {cos}, {dsz}},
      {0.0, 1.5, {"-"}, {"-"}, {cos}, {dsz}},
      {800.0,
       std::nullopt,
       {"800.0 sqm", "(cadastral boundary, confirm against survey)"},
       {"-"},
       {cos, "= 200.0 sqm"},
       {dsz, "= 56.0 sqm"}},
      {800.0,
       1.5,
       {"800.0 sqm", "(cadastral boundary, confirm against survey)"},
       {"1,200.0 sqm", "(1.50 x 800.0 sqm site area)"},
       {cos, "= 200.0 sqm"},
       {dsz, "= 56.0 sqm"}},
      {12345.67,
       1.0,
       {"12,345.7 sqm", "(cadastral boundary, confirm against survey)"},
       {"12,345.7 sqm", "(1.00 x 12,345.7 sqm site area)"},
       {cos, "= 3,086.4 sqm"},
       {dsz, "= 864.2 sqm"}},
  };
  for (const Case& c : cases) {
    const auto rows = summary_rows(bundle_of(c.area, values([&](Values& v) { v.fsr = c.fsr; })));
    SCOPED_TRACE(c.area ? std::to_string(*c.area) : "none");
    EXPECT_EQ(controls_of(rows, "SITE AREA"), c.site_area);
    EXPECT_EQ(controls_of(rows, "GROSS FLOOR AREA (sqm)"), c.gfa);
    EXPECT_EQ(controls_of(rows, "3D. COMMUNAL OPEN SPACE"), c.communal);
    EXPECT_EQ(controls_of(rows, "3E. DEEP SOIL ZONE"), c.deep_soil);
  }
}

TEST(SummaryRows, PlanControlsAndTheirFallbacks) {
  // Each missing control has its own wording, while a missing zone is a bare dash.
  const auto empty = summary_rows(bundle_of(std::nullopt));
  EXPECT_EQ(controls_of(empty, "LAND USE"), Lines{"-"});
  EXPECT_EQ(controls_of(empty, "BUILDING HEIGHT (m)"), Lines{"No height of building control mapped"});
  EXPECT_EQ(controls_of(empty, "FLOOR SPACE RATIO"), Lines{"No FSR control mapped"});
  EXPECT_EQ(controls_of(empty, "MIN. LOT SIZE (sqm)"), Lines{"No minimum lot size mapped"});
  EXPECT_EQ(controls_of(empty, "HERITAGE"), Lines{"No heritage item mapped on the site"});

  // Formats differ by row: a whole height drops its decimals, the ratio keeps two, and the lot
  // size gets a thousands comma. A heritage item without a significance shows its name alone, with
  // no empty brackets.
  const auto full = summary_rows(bundle_of(900.0, values([](Values& v) {
                                             v.zone_code = "R4";
                                             v.zone_purpose = "High Density Residential";
                                             v.max_height_m = 25.0;
                                             v.fsr = 1.5;
                                             v.min_lot_size_m2 = 1200.0;
                                             v.heritage = {{"Old Mill", "Local"}, {"Stone Wall", std::nullopt}};
                                           })));
  EXPECT_EQ(controls_of(full, "LAND USE"), Lines{"R4 - High Density Residential"});
  EXPECT_EQ(controls_of(full, "BUILDING HEIGHT (m)"), Lines{"25m"});
  EXPECT_EQ(controls_of(full, "FLOOR SPACE RATIO"), Lines{"1.50:1"});
  EXPECT_EQ(controls_of(full, "MIN. LOT SIZE (sqm)"), Lines{"1,200 sqm"});
  EXPECT_EQ(controls_of(full, "HERITAGE"), (Lines{"Old Mill (Local)", "Stone Wall"}));

  // A zone code without a purpose stands alone, with no dangling " - ".
  EXPECT_EQ(
      controls_of(summary_rows(bundle_of(std::nullopt, values([](Values& v) { v.zone_code = "B4"; }))), "LAND USE"),
      Lines{"B4"});
}

TEST(SummaryRows, SectionTitles) {
  struct Case {
    std::optional<std::string> epi, lga;
    std::string plan, council;
  };
  // "Local Environmental Plan" shortens to LEP and the plan name goes to capitals; a name without
  // that phrase is just capitalised. The council name is trimmed but keeps its case, and an empty
  // one counts as missing.
  const std::vector<Case> cases = {
      {"Example Local Environmental Plan 2012", "  Example Council ", "EXAMPLE LEP 2012",
       "Example Council DEVELOPMENT CONTROL PLAN"},
      {std::nullopt, std::nullopt, "LEP", "DEVELOPMENT CONTROL PLAN"},
      {"State Environmental Planning Policy", "", "STATE ENVIRONMENTAL PLANNING POLICY", "DEVELOPMENT CONTROL PLAN"},
  };
  for (const Case& c : cases) {
    const site::SiteControls controls(values([&](Values& v) {
      v.epi_name = c.epi;
      v.lga_name = c.lga;
    }));
    EXPECT_EQ(plan_section(controls), c.plan);
    EXPECT_EQ(council_section(controls), c.council);
  }
}

// Pins the full order of the 31 rows, so adding, dropping or moving a row means editing this list
// and the counts in the depth test.
TEST(SummaryRows, EveryRowInOrderWithTheBlankRowsKept) {
  const auto rows = summary_rows(bundle_of(std::nullopt));
  std::vector<std::string> kinds, labels;
  for (const SummaryRow& row : rows) {
    kinds.push_back(row.kind());
    labels.push_back(row.label());
  }
  EXPECT_EQ(labels, (Lines{"SITE INFO",
                           "ADDRESS",
                           "DP",
                           "SITE AREA",
                           "PROJECT SUMMARY",
                           "RESIDENTIAL MIX",
                           "COMMERCIAL AREA (sqm)",
                           "CAR PARKING",
                           "LEP",
                           "",
                           "LAND USE",
                           "BUILDING HEIGHT (m)",
                           "FLOOR SPACE RATIO",
                           "GROSS FLOOR AREA (sqm)",
                           "MIN. LOT SIZE (sqm)",
                           "HERITAGE",
                           "DEVELOPMENT CONTROL PLAN",
                           "",
                           "DWELLING MIX",
                           "SETBACK",
                           "MIN. LANDSCAPE AREA",
                           "CAR PARKING",
                           "BICYCLE PARKING",
                           "MOTORCYCLE PARKING",
                           "APARTMENT DESIGN GUIDE",
                           "",
                           "3F. VISUAL PRIVACY / BUILDING SEPARATION",
                           "3D. COMMUNAL OPEN SPACE",
                           "3E. DEEP SOIL ZONE",
                           "4A. SOLAR AND DAYLIGHT ACCESS",
                           "4B. NATURAL VENTILATION"}));
  // Five sections leave 26 other rows, the split that the depth sum relies on.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "section"), 5);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "head"), 3);
  // A row with no controls at all is distinct from one holding "-".
  EXPECT_EQ(controls_of(rows, "SETBACK"), Lines{});
  EXPECT_EQ(controls_of(rows, "3F. VISUAL PRIVACY / BUILDING SEPARATION"),
            (Lines{"up to 4 storeys: 12 m between habitable rooms, 6 m to a side or rear boundary",
                   "5 to 8 storeys: 18 m between habitable rooms, 9 m to a side or rear boundary",
                   "9 storeys and over: 24 m between habitable rooms, 12 m to a side or rear boundary"}));
}

// A decimal comma and "." between thousands, as some locales write numbers.
using test_support::CommaPoint;

TEST(SummaryRows, NumbersIgnoreTheProcessLocale) {
  // The global locale is the default for streams created after this call, so the swap must come
  // before the rows are built. Number formatting that followed it would give 1.200,0 in place of
  // 1,200.0.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const auto rows = summary_rows(bundle_of(800.0, values([](Values& v) { v.fsr = 1.5; })));
  // Restored ahead of the check, so neither the comparison's own output nor later tests run under
  // the altered locale.
  std::locale::global(before);
  EXPECT_EQ(controls_of(rows, "GROSS FLOOR AREA (sqm)"), (Lines{"1,200.0 sqm", "(1.50 x 800.0 sqm site area)"}));
}

// The rules' heights, top first.
std::vector<double> rules_of(const Drawing& drawing) {
  // Keeps drawing order, and takes each height from the line's first point, which is enough for a
  // level rule.
  std::vector<double> ys;
  for (const Line& line : drawing.lines()) ys.push_back(line.points.front()[1]);
  return ys;
}

TEST(SummaryDrawing, SingleLineTableDepth) {
  // With nothing known every row but 3F, 3D/3E (one line each), 4A and 4B is single-line.
  const site::SummaryBundle bundle = bundle_of(std::nullopt);
  const Drawing drawing = summary_drawing(bundle, 1.0);
  const auto rows = summary_rows(bundle);
  // The top rule lies 6.3 mm below the origin; the title stands above the origin.
  double expected_mm = 6.3;
  for (const SummaryRow& row : rows) {
    // size() is unsigned, so an empty list must be caught before subtracting 1 or the result would
    // wrap to a huge number.
    const double extra = row.controls().size() > 1 ? static_cast<double>(row.controls().size() - 1) : 0.0;
    // A section has a fixed depth. Any other row is 7.6 mm for its first line and 5.2 mm for each
    // further one, so three lines take 7.6 + 10.4 = 18.0 mm.
    expected_mm += row.kind() == "section" ? 9.6 : 7.6 + 5.2 * extra;
  }
  const auto ys = rules_of(drawing);
  // One rule above the table and one under each row. This must hold before front() and back() are
  // used.
  ASSERT_EQ(ys.size(), rows.size() + 1);  // blank rows keep their rules
  EXPECT_NEAR(ys.front(), -0.0063, 1e-9);
  // This depth follows whatever rows were built, while the next check fixes the total: 6.3 + 48 +
  // 197.6 + 36.4 = 288.3 mm, so y is -0.2883. A row gaining a line would pass here and fail there.
  EXPECT_NEAR(ys.back(), -expected_mm / 1000.0, 1e-9);
  // 5 sections, 26 other rows, of which 3F (3 lines), 4A (3) and 4B (4) add 2 + 2 + 3 lines.
  EXPECT_NEAR(ys.back(), -(6.3 + 9.6 * 5 + 7.6 * 26 + 5.2 * 7) / 1000.0, 1e-9);
  for (const Line& line : drawing.lines()) {
    EXPECT_DOUBLE_EQ(line.points.front()[0], 0.0);
    EXPECT_NEAR(line.points.back()[0], 0.372, 1e-12);
  }
}

TEST(SummaryDrawing, TextsStandInTheirColumnsAtPaperHeights) {
  // Two scales separate what grows from what doesn't: positions are in metres and follow the
  // scale, while text heights stay in paper millimetres.
  for (const double scale : {1.0, 100.0}) {
    const Drawing drawing = summary_drawing(bundle_of(800.0, values([](Values& v) { v.fsr = 1.5; })), scale);
    // Metres per paper millimetre: 0.001 at 1:1 and 0.1 at 1:100.
    const double mm = scale / 1000.0;
    ASSERT_FALSE(drawing.texts().empty());
    const Text& title = drawing.texts().front();
    EXPECT_EQ(title.text, "SUMMARY OF CONTROLS");
    EXPECT_DOUBLE_EQ(title.height_mm, 8.2);
    EXPECT_NEAR(title.at[0], 0.7 * mm, 1e-12);
    EXPECT_NEAR(title.at[1], 2.0 * mm, 1e-12);
    // Matches the whole text, not part of it, and returns the end iterator when nothing fits,
    // hence the ASSERT before each use.
    const auto find = [&](std::string_view text) {
      return std::find_if(drawing.texts().begin(), drawing.texts().end(),
                          [&](const Text& t) { return t.text == text; });
    };
    // SITE INFO section (9.6), ADDRESS, DP (7.6 each): SITE AREA's top is 6.3 + 24.8 mm down.
    const auto area = find("800.0 sqm");
    ASSERT_NE(area, drawing.texts().end());
    EXPECT_NEAR(area->at[0], 60.4 * mm, 1e-12);
    // The first line of text sits 5.2 mm below its row's top, 36.3 mm down in all, which is 3.63 m
    // at 1:100.
    EXPECT_NEAR(area->at[1], -(6.3 + 24.8 + 5.2) * mm, 1e-9);
    const auto second = find("(cadastral boundary, confirm against survey)");
    ASSERT_NE(second, drawing.texts().end());
    EXPECT_NEAR(second->at[1], area->at[1] - 5.2 * mm, 1e-9);
    const auto label = find("SITE AREA");
    ASSERT_NE(label, drawing.texts().end());
    EXPECT_NEAR(label->at[0], 0.7 * mm, 1e-12);
    EXPECT_DOUBLE_EQ(label->height_mm, 3.9);
    for (const Text& text : drawing.texts()) {
      EXPECT_EQ(text.justification, "Left") << text.text;
      EXPECT_EQ(text.layer, drawing.layer("Table")) << text.text;
    }
    // The footnote hangs from the bottom rule, so its place moves with the depth of the table.
    const double last_rule = rules_of(drawing).back();
    const auto footnote = find(
        "Controls are read from the NSW ePlanning register at the site. Council DCP rows are left for manual entry.");
    ASSERT_NE(footnote, drawing.texts().end());
    EXPECT_NEAR(footnote->at[1], last_rule - 8.0 * mm, 1e-9);
    EXPECT_DOUBLE_EQ(footnote->height_mm, SMALL_MM);
  }
}

TEST(SummaryDrawing, LongLabelsWrapInsideTheirColumnALineAStep) {
  const Drawing drawing = summary_drawing(bundle_of(800.0, values([](Values& v) { v.fsr = 1.5; })), 1.0);
  const auto find = [&](std::string_view text) {
    return std::find_if(drawing.texts().begin(), drawing.texts().end(), [&](const Text& t) { return t.text == text; });
  };
  // Measured as the labels are placed: characters x 0.6 x height.
  for (const Text& t : drawing.texts())
    if (std::abs(t.at[0] - 0.0007) < 1e-12 && t.height_mm == 3.9 && t.text != "SITE INFO" &&
        !t.text.starts_with("APARTMENT") && !t.text.ends_with("PLAN") && !t.text.ends_with("LEP")) {
      // Labels start at 0.7 mm and the controls column at 60.4 mm. A character is 0.6 x 3.9 = 2.34
      // mm wide, so 25 characters end at 59.2 mm and fit, while 26 would end at 61.54 mm. The
      // filter above leaves out section titles, which may run past the column.
      EXPECT_LE(0.0007 + static_cast<double>(t.text.size()) * 0.6 * 0.0039, 0.0604) << t.text;
    }
  // "3F. VISUAL PRIVACY /" is 20 characters; adding " BUILDING" makes 29, over the limit of 25, so
  // the break falls there.
  const auto first = find("3F. VISUAL PRIVACY /"), second = find("BUILDING SEPARATION");
  ASSERT_NE(first, drawing.texts().end());
  ASSERT_NE(second, drawing.texts().end());
  EXPECT_NEAR(second->at[1], first->at[1] - 0.0052, 1e-12);
  // The unbroken label must be gone, or both forms would be drawn over each other.
  EXPECT_EQ(find("3F. VISUAL PRIVACY / BUILDING SEPARATION"), drawing.texts().end());
  // The same limit splits this 29-character label after its 22nd character.
  const auto solar = find("4A. SOLAR AND DAYLIGHT"), access = find("ACCESS");
  ASSERT_NE(solar, drawing.texts().end());
  ASSERT_NE(access, drawing.texts().end());
}

TEST(SummaryDrawing, CreditUnderTheFootnoteInGrey) {
  const Drawing drawing = summary_drawing(bundle_of(800.0), 1.0);
  const double last_rule = rules_of(drawing).back();
  // These point into the drawing's own texts, so the drawing must outlive them. Credit lines are
  // picked out by colour alone: another text in this grey would be taken for one and fail the
  // position check.
  std::vector<const Text*> credit;
  for (const Text& text : drawing.texts())
    if (text.colour == CADASTRE_GREY) credit.push_back(&text);
  // Without this, a missing credit would skip the loop and the test would pass.
  ASSERT_FALSE(credit.empty());
  for (std::size_t r = 0; r < credit.size(); ++r) {
    // The first credit line is 13 mm below the last rule, 5 mm under the footnote, and the rest
    // follow at 4 mm steps: 17 mm, 21 mm and so on.
    EXPECT_NEAR(credit[r]->at[1], last_rule - (13.0 + 4.0 * static_cast<double>(r)) / 1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(credit[r]->height_mm, CREDIT_MM);
    EXPECT_LE(credit[r]->text.size(), 338u);
  }
}

// Counts matches that don't overlap, since the search resumes after each hit: "aa" occurs twice in
// "aaaa". The searched text must not be empty, or the position would never advance.
std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(SummaryDrawing, WrittenAsSvgForReview) {
  const Drawing drawing = summary_drawing(bundle_of(800.0, values([](Values& v) {
                                                      v.epi_name = "Example Local Environmental Plan 2012";
                                                      v.lga_name = "Example Council";
                                                      v.zone_code = "R4";
                                                      v.fsr = 1.5;
                                                      v.heritage = {{"Old Mill", "Local"}};
                                                    })),
                                          1.0);
  const std::string svg = test_support::sheet_svg(drawing, nullptr, {});
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // checks and remains for viewing even if one fails.
  std::ofstream(test_support::sheet_output("summary-of-controls.svg")) << svg;
  // One element per text shows that none was dropped or split on the way to SVG.
  EXPECT_EQ(occurrences(svg, "<text"), drawing.texts().size());
  // The surrounding > and < make the title an element's whole content, not part of a longer
  // string.
  EXPECT_NE(svg.find(">EXAMPLE LEP 2012<"), std::string::npos);
  EXPECT_NE(svg.find(">Example Council DEVELOPMENT CONTROL PLAN<"), std::string::npos);
}

}  // namespace
}  // namespace quembra::sheets
