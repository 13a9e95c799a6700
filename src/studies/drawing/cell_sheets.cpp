/*
 * Divides a layout page into equal cells and puts one drawing in each. `place_on_sheets` runs the
 * whole path for each sheet: make the layout, look up its drawings, work out the cells from the
 * page in the report, then have `arrange_drawings` send the positions and frames. Page sizes are
 * in millimetres until `sheet_cells_for` turns them into the metres the add-on request uses.
 */
#include "studies/drawing/cell_sheets.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/errors.hpp"

namespace quembra::studies {

namespace {

// All lengths are in millimetres; `left` and `bottom` are the page margins from which the cells
// are measured.
struct Grid {
  int columns = 1, rows = 1;
  double left, bottom, cell_w, cell_h;
};

Grid grid_for(const archicad::LayoutSheet& sheet, int count, double title_block_mm) {
  const archicad::Usable u = sheet.usable();
  // Keeps at least 1 mm of width, so a title block wider than the usable area cannot give zero or
  // negative cells. With 400 mm usable, a 100 mm title block and 3 columns, each cell is 100 mm
  // wide.
  const double width = std::max(1.0, u.width_mm - title_block_mm);
  const archicad::CellGrid g = archicad::cell_grid(count, width, u.height_mm);
  return {g.columns, g.rows, sheet.left_mm(), sheet.bottom_mm(), width / g.columns, u.height_mm / g.rows};
}

}  // namespace

std::vector<Cell> sheet_cells_for(const archicad::LayoutSheet& sheet, int count, double title_block_mm, double gap_mm) {
  // Returns before the grid is worked out, so `cell_grid` is not asked to lay out zero cells.
  if (count <= 0) return {};
  const Grid g = grid_for(sheet, count, title_block_mm);
  const double top = g.bottom + g.rows * g.cell_h;
  std::vector<Cell> cells;
  for (int i = 0; i < count; ++i) {
    // Cells fill row by row from the left: with 3 columns, `i` = 4 is the second column of the
    // second row. Heights are measured up from the bottom of the page, so rows are subtracted from
    // `top`.
    const double x0 = g.left + (i % g.columns) * g.cell_w;
    const double y1 = top - (i / g.columns) * g.cell_h;
    // The gap comes off each side, so neighbouring cells stand two gaps apart, 40 mm at the
    // default. It has to be less than half a cell, or the minimum passes the maximum.
    cells.push_back({(x0 + gap_mm) / archicad::MM_PER_M, (y1 - g.cell_h + gap_mm) / archicad::MM_PER_M,
                     (x0 + g.cell_w - gap_mm) / archicad::MM_PER_M, (y1 - gap_mm) / archicad::MM_PER_M});
  }
  return cells;
}

std::vector<archicad::PaperPoint> sheet_positions_for(const archicad::LayoutSheet& sheet, int count,
                                                      double title_block_mm) {
  std::vector<archicad::PaperPoint> out;
  // The gap shrinks a cell evenly about its centre, so these are also the centres of the cells
  // drawn with a gap.
  for (const Cell& c : sheet_cells_for(sheet, count, title_block_mm, 0.0))
    out.emplace_back((c.x_min + c.x_max) / 2.0, (c.y_min + c.y_max) / 2.0);
  return out;
}

int arrange_drawings(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
                     const std::vector<Placement>& placements) {
  if (placements.empty()) return 0;
  archicad::Json drawings = archicad::Json::array();
  for (const auto& [guid, c] : placements)
    drawings.push_back({{"guid", guid},
                        {"x", (c.x_min + c.x_max) / 2.0},
                        {"y", (c.y_min + c.y_max) / 2.0},
                        {"frame", {{"xMin", c.x_min}, {"yMin", c.y_min}, {"xMax", c.x_max}, {"yMax", c.y_max}}}});
  // The frames are given in page coordinates, like the cells, hence `frameRelativeToOrigin` is
  // false.
  const archicad::Json answer = connection.run_quembra("ArrangeDrawings",
                                                       {{"layoutDatabaseId", archicad::guid_ref(layout_database_id)},
                                                        {"drawings", drawings},
                                                        {"anchor", "origin"},
                                                        {"frameRelativeToOrigin", false},
                                                        {"autoUpdate", true}});
  if (!archicad::flag_in(answer, "success"))
    throw archicad::ArchicadError("ArrangeDrawings answered " + archicad::answer_text(answer));
  // An answer can report success and still list drawings it did not change, so both are checked.
  if (const archicad::Json* failures = archicad::list_in(answer, "failures"); failures && !failures->empty())
    throw archicad::ArchicadError(fmt::format("ArrangeDrawings could not change {} drawings: {}", failures->size(),
                                              archicad::answer_text(*failures)));
  // An answer without a whole-number count gives 0; failures have already thrown by this point.
  return answer.contains("arranged") && answer["arranged"].is_number_integer() ? answer["arranged"].get<int>() : 0;
}

std::vector<archicad::LayoutReport> place_on_sheets(archicad::ArchicadConnection& connection,
                                                    const std::vector<CellSheet>& sheets, int cell_count, double scale,
                                                    const std::optional<std::string>& master, double title_block_mm) {
  std::vector<archicad::LayoutReport> reports;
  for (const auto& [name, views] : sheets) {
    archicad::LayoutReport report = layout_from_views(connection, views, name, scale, master, cell_count);
    // Stored before the check below, so a sheet without a layout id still has its report in the
    // result.
    reports.push_back(report);
    if (report.database_id().empty()) continue;
    // The page as the report read it: a layout made since the last save states none of its own.
    const archicad::LayoutSheet page = report.page();
    const auto ids = drawing_ids(connection, report.database_id());
    // `cell_count` keeps cells the same size on a part-filled sheet: 4 views with a count of 6 use
    // the first four of six cells. With 8 views the larger number wins, which keeps `cells[i]` in
    // range.
    const std::vector<Cell> cells = sheet_cells_for(page, std::max(cell_count, static_cast<int>(views.size())),
                                                    title_block_mm);
    std::vector<Placement> placements;
    // Drawings are matched by name. A view whose drawing is not found leaves its cell empty, and
    // the rest keep their places.
    for (std::size_t i = 0; i < views.size(); ++i)
      if (const auto found = ids.find(views[i].second); found != ids.end())
        placements.emplace_back(found->second, cells[i]);
    arrange_drawings(connection, report.database_id(), placements);
  }
  return reports;
}

}  // namespace quembra::studies
