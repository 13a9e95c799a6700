// Where the reference picture sits on the screen, in the toolkit's screen
// pixels, and the rectangles it is drawn in: the picture fitted or stretched to
// its frame, and the Archicad window a frame is laid over.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quembra::app {

class Placement {
 public:
  constexpr Placement() = default;
  constexpr Placement(int x, int y, int width, int height) : x_(x), y_(y), width_(width), height_(height) {}

  // "640x400+120+120", as the toolkit writes a geometry.
  static Placement parse(std::string_view text);
  std::string geometry() const;

  constexpr int x() const { return x_; }
  constexpr int y() const { return y_; }
  constexpr int width() const { return width_; }
  constexpr int height() const { return height_; }
  constexpr long long area() const { return static_cast<long long>(width_) * height_; }
  bool operator==(const Placement&) const = default;

 private:
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// A window whose title holds "archicad", and its client area on the screen.
struct Found {
  std::string title;
  Placement client;
};

// The largest placement of a picture inside the frame with its shape kept,
// centred, relative to the frame; empty when a side of either is 0 or less.
Placement fitted(int picture_width, int picture_height, int frame_width, int frame_height);
// The whole frame; empty when a side of the frame is 0 or less.
Placement stretched(int picture_width, int picture_height, int frame_width, int frame_height);

// The window to cover: the largest whose title holds the project's name (case
// folded), else the largest of all; on equal areas the first.
std::optional<Found> pick(std::span<const Found> windows, std::string_view project);

}  // namespace quembra::app
