// Sheet geometry, the tiling of equal drawings, and sheet modes: pure arithmetic.
#include <gtest/gtest.h>

#include <stdexcept>

#include "archicad/sheet_geometry.hpp"
#include "archicad/sheet_modes.hpp"

namespace quembra::archicad {
namespace {

// Checks paper geometry against numbers worked out by hand: where equal drawings land on a sheet,
// how a sheet divides into cells, and how a run of drawings is dealt onto sheets. Tilings are in
// metres and list the top row first, while sheet grids are in millimetres and list the bottom row
// first, so the two results cannot be swapped. The mode tests turn typed text into a mode name,
// then that name and a count into index ranges. A1 is the constant sheet shared by the tiling and
// grid tests.
const LayoutSheet A1(841.0, 594.0);

// A failed ASSERT_EQ leaves this helper but not the calling test; it is here to keep the loop from
// indexing past the shorter list.
void expect_near(const std::vector<PaperPoint>& got, const std::vector<PaperPoint>& want, double tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, tolerance) << i;
    EXPECT_NEAR(got[i].second, want[i].second, tolerance) << i;
  }
}

TEST(Tiling, SixDrawingsOnA1AreThreeByTwoAtFullSize) {
  // The expected centres step by 0.212 m, a 0.200 m tile plus a 12 mm gap, and the block is
  // centred: the middle column sits at 0.4205, half of 0.841.
  const Tiling t = tile_positions(A1, 6, {0.200, 0.197});
  EXPECT_EQ(t.columns(), 3);
  EXPECT_EQ(t.rows(), 2);
  EXPECT_TRUE(t.fits());
  expect_near(
      t.positions(),
      {{0.2085, 0.4015}, {0.4205, 0.4015}, {0.6325, 0.4015}, {0.2085, 0.1925}, {0.4205, 0.1925}, {0.6325, 0.1925}},
      1e-9);
}

TEST(Tiling, TheBestArrangementWins) {
  const struct {
    int count;
    PaperPoint tile;
    int columns, rows;
    double fit;
  } cases[] = {
      {7, {0.200, 0.197}, 4, 2, 0.9917},  // one cell empty beats 3 by 3 at 0.947
      {1, {1.429, 0.5}, 1, 1, 0.584},
      {4, {0.3, 0.3}, 2, 2, 0.952},
  };
  for (const auto& c : cases) {
    const Tiling t = tile_positions(A1, c.count, c.tile);
    EXPECT_EQ(t.columns(), c.columns) << c.count;
    EXPECT_EQ(t.rows(), c.rows) << c.count;
    // The fit is the tighter ratio of sheet extent to cells times tile plus gap: for seven tiles,
    // 841 / (4 x 212) = 0.9917 across the width.
    EXPECT_NEAR(t.fit(), c.fit, 0.0005) << c.count;
    EXPECT_FALSE(t.fits()) << c.count;
  }
  expect_near(tile_positions(A1, 1, {1.429, 0.5}).positions(), {{0.4205, 0.297}}, 1e-9);
  const Tiling none = tile_positions(A1, 0, {0.2, 0.2});
  EXPECT_TRUE(none.positions().empty());
  EXPECT_EQ(none.columns(), 0);
  EXPECT_EQ(none.fit(), 1.0);
}

TEST(Tiling, MarginsBoundTheBlockAndTheGrid) {
  const LayoutSheet sheet(841.0, 594.0, 0.0, 10.0, 0.0, 40.0);
  EXPECT_EQ(sheet.usable().height_mm, 544.0);
  const Tiling t = tile_positions(sheet, 6, {0.200, 0.197});
  // Two rows of 0.209 m centred between 0.040 and 0.584 m.
  EXPECT_NEAR(t.positions()[0].second, 0.040 + (0.544 - 0.418) / 2 + 0.418 - 0.1045, 1e-9);
  EXPECT_NEAR(t.positions()[5].second, 0.040 + (0.544 - 0.418) / 2 + 0.1045, 1e-9);
  for (const auto& [x, y] : sheet.grid(6)) {
    EXPECT_GT(y, 40.0);
    EXPECT_LT(y, 584.0);
  }
  EXPECT_NEAR(sheet.grid(6)[0].second, 40.0 + 544.0 / 4, 1e-9);
}

