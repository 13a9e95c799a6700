// Room for a legend on a storey: the boxes of what already stands there (every
// study's fills and texts and the office's, as Archicad reports them, and what
// this run is about to draw) and the first origin beside the wanted one where a
// legend keeps clear of all of it. Two studies' legends drawn at one origin
// would print over each other, and a legend under another study's fills is
// painted over.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "core/mesh.hpp"

namespace quembra::studies {

// Axis-aligned, in project metres.
struct PlanBox {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

inline constexpr double LEGEND_CLEAR_GAP_M = 1.0;  // between a legend and whatever stands beside it
// Texts are sized on paper: a legend is measured at the largest scale its plans are printed at.
inline constexpr double LEGEND_MEASURE_SCALE = 300.0;

// The hatches and texts on that storey (on every storey when none), by
// Archicad's 2D bounding boxes (a hatch by its outline where Tapir details it). A
// read Archicad refuses or does not know leaves its kind out, so the legend
// then keeps clear of less; it never stops a drawing.
std::vector<PlanBox> taken_on_storey(archicad::ArchicadConnection& connection, std::optional<long long> storey);

// The boxes of Tapir hatch requests, by their "coordinates".
std::vector<PlanBox> boxes_of_fills(const archicad::Json& fills);

// A text of that many millimetres on paper, measured at LEGEND_MEASURE_SCALE, in metres.
double legend_text_width_m(std::string_view text, double height_mm);
double legend_text_height_m(double height_mm);

// The legend's box about its origin: how far it reaches each way.
struct Reach {
  double left = 0.0, below = 0.0, right = 0.0, above = 0.0;
};

// The origin nearest `wanted`, right of it and under it, whose legend stays
// LEGEND_CLEAR_GAP_M clear of every box taken: the wanted one when it already is.
core::Point2 clear_origin(const std::vector<PlanBox>& taken, core::Point2 wanted, const Reach& reach);

}  // namespace quembra::studies
