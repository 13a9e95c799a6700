/*
 * Lays a flat sample grid around a bounding box and moves such a grid onto sloping ground. Draping
 * drops near-vertical terrain triangles, turns sample positions into whole column and row steps,
 * writes the highest surface over each node into one table, and reads each sample's new height
 * back from it. The table is indexed by column * rows + row both when written and when read, so
 * the two must change together. If no usable terrain or grid is left, the input grid comes back
 * unmoved with its flags false.
 */
#include "core/shadow_plane.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace quembra::core {

double Draped::off_terrain_share() const {
  if (on_terrain.empty()) return 0.0;
  const auto on = std::count(on_terrain.begin(), on_terrain.end(), true);
  return 1.0 - static_cast<double>(on) / static_cast<double>(on_terrain.size());
}

SamplePoints ground_plane_grid(const Bounds3& bounds, double datum_m, double spacing_m, double margin_m,
                               double offset_m) {
  const auto& [lower, upper] = bounds;
  // The corner moves out by one margin, so each side grows by two to reach as far past the
  // opposite edge: a box 20 m wide with a 150 m margin starts 150 m before it and spans 320 m.
  const Point3 corner = {lower[0] - margin_m, lower[1] - margin_m, datum_m};
  return horizontal_grid(corner, upper[0] - lower[0] + 2.0 * margin_m, upper[1] - lower[1] + 2.0 * margin_m,
                         "shadow-plane", offset_m, spacing_m);
}

