/*
 * Computes plan areas of rings whose edges may be circular arcs. The straight-edged polygon is
 * measured first, then each well-formed arc adds the signed sliver between itself and its chord.
 * Floor area drops the winding sign and takes the holes from the outline.
 */
#include "core/plan_area.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quembra::core::plan_area {

namespace {

// A full turn is excluded because sin(angle / 2) would vanish in segment_area's divisor.
bool turns_as_an_arc(double angle) { return std::isfinite(angle) && std::abs(angle) < 2.0 * std::numbers::pi; }

bool well_formed(const Arc& arc, std::int64_t corners) {
  return arc.start() >= 0 && arc.start() < corners && arc.end() >= 0 && arc.end() < corners &&
         turns_as_an_arc(arc.angle());
}

}  // namespace

double segment_area(double chord, double angle) {
  if (!turns_as_an_arc(angle) || std::abs(angle) < STRAIGHT || !(chord > 0.0)) return 0.0;
  const double half_sine = std::sin(angle / 2.0);
  const double radius_squared = chord * chord / (4.0 * half_sine * half_sine);
  // The angle's sign carries through, so a negative arc removes area. Chord 2 with angle pi gives
  // radius 1 and area pi / 2.
  return radius_squared / 2.0 * (angle - std::sin(angle));
}

double signed_area(const Ring& ring) {
  const auto& p = ring.points();
  const auto n = static_cast<std::int64_t>(p.size());
  // Two points are enough: their polygon has no area, but arcs between them can enclose some.
  if (n < 2) return 0.0;
  double twice = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PlanPoint& a = p[i];
    const PlanPoint& b = p[(i + 1) % p.size()];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  double area = twice / 2.0;
  for (const Arc& arc : ring.arcs()) {
    // A skipped arc counts as its straight chord; malformed_arcs counts these with the same test.
    if (!well_formed(arc, n)) continue;
    const PlanPoint& a = p[static_cast<std::size_t>(arc.start())];
    const PlanPoint& b = p[static_cast<std::size_t>(arc.end())];
    area += segment_area(std::hypot(b[0] - a[0], b[1] - a[1]), arc.angle());
  }
  return area;
}

std::size_t malformed_arcs(const Ring& ring) {
  if (ring.points().size() < 2) return 0;  // no area for any arc to change
  const auto n = static_cast<std::int64_t>(ring.points().size());
  return static_cast<std::size_t>(
      std::count_if(ring.arcs().begin(), ring.arcs().end(), [&](const Arc& arc) { return !well_formed(arc, n); }));
}

double ring_area(const Ring& ring) { return std::abs(signed_area(ring)); }

double floor_area(const Ring& outline, std::span<const Ring> holes) {
  double area = ring_area(outline);
  for (const Ring& hole : holes) area -= ring_area(hole);
  // Holes larger than the outline give zero, and so does a NaN area.
  return area > 0.0 ? area : 0.0;
}

}  // namespace quembra::core::plan_area
