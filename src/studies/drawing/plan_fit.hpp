// The export's plan placed on the project's: the floor cells are computed in the
// export's frame and drawn in the project's. The turn is stated by both sides
// (the two norths) and never fitted; only the shift is fitted, from the plan
// box centres of each apartment's exported mesh and its Zone's outline, so a
// few misplaced Zones move the median and not the drawing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/zones.hpp"
#include "core/mesh.hpp"
#include "core/orientation.hpp"
#include "core/plan_transform.hpp"

namespace quembra::studies {

inline constexpr double MAX_FIT_RESIDUAL_M = 0.5;
inline constexpr std::size_t LEAVE_ONE_OUT_LIMIT = 400;

// Apartment (or owner) id to its exported mesh vertices.
using ExportExtents = std::map<std::string, std::vector<core::Point3>>;

// ((min x + max x) / 2, (min y + max y) / 2) of the points' plan bounding box.
core::Point2 box_centre(const std::vector<core::Point2>& points);

// The Zone's number and name, those not empty, joined by a blank; else the fallback.
std::string zone_label(const archicad::ArchicadZone& zone, const std::string& fallback);

// The turn by `turn_deg` (counter-clockwise from above) and the component-wise
// median shift of the matched pairs, in map order; pairs need a Zone outline and
// extent points. Fewer than two pairs is an ArchicadError.
core::PlanTransform fit_to_plan(const ExportExtents& extents,
                                const std::map<std::string, const archicad::ArchicadZone*>& zones, double turn_deg);

// The project's bearing of +Y less the export's, folded into [-180, 180).
double frame_turn(archicad::ArchicadConnection& connection, const core::SiteOrientation& export_orientation);

}  // namespace quembra::studies
