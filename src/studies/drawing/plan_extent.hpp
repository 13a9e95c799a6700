// What a study drew on the plan, kept so the views of its sheets can be
// zoomed to take it all in: fills by their points, texts by their lettering at
// the scale the views print them (a text's height is in millimetres of paper).
#pragma once

#include <optional>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"

namespace quembra::studies {

class PlanExtent {
 public:
  // Tapir hatches: their "coordinates".
  void add_fills(const archicad::Json& fills);
  // Text requests: "coordinate", "text", "height" in millimetres and "justification",
  // the coordinate at the text's vertical middle.
  void add_texts(const archicad::Json& texts);
  void add(const PlanExtent& other);
  bool empty() const { return points_.empty() && texts_.empty(); }

  // The plan box of everything kept at 1:`scale`; none when nothing was kept.
  std::optional<archicad::Zoom> at_scale(double scale) const;

 private:
  struct Text {
    double x, y, width_mm, height_mm, left_share;
  };
  std::vector<std::pair<double, double>> points_;
  std::vector<Text> texts_;
};

inline constexpr double DRAWN_MARGIN_M = 2.0;  // kept clear around what was drawn

// The zoom grown to take in the extent at 1:`scale`, with `margin` around the extent;
// no zoom stays none (the view then shows the whole storey).
std::optional<archicad::Zoom> taking_in(const std::optional<archicad::Zoom>& zoom, const PlanExtent& extent,
                                        double scale, double margin = DRAWN_MARGIN_M);

}  // namespace quembra::studies
