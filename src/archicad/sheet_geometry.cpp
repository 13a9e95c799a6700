/*
 * Works out where drawings go on a layout page and which scale they print at.
 * LayoutSheet::usable() strips the margins, and both grid() and tile_positions() divide what it
 * returns. grid() stays in millimetres and fills from the bottom row, while tile_positions()
 * converts to metres of paper, tries each column count up to the number of drawings and fills from
 * the top row. cell_grid() chooses columns and rows for a plain area without a sheet.
 */
#include "archicad/sheet_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/text.hpp"

namespace quembra::archicad {

double series_scale_at_least(double denominator) {
  // The small allowance keeps a denominator of 200.0000000001, a product of floating-point error,
  // at 200 instead of 250.
  for (const double scale : SERIES_SCALES)
    if (scale >= denominator - 1e-9) return scale;
  return std::ceil(denominator - 1e-9);
}

Usable LayoutSheet::usable() const {
  // Margins wider than the page leave 1 mm, so later divisions by width or height never meet zero
  // or a negative.
  return {left_mm_, top_mm_, std::max(1.0, width_mm_ - left_mm_ - right_mm_),
          std::max(1.0, height_mm_ - top_mm_ - bottom_mm_)};
}

std::vector<PaperPoint> LayoutSheet::grid(int count) const {
  if (count <= 0) return {};
  const Usable u = usable();
  // Aims at square cells: 6 drawings on 300 x 200 mm give sqrt(9) = 3 columns and then 2 rows of
  // 100 mm cells.
  const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(count * u.width_mm / u.height_mm))));
  const int rows = std::max(1, (count + columns - 1) / columns);
  const double cell_w = u.width_mm / columns, cell_h = u.height_mm / rows;
  std::vector<PaperPoint> out;
  for (int i = 0; i < count; ++i) {
    out.emplace_back(left_mm_ + (i % columns + 0.5) * cell_w, bottom_mm_ + (i / columns + 0.5) * cell_h);
  }
  return out;
}

CellGrid cell_grid(int count, double width, double height) {
  CellGrid best{1, count};
  std::pair<int, double> best_cost{0, 0.0};
  for (int columns = 1; columns <= count; ++columns) {
    const int rows = (count + columns - 1) / columns;
    const std::pair<int, double> cost{columns * rows - count, std::abs(std::log((width / columns) / (height / rows)))};
    if (columns == 1 || cost < best_cost) {
      best = {columns, rows};
      best_cost = cost;
    }
  }
  return best;
}

Tiling tile_positions(const LayoutSheet& sheet, int count, PaperPoint tile, double gap) {
  if (count <= 0) return Tiling({}, 0, 0, 1.0);
  const Usable u = sheet.usable();
  const double width = u.width_mm / MM_PER_M, height = u.height_mm / MM_PER_M;
  const double x0 = sheet.left_mm() / MM_PER_M, y0 = sheet.bottom_mm() / MM_PER_M;
  const double cell_w = std::max(tile.first, SMALLEST_TILE_M) + gap;
  const double cell_h = std::max(tile.second, SMALLEST_TILE_M) + gap;
  const double page_shape = width / height;
  const auto fit_for = [&](int c, int r) { return std::min({1.0, width / (c * cell_w), height / (r * cell_h)}); };
  // Smaller ranks first: larger fit, fewer empty cells, closer shape, fewer columns.
  std::tuple<double, int, double, int> best{};
  int chosen = 0;
  for (int c = 1; c <= count; ++c) {
    const int r = (count + c - 1) / c;
    // Rounding the fit to three decimals lets near-equal fits tie, so that the empty cells decide
    // between them.
    const std::tuple<double, int, double, int> rank{-core::round_to(fit_for(c, r), 3), c * r - count,
                                                    std::fabs(std::log((c * cell_w) / (r * cell_h) / page_shape)), c};
    if (chosen == 0 || rank < best) {
      best = rank;
      chosen = c;
    }
  }
  const int columns = chosen, rows = (count + columns - 1) / columns;
  const double fit = fit_for(columns, rows);
  const double block_w = columns * cell_w * fit, block_h = rows * cell_h * fit;
  const double left = x0 + std::max(0.0, width - block_w) / 2.0;
  const double bottom = y0 + std::max(0.0, height - block_h) / 2.0;
  std::vector<PaperPoint> positions;
  for (int i = 0; i < count; ++i) {
    // y runs upward, so rows are counted down from the block's top edge.
    positions.emplace_back(left + (i % columns + 0.5) * cell_w * fit,
                           bottom + block_h - (i / columns + 0.5) * cell_h * fit);
  }
  return Tiling(std::move(positions), columns, rows, fit);
}

std::vector<PaperPoint> sheet_positions(const LayoutSheet& sheet, int count, PaperPoint tile, double gap) {
  return tile_positions(sheet, count, tile, gap).positions();
}

}  // namespace quembra::archicad
