/*
 * Finds the site's outline from its lots, the Web Mercator box around that outline and the drawing
 * scale whose map field holds the box. The lots are joined in MGA metres, where a tolerance in
 * metres has meaning, and then returned to longitude and latitude. Each step takes the previous
 * one's result: outline, box, scale.
 */
#include "site/plane/site_outline.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "site/bundles/json_fields.hpp"
#include "site/plane/plane.hpp"

namespace quembra::site {
namespace {

using GridKey = std::pair<std::int64_t, std::int64_t>;

// Halves to even, as the dissolve snaps.
GridKey grid_key(const Point2& p) {
  // Dividing by the tolerance gives whole grid steps, so nearly equal points share a key: at 0.02,
  // both 100.013 and 100.017 become 5001.
  return {static_cast<std::int64_t>(std::nearbyint(p[0] / DISSOLVE_TOLERANCE)),
          static_cast<std::int64_t>(std::nearbyint(p[1] / DISSOLVE_TOLERANCE))};
}

}  // namespace

std::vector<Ring> site_outline(const FeatureCollection& lots, int zone) {
  std::vector<Ring> rings;
  for (const Feature& lot : member_or_null(lots, "features"))
    for (Ring& ring : rings_of(member_or_null(lot, "geometry")))
      if (!ring.empty()) rings.push_back(std::move(ring));
  if (rings.size() <= 1) return rings;

  std::vector<Ring> grid;
  // Remembers the longitude and latitude each grid key came from, so the way back needs no inverse
  // projection and returns the lot's own coordinates.
  std::map<GridKey, Point2> lonlat_at;
  for (const Ring& ring : rings) {
    Ring projected;
    for (const Point2& p : ring) {
      projected.push_back(lonlat_to_mga(p[0], p[1], zone));
      lonlat_at[grid_key(projected.back())] = p;  // the last lot vertex of a key wins
    }
    grid.push_back(std::move(projected));
  }
  const std::vector<Ring> dissolved = dissolve(grid, DISSOLVE_TOLERANCE);
  if (dissolved.empty()) return rings;

  std::vector<Ring> outline;
  for (const Ring& ring : dissolved) {
    Ring back;
    for (const Point2& p : ring) {
      const auto it = lonlat_at.find(grid_key(p));
      // The inverse projection serves only a dissolved point whose key no lot vertex has.
      back.push_back(it != lonlat_at.end() ? it->second : mga_to_lonlat(p[0], p[1], zone));
    }
    outline.push_back(std::move(back));
  }
  return outline;
}

Extent outline_box(const std::vector<Ring>& outline) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starting from inverted infinities lets the first vertex set all four bounds; an outline
  // without points returns them as they are.
  double xmin = inf, ymin = inf, xmax = -inf, ymax = -inf;
  for (const Ring& ring : outline)
    for (const Point2& p : ring) {
      const Point2 m = lonlat_to_mercator(p[0], p[1]);
      xmin = std::min(xmin, m[0]);
      ymin = std::min(ymin, m[1]);
      xmax = std::max(xmax, m[0]);
      ymax = std::max(ymax, m[1]);
    }
  return {xmin, ymin, xmax, ymax};
}

double fitting_scale(const Extent& box, double width_mm, double height_mm) {
  const Point2 centre = box.centre();
  // Web Mercator stretches lengths with latitude, so ground metres are multiplied by the factor at
  // the box's centre before they are compared with the box.
  const double k = scale_factor(mercator_to_lonlat(centre[0], centre[1])[1]);
  const double margin = SITE_MARGIN_M * k;
  for (const double scale : SITE_SCALES) {
    // A field 400 mm wide at 1:500 covers 200 ground metres, so its half is 100k; the 55k margin
    // leaves 45k for half the box. SITE_SCALES rises, so the first fit is the largest drawing.
    const double half_width = width_mm / 1000.0 * scale * k / 2.0;
    const double half_height = height_mm / 1000.0 * scale * k / 2.0;
    if (box.width() / 2.0 + margin <= half_width && box.height() / 2.0 + margin <= half_height) return scale;
  }
  return SITE_FALLBACK_SCALE;
}

}  // namespace quembra::site
