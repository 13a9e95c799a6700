// Drawings placed on a layout, straightened and fitted. Archicad places a
// Drawing turned to the Drawing tool's default angle and at whatever size its
// View gives, so the drawings stand crooked and run off the page; they are
// measured, turned upright, given one magnification and moved into a grid.
// A layout can be read only once the project was saved after it was made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"
#include "archicad/sheet_geometry.hpp"
#include "archicad/write.hpp"
#include "archicad/zones.hpp"

namespace quembra::studies {

inline constexpr double STRAIGHT_TOLERANCE_RAD = 0.0001;

// One Drawing as it sits on a sheet, bounds in metres of paper.
class DrawingPlacement {
 public:
  DrawingPlacement(archicad::Json element, double angle_rad, double x_min, double y_min, double x_max, double y_max,
                   double ratio = 1.0, std::optional<double> drawing_scale = std::nullopt)
      : element_(std::move(element)),
        angle_rad_(angle_rad),
        x_min_(x_min),
        y_min_(y_min),
        x_max_(x_max),
        y_max_(y_max),
        ratio_(ratio),
        drawing_scale_(drawing_scale) {}
  const archicad::Json& element() const { return element_; }  // {"elementId": {"guid": ...}}
  double angle_rad() const { return angle_rad_; }             // how far it stands off upright
  double x_min() const { return x_min_; }
  double y_min() const { return y_min_; }
  double x_max() const { return x_max_; }
  double y_max() const { return y_max_; }
  double ratio() const { return ratio_; }
  // The nominal scale as read: sent back with a new magnification, since an arc's
  // settings also take a `ratio` and Tapir must tell the two apart.
  const std::optional<double>& drawing_scale() const { return drawing_scale_; }
  double width() const { return x_max_ - x_min_; }
  double height() const { return y_max_ - y_min_; }
  archicad::PaperPoint centre() const { return {(x_min_ + x_max_) / 2.0, (y_min_ + y_max_) / 2.0}; }

 private:
  archicad::Json element_;
  double angle_rad_;
  double x_min_, y_min_, x_max_, y_max_;
  double ratio_;
  std::optional<double> drawing_scale_;
};

// The second pass over a sheet: drawings turned, drawings moved, and the
// magnification set (1 when none was).
class SheetReport {
 public:
  SheetReport(int straightened, int moved, double shrunk_to = 1.0)
      : straightened_(straightened), moved_(moved), shrunk_to_(shrunk_to) {}
  int straightened() const { return straightened_; }
  int moved() const { return moved_; }
  double shrunk_to() const { return shrunk_to_; }
  std::string describe() const;

 private:
  int straightened_;
  int moved_;
  double shrunk_to_;
};

// The frame's tilt from its corners, in (-pi/4, pi/4], so turning by its
// negative is the shorter way; with fewer than three readable corners, the
// `angle` member (0 when absent). The `angle` member answers whatever was last
// written to it, not how the frame stands.
double frame_angle(const archicad::Json& details);

// The rotation arc of a turn by `angle_rad` about `centre`: a unit radius keeps
// the two ends well apart.
archicad::Json turn_by(archicad::PaperPoint centre, double angle_rad);

// Every Drawing on the layout, the layout made current first. Raises when the
// layout will not describe them (it has not been saved since it was made).
std::vector<DrawingPlacement> measure_drawings(archicad::ArchicadConnection& connection,
                                               const std::string& layout_database_id);

// Where the drawings go and the magnification to set, none when nothing is to
// be set. Drawings already below full size are never shrunk again: their bounds
// do not follow a new magnification until Archicad regenerates them.
struct PageFit {
  archicad::Tiling grid;
  std::optional<double> magnification;
};
PageFit fit_to_page(const std::vector<DrawingPlacement>& drawings, const archicad::LayoutSheet& sheet, int cells = 0,
                    double gap = archicad::DEFAULT_TILE_GAP_M);

// Turns every Drawing upright, sizes them to the page less the title block's
// strip (TITLE_BLOCK_MM at the right) and lays them in a grid
// for `cells` (at least the drawings there are). Raises when the layout cannot
// be read, a drawing will not turn, or Archicad refuses an item.
SheetReport straighten_and_tile(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
                                const archicad::LayoutSheet& sheet, double gap = archicad::DEFAULT_TILE_GAP_M,
                                double tolerance = STRAIGHT_TOLERANCE_RAD, int cells = 0);

// The plan box of the matched Zones' outlines, widened by the margin; none when
// no matched Zone has an outline. A View pinned to it never crops the building.
std::optional<archicad::Zoom> assessed_extent(const std::vector<archicad::ArchicadZone>& zones,
                                              const archicad::ApartmentMatch& match, double margin = 8.0);

}  // namespace quembra::studies
