// Plane geometry shared by the site layers and sheets, in whatever units the
// points carry (degrees, Web Mercator or MGA metres). Nothing here raises:
// degenerate input gives the stated empty result.
#pragma once

#include <span>
#include <vector>

#include "core/edges.hpp"
#include "core/mesh.hpp"

namespace quembra::site {

using core::Point2;
// A list of points; unless said otherwise a repeated closing point changes nothing.
using core::Ring;

// Sutherland-Hodgman against x >= xmin, x <= xmax, y >= ymin, y <= ymax in that
// order, a point on a bound counting as inside; a repeated closing point is dropped
// first. Empty when fewer than 3 points remain.
Ring clip_ring(const Ring& ring, double xmin, double ymin, double xmax, double ymax);

// The same passes against each side of a convex polygon (either turn), a point
// on a side counting as inside. Empty when fewer than 3 points remain or the
// polygon has fewer than 3 corners.
Ring clip_ring_to_convex(const Ring& ring, std::span<const Point2> convex);

// The pieces of a polyline inside a convex polygon, in order; a piece that
// leaves and comes back starts a new one. Pieces of one point are dropped.
std::vector<std::vector<Point2>> clip_path_to_convex(std::span<const Point2> path, std::span<const Point2> convex);

// Whether the point lies inside a convex polygon (either turn) or on its sides.
bool in_convex(const Point2& point, std::span<const Point2> convex);

// Signed shoelace area, positive anticlockwise; fewer than 3 points give 0.
double ring_area(const Ring& ring);

// The area centroid; the vertex mean when the area is under 1e-12 or there are
// fewer than 3 points; (0, 0) for an empty ring.
Point2 ring_centroid(const Ring& ring);

// Even-odd rule.
bool point_in_ring(double x, double y, const Ring& ring);

double polyline_length(std::span<const Point2> points);

inline constexpr double DISSOLVE_TOLERANCE = 0.02;

// Touching rings merged into their outer boundaries, as grid points of the
// tolerance, largest absolute area first. Empty when the boundary does not chain
// into rings (three edges at a point, lots touching at a corner): callers then use
// the separate rings instead of an outline that might be wrong.
std::vector<Ring> dissolve(std::span<const Ring> rings, double tolerance = DISSOLVE_TOLERANCE);

}  // namespace quembra::site
