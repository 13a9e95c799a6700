/*
 * Draws what surrounds a sheet's map, converting paper millimetres to drawing units through the
 * drawing's own scale. The frame, title and north point go in first and the credit last, because
 * the credit looks at the texts already present to find clear space below the field. The point
 * handed back is where a legend can start. Aerial tiles are placed separately, each from its share
 * of the bundle's extent, and the title's scale can be rewritten afterwards in a copy of the
 * drawing.
 */
#include "sheets/drawing/sheet_furniture.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "sheets/placement/map_field.hpp"
#include "sheets/drawing/sheet_text.hpp"
#include "core/text.hpp"
#include "site/bundles/bundles.hpp"
#include "site/sources.hpp"

namespace quembra::sheets {

namespace {

constexpr std::string_view LEGEND = "Legend";
constexpr std::string_view FRAME = "Frame";
constexpr std::string_view AERIAL = "Aerial";

// Multiplies LEGEND_MM, the lettering height of the rows.
constexpr double LEGEND_TITLE_OF_HEIGHT = 1.4;
constexpr double LEGEND_TITLE_RISE_MM = 6.0;
constexpr double LEGEND_ROW_MM = 10.0;
constexpr double SWATCH_WIDTH_MM = 16.0;
constexpr double SWATCH_GAP_MM = 3.0;
constexpr double LETTERING_RISE = 0.2;  // of the swatch's height
constexpr double LEGEND_LINE_MM = 0.5;

constexpr double FRAME_WEIGHT_MM = 0.35;
constexpr double TITLE_RISE_MM = 8.0;
// The north point's base is set in from the field's top-right corner by these two distances,
// measured along the field's edges.
constexpr double NORTH_IN_MM = 30.0;
constexpr double NORTH_DOWN_MM = 40.0;
constexpr double NORTH_LENGTH_MM = 20.0;
constexpr double NORTH_WEIGHT_MM = 0.5;
constexpr double NORTH_RING_MM = 3.0;
constexpr double NORTH_LETTER_MM = 4.0;
constexpr double LEGEND_OFFSET_MM = 15.0;

constexpr double CREDIT_DROP_MM = 6.0;
constexpr double CREDIT_PITCH = 1.6;  // of the credit's height

struct Bounds {
  double left, bottom, right, top;
};

// Starts from an inverted box, so the first point sets all four sides. With no points the
// infinities remain, which is why credit turns back on empty corners before it measures.
Bounds bounds_of(std::span<const Point2> points) {
  Bounds b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Point2& p : points) {
    b.left = std::min(b.left, p[0]);
    b.right = std::max(b.right, p[0]);
    b.bottom = std::min(b.bottom, p[1]);
    b.top = std::max(b.top, p[1]);
  }
  return b;
}

const TextStyle LEFT{.justification = "Left"};

// The title's scale between the title and the place.
std::string scale_words(double scale) { return "   1:" + core::shortest(scale) + "   "; }

}  // namespace

void legend(Drawing& drawing, std::span<const LegendRow> rows, const Point2& origin, std::string_view title) {
  const double x = origin[0];
  const double top = origin[1];
  drawing.text(LEGEND, std::string(title), {x, top + drawing.mm(LEGEND_TITLE_RISE_MM)},
               LEGEND_MM * LEGEND_TITLE_OF_HEIGHT, LEFT);
  const double w = drawing.mm(SWATCH_WIDTH_MM);
  const double h = drawing.mm(SWATCH_MM);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const LegendRow& row = rows[r];
    // A row's y is its swatch's lower edge. With rows 10 mm apart, the first sits 10 mm below the
    // origin and the third 30 mm below.
    const double y = top - drawing.mm(LEGEND_ROW_MM) * static_cast<double>(r + 1);
    // Raised by a fifth of the swatch's height so that the letters look centred beside it; the
    // label reuses this height.
    const Point2 lettering{x, y + LETTERING_RISE * h};
    if (row.kind == "fill" || row.kind == "dashed fill" || row.kind == "wash" || row.kind == "dashed wash") {
      const PlaneRing swatch{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
      // The contour falls back to the row's own colour. Both wash kinds contain "wash" and both
      // dashed kinds start with "dashed", so the two flags combine freely.
      drawing.fill(LEGEND, std::span<const PlaneRing>(&swatch, 1), row.colour,
                   {.contour = row.contour.value_or(row.colour),
                    .wash = row.kind.find("wash") != std::string::npos,
                    .dashed = row.kind.starts_with("dashed")});
    } else if (row.kind == "line" || row.kind == "dashed") {
      const std::array<Point2, 2> across{Point2{x, y + h / 2.0}, Point2{x + w, y + h / 2.0}};
      drawing.line(LEGEND, across, {.colour = row.colour, .dashed = row.kind == "dashed", .weight_mm = LEGEND_LINE_MM});
    } else {
      // Any kind not matched above ends here, with its colour column printed as lettering in the
      // swatch's place.
      drawing.text(LEGEND, row.colour, lettering, LEGEND_MM, LEFT);
    }
    drawing.text(LEGEND, row.label, {x + w + drawing.mm(SWATCH_GAP_MM), lettering[1]}, LEGEND_MM, LEFT);
  }
}

