/*
 * Pins the opening frame size and the fold width for given screens.
 */
#include "app/frame_size.hpp"

#include <gtest/gtest.h>

namespace quembra::app {
namespace {

TEST(FrameSize, TheOpeningSizeFitsTheScreenButNeverFallsUnderTheLeast) {
  struct Case {
    int screen_width, screen_height;
    const char* opens;
  };
  // A 1000 by 900 screen keeps 40 and 120 free, giving 960x780; 800 by 600 would give 760x480, so
  // the floor 880x620 wins.
  const Case cases[] = {
      {1280, 1024, "1072x856"}, {1280, 720, "1072x620"}, {800, 600, "880x620"}, {1000, 900, "960x780"}};
  for (const Case& c : cases)
    EXPECT_EQ(on_the_screen(OPENING_WIDTH, OPENING_HEIGHT, c.screen_width, c.screen_height).text(), c.opens);
}

TEST(FrameSize, TheFoldLineMakesRoomForTheStripAndThePanel) {
  EXPECT_EQ(fold_below_for(700), 1037);
  EXPECT_EQ(fold_below_for(760), 1097);
  EXPECT_EQ(fold_below_for(400), FOLD_BELOW);
}

}  // namespace
}  // namespace quembra::app
