// The geometry of a sheet thumbnail, without the toolkit: cells laid out as the
// run lays out a sheet, the shadow a drawing's sun casts from the schematic
// block, and which of the schematic's flats face that sun. Millimetres from the
// sheet's top-left corner, y growing downwards.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "app/planned.hpp"

namespace quembra::app {

struct MmPoint {
  double x;
  double y;
  auto operator<=>(const MmPoint&) const = default;
};

struct MmRect {
  double x0, y0, x1, y1;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  MmPoint centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
  bool operator==(const MmRect&) const = default;
};

inline constexpr double SHEET_MM_W = 297;
inline constexpr double SHEET_MM_H = 210;
inline constexpr MmRect FRAME_MM{56, 28, 206, 178};
inline constexpr double MARGIN_MM = 8;
inline constexpr double CELLS_BOTTOM_MM = 180;
inline constexpr MmRect SITE_MM{66, 40, 196, 168};
inline constexpr MmRect BLOCK_MM{104, 78, 164, 118};
// 1 mm of the schematic stands for 1 m.
inline constexpr double BLOCK_HEIGHT_M = 21;
inline constexpr std::array<MmRect, 6> FLATS_MM{{
    {78, 62, 114, 100},
    {118, 62, 154, 100},
    {158, 62, 194, 100},
    {78, 104, 114, 142},
    {118, 104, 154, 142},
    {158, 104, 194, 142},
}};
inline constexpr double GRID_GAP_MM = 3;

// `count` equal cells over the area, laid out as the run lays out a sheet's
// cells (`archicad::cell_grid`), shrunk by the gap on every side.
std::vector<MmRect> grid(int count, MmRect area, double gap = GRID_GAP_MM);

// The three flats nearest the point 54 mm from the flats' middle towards the
// sun; none without an azimuth, or with a sun too low to cast a shadow.
std::vector<int> lit_flats(const Drawing& drawing);

// The block's shadow for the drawing's sun, or none without reach and bearing.
std::optional<std::vector<MmPoint>> shadow(const Drawing& drawing);

}  // namespace quembra::app
