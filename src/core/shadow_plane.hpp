// The plane shadows are measured on: an upward grid over everything drawn plus a
// margin, and the same grid moved onto the ground where the site slopes.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "core/bounds.hpp"
#include "core/mesh.hpp"
#include "core/sampling.hpp"

namespace quembra::core {

inline constexpr double DEFAULT_MARGIN_M = 150.0;
inline constexpr double DEFAULT_DATUM_OFFSET_M = 0.05;

// A grid moved onto the ground.
struct Draped {
  SamplePoints grid;             // new heights; normals, parents and areas unchanged
  std::vector<bool> on_terrain;  // the sample found a surface below or above it

  // 1 minus the share on terrain; 0.0 for an empty grid.
  double off_terrain_share() const;
};

// The whole rectangle of `bounds` (lower, upper corner) grown by the margin, at
// the datum lifted by `offset_m`: samples under a building stay, shaded by it.
SamplePoints ground_plane_grid(const Bounds3& bounds, double datum_m, double spacing_m,
                               double margin_m = DEFAULT_MARGIN_M, double offset_m = DEFAULT_DATUM_OFFSET_M);

// Each sample moved to `offset_m` above the highest terrain triangle over or
// under it in plan; terrain below `floor_m` is ignored.
Draped drape_onto_terrain(const SamplePoints& grid, const TriangleMesh& terrain,
                          double offset_m = DEFAULT_DATUM_OFFSET_M, std::optional<double> floor_m = std::nullopt);

}  // namespace quembra::core
