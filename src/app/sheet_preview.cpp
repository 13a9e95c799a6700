/*
 * Works out a thumbnail's shapes from the header's constants and the angles and shadow length a
 * Drawing gives. The three functions are independent and keep no state. Angles run clockwise from
 * the top of the sheet, and the cosine is subtracted because y grows downwards.
 */
#include "app/sheet_preview.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "archicad/sheet_geometry.hpp"
#include "core/convex_hull.hpp"

namespace quembra::app {

namespace {

constexpr double TOWARDS_SUN_MM = 54;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

std::vector<MmRect> grid(int count, MmRect area, double gap) {
  if (count <= 0) return {};
  const auto [columns, rows] = archicad::cell_grid(count, area.width(), area.height());
  const double w = area.width() / columns;
  const double h = area.height() / rows;
  std::vector<MmRect> cells;
  for (int i = 0; i < count; ++i) {
    const double x = area.x0 + (i % columns) * w;
    const double y = area.y0 + (i / columns) * h;
    // Each cell gives up the gap on its own sides, so neighbours stand two gaps apart, 6 mm at the
    // default of 3.
    cells.push_back({x + gap, y + gap, x + w - gap, y + h - gap});
  }
  return cells;
}

std::vector<int> lit_flats(const Drawing& drawing) {
  // A sun with no shadow is down: nothing is lit, as the run would have it.
  if (!drawing.azimuth() || !drawing.reach()) return {};
  MmPoint middle{0, 0};
  for (const MmRect& flat : FLATS_MM) {
    middle.x += flat.centre().x / FLATS_MM.size();
    middle.y += flat.centre().y / FLATS_MM.size();
  }
  const double az = radians(*drawing.azimuth());
  const MmPoint sun{middle.x + TOWARDS_SUN_MM * std::sin(az), middle.y - TOWARDS_SUN_MM * std::cos(az)};
  std::vector<int> order{0, 1, 2, 3, 4, 5};
  const auto distance = [&](int i) {
    return std::hypot(FLATS_MM[i].centre().x - sun.x, FLATS_MM[i].centre().y - sun.y);
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return distance(a) < distance(b); });
  // At azimuth 0 the sun point is (136, 48), and flats 0, 1 and 2 are kept. The next sort returns
  // to index order, so the result does not tell which flat is nearest.
  order.resize(3);
  std::sort(order.begin(), order.end());
  return order;
}

std::optional<std::vector<MmPoint>> shadow(const Drawing& drawing) {
  if (!drawing.reach() || !drawing.bearing()) return std::nullopt;
  const double far = *drawing.reach() * BLOCK_HEIGHT_M;
  const double bearing = radians(*drawing.bearing());
  const MmPoint shift{std::sin(bearing) * far, -std::cos(bearing) * far};
  core::Ring corners;
  // A convex block swept along a line covers the hull of its first and last positions, so eight
  // corners are enough. With reach 1 and bearing 180 the shift is 21 mm down, and the outline runs
  // from y 78 to 139, block included.
  for (const MmPoint corner : {MmPoint{BLOCK_MM.x0, BLOCK_MM.y0}, MmPoint{BLOCK_MM.x1, BLOCK_MM.y0},
                               MmPoint{BLOCK_MM.x1, BLOCK_MM.y1}, MmPoint{BLOCK_MM.x0, BLOCK_MM.y1}}) {
    corners.push_back({corner.x, corner.y});
    corners.push_back({corner.x + shift.x, corner.y + shift.y});
  }
  std::vector<MmPoint> outline;
  for (const core::PlanPoint& p : core::convex_hull(corners)) outline.push_back({p[0], p[1]});
  return outline;
}

}  // namespace quembra::app
