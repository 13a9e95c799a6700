// Keeps a sheet's labels apart: each label takes the first free spot on rings
// of candidates around where it wants to be, or is left out. The order of the
// calls decides which labels win. Every candidate is tested against every box in
// turn; no spatial index is kept.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::studies {

using core::Point2;

// The measure every label is placed by, in paper millimetres: a line is its
// characters (code points) x 0.6 x the height long, and a text is 1.5 x the
// height a line tall. Whatever checks texts for overlap measures them alike.
inline constexpr double LETTER_WIDTH = 0.6;  // of the text height
inline constexpr double LINE_PITCH = 1.5;    // of the text height
struct Lettering {
  double width_mm = 0.0;
  double height_mm = 0.0;
};
Lettering lettering(std::string_view text, double height_mm);

// Axis-aligned, in project metres.
struct Box {
  double left = 0.0;
  double bottom = 0.0;
  double width = 0.0;
  double height = 0.0;
  bool granted = false;  // found by place rather than reserved
};

class Placer {
 public:
  // The box of w x h centred on (x, y). A box whose size is not positive and
  // finite, or whose centre is not finite, is not kept.
  void reserve(double x, double y, double w, double h);
  // A drawn line labels keep off, as they keep off each other: a boundary, an
  // arrow. Fewer than two points, or a point not finite, keeps nothing.
  void keep_off(std::span<const Point2> line);
  // Whether the box of w x h centred on (x, y) keeps clear of every reserved box
  // and every line kept off by the gap.
  bool free(double x, double y, double w, double h, double gap) const;
  // The wanted spot, else the first free candidate at radius step, 2 step, ...
  // up to max_radius, twelve to a ring from 0 degrees anticlockwise; reserved
  // when found. A label turned by angle_rad takes its turned footprint among the
  // boxes and its own turned rectangle against the lines, and the gap is step / 4. With `allowed`, a spot counts only
  // where it answers true (a label kept inside its own region). Nothing found reserves nothing.
  using Allowed = std::function<bool(const Point2& centre)>;
  std::optional<Point2> place(double x, double y, double w, double h, double step, double max_radius,
                              double angle_rad = 0.0, const Allowed& allowed = {});

  std::span<const Box> boxes() const { return boxes_; }
  // Time spent in place, summed over the calls.
  std::chrono::nanoseconds busy() const { return busy_; }

 private:
  void grant(double x, double y, double w, double h);
  std::optional<Point2> search(double x, double y, double w, double h, double step, double max_radius, double angle_rad,
                               const Allowed& allowed);

  // Whether the w x h rectangle centred on (x, y) and turned by angle_rad, grown by the gap, meets no line kept off.
  bool off_lines(double x, double y, double w, double h, double angle_rad, double gap) const;
  bool free_of_boxes(double x, double y, double w, double h, double gap) const;

  std::vector<Box> boxes_;
  std::vector<std::array<Point2, 2>> segments_;
  std::chrono::nanoseconds busy_{0};
};

}  // namespace quembra::studies
