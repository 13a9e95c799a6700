// Sample grids laid on an element's surface: the dominant flat face of a window,
// balcony or Zone floor, and the plan lattice draped over a Zone whose floor is
// not flat.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "core/mesh.hpp"
#include "core/sampling.hpp"
#include "ingest/ifc_model.hpp"

namespace quembra::ingest {

// The lowest height above a Zone's floor that the plan lattice samples: a sample
// exactly on a ground mesh that also occludes would start every ray inside it.
inline constexpr double MINIMUM_GROUND_CLEARANCE_M = 0.05;

// The samples at the given indices, in that order, with everything they carry and
// the set's surface offset.
core::SamplePoints keep_samples(const core::SamplePoints& samples, std::span<const std::size_t> kept);

struct PlanarGridOptions {
  double spacing_m = core::DEFAULT_GRID_SPACING_M;
  double surface_offset_m = core::DEFAULT_SURFACE_OFFSET_M;
  // Triangles whose normals lie within this of the dominant face's join it.
  double angle_tolerance_deg = 5.0;
  // Keep only samples that land on the face's own triangles (rooms and Zones; a
  // window is a rectangle and needs none).
  bool clip_to_face = false;
};

// A grid on the mesh's dominant flat face that faces along `hint` (a zero hint
// reads as +Y); none when no usable face faces that way.
std::optional<core::SamplePoints> planar_face_grid(const core::TriangleMesh& mesh, const std::string& parent_id,
                                                   const core::Point3& hint, const PlanarGridOptions& options = {});

// A Zone's floor, the face whose outward normal points down, sampled `height_m`
// above it with normals turned up.
std::optional<core::SamplePoints> zone_floor_grid(const core::TriangleMesh& zone_mesh, const std::string& parent_id,
                                                  double spacing_m, double height_m, bool clip_to_face = true);

std::optional<core::SamplePoints> zone_floor_grid(const IfcElement& zone, const std::string& parent_id,
                                                  double spacing_m, double height_m, bool clip_to_face = true);

// A plan lattice draped over a Zone's underside (a floor that steps or slopes),
// each sample `height_m` (at least MINIMUM_GROUND_CLEARANCE_M) above the highest
// underside below or above it and carrying its plan cell area.
std::optional<core::SamplePoints> zone_surface_grid(const core::TriangleMesh& zone_mesh, const std::string& parent_id,
                                                    double spacing_m, double height_m);

std::optional<core::SamplePoints> zone_surface_grid(const IfcElement& zone, const std::string& parent_id,
                                                    double spacing_m, double height_m);

}  // namespace quembra::ingest
