// Rings made fit for Archicad's fills: cleaned of doubled and closing points,
// sorted into outers with the holes they hold, and hatched.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::sheets {

using core::Point2;
using PlaneRing = std::vector<Point2>;
using Segment = std::array<Point2, 2>;

// A ring of this area or less is no polygon.
inline constexpr double LEAST_AREA_M2 = 0.0001;

struct Polygon {
  PlaneRing outer;
  std::vector<PlaneRing> holes;
};

// A point within 1e-6 of the last kept one is dropped, and the last point when
// within 1e-6 of the first: the add-on closes rings itself and refuses a
// zero-length edge.
PlaneRing clean_ring(std::span<const Point2> ring);

// All rings of a multipolygon, outers and holes mixed, as polygons. Rings of
// 0.0001 m2 or less are dropped; a ring inside a hole is an island of its own.
std::vector<Polygon> polygons(std::span<const PlaneRing> rings);

// Lines at angle_deg, spacing_m apart, clipped even-odd to the rings.
std::vector<Segment> hatch_segments(std::span<const PlaneRing> rings, double spacing_m, double angle_deg = 45.0);

}  // namespace quembra::sheets
