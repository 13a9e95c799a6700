/*
 * Checks how street names are placed on a drawing, from the angle and midpoint of a line up to the
 * choice of which piece of a road is labelled. The first tests call the geometry and symbol
 * functions directly. The later ones pass roads through street_labels, which adds texts and bands
 * to a drawing and reserves their room in a placer. Both are members of the fixture, so several
 * calls within one test add to the same result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "cli/naming.hpp"
#include "sheets/drawing/sheet_symbols.hpp"
#include "sheets/context/street_labels.hpp"

namespace quembra::sheets {
namespace {

constexpr double DEG = std::numbers::pi / 180.0;

TEST(Along, KeepsTheMiddleSegmentReadable) {
  struct Case {
    std::vector<Point2> points;
    double degrees;
    Point2 middle;
  };
  // The segment used ends at index n / 2. With four points that is from (2, 0) to (4, 2), which
  // gives 45 degrees and the middle (3, 1). Angles are turned to read from left to right, and both
  // verticals become +90. A single point gives 0 and itself.
  const Case cases[] = {
      {{{10, 0}, {0, 0}}, 0.0, {5, 0}},                  // east to west reads west to east
      {{{0, 0}, {0, 10}}, 90.0, {0, 5}},                 // vertical
      {{{0, 10}, {0, 0}}, 90.0, {0, 5}},                 // vertical, downwards
      {{{0, 0}, {2, 0}, {4, 2}, {6, 2}}, 45.0, {3, 1}},  // index 2 and the point before it
      {{{0, 0}, {0, 0}, {5, 5}}, 45.0, {0, 0}},          // coincident middle: first to last
      {{{0, 0}, {10, -10}, {20, -10}}, -45.0, {5, -5}},
      {{{3, 4}}, 0.0, {3, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(along(c.points), c.degrees * DEG, 1e-12) << c.points.size();
    EXPECT_EQ(midpoint(c.points), c.middle);
  }
}

TEST(Symbols, TheBandIsASixPointArrowAboutItsCentre) {
  Drawing d(1000, std::string{SITE_WORD});
  band(d, "Road names", {100, 50}, 0.0, 20.0, 2.0);
  ASSERT_EQ(d.fills().size(), 1u);
  const Fill& f = d.fills()[0];
  // With a length of 20 and a height of 2 about (100, 50), the tips lie at x = 90 and 110 and the
  // long edges at y = 49 and 51. The shoulders stand 1.8 m in from each tip.
  const PlaneRing want{{90, 50}, {91.8, 51}, {108.2, 51}, {110, 50}, {108.2, 49}, {91.8, 49}};
  ASSERT_EQ(f.rings[0].size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(f.rings[0][i][0], want[i][0], 1e-9);
    EXPECT_NEAR(f.rings[0][i][1], want[i][1], 1e-9);
  }
  EXPECT_EQ(f.colour, "#ffffff");
  EXPECT_EQ(f.contour, "#555555");
  EXPECT_EQ(f.weight_mm, 0.2);
  EXPECT_EQ(f.element_id, "SA STREET NAME BAND");
}

TEST(Symbols, ARoundelIsAWhiteDiscWithItsLetter) {
  Drawing d(1000, std::string{CONTEXT_WORD});
  roundel(d, "Bus stops", {0, 0}, "B", BUS_BLUE, "BUS STOP");
  ASSERT_EQ(d.fills().size(), 1u);
  EXPECT_EQ(d.fills()[0].rings[0].size(), 24u);
  // The first corner lies due east of the centre, so its x is the radius.
  EXPECT_NEAR(d.fills()[0].rings[0][0][0], 3.0, 1e-12);  // ROUNDEL_MM at 1:1000
  EXPECT_EQ(d.fills()[0].colour, "#ffffff");
  EXPECT_EQ(d.fills()[0].contour, std::string{BUS_BLUE});
  EXPECT_EQ(d.fills()[0].weight_mm, 0.35);
  EXPECT_EQ(d.fills()[0].element_id, "SA BUS STOP");
  ASSERT_EQ(d.texts().size(), 1u);
  EXPECT_EQ(d.texts()[0].text, "B");
  EXPECT_EQ(d.texts()[0].colour, BUS_BLUE);
  EXPECT_EQ(d.texts()[0].height_mm, ROUNDEL_TEXT_MM);
}

// Roads drawn in project metres on a north-up frame at the site, at 1:1000 so a
// paper millimetre is a metre: "KING ST" at 3 mm is 12.6 m wide, its band 26.9 m.
class StreetLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::set_prefix(std::string{cli::SITE_PREFIX});
    cli::set_day(std::string{});
  }
  void TearDown() override { cli::set_prefix(std::string{cli::DEFAULT_PREFIX}); }

  // Takes metres, which are easier to reason about, and converts them because a road stores
  // longitude and latitude. The way back through the same frame is why positions are compared to
  // within 1e-4.
  site::Road road(const char* name, int hierarchy, std::optional<int> lanes, std::vector<Point2> metres) const {
    site::Line lonlat;
    for (const Point2& p : metres) lonlat.push_back(frame_.unproject(p[0], p[1]));
    return site::Road(name, hierarchy, lanes, lonlat);
  }
  void label(const std::vector<site::Road>& roads, bool arrows = true) {
    street_labels(drawing_, frame_, roads, placer_, "Road names", STREET_MM, arrows);
  }

  Frame frame_ = Frame(56, {334000.0, 6246000.0}, 0.0);
  Drawing drawing_{1000, std::string{SITE_WORD}};
  studies::Placer placer_;
};

TEST_F(StreetLabels, EachNameOnceAlongItsLongestPieceInABand) {
  label({road("KING STREET", 6, std::nullopt, {{0, 0}, {30, 0}}),
         road("KING STREET", 6, std::nullopt, {{0, 100}, {60, 100}, {60, 160}, {60, 200}}),
         road("QUEEN STREET", 6, std::nullopt, {{200, 0}, {200, 80}})});
  ASSERT_EQ(drawing_.texts().size(), 2u);
  EXPECT_EQ(drawing_.texts()[0].text, "KING ST");
  // The second piece is 60 + 60 + 40 = 160 m long against 30 m, so it carries the name. Its middle
  // segment runs from (60, 100) to (60, 160).
  EXPECT_NEAR(drawing_.texts()[0].at[0], 60.0, 1e-4);  // the middle segment of the longer piece
  EXPECT_NEAR(drawing_.texts()[0].at[1], 130.0, 1e-4);
  EXPECT_NEAR(drawing_.texts()[0].angle_rad, 90 * DEG, 1e-6);
  EXPECT_EQ(drawing_.texts()[1].text, "QUEEN ST");
  EXPECT_EQ(drawing_.fills().size(), 2u);  // a band each
  EXPECT_EQ(drawing_.texts()[0].layer, "17 | Site Analysis.Furniture");
  // The label is vertical, so its length shows as the height of the reserved box: 12.6 m of text
  // and 14.3 m more for the band.
  EXPECT_NEAR(placer_.boxes()[0].height, 12.6 + 14.3, 1e-6);
}

TEST_F(StreetLabels, APieceShorterThanItsLabelGetsNone) {
  // Plain labels need 0.9 x 12.6 m; banded ones 0.9 x 26.9 m.
  label({road("KING STREET", 6, std::nullopt, {{0, 0}, {11, 0}}),
         road("KING STREET", 6, std::nullopt, {{0, 50}, {5, 50}})},
        false);
  label({road("KING ROAD", 6, std::nullopt, {{0, 100}, {20, 100}})});
  EXPECT_TRUE(drawing_.texts().empty());
  EXPECT_TRUE(drawing_.fills().empty());
  // The same 20 m that was too short with a band is enough for a plain label.
  label({road("KING PLACE", 6, std::nullopt, {{0, 200}, {20, 200}})}, false);
  EXPECT_EQ(drawing_.texts().size(), 1u);
}

TEST_F(StreetLabels, TheLowestClassAndTheMostLanesDecideTheBand) {
  // The name is placed on the longest piece, but the band is decided from all pieces of that name,
  // even a 5 m one too short to be labelled itself.
  label({road("KING STREET", 7, std::nullopt, {{0, 0}, {60, 0}}),
         road("KING STREET", 3, std::nullopt, {{0, 10}, {20, 10}}), road("HIGH STREET", 6, 1, {{0, 200}, {60, 200}}),
         road("HIGH STREET", 6, 2, {{0, 210}, {5, 210}}), road("LOW STREET", 6, 1, {{0, 400}, {60, 400}})});
  ASSERT_EQ(drawing_.texts().size(), 3u);
  EXPECT_EQ(drawing_.fills().size(), 2u);  // KING (class 3) and HIGH (2 lanes); LOW has one lane
  // The first corner of a band is its tip, level with the centre, so y = 200 shows that the second
  // band belongs to HIGH STREET.
  EXPECT_NEAR(drawing_.fills()[1].rings[0][0][1], 200.0, 1e-4);
}

TEST_F(StreetLabels, ALabelWithNoRoomIsLeftOutWithItsBand) {
  // The reserved square covers the midpoint (30, 0). The road's 60 m are well over the 24.21 m
  // needed, so lack of room is the only reason to leave the label out.
  placer_.reserve(30, 0, 200, 200);
  label({road("KING STREET", 6, std::nullopt, {{0, 0}, {60, 0}})});
  EXPECT_TRUE(drawing_.texts().empty());
  EXPECT_TRUE(drawing_.fills().empty());
  // Only the box reserved above remains: a label that is left out must not take up room itself.
  EXPECT_EQ(placer_.boxes().size(), 1u);
}

}  // namespace
}  // namespace quembra::sheets
