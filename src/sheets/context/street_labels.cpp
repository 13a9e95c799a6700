/*
 * Sets each street's name once along its longest piece, turned to run with the street. Road
 * records are first merged by name into streets, then each street's label is measured, tested
 * against its piece and offered to the placer. A street that passes gets its text, with a band
 * beneath it when arrows are wanted and it isn't a laneway.
 */
#include "sheets/context/street_labels.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sheets/drawing/sheet_features.hpp"
#include "sheets/drawing/sheet_symbols.hpp"
#include "sheets/drawing/sheet_text.hpp"
#include "site/plane/plane.hpp"
#include "site/categories.hpp"

namespace quembra::sheets {

namespace {

// Starting value for the minimum taken over a street's pieces, so a merged street never ranks
// above 9.
constexpr int HIGHEST_HIERARCHY = 9;
constexpr double BAND_LENGTH_OF_HEIGHT = 2.6;  // the band's length beyond the label's
constexpr double LEAST_PIECE = 0.9;            // of the label's or band's length
constexpr double PLAIN_BOX_OF_HEIGHT = 1.5;
constexpr double REACH_MM = 12.0;

struct Street {
  std::string name;
  std::vector<Point2> piece{};
  // Below any real length, so the first piece is taken even if it measures 0.
  double length = -1.0;
  int hierarchy = HIGHEST_HIERARCHY;
  std::optional<int> lanes{};
};

// Names must match exactly to merge. Geometry comes from the longest piece, but the lowest
// hierarchy and highest lane count may come from any piece, so the laneway test judges the street
// as a whole.
std::vector<Street> streets_of(const Frame& frame, std::span<const site::Road> roads) {
  std::vector<Street> streets;
  for (const site::Road& road : roads) {
    if (road.name().find_first_not_of(" \t") == std::string::npos) continue;
    auto found = std::find_if(streets.begin(), streets.end(), [&](const Street& s) { return s.name == road.name(); });
    if (found == streets.end()) {
      streets.push_back({road.name()});
      found = streets.end() - 1;
    }
    std::vector<Point2> piece = projected(frame, road.coords());
    const double length = site::polyline_length(piece);
    if (length > found->length) {
      found->length = length;
      found->piece = std::move(piece);
    }
    found->hierarchy = std::min(found->hierarchy, road.hierarchy());
    if (road.lanes() && (!found->lanes || *road.lanes() > *found->lanes)) found->lanes = road.lanes();
  }
  return streets;
}

}  // namespace

void street_labels(Drawing& drawing, const Frame& frame, std::span<const site::Road> roads, studies::Placer& placer,
                   std::string_view part, double height_mm, bool arrows) {
  for (const Street& street : streets_of(frame, roads)) {
    const std::string label = site::short_street_name(street.name);
    const double width = text_width_m(drawing, label, height_mm);
    const bool banded = arrows && !site::is_laneway(street.hierarchy, street.lanes, street.name);
    const double length = banded ? width + drawing.mm(BAND_MM * BAND_LENGTH_OF_HEIGHT) : width;
    // The label may overrun its piece slightly: one needing 40 m is accepted on a piece of 36 m or
    // more.
    if (street.length < LEAST_PIECE * length) continue;
    const double height = banded ? drawing.mm(BAND_MM) : PLAIN_BOX_OF_HEIGHT * drawing.mm(height_mm);
    const double angle = along(street.piece);
    const Point2 wanted = midpoint(street.piece);
    const auto spot = placer.place(wanted[0], wanted[1], length, height, drawing.mm(STEP_MM), drawing.mm(REACH_MM),
                                   angle);
    // Tested before the band is drawn, so no band is left without its name.
    if (!spot) continue;
    if (banded) band(drawing, part, *spot, angle, length, drawing.mm(BAND_MM));
    drawing.text(part, label, *spot, height_mm, {.angle_rad = angle});
  }
}

}  // namespace quembra::sheets