Point2 furniture_of_sheet(Drawing& drawing, const SheetBundle& bundle, const Frame& frame, std::string_view title) {
  const std::array<Point2, 4> corners = map_rectangle(bundle.extent, frame);
  drawing.line(FRAME, corners, {.weight_mm = FRAME_WEIGHT_MM, .closed = true});
  const Bounds b = bounds_of(corners);

  // The register's preferred address is shown when there is one, otherwise the address as it was
  // asked for.
  const std::string& where = bundle.matched.empty() ? bundle.address : bundle.matched.front();
  drawing.text(FRAME, std::string(title) + scale_words(bundle.scale) + where,
               {b.left, b.top + drawing.mm(TITLE_RISE_MM)}, TITLE_MM, LEFT);

  // On the field's own top-right, in from its edges as they run, so a turned field still holds the north point.
  const auto toward = [](const Point2& from, const Point2& to) {
    const double length = std::hypot(to[0] - from[0], to[1] - from[1]);
    // Two coinciding corners give a zero direction instead of a division by zero.
    return length > 0.0 ? Point2{(to[0] - from[0]) / length, (to[1] - from[1]) / length} : Point2{0.0, 0.0};
  };
  const Point2& north_east = corners[2];
  // Relies on the order of map_rectangle's corners: index 2 is the top-right, reached from 3 along
  // the top edge and from 1 up the right edge.
  const Point2 east = toward(corners[3], north_east), north = toward(corners[1], north_east);
  const Point2 base{north_east[0] - east[0] * drawing.mm(NORTH_IN_MM) - north[0] * drawing.mm(NORTH_DOWN_MM),
                    north_east[1] - east[1] * drawing.mm(NORTH_IN_MM) - north[1] * drawing.mm(NORTH_DOWN_MM)};
  // The needle follows the frame's direction for 0.0, not the field's edges, so it can lean
  // against them while its base stays placed by them.
  const Point2 up = frame.direction(0.0);
  const auto ahead = [&](double mm) {
    return Point2{base[0] + up[0] * drawing.mm(mm), base[1] + up[1] * drawing.mm(mm)};
  };
  const std::array<Point2, 2> needle{base, ahead(NORTH_LENGTH_MM)};
  drawing.line(FRAME, needle, {.weight_mm = NORTH_WEIGHT_MM});
  drawing.circle(FRAME, base, drawing.mm(NORTH_RING_MM));
  drawing.text(FRAME, "N", ahead(NORTH_LENGTH_MM + NORTH_LETTER_MM), LABEL_MM);

  // Runs after the title and the letter N so that their extents are considered too. Map lettering
  // must likewise be in the drawing before this call if the credit is to avoid it.
  credit(drawing, bundle, corners);
  // Taken from the bounding box rather than a corner, so the legend starts to the right of a
  // turned field as well.
  return {b.right + drawing.mm(LEGEND_OFFSET_MM), b.top};
}

