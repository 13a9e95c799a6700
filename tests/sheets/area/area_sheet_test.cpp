/*
 * Checks the area calculation sheet as plain geometry and text, with no Archicad connection. A
 * schedule of floors goes into area_drawing, which returns lines and texts whose positions are in
 * metres on the page, with y falling below 0 as the sheet runs down. Text heights and pen weights
 * are in millimetres. The space beside the table that a view may take and the wording of the final
 * report are tested separately.
 */
#include "sheets/area/area_sheet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "report/area_table.hpp"
#include "support/sheet_svg.hpp"

namespace quembra::sheets {
namespace {

// Both uses occur, so the legend needs both of its swatches; the site area and targets give the
// schedule something to compare with.
rules::AreaSchedule a_schedule() {
  const std::vector<rules::Floor> floors{{"Level 1", rules::Use::NON_RESIDENTIAL, 900.0},
                                         {"Level 2", rules::Use::RESIDENTIAL, 400.0},
                                         {"Level 3", rules::Use::RESIDENTIAL, 400.0}};
  rules::ScheduleOptions options;
  options.site_area_m2 = 800.0;
  options.targets = rules::Targets(1.5, 10);
  return rules::schedule(floors, options);
}

// Finds the first text that matches exactly, or null. The pointer leads into the drawing's own
// list, so it is valid only while that drawing exists unchanged.
const Text* text_of(const Drawing& d, std::string_view words) {
  const auto it = std::find_if(d.texts().begin(), d.texts().end(), [&](const Text& t) { return t.text == words; });
  return it == d.texts().end() ? nullptr : &*it;
}

TEST(AreaSheet, ASwatchIsTwentyLinesOfColourAndABox) {
  Drawing d(1.0, std::string(AREA_WORD));
  // The position and size are given in millimetres, the points come out in metres. The colour runs
  // from y = -10 mm up to -10 + 6.5 = -3.5 mm. Spread evenly, 20 lines lie 6.5 / 19 = 0.34 mm
  // apart, less than the 0.35 mm pen, so they read as a solid area.
  swatch(d, "Table", 0.0, -10.0, 8.0, 6.5, RESIDENTIAL_COLOUR);
  ASSERT_EQ(d.lines().size(), 21u);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(d.lines()[i].colour, RESIDENTIAL_COLOUR);
    EXPECT_EQ(d.lines()[i].weight_mm, 0.35);
  }
  EXPECT_NEAR(d.lines()[0].points[0][1], -0.010, 1e-12);
  EXPECT_NEAR(d.lines()[19].points[0][1], -0.0035, 1e-12);
  const Line& box = d.lines()[20];
  EXPECT_EQ(box.colour, INK);
  // Four corners and the first one again, which closes the outline.
  EXPECT_EQ(box.points.size(), 5u);
  EXPECT_EQ(box.points.front(), box.points.back());
  EXPECT_TRUE(d.fills().empty());  // a layout takes lines and texts
}

TEST(AreaSheet, TitleTableNotesAndLegendDownThePage) {
  const rules::AreaSchedule schedule = a_schedule();
  const std::vector<std::string> source{"GBA : 3 slabs, measured to their edges"};
  const Drawing d = area_drawing(schedule, source);
  EXPECT_EQ(d.scale(), 1.0);
  ASSERT_FALSE(d.texts().empty());
  EXPECT_EQ(d.texts()[0].text, "AREA CALCULATION");
  EXPECT_EQ(d.texts()[0].at, (Point2{0.0, 0.0}));
  EXPECT_EQ(d.texts()[0].height_mm, 9.0);
  EXPECT_EQ(d.texts()[1].text, "GFA + Yield");
  // The subtitle is 11.25 mm below the title, 1.25 times the title's height of 9 mm.
  EXPECT_NEAR(d.texts()[1].at[1], -0.01125, 1e-12);
  for (const Text& t : d.texts()) {
    EXPECT_EQ(t.justification, "Left");
    EXPECT_FALSE(t.text.empty());
    EXPECT_LE(t.at[1], 0.0);
  }
  // The heading row has no label or count: only its two figures' headings.
  const auto rows = report::rows(schedule);
  ASSERT_EQ(rows.front().kind, report::RowKind::HEAD);
  EXPECT_EQ(d.texts()[2].text, rows.front().proposed);
  EXPECT_NEAR(d.texts()[2].at[0], 0.056, 1e-12);
  EXPECT_NEAR(d.texts()[2].at[1], -0.034, 1e-12);
  EXPECT_EQ(d.texts()[3].text, rows.front().target);
  EXPECT_NEAR(d.texts()[3].at[0], 0.098, 1e-12);

  const Text* notes = text_of(d, "Notes:");
  const Text* source_line = text_of(d, source[0]);
  const Text* legend = text_of(d, "Legend");
  const Text* residential = text_of(d, "Residential");
  const Text* other = text_of(d, "Non-Residential");
  // Each pointer is null if its text is missing, so the test has to stop here before they are
  // dereferenced.
  ASSERT_TRUE(notes && source_line && legend && residential && other);
  EXPECT_LT(source_line->at[1], notes->at[1]);
  EXPECT_NEAR(legend->at[1], source_line->at[1] - 0.014, 1e-12);
  // Legend rows are 9 mm apart, and the label is raised by 0.8 mm from its row's line. The
  // Non-Residential label keeps the same offset, so the two labels differ by exactly one row.
  EXPECT_NEAR(residential->at[1], legend->at[1] - 0.009 + 0.0008, 1e-12);
  EXPECT_NEAR(residential->at[0], 0.012, 1e-12);
  EXPECT_NEAR(other->at[1], residential->at[1] - 0.009, 1e-12);
  // A swatch is 20 colour lines and a box, 21 in all. The total leaves no room for others, so the
  // table draws no rules, and index 21 is the first line of the second swatch.
  EXPECT_EQ(d.lines().size(), 2u * 21u);  // two swatches
  EXPECT_EQ(d.lines()[21].colour, NON_RESIDENTIAL_COLOUR);

  const std::filesystem::path svg = test_support::sheet_output("area-calculation.svg");
  // The temporary stream closes with this statement, so the picture is complete on disk before
  // svg_counts reads it.
  std::ofstream(svg) << test_support::sheet_svg(d, nullptr, {});
  EXPECT_TRUE(test_support::svg_counts(svg).is_object());
}

TEST(AreaSheet, TheViewFrameRightOfTheTable) {
  const auto a1 = view_frame(archicad::LayoutSheet(841, 594, 10, 10, 10, 10));
  ASSERT_TRUE(a1);
  // The x edges fit 180 mm kept free on the left and 115 mm on the right, inside the 10 mm
  // margins: 10 + 180 = 190 and 841 - 10 - 115 = 716. On a 297 mm sheet given without margins the
  // same sums leave only 180 to 182.
  EXPECT_NEAR((*a1)[0], 0.19, 1e-12);
  EXPECT_NEAR((*a1)[1], 0.025, 1e-12);
  EXPECT_NEAR((*a1)[2], 0.716, 1e-12);
  EXPECT_NEAR((*a1)[3], 0.569, 1e-12);
  EXPECT_FALSE(view_frame(archicad::LayoutSheet(297, 210)));  // 2 mm wide: no room
}

TEST(AreaSheet, TheReportSaysWhatWasDrawnAndWhatWasNot) {
  // The constructor takes lines before texts, 44 and then 60, while the sentence names the texts
  // first. An empty view name drops the closing phrase, and each note follows on an indented line
  // of its own.
  EXPECT_EQ(AreaSheetReport("18 | Area Calculation", "db", "A1 no scale", 44, 60, "Massing Axo").describe(),
            "  layout '18 | Area Calculation' on 'A1 no scale': 60 texts and 44 lines, with the view 'Massing Axo' "
            "beside the table");
  EXPECT_EQ(AreaSheetReport("18 | Area Calculation", "db", "A1 no scale", 44, 60, "",
                            {"no view called 'Axo' in the View Map; the sheet has the table alone."})
                .describe(),
            "  layout '18 | Area Calculation' on 'A1 no scale': 60 texts and 44 lines\n"
            "    no view called 'Axo' in the View Map; the sheet has the table alone.");
}

}  // namespace
}  // namespace quembra::sheets
