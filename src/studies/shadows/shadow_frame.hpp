// Where the export's plan lands on the project: turned by the difference of the
// two stated norths (never fitted, so a few mismatched elements cannot turn the
// drawing), shifted by the median gap between export elements and their
// Archicad counterparts' 3D boxes, and refused when the typical miss is so large
// the shadows would stand beside the building.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "archicad/connection.hpp"
#include "core/plan_transform.hpp"
#include "ingest/shadow_scene.hpp"

namespace quembra::studies {

inline constexpr std::size_t BOX_BATCH = 500;

struct DrawingFrame {
  core::PlanTransform transform;
  std::string note;
  std::size_t checked = 0;  // pairs with a box; 0: nothing to check against
  double miss_m = 0.0;      // NaN when nothing was checked
};

// The turn in [-180, 180) from the export's bearing to the project's +Y bearing.
double frame_turn_deg(double north_radians, double export_bearing_deg);

// Per axis, the median of target minus turned point; the typical miss is the
// median distance of the gaps from that shift.
struct FrameShift {
  core::Point2 shift{0.0, 0.0};
  double miss_m = 0.0;
};
FrameShift median_shift(std::span<const core::Point2> turned, std::span<const core::Point2> targets);

// With `archicad_guids` each sample's id is an Archicad element; otherwise an
// IFC GlobalId looked up first. A box list not parallel to its request is an
// ArchicadError, and so is a typical miss above FRAME_CHECK_TOLERANCE_M.
DrawingFrame project_frame(archicad::ArchicadConnection& connection, std::span<const ingest::FrameSample> samples,
                           double north_radians, double export_bearing_deg, bool archicad_guids = false);

}  // namespace quembra::studies