Drawing printed_at(const Drawing& drawing, double printed) {
  const std::string drawn = scale_words(drawing.scale()), layer = drawing.layer(FRAME);
  std::vector<Text> texts = drawing.texts();
  for (Text& t : texts) {
    // Looks on the frame's layer for the scale exactly as scale_words prints it, so the title must
    // have been written with the drawing's own scale. The spaces on both sides belong to the
    // match, which keeps 1:300 from being found within 1:3000. The first match alone is changed;
    // with none, the texts are passed on as they were.
    const std::size_t at = t.layer == layer ? t.text.find(drawn) : std::string::npos;
    if (at == std::string::npos) continue;
    t.text.replace(at, drawn.size(), scale_words(printed));
    break;
  }
  return drawing.holding(drawing.fills(), drawing.lines(), std::move(texts), drawing.figures());
}

void credit(Drawing& drawing, const SheetBundle& bundle, std::span<const Point2> corners) {
  const std::string line = site::credit_line(site::named(bundle.sources_used));
  if (line.empty() || corners.empty()) return;
  const Bounds b = bounds_of(corners);
  // The field's width on paper, which sets where the credit is broken into lines: 600 m at 1:3000
  // is 200 mm.
  const double width_mm = (b.right - b.left) * 1000.0 / drawing.scale();
  const std::vector<std::string> lines = credit_lines(line, width_mm);
  // Under the field, and under any lettering that reaches past its lower edge into the credit's band.
  const double band = drawing.mm(CREDIT_DROP_MM + static_cast<double>(lines.size()) * CREDIT_MM * CREDIT_PITCH);
  double bottom = b.bottom;
  for (const Text& t : drawing.texts()) {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const Point2& p : text_corners(drawing, t))
      x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    // A text counts when it overlaps the field's width, reaches below the top of the credit's band
    // under... the field and starts below the field's top. The lowest such text sets where the
    // credit hangs from.
    if (x1 >= b.left && x0 <= b.right && y1 > b.bottom - band && y0 < b.top) bottom = std::min(bottom, y0);
  }
  for (std::size_t r = 0; r < lines.size(); ++r) {
    // The first line drops 6 mm and each further one 1.6 credit heights more.
    const double drop = CREDIT_DROP_MM + static_cast<double>(r) * CREDIT_MM * CREDIT_PITCH;
    drawing.text(FRAME, lines[r], {b.left, bottom - drawing.mm(drop)}, CREDIT_MM,
                 {.justification = "Left", .colour = std::string(CADASTRE_GREY)});
  }
}

bool aerial(Drawing& drawing, const SheetBundle& bundle, const Frame& frame) {
  if (!bundle.aerial || bundle.aerial->tiles().empty()) return false;
  const site::Extent& e = bundle.extent;
  const auto at = [&](double x, double y) {
    const Point2 lonlat = site::mercator_to_lonlat(x, y);
    return frame.project(lonlat[0], lonlat[1]);
  };
  bool placed = false;
  for (const site::Tile& tile : bundle.aerial->tiles()) {
    std::filesystem::path file;
    try {
      file = site::own_file(bundle.aerial->folder(), tile.file());
    } catch (const std::invalid_argument&) {
      // A file name that own_file rejects costs that one tile, and the others are still tried.
      continue;
    }
    // With an error code the check reports failure as false instead of throwing, so an unreadable
    // path is skipped like a missing file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    // Tile positions are fractions of the extent, with top counted downwards from ymax. In an
    // extent 1000 wide, left 0.5 and width 0.25 span xmin + 500 to xmin + 750.
    const double x0 = e.xmin() + e.width() * tile.left();
    const double x1 = x0 + e.width() * tile.width();
    const double y1 = e.ymax() - e.height() * tile.top();
    const double y0 = y1 - e.height() * tile.height();
    // Three projected corners are enough: the lower edge gives the width and the turn, the left
    // edge the height. The picture is thus placed as a turned rectangle in project metres, not at
    // its Mercator size.
    const Point2 sw = at(x0, y0);
    const Point2 se = at(x1, y0);
    const Point2 nw = at(x0, y1);
    const std::size_t before = drawing.figures().size();
    drawing.figure(AERIAL, file.string(), sw, std::hypot(se[0] - sw[0], se[1] - sw[1]),
                   std::hypot(nw[0] - sw[0], nw[1] - sw[1]), std::atan2(se[1] - sw[1], se[0] - sw[0]), tile.file());
    // Compares the number of figures before and after, so a tile counts as placed only if the
    // drawing gained a figure.
    placed = placed || drawing.figures().size() > before;
  }
  return placed;
}

}  // namespace quembra::sheets
