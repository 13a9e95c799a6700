// Outlines of a region measured on a lattice of samples, traced to the region's
// true edge: marching squares gives the topology, bisection of every bracket
// against the caller's own inside test gives each vertex's position.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/bounds.hpp"
#include "core/mesh.hpp"

namespace quembra::core {

using PlanPoint = std::array<double, 2>;

// A plane ring in metres, first point not repeated. Anticlockwise (positive
// signed area) is the outside of a region, clockwise a hole in it.
using Ring = std::vector<PlanPoint>;

inline constexpr double DEFAULT_TOLERANCE_M = 0.001;

// (columns, rows) of a lattice held column by column: sample (i, j) at index
// i * rows + j, x growing with the column and y with the row.
struct LatticeShape {
  std::size_t columns = 0;
  std::size_t rows = 0;
  friend bool operator==(const LatticeShape&, const LatticeShape&) = default;
};

// The caller's question about a batch of points: true for each point inside.
using InsideTest = std::function<std::vector<bool>(std::span<const Point3>)>;

// Rings around the shaded samples, each vertex bisected to `tolerance_m` of
// where `shaded_at` flips, then straightened to the same tolerance. `extent`
// is the samples' box when the caller already holds it for many masks over
// the same samples.
std::vector<Ring> refined_rings(std::span<const Point3> positions, const std::vector<bool>& shaded, LatticeShape shape,
                                const InsideTest& shaded_at, double tolerance_m = DEFAULT_TOLERANCE_M,
                                const std::optional<Bounds3>& extent = std::nullopt);

// The cells of the lattice padded by one unshaded ring that hold an edge (a
// corner shaded and a corner not), ascending: cell (i, j) of the padded
// lattice, whose lower left corner is sample (i - 1, j - 1), is numbered
// i * (rows + 1) + j.
std::vector<std::size_t> edge_cells(const std::vector<bool>& shaded, LatticeShape shape);

// The area itself (not twice it), positive when the ring runs anticlockwise.
double signed_area(const Ring& ring);

// Douglas-Peucker on a closed ring that keeps its first vertex; no kept vertex
// moves, every dropped one lies within the tolerance of its replacement line.
Ring straighten(const Ring& ring, double tolerance_m);

// Douglas-Peucker on an open chain, keeping both ends.
std::vector<PlanPoint> simplify(std::span<const PlanPoint> chain, double tolerance_m);

struct Lattice {
  std::vector<Point3> positions;  // column by column
  std::vector<bool> mask;
  LatticeShape shape;
};

inline constexpr std::size_t LATTICE_NODE_LIMIT = 4'000'000;

// A clipped sample set (a grid cut to a room) put back on its full rectangle,
// missing nodes unshaded; nothing when the samples do not sit on a lattice.
// The steps are the samples' own: a room's grid has a whole number of cells
// across it, each near `spacing` and seldom exactly it.
std::optional<Lattice> on_lattice(std::span<const Point3> positions, const std::vector<bool>& mask, double spacing);

// The samples split into the grids they were laid as (a flat's floor, each
// balcony beside it), indices ascending within a piece and pieces by their
// first index: samples join when they share a row or a column and stand one
// step apart, a step being within half of `spacing` of it and repeated beside
// it along that row or column. A floor and a
// balcony each sit on a lattice of their own, never on one together.
std::vector<std::vector<std::size_t>> lattice_pieces(std::span<const Point3> positions, double spacing);

}  // namespace quembra::core
