/*
 * Merges boxes axis by axis, with an absent box as the neutral element of the merge.
 */
#include "core/bounds.hpp"

#include <algorithm>

namespace quembra::core {

Bounds3 united(const Bounds3& a, const Bounds3& b) {
  Bounds3 u;
  for (int k = 0; k < 3; ++k) {
    u.lo[k] = std::min(a.lo[k], b.lo[k]);
    u.hi[k] = std::max(a.hi[k], b.hi[k]);
  }
  return u;
}

std::optional<Bounds3> united(const std::optional<Bounds3>& a, const std::optional<Bounds3>& b) {
  if (!a) return b;
  if (!b) return a;
  return united(*a, *b);
}

std::optional<Bounds3> bounds_of(std::span<const Point3> points) {
  if (points.empty()) return std::nullopt;
  // Starting from a real point matters: a box of zeros would stretch the result to the origin.
  Bounds3 box{points.front(), points.front()};
  for (const Point3& p : points) box = united(box, Bounds3{p, p});
  return box;
}

}  // namespace quembra::core
