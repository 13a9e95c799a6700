// The day as a sheet of small plans in a worksheet the office made for it: one
// tile per instant across, one row per storey down, the floor grey and the sun
// patch on it in colour. The worksheet is the tool's own and is emptied and
// drawn afresh on every run; a worksheet has no storeys, so nothing sent to it
// names one.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "archicad/connection.hpp"
#include "archicad/ids.hpp"
#include "core/edges.hpp"

namespace quembra::studies {

inline constexpr double DEFAULT_GUTTER_M = 6.0;
inline constexpr int WORKSHEET_DEPTH_BOUND = 32;
inline const BandStyle FLOOR_STYLE{"floor",        std::numeric_limits<double>::infinity(), 19, 19, std::nullopt,
                                   {228, 228, 228}};
inline const BandStyle SUNLIT_STYLE{"in sun",      std::numeric_limits<double>::infinity(), 124, 19, std::nullopt,
                                    {255, 213, 79}};

struct WorksheetTarget {
  std::string name;  // as the project spells it
  std::string navigator_id;
  std::string database_id;
};

// One storey of the series: its label beside the row and which floor cells are its.
struct PatchRow {
  std::string label;
  std::vector<bool> mask;
};

class SeriesReport {
 public:
  SeriesReport(std::string worksheet, int tiles, int fills, int captions, int cleared, int left_behind, int layer_index,
               std::string first_time, std::string last_time, std::vector<double> lit_area_m2,
               archicad::StampReport stamped = archicad::NOT_STAMPED,
               archicad::GroupReport grouped = archicad::NOT_GROUPED)
      : worksheet_(std::move(worksheet)),
        tiles_(tiles),
        fills_(fills),
        captions_(captions),
        cleared_(cleared),
        left_behind_(left_behind),
        layer_index_(layer_index),
        first_time_(std::move(first_time)),
        last_time_(std::move(last_time)),
        lit_area_m2_(std::move(lit_area_m2)),
        stamped_(std::move(stamped)),
        grouped_(std::move(grouped)) {}
  int tiles() const { return tiles_; }
  int fills() const { return fills_; }
  int captions() const { return captions_; }
  int cleared() const { return cleared_; }
  int left_behind() const { return left_behind_; }
  const std::vector<double>& lit_area_m2() const { return lit_area_m2_; }
  const archicad::StampReport& stamped() const { return stamped_; }
  const archicad::GroupReport& grouped() const { return grouped_; }
  std::string describe() const;

 private:
  std::string worksheet_;
  int tiles_, fills_, captions_, cleared_, left_behind_, layer_index_;
  std::string first_time_, last_time_;
  std::vector<double> lit_area_m2_;
  archicad::StampReport stamped_;
  archicad::GroupReport grouped_;
};

// Every worksheet under the node as (name, navigator id), depth first, at most 32 levels down.
std::vector<std::pair<std::string, std::string>> worksheets_in(const archicad::Json& node);

// The worksheet of that name, blanks collapsed and case folded; an Archicad
// error listing the project's worksheets when there is none.
WorksheetTarget find_worksheet(archicad::ArchicadConnection& connection, const std::string& name);

// Empties the current database of hatches, texts, polylines and pictures, their
// layers shown first (a delete on a hidden layer does nothing); (deleted, left).
std::pair<int, int> clear_database(archicad::ArchicadConnection& connection);

// Whether each point is in sun at the drawn instant of that column.
using LitTest = std::function<std::vector<bool>(std::span<const core::Point3>, std::size_t column)>;

struct SeriesDrawing {
  std::vector<PatchRow> rows = {};  // none: one unlabelled row of every cell
  BandStyle floor = FLOOR_STYLE;
  BandStyle sun = SUNLIT_STYLE;
  double gutter_m = DEFAULT_GUTTER_M;
  double caption_height = 3.5;
  LitTest lit_test = nullptr;
  double tolerance_m = core::DEFAULT_TOLERANCE_M;
};

// Draws the tiles into the current database. `lit` holds one column of cell
// flags per caption.
SeriesReport draw_patch_series(archicad::ArchicadConnection& connection, const WorksheetTarget& worksheet,
                               std::span<const core::Point3> positions, const std::vector<std::vector<bool>>& lit,
                               const std::vector<std::string>& captions, double spacing_m,
                               const std::string& layer_name, const SeriesDrawing& drawing = {});

// The rows by storey, highest first: each apartment's level is the lowest z of
// its cells (0.1 m, half to even), named by the first storey name found there,
// else "RL {level:.1f}".
std::vector<PatchRow> storey_rows(std::span<const core::Point3> positions, const std::vector<std::string>& parent_ids,
                                  const std::function<std::optional<std::string>(const std::string&)>& storey_of);

}  // namespace quembra::studies
