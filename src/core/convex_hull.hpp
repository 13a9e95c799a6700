// The convex hull of plane points, in whatever units they carry.
#pragma once

#include <span>

#include "core/edges.hpp"

namespace quembra::core {

// Andrew's monotone chain: anticlockwise from the lowest x (lowest y among equals),
// no closing point, collinear points dropped. Fewer than 3 distinct points come
// back sorted by x then y.
Ring convex_hull(std::span<const PlanPoint> points);

}  // namespace quembra::core
