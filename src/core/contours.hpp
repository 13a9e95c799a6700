// Traced rings made into contours a fill can take: one closed contour, no holes,
// never crossing itself. Holes are seamed into their outline by a cut 1 mm wide;
// where no seam works the region is sliced into y-monotone pieces.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/edges.hpp"

namespace quembra::core {

inline constexpr double SEAM_WIDTH_M = 0.001;
inline constexpr std::size_t SEAM_ATTEMPTS = 24;
inline constexpr double MINIMUM_THICKNESS_M = 0.00001;
inline constexpr double PIECE_TOLERANCE_M = 0.0001;
inline constexpr std::size_t SELF_INTERSECTION_LIMIT = 4000;

// One outline (anticlockwise) with the holes (clockwise) that belong to it.
struct RegionRings {
  Ring outline;
  std::vector<Ring> holes;
  friend bool operator==(const RegionRings&, const RegionRings&) = default;
};

// The whole route: trace, group, seam or slice. Nothing when a slice crosses
// itself, so the caller falls back to cell edges.
std::optional<std::vector<Ring>> traced_regions(std::span<const Point3> positions, const std::vector<bool>& mask,
                                                LatticeShape shape, const InsideTest& inside_at,
                                                double tolerance_m = DEFAULT_TOLERANCE_M,
                                                const std::optional<Bounds3>& extent = std::nullopt);

// Winding tells outline from hole; containment only decides whose hole it is.
std::vector<RegionRings> group_regions(const std::vector<Ring>& rings);

// The outline with every hole seamed in, or nothing when no ordering of the
// holes seams them all without a crossing.
std::optional<Ring> bridged(const Ring& outline, const std::vector<Ring>& holes);

// y-monotone pieces that tile the outline less its holes.
std::vector<Ring> decomposed(const Ring& outline, const std::vector<Ring>& holes);

// True when two non-adjacent edges cross; a ring longer than `limit` is reported
// as crossing untested, so the caller falls back instead of stalling.
bool self_intersects(const Ring& ring, std::size_t limit = SELF_INTERSECTION_LIMIT);

// Twice the area over the perimeter: small for a polygon that reads as a line.
double thickness(const Ring& ring);

// Crossing-number inside test of each point (x and y only).
std::vector<bool> enclosed(std::span<const Point3> points, const Ring& ring);

// A slab's corners as a ring, repeated corners dropped; nothing below three.
std::optional<Ring> piece(std::span<const PlanPoint> corners);

}  // namespace quembra::core
