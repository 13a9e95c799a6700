// The map field of a site sheet in project metres: the Web Mercator window a
// bundle was fetched for (690 x 594 mm of paper at its scale), through the frame.
#pragma once

#include <array>

#include "sheets/drawing/drawing.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/plane/frames.hpp"

namespace quembra::sheets {

// South-west, south-east, north-east, north-west: anticlockwise.
std::array<Point2, 4> map_rectangle(const site::Extent& extent, const Frame& frame);

// A point given in sheet millimetres from the field's top-left corner, north up.
Point2 map_point(const site::Extent& extent, const Frame& frame, double x_mm, double y_mm);

// The drawing cut to its map field: everything but the sheet's own furniture
// (the frame, title, north point, credit and legend, on the layer of the part
// "Frame") is clipped to the field's corners. Fills and lines are cut at the
// field's edge, a text is kept only when its whole box is inside, a picture only
// when one of its corners is.
Drawing clipped_to_field(const Drawing& drawing, const std::array<Point2, 4>& field);

}  // namespace quembra::sheets
