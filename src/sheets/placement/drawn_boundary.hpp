// The site boundary a person drew in the project, read for the boundary fit: the
// layer it is on and every point drawn there, markers, lines, polylines, fills
// and arcs alike. Element reads follow the current database, so the floor plan
// has to be in front.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "sheets/placement/site_frame.hpp"

namespace quembra::sheets {

inline constexpr const char* AUTO_BOUNDARY_LAYER = "auto";

// With "auto" (exactly) the first layer whose name holds "boundar" in any case;
// else the first named `wanted`, case folded. None without a layer list.
std::optional<std::string> boundary_layer(archicad::ArchicadConnection& connection,
                                          const std::string& wanted = AUTO_BOUNDARY_LAYER);

// Every point drawn on the layer, in project metres: per element type (Object,
// Line, PolyLine, Hatch, Arc) origin, begin and end, then the coordinates and
// polygon coordinates. A type Archicad refuses is skipped.
std::vector<Point2> boundary_points(archicad::ArchicadConnection& connection, const std::string& layer);

}  // namespace quembra::sheets
