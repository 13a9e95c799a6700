// Sheets of drawings made from Views, laid out in equal cells clear of the
// master's title block strip on the right: each drawing's origin at its cell's
// centre, its frame clipped to the cell, by the Quembra add-on.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"
#include "archicad/sheet_geometry.hpp"

namespace quembra::studies {

inline constexpr double CELL_GAP_MM = 20.0;

// A cell in metres of paper from the page's bottom-left corner.
struct Cell {
  double x_min, y_min, x_max, y_max;
  bool operator==(const Cell&) const = default;
};

// `count` equal cells inside the margins, clear of the title block, laid out by
// `cell_grid`; the first row at the top; each shrunk by the gap on every side.
std::vector<Cell> sheet_cells_for(const archicad::LayoutSheet& sheet, int count,
                                  double title_block_mm = archicad::TITLE_BLOCK_MM, double gap_mm = CELL_GAP_MM);

// The centres of those cells with no gap, in metres.
std::vector<archicad::PaperPoint> sheet_positions_for(const archicad::LayoutSheet& sheet, int count,
                                                      double title_block_mm = archicad::TITLE_BLOCK_MM);

// A Drawing element and the cell it goes in.
using Placement = std::pair<std::string, Cell>;

// Moves each drawing's origin to its cell's centre and clips its frame to the
// cell; the count arranged. No placements sends nothing.
int arrange_drawings(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
                     const std::vector<Placement>& placements);

// A sheet: its layout name and its (View id, drawing name) pairs.
using CellSheet = std::pair<std::string, std::vector<archicad::ViewDrawing>>;

// Makes or reuses each layout with its drawings, then arranges them in
// `cell_count` cells; a report per sheet.
std::vector<archicad::LayoutReport> place_on_sheets(archicad::ArchicadConnection& connection,
                                                    const std::vector<CellSheet>& sheets, int cell_count, double scale,
                                                    const std::optional<std::string>& master,
                                                    double title_block_mm = archicad::TITLE_BLOCK_MM);

}  // namespace quembra::studies
