/*
 * Checks how a Drawing takes in fills, lines, texts and figures and holds them in memory, with no
 * connection to a project. Most tests draw into a fresh Drawing and then look at its lists, where
 * layer names, IDs and cleaned geometry are already settled. Geometry that cannot be drawn is
 * dropped without an error, so those tests look for empty lists. Layer names also depend on a
 * process-wide prefix and day, which the fixture sets before each test and resets after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheets/drawing/drawing.hpp"
#include "cli/naming.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using test_support::square;

// The expected names start with "17 | " just because SITE_PREFIX is set here. A day left over from
// another test would end up inside the layer names, so it is cleared on both sides.
class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::set_prefix(std::string{cli::SITE_PREFIX});
    cli::set_day(std::string{});
  }
  void TearDown() override {
    cli::set_prefix(std::string{cli::DEFAULT_PREFIX});
    cli::set_day(std::string{});
  }
};

// Paper millimetres times the scale, over 1000: 3 * 3000 / 1000 = 9 m of ground. At 1:1 the result
// is the paper size itself in metres.
TEST_F(DrawingTest, PaperMillimetresBecomeGroundMetresAtTheScale) {
  EXPECT_DOUBLE_EQ(Drawing(3000, std::string{SITE_WORD}).mm(3), 9.0);
  EXPECT_DOUBLE_EQ(Drawing(1, std::string{SUMMARY_WORD}).mm(3), 0.003);
}

// The group depends on the sheet as well as the part: Zoning goes to Land Use on the context sheet
// but to Context on the site sheet.
TEST_F(DrawingTest, LayersAreNamedByTheSheetsGroupOfThePart) {
  struct Case {
    std::string_view word;
    std::string_view part;
    const char* layer;
  };
  const Case cases[] = {
      {CONTEXT_WORD, "Zoning", "17 | Context Analysis.Land Use"},
      {SITE_WORD, "Zoning", "17 | Site Analysis.Context"},
      {SITE_WORD, "Road names", "17 | Site Analysis.Furniture"},
      {CONTEXT_WORD, "Road names", "17 | Context Analysis.Labels"},
      {SUMMARY_WORD, "Table", "17 | Summary of Controls.Table"},
      {"Area Calculation", "Table", "17 | Area Calculation.Table"},  // not listed: its own group
      {SITE_WORD, "Sun path", "17 | Site Analysis.Sheet"},
  };
  for (const Case& c : cases) EXPECT_EQ(Drawing(3000, std::string{c.word}).layer(c.part), c.layer);
  // The day goes between the sheet's word and the dot, so sheets of different days get separate
  // layers.
  cli::set_day(std::string{"21 Dec"});
  EXPECT_EQ(Drawing(3000, std::string{CONTEXT_WORD}).layer("Zoning"), "17 | Context Analysis 21 Dec.Land Use");
}

TEST_F(DrawingTest, AFillCallMakesOneFillPerPolygonUnderOneId) {
  Drawing d(3000, std::string{SITE_WORD});
  // The third square lies inside the first and becomes its hole; the second stands apart. Three
  // rings therefore make two fills, the first with two rings.
  const std::vector<PlaneRing> rings{square(0, 0, 10), square(20, 0, 10), square(2, 2, 3)};
  d.fill("Parking", rings, PARKING_PLUM);
  ASSERT_EQ(d.fills().size(), 2u);
  for (const Fill& f : d.fills()) {
    EXPECT_EQ(f.element_id, "SA PARKING");
    EXPECT_EQ(f.layer, "17 | Site Analysis.Furniture");
    EXPECT_EQ(f.colour, PARKING_PLUM);
  }
  EXPECT_EQ(d.fills()[0].rings.size(), 2u);
  d.fill("Legend", std::vector<PlaneRing>{square(0, 0, 1)}, INK, {.element_id = "SA KEY"});
  EXPECT_EQ(d.fills().back().element_id, "SA KEY");
  // The three points lie on one line, so the ring encloses nothing and the count stays at 2 + 1 =
  // 3.
  d.fill("Zoning", std::vector<PlaneRing>{{{0, 0}, {1, 1}, {2, 2}}}, INK);  // no area: nothing
  EXPECT_EQ(d.fills().size(), 3u);
  EXPECT_TRUE(d.lines().empty());
}

TEST_F(DrawingTest, HatchLinesGoInBeforeTheirFillInTheContourColour) {
  Drawing d(400, std::string{CONTEXT_WORD});  // hatch spacing 1 m
  d.fill("Heritage", std::vector<PlaneRing>{square(0, 0, 10)}, "#c8a165", {.contour = "#553300", .hatch = true});
  ASSERT_EQ(d.fills().size(), 1u);
  ASSERT_EQ(d.lines().size(), 14u);
  for (const Line& l : d.lines()) {
    EXPECT_EQ(l.colour, "#553300");
    EXPECT_EQ(l.weight_mm, 0.18);
    EXPECT_FALSE(l.dashed);
    EXPECT_EQ(l.layer, d.fills()[0].layer);
  }
  EXPECT_TRUE(d.fills()[0].hatch);
  // Without a contour the hatch takes the fill colour.
  Drawing plain(400, std::string{CONTEXT_WORD});
  plain.fill("Heritage", std::vector<PlaneRing>{square(0, 0, 10)}, "#c8a165", {.hatch = true});
  EXPECT_EQ(plain.lines().front().colour, "#c8a165");
}

TEST_F(DrawingTest, LinesTextsAndFiguresThatCannotBeDrawnAreDropped) {
  const double nan = std::nan("");
  const double inf = INFINITY;
  Drawing d(3000, std::string{SITE_WORD});
  d.line("Roads", std::vector<Point2>{{0, 0}});
  // The NaN point is dropped first, which leaves one point, too few for a line.
  d.line("Roads", std::vector<Point2>{{0, 0}, {nan, 1}});
  d.text("Labels", "", {0, 0}, 3.0);
  d.text("Labels", "A", {inf, 0}, 3.0);
  d.figure("Aerial", "a.jpg", {0, 0}, 0.0, 10.0);
  d.figure("Aerial", "a.jpg", {0, 0}, 10.0, -1.0);
  d.figure("Aerial", "a.jpg", {nan, 0}, 10.0, 10.0);
  d.circle("Trees", {nan, 0}, 3.0);
  // Losing one bad point does not lose the fill: the four corners left still make a ring with
  // area.
  d.fill("Site", std::vector<PlaneRing>{{{0, 0}, {inf, 0}, {10, 0}, {10, 10}, {0, 10}}}, SITE_RED);
  EXPECT_TRUE(d.lines().empty());
  EXPECT_TRUE(d.texts().empty());
  EXPECT_TRUE(d.figures().empty());
  ASSERT_EQ(d.fills().size(), 1u);  // the infinite point dropped, the ring cleaned again
  EXPECT_EQ(d.fills()[0].rings[0], (PlaneRing{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
}

// Closing adds the first point at the end unless it is there already, so both calls store four
// points.
TEST_F(DrawingTest, AClosedLineIsClosedOnce) {
  Drawing d(3000, std::string{SITE_WORD});
  d.line("Frame", std::vector<Point2>{{0, 0}, {1, 0}, {1, 1}}, {.closed = true});
  d.line("Frame", std::vector<Point2>{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, {.closed = true});
  ASSERT_EQ(d.lines().size(), 2u);
  EXPECT_EQ(d.lines()[0].points.size(), 4u);
  EXPECT_EQ(d.lines()[1].points.size(), 4u);
  EXPECT_EQ(d.lines()[0].colour, INK);
}

// A circle is a polygon of 24 sides, 15 degrees apart. The outline repeats its first point and has
// 25, while the fill's ring is left open with 24. Point 6 is at 6 * 15 = 90 degrees, straight
// above the centre: (5, 5 + 2).
TEST_F(DrawingTest, CirclesAreOutlinesOrFillsContouredInTheirColour) {
  Drawing d(3000, std::string{SITE_WORD});
  d.circle("Trees", {5, 5}, 2.0, {.colour = std::string{TREE_EDGE}});
  d.circle("Trees", {5, 5}, 2.0, {.colour = std::string{TREE_EDGE}, .fill = std::string{TREE_GREEN}, .wash = true});
  ASSERT_EQ(d.lines().size(), 1u);
  EXPECT_EQ(d.lines()[0].points.size(), 25u);
  EXPECT_NEAR(d.lines()[0].points[6][0], 5.0, 1e-12);  // 90 degrees
  EXPECT_NEAR(d.lines()[0].points[6][1], 7.0, 1e-12);
  ASSERT_EQ(d.fills().size(), 1u);
  EXPECT_EQ(d.fills()[0].rings[0].size(), 24u);
  EXPECT_EQ(d.fills()[0].colour, TREE_GREEN);
  EXPECT_EQ(d.fills()[0].contour, std::string{TREE_EDGE});
  EXPECT_TRUE(d.fills()[0].wash);
  EXPECT_EQ(d.fills()[0].element_id, "SA TREES");
}

// moved returns a shifted copy, so (2, 3) becomes (12, -2) there and stays (2, 3) in the original.
// Scale and word go along unchanged.
TEST_F(DrawingTest, MovedShiftsEverythingButRefusesPictures) {
  Drawing d(3000, std::string{SITE_WORD});
  d.fill("Site", std::vector<PlaneRing>{square(0, 0, 1)}, SITE_RED);
  d.line("Roads", std::vector<Point2>{{0, 0}, {1, 1}});
  d.text("Labels", "A", {2, 3}, 3.0);
  const Drawing m = d.moved(10, -5);
  EXPECT_EQ(m.fills()[0].rings[0][0], (Point2{10, -5}));
  EXPECT_EQ(m.lines()[0].points[1], (Point2{11, -4}));
  EXPECT_EQ(m.texts()[0].at, (Point2{12, -2}));
  EXPECT_EQ(m.scale(), 3000);
  EXPECT_EQ(m.word(), SITE_WORD);
  EXPECT_EQ(d.texts()[0].at, (Point2{2, 3}));

  d.figure("Aerial", "a.jpg", {0, 0}, 1, 1);
  // A single figure is enough to make the call throw; returning normally is recorded as a failure.
  try {
    (void)d.moved(1, 1);
    ADD_FAILURE();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "a drawing with figures is not moved");
  }
}

// Four items give three names, because Roads and Zoning share the Context group. The order is
// alphabetical, not that of drawing.
TEST_F(DrawingTest, LayersAreDistinctAndSorted) {
  Drawing d(3000, std::string{SITE_WORD});
  d.text("Legend", "A", {0, 0}, 3.0);
  d.line("Roads", std::vector<Point2>{{0, 0}, {1, 1}});
  d.line("Zoning", std::vector<Point2>{{0, 0}, {1, 1}});
  d.figure("Aerial", "a.jpg", {0, 0}, 1, 1);
  EXPECT_EQ(d.layers(), (std::vector<std::string>{"17 | Site Analysis.Aerial", "17 | Site Analysis.Context",
                                                  "17 | Site Analysis.Sheet"}));
}

}  // namespace
}  // namespace quembra::sheets
