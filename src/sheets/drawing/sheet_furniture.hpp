// What the context and site sheets share around their maps: the field's frame,
// title and north point, the publishers' credit, the legend and the aerial photo.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sheets/drawing/drawing.hpp"
#include "sheets/drawing/sheet_bundle.hpp"
#include "sheets/placement/site_frame.hpp"

namespace quembra::sheets {

// kind: "fill", "dashed fill", "wash", "dashed wash", "line", "dashed", or
// "text" (the colour column is then lettering, such as "SB 30.48").
struct LegendRow {
  std::string kind;
  std::string colour;
  std::optional<std::string> contour;
  std::string label;
};

// Rows down from origin (left, top), the title above them.
void legend(Drawing& drawing, std::span<const LegendRow> rows, const Point2& origin, std::string_view title);

// Frame, title, north point and credit; gives where the legend starts.
Point2 furniture_of_sheet(Drawing& drawing, const SheetBundle& bundle, const Frame& frame, std::string_view title);

// The sheet with its title stating 1:`printed`, the scale a sheet shrunk to fit
// its page is printed at, in place of the scale it is drawn at.
Drawing printed_at(const Drawing& drawing, double printed);

// The credit of the bundle's publishers under the field; nothing when it is empty.
void credit(Drawing& drawing, const SheetBundle& bundle, std::span<const Point2> corners);

// The tiles whose files are there, as pictures; true when at least one was added.
// A tile's file must be a plain file name in the aerial's folder.
bool aerial(Drawing& drawing, const SheetBundle& bundle, const Frame& frame);

}  // namespace quembra::sheets
