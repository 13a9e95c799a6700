#include "core/plan_area.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/text.hpp"

namespace quembra::core::plan_area {

double segment_area(double chord, double angle) {
  if (!std::isfinite(angle) || std::abs(angle) >= 2.0 * std::numbers::pi) {
    throw std::invalid_argument("An arc cannot turn through " + real_text(angle) +
                                " radians: an arc between two corners turns through less than a full circle.");
  }
  if (std::abs(angle) < STRAIGHT || !(chord > 0.0)) return 0.0;
  const double half_sine = std::sin(angle / 2.0);
  const double radius_squared = chord * chord / (4.0 * half_sine * half_sine);
  return radius_squared / 2.0 * (angle - std::sin(angle));
}

double signed_area(const Ring& ring) {
  const auto& p = ring.points();
  const auto n = static_cast<std::int64_t>(p.size());
  if (n < 2) return 0.0;
  double twice = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PlanPoint& a = p[i];
    const PlanPoint& b = p[(i + 1) % p.size()];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  double area = twice / 2.0;
  for (const Arc& arc : ring.arcs()) {
    if (arc.start() < 0 || arc.start() >= n || arc.end() < 0 || arc.end() >= n) continue;
    const PlanPoint& a = p[static_cast<std::size_t>(arc.start())];
    const PlanPoint& b = p[static_cast<std::size_t>(arc.end())];
    area += segment_area(std::hypot(b[0] - a[0], b[1] - a[1]), arc.angle());
  }
  return area;
}

double ring_area(const Ring& ring) { return std::abs(signed_area(ring)); }

double floor_area(const Ring& outline, std::span<const Ring> holes) {
  double area = ring_area(outline);
  for (const Ring& hole : holes) area -= ring_area(hole);
  return area > 0.0 ? area : 0.0;
}

}  // namespace quembra::core::plan_area
