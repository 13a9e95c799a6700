// The small symbols of a site sheet: stop and station roundels, and the white
// double-headed arrow a street name is set in.
#pragma once

#include <span>
#include <string_view>

#include "sheets/drawing/drawing.hpp"

namespace quembra::sheets {

inline constexpr std::string_view WHITE = "#ffffff";
// The step a label's place is searched in.
inline constexpr double STEP_MM = 4.0;
inline constexpr double RAIL_WEIGHT_MM = 0.5;

// A white circle of ROUNDEL_MM contoured in the colour, ID "SA " and the
// meaning as given ("BUS STOP" gives SA BUS STOP), with the letter at its centre.
void roundel(Drawing& drawing, std::string_view part, const Point2& at, std::string_view letter,
             std::string_view colour, std::string_view meaning);

// The arrow band of a street name, length_m tip to tip, turned by angle_rad.
void band(Drawing& drawing, std::string_view part, const Point2& centre, double angle_rad, double length_m,
          double height_m);

// The readable angle of a polyline's middle segment, in (-90, 90] degrees, as
// radians; fewer than two points give 0.
double along(std::span<const Point2> points);
// The midpoint of that middle segment.
Point2 midpoint(std::span<const Point2> points);

}  // namespace quembra::sheets
