/*
 * Pairs exported apartments with their Zones, reduces both sides to box centres and finds the
 * shift that carries the turned export onto the plan. The turn is an input, which frame_turn
 * derives from the two norths. The resulting transform also carries the leftover distance and
 * label of each pair, in the same order, so a bad pairing can be traced.
 */
#include "studies/drawing/plan_fit.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "archicad/errors.hpp"
#include "archicad/georeferencing.hpp"
#include "studies/shadows/shadow_frame.hpp"

namespace quembra::studies {

// Unlike a mean of the points, a box centre does not drift towards the side with more vertices, so
// a dense mesh and a sparse outline compare. An empty list would give NaN from the opposed
// infinities; fit_to_plan skips such pairs first.
core::Point2 box_centre(const std::vector<core::Point2>& points) {
  double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
  for (const auto& [x, y] : points) {
    lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x);
    lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
  }
  return {(lo_x + hi_x) / 2.0, (lo_y + hi_y) / 2.0};
}

std::string zone_label(const archicad::ArchicadZone& zone, const std::string& fallback) {
  std::string label = zone.number();
  if (!zone.name().empty()) label += (label.empty() ? "" : " ") + zone.name();
  return label.empty() ? fallback : label;
}

core::PlanTransform fit_to_plan(const ExportExtents& extents,
                                const std::map<std::string, const archicad::ArchicadZone*>& zones, double turn_deg) {
  const core::Matrix3 r3 = core::rotation_about_z(turn_deg);
  const core::Matrix2 rotation{{{r3[0][0], r3[0][1]}, {r3[1][0], r3[1][1]}}};
  const core::PlanTransform turn(rotation, {0.0, 0.0}, 0.0);
  std::vector<core::Point2> sources, targets;
  std::vector<std::string> names;
  for (const auto& [apartment, zone] : zones) {
    const auto extent = extents.find(apartment);
    if (zone == nullptr || zone->outline().empty() || extent == extents.end() || extent->second.empty()) continue;
    // Boxed after turning: a box is axis-aligned in the frame it is taken in.
    sources.push_back(box_centre(turn.apply(std::span<const core::Point3>(extent->second))));
    targets.push_back(box_centre(zone->outline()));
    names.push_back(zone_label(*zone, apartment));
  }
  // The median of a single difference is that difference, which would leave no disagreement to
  // measure.
  if (sources.size() < 2) {
    throw archicad::ArchicadError(fmt::format(
        "Only {} apartment(s) could be paired between the export and the project, and a plan transform needs two. "
        "Without it the patch cannot be placed on the floor plan at all.",
        sources.size()));
  }
  const FrameShift fit = median_shift(sources, targets);
  std::vector<double> distances;
  // A centre turned to (10, 5) with its target at (13, 9) and a shift of (3, 3.5) is left 0.5 m
  // off.
  for (std::size_t i = 0; i < sources.size(); ++i)
    distances.push_back(
        std::hypot(targets[i][0] - sources[i][0] - fit.shift[0], targets[i][1] - sources[i][1] - fit.shift[1]));
  std::vector<double> without_each;
  // Each entry is the miss with that one pair left out. Refitting n times over n - 1 pairs grows
  // with the square of n, hence the upper limit; outside the range the list stays empty.
  if (sources.size() >= 4 && sources.size() <= LEAVE_ONE_OUT_LIMIT) {
    for (std::size_t skip = 0; skip < sources.size(); ++skip) {
      std::vector<core::Point2> s, t;
      for (std::size_t i = 0; i < sources.size(); ++i)
        if (i != skip) s.push_back(sources[i]), t.push_back(targets[i]);
      without_each.push_back(median_shift(s, t).miss_m);
    }
  }
  return core::PlanTransform(rotation, fit.shift, fit.miss_m, std::move(distances), std::move(names),
                             std::move(without_each));
}

// The project's north goes in as radians and the export's bearing as degrees, so the arguments
// cannot be swapped.
double frame_turn(archicad::ArchicadConnection& connection, const core::SiteOrientation& export_orientation) {
  return frame_turn_deg(read_geo_location(connection).north_radians(), export_orientation.normalised_bearing_deg());
}

}  // namespace quembra::studies
