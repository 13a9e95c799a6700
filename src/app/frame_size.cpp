/*
 * Fits a wanted window size to a screen: the screen less its margins caps it, then the least size
 * overrides that cap.
 */
#include "app/frame_size.hpp"

#include <algorithm>

namespace quembra::app {

std::string FrameSize::text() const { return std::to_string(width) + "x" + std::to_string(height); }

FrameSize on_the_screen(int wanted_width, int wanted_height, int screen_width, int screen_height) {
  // 1072x856 on a 1366x768 screen keeps its width and drops to 648 high.
  const int width = std::min(wanted_width, screen_width - SCREEN_MARGIN_X);
  const int height = std::min(wanted_height, screen_height - SCREEN_MARGIN_Y);
  return {std::max(width, LEAST_WIDTH), std::max(height, LEAST_HEIGHT)};
}

int fold_below_for(int strip_width) { return std::max(FOLD_BELOW, strip_width + DOCK_WIDTH + 1); }

}  // namespace quembra::app
