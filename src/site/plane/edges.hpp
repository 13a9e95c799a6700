// Plane tests on flat arrays of edges, shared by the ground levels, the terrain
// lines and the contour cutting: containment, where a segment leaves a boundary,
// and distance to a boundary. Degenerate input gives the stated empty answer.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "site/plane/plane.hpp"

namespace quembra::site {

// One edge as x1, y1, x2, y2.
using Edge = std::array<double, 4>;
using Edges = std::vector<Edge>;

// Every edge of every ring of 3 points or more, the closing edge included and
// edges of zero length left out.
Edges edges_of(std::span<const Ring> rings);

// Whether the edges together hold each point by the even-odd rule, so a hole is
// outside and an island in a hole inside. No points or no edges give all false.
std::vector<bool> points_in_rings(std::span<const Point2> points, const Edges& edges);

// Where the segment a-b meets the edges (both parameters in [0, 1]): the crossing
// nearest a when `first`, nearest b otherwise; the midpoint of a and b when none.
Point2 boundary_crossing(const Point2& a, const Point2& b, const Edges& edges, bool first);

// Each point's distance to the nearest edge segment; infinity with no edges.
std::vector<double> distance_to_edges(std::span<const Point2> points, const Edges& edges);

// The distance from a point to a segment (to its start when it has no length).
double segment_distance(const Point2& p, const Point2& a, const Point2& b);

}  // namespace quembra::site