namespace {

using Triangle = std::array<Point3, 3>;

// The grid's nodes as whole (column, row) steps from its lowest corner.
struct GridNodes {
  double x0 = 0.0;
  double y0 = 0.0;
  double step_x = 0.0;
  double step_y = 0.0;
  // Parallel to the positions: column first, then row.
  std::vector<std::pair<std::int64_t, std::int64_t>> node;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
};

// None when the grid has fewer than two distinct x or y.
std::optional<GridNodes> grid_nodes(const std::vector<Point3>& positions) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (const Point3& p : positions) {
    xs.push_back(p[0]);
    ys.push_back(p[1]);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // Two distinct values per axis guarantee non-zero steps, which the divisions here and in
  // node_heights rely on.
  if (xs.size() < 2 || ys.size() < 2) return std::nullopt;
  GridNodes g{xs[0], ys[0], xs[1] - xs[0], ys[1] - ys[0],
              std::vector<std::pair<std::int64_t, std::int64_t>>(positions.size())};
  for (std::size_t k = 0; k < positions.size(); ++k) {
    // Rounding to the nearest step absorbs floating-point error: 5.9999999 with x0 = 0 and a step
    // of 2 is column 3, where truncation would give 2.
    g.node[k] = {static_cast<std::int64_t>(std::nearbyint((positions[k][0] - g.x0) / g.step_x)),
                 static_cast<std::int64_t>(std::nearbyint((positions[k][1] - g.y0) / g.step_y))};
    g.columns = std::max(g.columns, g.node[k].first + 1);
    g.rows = std::max(g.rows, g.node[k].second + 1);
  }
  return g;
}

// Exported winding is unreliable, so a triangle is ground when it lies within
// the tolerance of flat either way up; walls and steep faces are ignored.
void keep_ground(std::vector<Triangle>& triangles) {
  std::erase_if(triangles, [](const Triangle& t) {
    const double ax = t[1][0] - t[0][0], ay = t[1][1] - t[0][1], az = t[1][2] - t[0][2];
    const double bx = t[2][0] - t[0][0], by = t[2][1] - t[0][1], bz = t[2][2] - t[0][2];
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    // The ratio is the cosine of the tilt from horizontal, so slopes up to about 84 degrees stay.
    // A zero-area triangle must be caught first, since 0 / 0 is NaN and the comparison would then
    // keep it.
    return len == 0.0 || std::abs(cz) / len <= 0.1;
  });
}

// Lower than any real height, so std::max replaces it at the first hit.
constexpr double NO_HEIGHT = -std::numeric_limits<double>::infinity();

// The highest ground over each node (a roof over ground, or a fold), NO_HEIGHT
// where there is none. Plan interpolation, not ray casting: on a single-valued
// surface it is exact.
std::vector<double> node_heights(const std::vector<Triangle>& triangles, const GridNodes& g) {
  const std::int64_t columns = g.columns;
  const std::int64_t rows = g.rows;
  std::vector<double> height(static_cast<std::size_t>(columns * rows), NO_HEIGHT);
  auto clamp_index = [](double v, std::int64_t count) {
    // Clamped while still a double, because casting a value beyond the integer range is undefined.
    return static_cast<std::int64_t>(std::clamp(v, 0.0, static_cast<double>(count - 1)));
  };
  for (const auto& t : triangles) {
    const double lo_x = std::min({t[0][0], t[1][0], t[2][0]});
    const double hi_x = std::max({t[0][0], t[1][0], t[2][0]});
    const double lo_y = std::min({t[0][1], t[1][1], t[2][1]});
    const double hi_y = std::max({t[0][1], t[1][1], t[2][1]});
    const double first_i = std::floor((lo_x - g.x0) / g.step_x);
    const double last_i = std::ceil((hi_x - g.x0) / g.step_x);
    const double first_j = std::floor((lo_y - g.y0) / g.step_y);
    const double last_j = std::ceil((hi_y - g.y0) / g.step_y);
    if (last_i < 0.0 || last_j < 0.0 || first_i > static_cast<double>(columns - 1) ||
        first_j > static_cast<double>(rows - 1)) {
      continue;
    }
    const double e0x = t[1][0] - t[0][0], e0y = t[1][1] - t[0][1];
    const double e1x = t[2][0] - t[0][0], e1y = t[2][1] - t[0][1];
    const double det = e0x * e1y - e1x * e0y;
    if (std::abs(det) < 1e-12) continue;
    for (std::int64_t i = clamp_index(first_i, columns); i <= clamp_index(last_i, columns); ++i) {
      for (std::int64_t j = clamp_index(first_j, rows); j <= clamp_index(last_j, rows); ++j) {
        const double px = g.x0 + static_cast<double>(i) * g.step_x - t[0][0];
        const double py = g.y0 + static_cast<double>(j) * g.step_y - t[0][1];
        // s and r weight the second and third corners; dividing by the signed det makes them
        // independent of winding. For corners (0,0,10), (4,0,14), (0,4,10) and a node at (2,1),
        // det is 16, s 0.5, r 0.25 and z 12. The small tolerance keeps a node on a shared edge
        // from being missed by both triangles.
        const double s = (px * e1y - e1x * py) / det;
        const double r = (e0x * py - px * e0y) / det;
        if (s < -1e-9 || r < -1e-9 || s + r > 1.000000001) continue;
        const double z = t[0][2] + s * (t[1][2] - t[0][2]) + r * (t[2][2] - t[0][2]);
        double& h = height[static_cast<std::size_t>(i * rows + j)];
        h = std::max(h, z);
      }
    }
  }
  return height;
}

}  // namespace

Draped drape_onto_terrain(const SamplePoints& grid, const TriangleMesh& terrain, double offset_m,
                          std::optional<double> floor_m) {
  std::vector<Point3> positions = grid.positions();
  const std::size_t n = positions.size();
  auto unchanged = [&] { return Draped{grid, std::vector<bool>(n, false)}; };

  std::vector<Triangle> triangles = terrain.triangles();
  if (floor_m) {
    // Judged by the highest corner, so a triangle that crosses the floor stays whole.
    std::erase_if(triangles, [&](const Triangle& t) { return std::max({t[0][2], t[1][2], t[2][2]}) < *floor_m; });
  }
  if (triangles.empty() || n == 0) return unchanged();
  const std::optional<GridNodes> nodes = grid_nodes(positions);
  if (!nodes) return unchanged();
  keep_ground(triangles);
  if (triangles.empty()) return unchanged();

  const std::vector<double> height = node_heights(triangles, *nodes);
  std::vector<bool> on(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    const double h = height[static_cast<std::size_t>(nodes->node[k].first * nodes->rows + nodes->node[k].second)];
    if (h == NO_HEIGHT) continue;
    positions[k][2] = h + offset_m;
    on[k] = true;
  }
  return {SamplePoints(std::move(positions), grid.normals(), grid.parent_ids(), grid.areas(), grid.surface_offset_m()),
          std::move(on)};
}

}  // namespace quembra::core
