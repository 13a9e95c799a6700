// The Context Analysis sheet: the neighbourhood's land use washed over the
// aerial photo, institutions, rail and heritage, the cadastre and the lines of
// travel, walking catchments, stops and named places, street names and the site
// on top, with the sheet's frame, title, credit and legend.
#pragma once

#include <string>

#include "sheets/drawing/drawing.hpp"
#include "studies/drawing/placer.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"

namespace quembra::sheets {

// A walking catchment's legend label and colour: "400m (5-MIN WALK)" for 5
// minutes, "800m (10-MIN WALK)" for 10, "{m}-MIN WALK" in the 5-minute colour otherwise.
struct Catchment {
  std::string label;
  std::string colour;
};
Catchment catchment(int minutes);

// Elements in the order they lie, bottom first; labels win room in that order.
// placer: the sheet's own, for a caller that looks at what it granted.
Drawing context_drawing(const site::ContextBundle& bundle, const Frame& frame, studies::Placer* placer = nullptr);

}  // namespace quembra::sheets
