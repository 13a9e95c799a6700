// The office's Area Calculation sheet composed on paper: the title, the table
// of proposed figures against targets with the yield, the notes on the factors,
// and the legend, in texts and lines a layout takes; and where a view of the
// massing goes beside it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/report_line.hpp"
#include "archicad/sheet_geometry.hpp"
#include "rules/area_yield.hpp"
#include "sheets/drawing/drawing.hpp"

namespace quembra::sheets {

inline constexpr std::string_view AREA_WORD = "Area Calculation";
inline constexpr std::string_view RESIDENTIAL_COLOUR = "#FFF4A8";
inline constexpr std::string_view NON_RESIDENTIAL_COLOUR = "#B894F2";
inline constexpr double AREA_MARGIN_MM = 15.0;  // from the usable area's edges
inline constexpr double TABLE_WIDTH_MM = 150.0;
inline constexpr double VIEW_GAP_MM = 15.0;  // between the table and the view
inline constexpr double LEAST_VIEW_MM = 80.0;

// A box of colour drawn in lines, as a layout takes it: horizontal lines
// 0.35 mm wide about 0.35 mm apart from the bottom to the top in the colour,
// then the box's outline in ink. Sizes in millimetres, (x, bottom) its corner.
void swatch(Drawing& drawing, std::string_view part, double x_mm, double bottom_mm, double width_mm, double height_mm,
            std::string_view colour);

// Paper metres, (0, 0) at the top left and everything below it.
Drawing area_drawing(const rules::AreaSchedule& schedule, std::span<const std::string> source_lines = {});

// The view's frame right of the table, (x min, y min, x max, y max) in metres
// on the sheet; none when it comes to less than LEAST_VIEW_MM either way.
std::optional<std::array<double, 4>> view_frame(const archicad::LayoutSheet& sheet,
                                                double title_block_mm = archicad::TITLE_BLOCK_MM);

class AreaSheetReport {
 public:
  AreaSheetReport(std::string name, std::string database_id, std::string master, int lines, int texts,
                  std::string view = {}, std::vector<std::string> notes = {})
      : name_(std::move(name)),
        database_id_(std::move(database_id)),
        master_(std::move(master)),
        lines_(lines),
        texts_(texts),
        view_(std::move(view)),
        notes_(std::move(notes)) {}
  const std::string& name() const { return name_; }
  const std::string& database_id() const { return database_id_; }
  const std::string& master() const { return master_; }
  int lines() const { return lines_; }
  int texts() const { return texts_; }
  const std::string& view() const { return view_; }
  const std::vector<std::string>& notes() const { return notes_; }
  // "  layout 'N' on 'M': T texts and L lines[, with the view 'V' beside the table]", then each note.
  std::string describe() const;

 private:
  std::string name_;
  std::string database_id_;
  std::string master_;
  int lines_;
  int texts_;
  std::string view_;
  std::vector<std::string> notes_;
};

// The sheet on a layout of its own, made anew: the table drawn on it, and the
// view beside it when one is named. A view that is missing or will not place or
// frame is a note; a master, layout or drawing failure is an ArchicadError.
AreaSheetReport draw_area_sheet(archicad::ArchicadConnection& connection, const rules::AreaSchedule& schedule,
                                std::span<const std::string> source_lines = {},
                                const std::optional<std::string>& master_layout = std::nullopt,
                                const std::optional<std::string>& view = std::nullopt,
                                double title_block_mm = archicad::TITLE_BLOCK_MM, const archicad::Say& say = {});

}  // namespace quembra::sheets
