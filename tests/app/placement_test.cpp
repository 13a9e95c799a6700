/*
 * Checks the app's placement arithmetic: geometry text read and written back, pictures sized into
 * a frame, and the window picked for a project name. A Placement takes left, top, width, height,
 * while its text puts the size first, so swapped fields show up as failed comparisons. No case
 * leaves state behind for another.
 */
#include "app/placement.hpp"

#include <gtest/gtest.h>

namespace quembra::app {
namespace {

TEST(Placement, GeometryTextReadsBackAndRefusesTheRest) {
  const Placement placed = Placement::parse(" 640x400+120+120 ");
  EXPECT_EQ(placed, Placement(120, 120, 640, 400));
  EXPECT_EQ(placed.geometry(), "640x400+120+120");
  EXPECT_EQ(Placement(-5, 0, 10, 20).geometry(), "10x20-5+0");
  EXPECT_EQ(Placement::parse("10x20-5+0"), Placement(-5, 0, 10, 20));
  for (const char* text : {"640x400", "640x400+1", "x400+1+1", "640X400+1+1", "640x400+1+1 px", "-640x400+1+1",
                           "640x400++1+1", "", "99999999999x1+0+0"}) {
    try {
      Placement::parse(text);
      ADD_FAILURE() << text;
    } catch (const std::invalid_argument& refused) {
      EXPECT_EQ(std::string(refused.what()).rfind("not a geometry: '", 0), 0u) << refused.what();
    }
  }
}

TEST(Placement, FittedKeepsTheShapeAndCentres) {
  struct Case {
    int pw, ph, fw, fh;
    Placement placed;
  };
  // The smaller ratio sets the scale: 4000x3000 in 1920x1080 takes 0.36, giving 1440x1080, and
  // half of the 480 left over is the left edge, 240. Odd remainders round down, so 67 spare rows
  // put the top at 33.
  const Case cases[] = {
      {4000, 3000, 1920, 1080, {240, 0, 1440, 1080}},
      {3, 1, 100, 100, {0, 33, 100, 33}},
      {1, 1000, 10, 10, {4, 0, 1, 10}},  // never thinner than a pixel
      {0, 10, 100, 100, {}},
      {10, 10, 100, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(fitted(c.pw, c.ph, c.fw, c.fh), c.placed) << c.pw << "x" << c.ph;
  EXPECT_EQ(stretched(4000, 3000, 640, 400), Placement(0, 0, 640, 400));
  EXPECT_EQ(stretched(4000, 3000, 0, 400), Placement());
}

TEST(Placement, PickPrefersTheProjectsLargestWindow) {
  const std::vector<Found> windows = {
      {"Archicad 26 - Harbour", {0, 0, 1600, 900}},
      {"Archicad 26 - Tower (small)", {0, 0, 800, 600}},
      {"Archicad 26 - TOWER", {0, 0, 1200, 800}},
      {"Archicad 26 - Harbour copy", {0, 0, 1600, 900}},
  };
  // Spaces and case are ignored in the match. Both tower windows qualify, and 960,000 square
  // pixels beat 480,000.
  EXPECT_EQ(pick(windows, " tower ")->title, "Archicad 26 - TOWER");
  EXPECT_EQ(pick(windows, "Nowhere")->title, "Archicad 26 - Harbour");  // equal areas: the first
  EXPECT_EQ(pick(windows, "")->title, "Archicad 26 - Harbour");
  EXPECT_FALSE(pick({}, "Tower").has_value());
}

}  // namespace
}  // namespace quembra::app
