// Lit samples of one regular grid turned into plan shapes along cell edges:
// rectangles that tile the lit cells, and one stepped polygon per connected
// patch with its holes. Both cover exactly the lit cells, so a drawn area is
// always the lit cell count times the cell area.
#pragma once

#include <compare>
#include <cstddef>
#include <span>
#include <vector>

#include "core/edges.hpp"

namespace quembra::core {

struct Rectangle {
  double x_min = 0.0;
  double y_min = 0.0;
  double x_max = 0.0;
  double y_max = 0.0;

  // Anticlockwise from (x_min, y_min), not closed: a fill contour as it stands.
  Ring corners() const { return {{x_min, y_min}, {x_max, y_min}, {x_max, y_max}, {x_min, y_max}}; }
  double area_m2() const { return (x_max - x_min) * (y_max - y_min); }
  friend auto operator<=>(const Rectangle&, const Rectangle&) = default;
};

// One four-connected patch of lit cells.
struct CellRegion {
  Ring outer;                      // anticlockwise
  std::vector<Ring> holes;         // clockwise, sorted
  std::vector<std::size_t> cells;  // indices of the patch's lit samples, ascending

  // The sample indices are bookkeeping, not shape.
  friend bool operator==(const CellRegion& a, const CellRegion& b) { return a.outer == b.outer && a.holes == b.holes; }
};

// Cell centres come as 3D points or as plan points; only x and y are read.
std::vector<Rectangle> merge_lit_cells(std::span<const Point3> positions, const std::vector<bool>& lit,
                                       double spacing_m);
std::vector<Rectangle> merge_lit_cells(std::span<const PlanPoint> positions, const std::vector<bool>& lit,
                                       double spacing_m);

std::vector<CellRegion> trace_lit_regions(std::span<const Point3> positions, const std::vector<bool>& lit,
                                          double spacing_m);

// Single contours without holes: patch outlines when no patch has a hole,
// otherwise holed patches as rectangles.
std::vector<Ring> drawable_contours(std::span<const Point3> positions, const std::vector<bool>& lit, double spacing_m);

}  // namespace quembra::core
