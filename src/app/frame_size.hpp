// The window's sizes, worked out without a screen: what it opens at on a given
// screen, and the width below which the sheet panel folds.
#pragma once

#include <string>

namespace quembra::app {

inline constexpr int OPENING_WIDTH = 1072;
inline constexpr int OPENING_HEIGHT = 856;
inline constexpr int LEAST_WIDTH = 880;
inline constexpr int LEAST_HEIGHT = 620;
inline constexpr int FOLD_BELOW = 960;
inline constexpr int DOCK_WIDTH = 336;
// Room left for the task bar and the title bar.
inline constexpr int SCREEN_MARGIN_X = 40;
inline constexpr int SCREEN_MARGIN_Y = 120;

struct FrameSize {
  int width;
  int height;
  // "1072x620"
  std::string text() const;
  bool operator==(const FrameSize&) const = default;
};

// The wanted size cut to the screen less its margins, never under the least size.
FrameSize on_the_screen(int wanted_width, int wanted_height, int screen_width, int screen_height);

// The tab strip and the open sheet panel side by side, and a pixel; never under FOLD_BELOW.
int fold_below_for(int strip_width);

}  // namespace quembra::app
