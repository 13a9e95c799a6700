// Figures tables on a sheet: their lines, where they stand, and one drawn on a
// layout of the stand-in.
#include <gtest/gtest.h>

#include "archicad/layouts.hpp"
#include "archicad/navigator.hpp"
#include "studies/drawing/sheet_tables.hpp"
#include "drawn_checks.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using studies::TableRow;

// Two headings, which have no pen, and three rows with one. With the title this makes six texts
// and three swatches, the counts the tests below rely on.
const std::vector<TableRow> FIVE = {TableRow("Floor", 0, 0, std::nullopt, 19, true), TableRow("0 hrs", 12.34, 0.25, 91),
                                    TableRow("1-2 hrs", 100.0, 0.5, 93),
                                    TableRow("Ground", 0, 0, std::nullopt, 19, true),
                                    TableRow("5+ hrs", 1234.56, 0.125, 97)};

// Areas are rounded to one decimal, 12.34 to 12.3 and 1234.56 to 1234.6. The share is passed as a
// fraction and printed as a percentage, so 0.25 reads 25.0%.
TEST(TableLine, PadsLabelAreaAndShare) {
  EXPECT_EQ(studies::table_line(TableRow("0 hrs", 12.34, 0.25, 91)), "0 hrs           12.3 m\u00b2    25.0%");
  EXPECT_EQ(studies::table_line(TableRow("a long label", 1234.56, 1.0)), "a long label    1234.6 m\u00b2   100.0%");
}

// The point passed in is where the first row stands. The title goes above it and each later row
// 0.009 m further down, headings included, so the fifth row is at 0.5 - 4 * 0.009 = 0.464.
TEST(TableElements, HeadingsCarryOnlyTheirLabelAndRowsWithoutAPenNoSwatch) {
  const auto [swatches, texts] = studies::table_elements("Areas", FIVE, {0.1, 0.5});
  EXPECT_EQ(swatches.size(), 3u);
  ASSERT_EQ(texts.size(), 6u);
  // The title stands 1.6 row steps above the first row, at 0.5144.
  EXPECT_NEAR(texts[0]["coordinate"]["y"].get<double>(), 0.5 + 1.6 * 0.009, 1e-12);
  EXPECT_NEAR(texts[0]["height"].get<double>(), 1.3 * 0.0022, 1e-12);
  // A heading is its bare label, with no area or share, although its row holds zeros for both.
  EXPECT_EQ(texts[1]["text"], "Floor");
  EXPECT_NEAR(texts[1]["height"].get<double>(), 1.15 * 0.0022, 1e-12);
  // The text of a row starts 0.0096 m to the right of the table's edge, which leaves room for the
  // swatch.
  EXPECT_NEAR(texts[2]["coordinate"]["x"].get<double>(), 0.1 + 1.6 * 0.006, 1e-12);
  EXPECT_NEAR(texts[5]["coordinate"]["y"].get<double>(), 0.5 - 4 * 0.009, 1e-12);
  // Fill and outline take the same pen, so a swatch shows as one plain block of the row's colour.
  EXPECT_EQ(swatches[0]["fillPenIndex"], 91);
  EXPECT_EQ(swatches[0]["contourPenIndex"], 91);
  EXPECT_EQ(swatches[0]["fillBackgroundPenIndex"], 19);
  // A row with no pen stands where a row with one does.
  const auto [none, plain] = studies::table_elements("Areas", {TableRow("0 hrs", 1, 0.1)}, {0.1, 0.5});
  // The whole text element is compared below, position included, so tables with and without
  // swatches line up.
  const auto [one, swatched] = studies::table_elements("Areas", {TableRow("0 hrs", 1, 0.1, 91)}, {0.1, 0.5});
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(plain[1], swatched[1]);
}

// On the A1 sheet the place is 0.205 m in from the right edge and 0.055 m down from the top. The
// same distance taken off a sheet 150 mm wide would give a negative x, so there the left margin of
// 10 mm decides.
TEST(LegendPlace, StandsBesideTheTitleBlock) {
  const auto [x, y] = studies::legend_place(archicad::LayoutSheet(841.0, 594.0, 10.0, 10.0, 10.0, 10.0));
  EXPECT_NEAR(x, 0.636, 1e-12);
  EXPECT_NEAR(y, 0.539, 1e-12);
  // Never left of the left margin on a narrow sheet.
  EXPECT_NEAR(studies::legend_place(archicad::LayoutSheet(150.0, 100.0, 10.0, 10.0)).first, 0.01, 1e-12);
}

class Tables : public SimProject {};

