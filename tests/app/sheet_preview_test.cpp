#include "app/sheet_preview.hpp"

#include <gtest/gtest.h>

namespace quembra::app {
namespace {

const MmRect CELL_AREA{8, 8, 246, 180};  // a 40 mm title block

int columns_of(const std::vector<MmRect>& cells) {
  int count = 0;
  for (const MmRect& cell : cells) count += cell.y0 == cells.front().y0;
  return count;
}

TEST(SheetPreview, TheGridWastesFewestCellsThenSquaresThem) {
  struct Case {
    int count;
    int columns;
  };
  const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 5}, {6, 3}, {7, 7}, {8, 4}, {9, 3}};
  for (const Case& c : cases) {
    const std::vector<MmRect> cells = grid(c.count, CELL_AREA);
    ASSERT_EQ(static_cast<int>(cells.size()), c.count);
    EXPECT_EQ(columns_of(cells), c.columns) << c.count;
  }
  EXPECT_TRUE(grid(0, CELL_AREA).empty());
  const std::vector<MmRect> four = grid(4, CELL_AREA);
  EXPECT_EQ(four[0], (MmRect{11, 11, 124, 91}));
  EXPECT_EQ(four[3], (MmRect{130, 97, 243, 177}));
  // A tall area ties nothing away: two cells stack in one column.
  EXPECT_EQ(columns_of(grid(2, MmRect{0, 0, 10, 100})), 1);
}

TEST(SheetPreview, TheSunLightsTheFlatsItFaces) {
  const auto at = [](double azimuth, double elevation) {
    return lit_flats(Drawing("Apartments", "21 Jun", "12:00", Sun{azimuth, elevation}));
  };
  EXPECT_EQ(at(0, 30), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(at(180, 30), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(at(90, 30).size(), 3u);
  EXPECT_TRUE(at(300, 0.5).empty());  // after sunset nothing is lit
  EXPECT_TRUE(lit_flats(Drawing("Apartments", "7/15", "12:00", std::nullopt)).empty());
}

TEST(SheetPreview, TheShadowFallsAwayFromTheSun) {
  // The sun due north at 45 degrees: the shadow runs 21 mm south of the block.
  const auto north = shadow(Drawing("Shadow diagram", "21 Jun", "12:00", Sun{0, 45}));
  ASSERT_TRUE(north.has_value());
  double lowest = 0;
  for (const MmPoint& p : *north) lowest = std::max(lowest, p.y);
  EXPECT_NEAR(lowest, BLOCK_MM.y1 + 21, 1e-9);
  EXPECT_EQ(north->size(), 4u);  // the block's width swept straight down: a rectangle
  EXPECT_FALSE(shadow(Drawing("Shadow diagram", "21 Jun", "19:00", Sun{300, 0.4})).has_value());
  EXPECT_FALSE(shadow(Drawing("Shadow diagram", "21 Jun", "", std::nullopt)).has_value());
}

}  // namespace
}  // namespace quembra::app
