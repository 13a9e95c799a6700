// Axis-aligned boxes: the one box type of the engine, the scenes and the model.
#pragma once

#include <optional>
#include <span>

#include "core/mesh.hpp"

namespace quembra::core {

struct Bounds3 {
  Point3 lo;  // per-axis minimum
  Point3 hi;  // per-axis maximum
  friend bool operator==(const Bounds3&, const Bounds3&) = default;
};

// The smallest box holding both.
Bounds3 united(const Bounds3& a, const Bounds3& b);
// As above, where a missing box holds nothing.
std::optional<Bounds3> united(const std::optional<Bounds3>& a, const std::optional<Bounds3>& b);

// The box of the points; none for no points.
std::optional<Bounds3> bounds_of(std::span<const Point3> points);

}  // namespace quembra::core