TEST_F(Tables, ATableOfTwoHeadingsAndThreeRowsAnswersFive) {
  const auto master = archicad::choose_master(archicad::master_layouts(connection()), std::nullopt, 200.0);
  const std::string layout = archicad::create_layout(connection(), "14 | Table", master.identifier());
  // A new layout cannot be made current before the project is saved, and drawing the table needs
  // it current.
  connection().run_tapir("SaveProject");
  // An empty table draws nothing at all, not even its title, and sends no hatch command.
  EXPECT_EQ(studies::draw_table(connection(), layout, "Areas", {}), 0);
  EXPECT_EQ(sent("CreateHatches"), 0);
  // The answer counts rows, headings included, and leaves out the title and the swatches.
  EXPECT_EQ(studies::draw_table(connection(), layout, "Areas", FIVE), 5);
  // All three swatches go in one command.
  EXPECT_EQ(sent("CreateHatches"), 1);
  int texts = 0, hatches = 0;
  // The project is held in a named value because the loop refers into it; looping over a member of
  // the temporary would leave the reference dangling.
  const Json now = project();
  for (const auto& e : now["elements"]) {
    if (e.value("database", "") != layout) continue;
    texts += e["type"] == "Text";
    hatches += e["type"] == "Hatch";
  }
  EXPECT_EQ(texts, 6);
  EXPECT_EQ(hatches, 3);
  // Drawn again on the finished sheet: cleared first, one set left.
  studies::draw_table(connection(), layout, "Areas", FIVE);
  int again = 0;
  const Json after = project();
  for (const auto& e : after["elements"]) again += e.value("database", "") == layout;
  // Six texts and three swatches. Had the first set stayed, there would be 18.
  EXPECT_EQ(again, 9);
}

// The drawings end at x 0.72 and the limit is 0.731, so a table beside them has only 0.011 m and
// must go under or over instead.
TEST_F(Tables, ATableAskedBesideDrawingsThatFillTheRoomStaysShortOfTheTitleBlock) {
  const auto master = archicad::choose_master(archicad::master_layouts(connection()), "A1 no scale", 200.0);
  const std::string layout = archicad::create_layout(connection(), "14 | Table", master.identifier());
  connection().run_tapir("SaveProject");
  const archicad::LayoutSheet page(841.0, 594.0, 10.0, 10.0, 10.0, 10.0);
  struct Case {
    const char* what;
    double x_max, y_min, y_max;
  };
  // Drawings reaching the title block: room under them, else only over them.
  const Case cases[] = {{"room under", 0.72, 0.25, 0.45}, {"room over only", 0.72, 0.02, 0.40}};
  for (const Case& c : cases) {
    // Only the bounds are filled in: the table is placed from the rectangle it is given, and no
    // real drawing stands on the layout.
    const std::vector<studies::DrawingPlacement> drawn = {
        studies::DrawingPlacement(Json::object(), 0.0, 0.02, c.y_min, c.x_max, c.y_max)};
    studies::draw_table(connection(), layout, "Sunlit communal open space by hour", FIVE, {.beside = true}, drawn,
                        std::nullopt, page);
    // The check covers the whole project, so only faults that name this layout are kept. Comparing
    // the list with an empty one prints the faults themselves on failure.
    std::vector<std::string> faults;
    for (const std::string& fault : drawn_faults(project()))
      if (fault.starts_with("14 | Table")) faults.push_back(fault);
    EXPECT_EQ(faults, std::vector<std::string>{}) << c.what;
    const Json now = project();
    for (const auto& e : now["elements"])
      if (e.value("database", "") == layout && e["type"] == "Text") {
        const double x = e["request"]["coordinate"]["x"].get<double>(),
                     y = e["request"]["coordinate"]["y"].get<double>();
        EXPECT_LT(x, 0.731) << c.what;
        // Any row between the drawings' lower and upper edge is wrong whatever its x, since there
        // is no usable width beside them.
        EXPECT_FALSE(y > c.y_min && y < c.y_max) << c.what << ": a row over the drawings at " << y;
      }
    // The layout is emptied so that the second case is judged on its own rows and not on those of
    // the first.
    connection().run_tapir("DeleteElements", {{"elements", [&] {
                                                 Json out = Json::array();
                                                 const Json all = project();
                                                 for (const auto& e : all["elements"])
                                                   if (e.value("database", "") == layout)
                                                     out.push_back({{"elementId", {{"guid", e["guid"]}}}});
                                                 return out;
                                               }()}});
  }
}

}  // namespace
}  // namespace quembra::testing