TEST(CellGrid, FewestEmptyCellsThenSquarestThenFewestColumns) {
  struct Case {
    int count;
    double width, height;
    CellGrid want;
  };
  const Case cases[] = {
      {1, 238, 172, {1, 1}},
      {2, 238, 172, {2, 1}},
      {3, 238, 172, {3, 1}},
      {4, 238, 172, {2, 2}},
      {6, 238, 172, {3, 2}},
      {8, 238, 172, {4, 2}},
      {9, 238, 172, {3, 3}},
      // No empty cell beats square ones: five in a row of slivers.
      {5, 238, 172, {5, 1}},
      {7, 238, 172, {7, 1}},
      // A tall area stacks them.
      {2, 10, 100, {1, 2}},
      {3, 10, 100, {1, 3}},
      // Equally square either way: the fewer columns.
      {2, 100, 100, {1, 2}},
  };
  for (const Case& c : cases) {
    // For five over 238 x 172, one row gives cells of 47.6 x 172 (ratio 3.6) and one column 238 x
    // 34.4 (ratio 6.9), so the row wins.
    EXPECT_EQ(cell_grid(c.count, c.width, c.height), c.want) << c.count << " over " << c.width << " x " << c.height;
  }
}

TEST(Grid, SixOnA1) {
  const auto cells = A1.grid(6);
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_NEAR(cells[0].first, 140.1667, 1e-3);
  EXPECT_NEAR(cells[0].second, 148.5, 1e-9);
  EXPECT_NEAR(cells[3].second, 445.5, 1e-9);  // the second row is above the first
  EXPECT_TRUE(A1.grid(0).empty());
  // The side margins add up to 16 mm on a 10 mm sheet; the usable width stops at 1 mm instead of
  // going negative.
  EXPECT_EQ(LayoutSheet(10.0, 10.0, 8.0, 8.0, 8.0, 8.0).usable().width_mm, 1.0);
}

TEST(SheetModes, Spellings) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"  Per   Drawing ", "each"},
      {"HALVES", "two"},
      {"", "two"},
      {std::nullopt, "two"},
      {"1", "one"},
      {"all", "one"},
      {"split", "two"},
      {"per-drawing", "each"},
      {"separate", "each"},
  };
  for (const auto& [text, mode] : cases) {
    EXPECT_EQ(parse_sheet_mode(text), mode) << text.value_or("(none)");
    EXPECT_EQ(read_sheet_mode(text), mode) << text.value_or("(none)");
  }
  EXPECT_EQ(read_sheet_mode("three"), std::nullopt);
  try {
    parse_sheet_mode("three");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Sheets are one, two or each. 'three' is none of those.");
  }
}

TEST(SheetModes, Deals) {
  // Ranges are half-open, and with an odd count the first sheet takes the extra drawing: 7 becomes
  // 0-3 and 4-6.
  EXPECT_EQ(sheet_chunks(7, "two"), (Deal{{0, 4}, {4, 7}}));
  EXPECT_EQ(sheet_chunks(9, "two"), (Deal{{0, 5}, {5, 9}}));
  EXPECT_EQ(sheet_chunks(8, "two"), (Deal{{0, 4}, {4, 8}}));
  EXPECT_EQ(sheet_chunks(1, "two"), (Deal{{0, 1}}));
  EXPECT_EQ(sheet_chunks(5, "each"), (Deal{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
  EXPECT_EQ(sheet_chunks(3, "one"), (Deal{{0, 3}}));
  EXPECT_TRUE(sheet_chunks(0, "nonsense").empty());  // the mode is not examined
  EXPECT_THROW(sheet_chunks(2, "three"), std::invalid_argument);
  // The larger chunk decides, so both sheets can share one cell layout.
  EXPECT_EQ(cells_for({{0, 4}, {4, 7}}), 4);
  EXPECT_EQ(cells_for({}), 0);
  EXPECT_EQ(sheet_title({"09:00", "10:00", "11:00"}), "09:00-11:00");
  EXPECT_EQ(sheet_title({"09:00"}), "09:00");
  EXPECT_EQ(sheet_title({}), "");
}

}  // namespace
}  // namespace quembra::archicad
