// A site sheet's view and layout: the worksheet's view pinned to its layers in
// the View Map, and that view placed on a layout of its own, framed whole in the
// room beside the title block.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "sheets/drawing/drawing.hpp"
#include "archicad/sheet_geometry.hpp"
#include "archicad/views.hpp"

namespace quembra::sheets {

inline constexpr std::string_view NO_OVERRIDES = "No Overrides";
inline constexpr std::string_view SITE_PEN_SET_WORDS = "site analysis";
inline constexpr std::string_view PAGE_ASSUMED = "the sheet size could not be read; an A1 is assumed.";

// Deletes every layout of that tidied name, first moving to the floor plan when
// the run stands in one of them or cannot tell where it stands.
void remove_layout(archicad::ArchicadConnection& connection, const std::string& name);

// (x min, y min, x max, y max) of everything drawn, in the drawing's metres:
// texts by their measured width and height about their anchor.
std::array<double, 4> drawing_extent(const Drawing& drawing);
// Paper kept round what is drawn inside a sheet's frame.
inline constexpr double FRAME_MARGIN_MM = 5.0;

// Where a drawing of that paper size (metres at its scale denominator) goes on
// the page: centred in the room beside the title block, at its own scale when it
// fits, else at the first scale of the series that fits (the magnification below 1),
// with the note saying so; never larger than 1:`at_least`. The frame in metres
// of paper from the page's bottom-left, at the magnification.
struct SheetFrame {
  std::array<double, 4> frame;
  double magnification = 1.0;
  double scale = 0.0;  // the denominator it stands at
  std::optional<std::string> note;
};
SheetFrame sheet_frame(const archicad::LayoutSheet& sheet, double width_m, double height_m, double scale,
                       double title_block_mm = archicad::TITLE_BLOCK_MM, double at_least = 0.0);
// The same frame when the drawing cannot be shrunk: from the room's top-left at
// full size, with the note that it runs into the title block.
SheetFrame full_size_frame(const archicad::LayoutSheet& sheet, double width_m, double height_m, double scale,
                           double title_block_mm = archicad::TITLE_BLOCK_MM);

// Name to element guid of the Drawings on the layout: the add-on's list, else
// Tapir's read of the layout made current.
std::map<std::string, std::string> drawings_on_layout(archicad::ArchicadConnection& connection,
                                                      const std::string& layout_database_id);

// The first pen set whose name holds "site analysis", any case; none on an error.
std::optional<std::string> site_pen_set(archicad::ArchicadConnection& connection);

// The worksheet's view at the drawing's scale in the "Site Analysis" folder,
// pinned to a combination showing the drawing's layers; none without a Project
// Map id or a view.
std::optional<archicad::StoreyView> view_of(archicad::ArchicadConnection& connection, const std::string& navigator_id,
                                            const std::string& name, const Drawing& drawing);

// Where a site sheet will stand, settled before it is drawn so that its title
// can state the scale it is printed at: the page of the master its layout is
// made on (a layout made since the last save cannot be read, a master can) and
// that scale.
struct SheetPlan {
  archicad::LayoutSheet page;
  bool assumed = false;  // the page could not be read: an A1
  double printed = 0.0;
  std::optional<std::string> master = std::nullopt;  // a larger master taken, as the sheet does not fit the one asked
  std::optional<std::string> note = std::nullopt;    // why, for the printed line
};

// The sheet composed again at another scale: its texts and furniture at their
// paper sizes there.
using Composer = std::function<Drawing(double scale)>;

// The drawing whole on that page: the scale it is printed at, and the drawing
// to draw (the same drawing when it fits at its own scale). With a composer the
// drawing is composed again at the scale of the series that fits, so nothing is
// shrunk; without one its title states the scale it is shrunk to.
std::pair<Drawing, double> printed_on(const Drawing& drawing, const archicad::LayoutSheet& page,
                                      double title_block_mm = archicad::TITLE_BLOCK_MM,
                                      const Composer& compose = nullptr);

// The plan on the master asked for, or "A1 no scale", and the drawing to draw.
// When none was asked for and the sheet does not fit at its scale, a larger
// master of the project that holds it is taken before a smaller scale.
std::pair<Drawing, SheetPlan> plan_sheet(archicad::ArchicadConnection& connection, const Drawing& drawing,
                                         const std::optional<std::string>& master_layout = std::nullopt,
                                         double title_block_mm = archicad::TITLE_BLOCK_MM,
                                         const Composer& compose = nullptr);

struct PlacedLayout {
  std::string name;
  std::optional<std::string> note;
  std::string placement;  // how the sheet stands on it, for the printed line
  double scale = 0.0;     // the scale it is printed at
};

// The view on a new layout of its name, framed whole beside the title block:
// on the plan's page and at no larger a scale than it when there is one, else
// on the page the layout reads.
PlacedLayout place_on_layout(archicad::ArchicadConnection& connection, const archicad::StoreyView& view,
                             const Drawing& drawing, const std::optional<std::string>& master_layout = std::nullopt,
                             double title_block_mm = archicad::TITLE_BLOCK_MM,
                             const std::optional<SheetPlan>& plan = std::nullopt);

}  // namespace quembra::sheets
