// A layout's page and where equal drawings go on it. Archicad states a page in
// millimetres and takes a Drawing's position in metres of paper from the
// bottom-left corner, y upward; the conversion is made here, once.
#pragma once

#include <utility>
#include <vector>

namespace quembra::archicad {

inline constexpr double MM_PER_M = 1000.0;
inline constexpr double DEFAULT_TILE_GAP_M = 0.012;
inline constexpr double SMALLEST_TILE_M = 1e-6;
// Millimetres at a master's right edge kept clear of drawings.
inline constexpr double TITLE_BLOCK_MM = 100.0;

// The scales an architect prints at, as denominators, largest drawing first.
inline constexpr double SERIES_SCALES[] = {100, 200, 250, 500, 1000, 1250, 2000, 2500, 5000, 10000};

// The first scale of the series at or beyond the denominator; past the series,
// the whole denominator rounded up.
double series_scale_at_least(double denominator);

using PaperPoint = std::pair<double, double>;  // (x, y)

struct Usable {
  double left_mm, top_mm, width_mm, height_mm;
};

class LayoutSheet {
 public:
  LayoutSheet(double width_mm, double height_mm, double left_mm = 0.0, double top_mm = 0.0, double right_mm = 0.0,
              double bottom_mm = 0.0)
      : width_mm_(width_mm),
        height_mm_(height_mm),
        left_mm_(left_mm),
        top_mm_(top_mm),
        right_mm_(right_mm),
        bottom_mm_(bottom_mm) {}
  double width_mm() const { return width_mm_; }
  double height_mm() const { return height_mm_; }
  double left_mm() const { return left_mm_; }
  double top_mm() const { return top_mm_; }
  double right_mm() const { return right_mm_; }
  double bottom_mm() const { return bottom_mm_; }
  // Left margin, top margin, and the width and height inside the margins, each
  // at least 1 mm.
  Usable usable() const;
  // `count` cell centres in millimetres, row by row from the lowest, for
  // drawings whose size is not known.
  std::vector<PaperPoint> grid(int count) const;
  bool operator==(const LayoutSheet&) const = default;

 private:
  double width_mm_, height_mm_, left_mm_, top_mm_, right_mm_, bottom_mm_;
};

// Columns and rows for `count` (at least one) equal cells over a `width` by
// `height` area: the column count leaving the fewest empty cells, then the
// squarest cells, then the fewest columns.
struct CellGrid {
  int columns = 1;
  int rows = 1;
  bool operator==(const CellGrid&) const = default;
};
CellGrid cell_grid(int count, double width, double height);

class Tiling {
 public:
  Tiling(std::vector<PaperPoint> positions, int columns, int rows, double fit = 1.0)
      : positions_(std::move(positions)), columns_(columns), rows_(rows), fit_(fit) {}
  // Centres in metres of paper, in drawing order, the first row at the top.
  const std::vector<PaperPoint>& positions() const { return positions_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // How much the drawings must shrink to fit; 1 when they fit at full size.
  double fit() const { return fit_; }
  bool fits() const { return fit_ >= 1.0; }

 private:
  std::vector<PaperPoint> positions_;
  int columns_, rows_;
  double fit_;
};

// Every arrangement of `count` drawings of `tile` (width, height) metres tried,
// the best kept: the largest fit, then the fewest empty cells, then the block
// shaped most like the page, then the fewest columns.
Tiling tile_positions(const LayoutSheet& sheet, int count, PaperPoint tile, double gap = DEFAULT_TILE_GAP_M);
std::vector<PaperPoint> sheet_positions(const LayoutSheet& sheet, int count, PaperPoint tile,
                                        double gap = DEFAULT_TILE_GAP_M);

}  // namespace quembra::archicad
