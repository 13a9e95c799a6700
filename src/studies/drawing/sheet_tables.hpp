// A study's figures set on its own sheet as text, in the column beside the title
// block: one line per band or instant, with a pen swatch, an area and a share.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "archicad/sheet_geometry.hpp"

namespace quembra::studies {

inline constexpr double LEGEND_COLUMN_MM = 95.0;  // the column beside it, for legends and figures
inline constexpr double LEGEND_DROP_MM = 45.0;    // how far below the top margin that column starts

// One line of a figures table; a heading carries only its label, larger.
class TableRow {
 public:
  TableRow(std::string label, double area_m2, double share, std::optional<int> fill_pen = std::nullopt,
           int background_pen = 19, bool heading = false)
      : label_(std::move(label)),
        area_m2_(area_m2),
        share_(share),
        fill_pen_(fill_pen),
        background_pen_(background_pen),
        heading_(heading) {}
  const std::string& label() const { return label_; }
  double area_m2() const { return area_m2_; }
  double share() const { return share_; }                           // a fraction: 0.25 is a quarter
  const std::optional<int>& fill_pen() const { return fill_pen_; }  // none draws no swatch
  int background_pen() const { return background_pen_; }
  bool heading() const { return heading_; }

 private:
  std::string label_;
  double area_m2_;
  double share_;
  std::optional<int> fill_pen_;
  int background_pen_;
  bool heading_;
};

// "{label:<10} {area:>9.1f} m²   {share:>6.1%}".
std::string table_line(const TableRow& row);

struct TableStyle {
  double text_height_mm = 2.2;
  double swatch_m = 0.006;
  double step_m = 0.009;
  bool beside = false;  // right of the drawings rather than under them
};

// The swatch hatches and the texts of a table whose top-left corner is given.
std::pair<archicad::Json, archicad::Json> table_elements(const std::string& title, const std::vector<TableRow>& rows,
                                                         std::pair<double, double> top_left,
                                                         const TableStyle& style = {});

// Draws the table and answers its row count; no rows draw nothing. Without
// placements the layout is a finished sheet: made current, cleared of Texts and
// Hatches, its Drawings measured for the corner. Without a position the table
// hangs under the drawings, its title clear of them, or beside them where the
// page given has no room under them; beside them, asked or not, only short of
// the title block, else under or over them. The swatches' answer is not
// inspected: a refused swatch does not stop the figures.
int draw_table(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
               const std::string& title, const std::vector<TableRow>& rows, const TableStyle& style = {},
               const std::optional<std::vector<DrawingPlacement>>& placements = std::nullopt,
               const std::optional<std::pair<double, double>>& position = std::nullopt,
               const std::optional<archicad::LayoutSheet>& page = std::nullopt);

// The top-left of the figures column, in metres of paper: the same place on
// every sheet, top right beside the title block.
std::pair<double, double> legend_place(const archicad::LayoutSheet& sheet,
                                       double title_block_mm = archicad::TITLE_BLOCK_MM);

}  // namespace quembra::studies
