// The rules every scene uses to pick elements out of a model: the height band that
// drops parked geometry, and the distance from a point to an element's box.
#pragma once

#include <optional>
#include <string>

#include "core/mesh.hpp"

namespace quembra::ingest {

// Length of the per-axis amounts by which `point` lies outside the box; 0 inside.
double distance_to_box(const core::Point3& point, const core::Point3& low, const core::Point3& high);

// Whether the height band keeps an element with this mesh: a mesh without vertices
// always stays; otherwise its lowest z must be at or below the ceiling and its
// highest z at or above the floor. An element crossing a limit is kept whole.
bool within_band(const core::TriangleMesh& mesh, std::optional<double> ceiling, std::optional<double> floor);

// The band as the settings lines state it, "" when neither limit is set, else
// ending in " | " ("geometry above 30 m dropped | ").
std::string describe_band(std::optional<double> ceiling, std::optional<double> floor);

}  // namespace quembra::ingest
