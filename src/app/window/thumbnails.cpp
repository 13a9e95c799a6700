/*
 * Builds small pictures of a drawing sheet or a 3D model as lists of shapes, and paints those
 * lists. The functions draw_sheet and draw_model store their items in pixels, back to front, and
 * paint walks the list in that order, so later items cover earlier ones. Drawer converts from the
 * unit a helper works in, be it sheet millimetres, ground metres or plain pixels. Both builders
 * finish with an item tagged EDGE_TAG, which SheetView looks up to show that the pointer is over
 * the picture. Text is measured with the same face function that paints it, so measured and
 * painted sizes agree.
 */
#include "app/window/thumbnails.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/palette.hpp"
#include "app/sheet_preview.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/theme.hpp"
#include "core/text.hpp"
#include "package/package.hpp"

namespace quembra::app::window {

namespace {

QColor hex(const char* text) { return QColor(QString::fromLatin1(text)); }
const QColor SHADOW_GREY = hex("#8F8E87");

struct Rect {
  double x0, y0, x1, y1;
};

// Shapes in some unit, turned to pixels by `to`.
class Drawer {
 public:
  // The list is held by reference and must outlive the drawer, while the mapping is stored by
  // value.
  Drawer(DisplayList& items, std::function<QPointF(double, double)> to) : items_(items), to_(std::move(to)) {}

  // An invalid colour, QColor(), means no fill or no outline; paint tests for it.
  Item& rect(Rect r, QColor fill, QColor outline, double width = 1, std::vector<double> dash = {}) {
    return push({Item::Kind::rectangle, {}, {to_(r.x0, r.y0), to_(r.x1, r.y1)}, fill, outline, width, std::move(dash)});
  }
  Item& rect(const MmRect& r, QColor fill, QColor outline, double width = 1, std::vector<double> dash = {}) {
    return rect(Rect{r.x0, r.y0, r.x1, r.y1}, fill, outline, width, std::move(dash));
  }
  Item& oval(Rect r, QColor fill, QColor outline) {
    return push({Item::Kind::oval, {}, {to_(r.x0, r.y0), to_(r.x1, r.y1)}, fill, outline});
  }
  Item& polygon(const std::vector<std::pair<double, double>>& points, QColor fill, QColor outline, double width = 1) {
    Item item{Item::Kind::polygon};
    for (const auto& [x, y] : points) item.points.push_back(to_(x, y));
    item.fill = fill;
    item.outline = outline;
    item.width = width;
    return push(std::move(item));
  }
  // A line keeps its colour in outline, whereas text keeps its own in fill; paint reads them from
  // there.
  Item& line(const std::vector<std::pair<double, double>>& points, QColor colour, double width = 1,
             std::vector<double> dash = {}) {
    Item item{Item::Kind::line};
    for (const auto& [x, y] : points) item.points.push_back(to_(x, y));
    item.outline = colour;
    item.width = width;
    item.dash = std::move(dash);
    return push(std::move(item));
  }
  Item& text(double x, double y, const QString& words, double size, bool bold, QColor colour,
             Qt::Alignment anchor = Qt::AlignLeft | Qt::AlignVCenter, double wrap = 0) {
    Item item{Item::Kind::text};
    item.points = {to_(x, y)};
    item.text = words;
    item.size = size;
    item.bold = bold;
    item.fill = colour;
    item.anchor = anchor;
    item.wrap = wrap;
    return push(std::move(item));
  }
  // The reference lets a caller set a tag or flag on the item just added. Use it before the next
  // push, as growth of the list may move its items.
  Item& push(Item item) {
    items_.push_back(std::move(item));
    return items_.back();
  }

 private:
  DisplayList& items_;
  std::function<QPointF(double, double)> to_;
};

void block(Drawer& d) { d.rect(BLOCK_MM, qt(BLUE_TINT), qt(BLUE), 2); }

// An absent shape means there is no shadow to cast, and nothing is added.
void cast_shadow(Drawer& d, const Drawing& drawing) {
  const auto shape = shadow(drawing);
  if (!shape) return;
  std::vector<std::pair<double, double>> points;
  for (const MmPoint& p : *shape) points.emplace_back(p.x, p.y);
  d.polygon(points, hex("#C7C6C1"), QColor());
}

void courtyard(Drawer& d) {
  // The yard is 88 by 52 mm. Five upright lines divide it into six strips, and three level ones
  // fall 13 mm apart, at 95, 108 and 121.
  const Rect yard{90, 82, 178, 134};
  d.rect(yard, hex("#F6E2BE"), qt(SUN));
  for (int i = 1; i < 6; ++i) {
    const double x = yard.x0 + (yard.x1 - yard.x0) * i / 6;
    d.line({{x, yard.y0}, {x, yard.y1}}, hex("#E9C98F"));
  }
  for (int i = 1; i < 4; ++i) {
    const double y = yard.y0 + (yard.y1 - yard.y0) * i / 4;
    d.line({{yard.x0, y}, {yard.x1, y}}, hex("#E9C98F"));
  }
}

void schematic(Drawer& d, std::string_view study, const Drawing& drawing) {
  (void)study;
  d.rect(SITE_MM, hex("#FCFCFA"), SHADOW_GREY, 1, {3, 2});
  for (const MmRect& r : {MmRect{74, 48, 100, 70}, MmRect{170, 126, 190, 160}}) d.rect(r, hex("#EFEEEA"), SHADOW_GREY);
  const std::string& kind = drawing.kind();
  if (kind == APARTMENT_STATISTICS || kind == COMMUNAL_AREAS || kind == "Summary of Controls") {
    const Rect table{82, 58, 180, 150};
    d.rect(table, qt(SURFACE), qt(EDGE));
    d.line({{table.x0, 70}, {table.x1, 70}}, qt(INK));
    for (double y = 82; y < 146; y += 12) d.line({{table.x0 + 4, y}, {table.x1 - 4, y}}, qt(LINE));
    const double column = table.x0 + 0.55 * (table.x1 - table.x0);
    d.line({{column, table.y0}, {column, table.y1}}, qt(LINE));
  } else if (kind.starts_with("Apartments") && !drawing.azimuth()) {
    // The fills are indexed by flat, so FLATS_MM may hold at most six entries.
    const char* fills[] = {"#EBC27C", "#F6E2BE", "#FBF0DA", "#F6E2BE", "#E7E6E2", "#EBC27C"};
    for (std::size_t i = 0; i < FLATS_MM.size(); ++i) d.rect(FLATS_MM[i], hex(fills[i]), qt(EDGE));
  } else if (kind.starts_with("Apartments")) {
    // With an azimuth known, the flats in sun are worked out from the drawing, and the tag records
    // which state each one got.
    const std::vector<int> lit = lit_flats(drawing);
    for (int i = 0; i < static_cast<int>(FLATS_MM.size()); ++i) {
      const bool sunny = std::find(lit.begin(), lit.end(), i) != lit.end();
      d.rect(FLATS_MM[static_cast<std::size_t>(i)], sunny ? hex("#F6E2BE") : qt(SURFACE), sunny ? qt(SUN) : qt(EDGE))
          .tag = sunny ? "lit" : "flat";
    }
  } else if (kind == COMMUNAL_HOURLY) {
    courtyard(d);
    cast_shadow(d, drawing);
    block(d);
  } else if (kind == AREA_SHEET) {
    // Blanks the frame, covering the site and neighbours drawn above, before the table and tower
    // go in.
    d.rect(FRAME_MM, qt(SURFACE), QColor());
    d.line({{62, 36}, {102, 36}}, qt(INK));
    for (double y = 44; y < 164; y += 8) {
      d.line({{62, y}, {84, y}}, qt(EDGE));
      d.line({{94, y}, {120, y}}, qt(EDGE));
    }
    for (int n = 0; n < 13; ++n) {
      const bool podium = n < 2;
      // Storeys rise by 9 mm with a 2 mm gap: the lowest runs from 151 to 158, the thirteenth from
      // 43 to 50. The two podium storeys are 56 mm wide, the others 36.
      const Rect storey{podium ? 140.0 : 148.0, 160.0 - 9 * (n + 1), podium ? 196.0 : 184.0, 160.0 - 9 * n - 2};
      d.rect(storey, hex(podium ? "#DCCBF7" : "#FFF4A8"), qt(EDGE));
    }
  } else if (kind == "Context Analysis") {
    d.oval({131 - 62, 104 - 62, 131 + 62, 104 + 62}, QColor(), qt(BLUE)).dash = {4, 3};
    for (double y : {76.0, 136.0}) d.line({{54, y}, {208, y}}, hex("#D3D3D0"), 3);
    d.line({{175, 28}, {175, 180}}, hex("#D3D3D0"), 3);
    for (const MmRect& r :
         {MmRect{72, 46, 96, 66}, MmRect{108, 46, 136, 62}, MmRect{146, 46, 168, 64}, MmRect{72, 84, 94, 112},
          MmRect{182, 80, 194, 110}, MmRect{72, 128, 100, 160}, MmRect{118, 134, 150, 160}, MmRect{166, 126, 190, 160}})
      d.rect(r, hex("#E4E3DE"), SHADOW_GREY);
    block(d);
  } else if (kind == "Site Analysis") {
    d.rect(Rect{82, 62, 186, 134}, hex("#E8F0FC"), qt(BLUE), 2);
    d.rect(BLOCK_MM, QColor(), qt(BLUE), 1, {4, 2});
    d.line({{82, 55}, {186, 55}}, qt(HINT));
    d.line({{82, 52}, {82, 58}}, qt(HINT));
    d.line({{186, 52}, {186, 58}}, qt(HINT));
    d.polygon({{129, 83}, {139, 83}, {134, 96}}, qt(BLUE), QColor());
    d.oval({128, 75, 140, 87}, qt(BLUE), QColor());
    d.oval({131.8, 76.8, 136.2, 81.2}, qt(SURFACE), QColor());
  } else if (kind.starts_with("Communal open space")) {
    courtyard(d);
  } else if (kind == "Sun view") {
    d.polygon({{134, 66}, {168, 83}, {134, 100}, {100, 83}}, hex("#F4F3EE"), qt(INK));
    d.polygon({{100, 83}, {134, 100}, {134, 130}, {100, 113}}, hex("#C6C5BE"), qt(INK));
    d.polygon({{168, 83}, {134, 100}, {134, 130}, {168, 113}}, hex("#DEDDD6"), qt(INK));
  } else {
    // The shadow goes in before the block, so the block covers the part that lies under it.
    cast_shadow(d, drawing);
    block(d);
  }
}

void draw_drawing(DisplayList& items, std::string_view study, const Drawing& drawing, QRectF frame) {
  // The largest scale at which a square of 150 mm fits the frame, centred along the longer side. A
  // frame of 300 by 200 pixels gives 1.33 pixels to the millimetre and a left offset of 50.
  const double k = std::min(frame.width() / 150, frame.height() / 150);
  const double left = frame.x() + (frame.width() - 150 * k) / 2;
  const double top = frame.y() + (frame.height() - 150 * k) / 2;
  Drawer d(items,
           [=](double x, double y) { return QPointF(left + (x - FRAME_MM.x0) * k, top + (y - FRAME_MM.y0) * k); });
  schematic(d, study, drawing);
}

// Lays the text out in a box of the wrapping width and a height too great to matter, then returns
// the pixels it took.
double text_height(const QString& text, double size, bool bold, double wrap) {
  const QFontMetricsF metrics(face(size, bold));
  return metrics.boundingRect(QRectF(0, 0, wrap, 10000), Qt::TextWordWrap, text).height();
}

}  // namespace

QFont face(double size, bool bold) {
  QFont font(face_family());
  font.setPointSizeF(size);
  font.setBold(bold);
  return font;
}

// Measuring builds a font each time, so widths are kept for the life of the program. The key
// leaves out the family, so it counts on face_family giving the same answer throughout. The map
// has no lock: call this from one thread.
double wide(const QString& word, double size, bool bold) {
  static std::map<std::tuple<double, bool, QString>, double> measured;
  const auto key = std::make_tuple(size, bold, word);
  if (const auto found = measured.find(key); found != measured.end()) return found->second;
  const double width = QFontMetricsF(face(size, bold)).horizontalAdvance(word);
  measured.emplace(key, width);
  return width;
}

// Text wraps between words, so only the widest single word has to fit the column. The size falls a
// point at a time and stops at 4 or just below: from 5 it tries 5, then returns 4 without
// measuring, and a very long word may still overrun.
double fitting_size(const QString& text, double size, bool bold, double column) {
  const auto widest = [&](double at) {
    double most = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
      most = std::max(most, wide(word, at, bold));
    return most;
  };
  while (size > 4 && widest(size) > column) size -= 1;
  return size;
}

DisplayList draw_sheet(const Sheet& sheet, double width, double height, double block_mm) {
  (void)height;
  DisplayList items;
  // Pixels to the millimetre, taken from the width alone; the caller's height plays no part.
  // Positions below are in millimetres, font sizes in points.
  const double s = width / SHEET_MM_W;
  Drawer mm(items, [s](double x, double y) { return QPointF(x * s, y * s); });
  mm.rect(Rect{0, 0, SHEET_MM_W, SHEET_MM_H}, qt(SURFACE), QColor()).tag = "paper";

  std::vector<MmRect> frames;
  // A sheet of one cell or none uses the full frame. More cells share a grid that stops 11 mm
  // short of the title block.
  if (sheet.cells() <= 1) frames = {FRAME_MM};
  else frames = grid(sheet.cells(), MmRect{MARGIN_MM, MARGIN_MM, SHEET_MM_W - block_mm - 7 - 4, CELLS_BOTTOM_MM});
  const auto& drawings = sheet.drawings();
  // The loop runs over frames, not drawings: a frame without a drawing gets a dashed empty box,
  // and drawings beyond the last frame are not shown.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    MmRect cell = frames[i];
    if (i >= drawings.size()) {
      mm.rect(cell, QColor(), qt(LINE), 1, {3, 3}).tag = "empty";
      mm.text(cell.centre().x, cell.centre().y, QStringLiteral("empty"), 6, false, qt(HINT), Qt::AlignCenter);
      continue;
    }
    // In a grid the bottom 7 mm of a cell holds the time. Only the local copy of the cell shrinks,
    // so the drawing below is fitted above the caption.
    if (frames.size() > 1) {
      mm.rect(cell, QColor(), qt(LINE)).tag = "cell";
      mm.text(cell.x0 + 1.5, cell.y1 - 3.5, qt_text(drawings[i].time()), 6, false, qt(HINT)).tag = "time";
      cell.y1 -= 7;
    }
    draw_drawing(items, sheet.study(), drawings[i],
                 QRectF(cell.x0 * s, cell.y0 * s, cell.width() * s, cell.height() * s));
  }

  mm.text(10, 181, qt_text(core::ascii_upper(sheet.kind())), 10, true, qt(INK)).tag = "kind";
  // A sheet timed 9 am that is the second of three reads "9 am   (2 of 3)"; with neither a time
  // nor several parts, the line is left out.
  std::vector<std::string> second;
  if (!sheet.time().empty()) second.push_back(sheet.time());
  if (sheet.parts() > 1)
    second.push_back("(" + std::to_string(sheet.part()) + " of " + std::to_string(sheet.parts()) + ")");
  if (!second.empty()) mm.text(10, 192, qt_text(core::join(second, "   ")), 7, false, qt(BODY)).tag = "time line";
  // A time without an azimuth means the sun's direction is unknown, and the sheet says so in red.
  if (!sheet.time().empty() && !sheet.azimuth())
    mm.text(10, 201, QStringLiteral("Project location not set \u2014 no sun to draw"), 6, false, qt(RED)).tag =
        "no sun";

  // The title block down the right.
  const double left = SHEET_MM_W - block_mm;
  mm.rect(Rect{left, 0.5, 296.5, 209.5}, hex("#FBFBF9"), qt(LINE)).tag = "block";
  const double column_left = left + 3.5;
  const double column = block_mm - 7;
  // Shrinks the text to fit, places it, and returns its lower edge in millimetres so that what
  // follows can be set beneath it. Measuring is done in pixels, hence the column times s going in
  // and the division by s coming out.
  const auto set = [&](const QString& text, double size, bool bold, QColor colour, double top, const char* tag) {
    const double fitted_size = fitting_size(text, size, bold, column * s);
    mm.text(column_left, top, text, fitted_size, bold, colour, Qt::AlignLeft | Qt::AlignTop, column * s).tag = tag;
    return top + text_height(text, fitted_size, bold, column * s) / s;
  };
  const double product_bottom = set(qt_text(core::ascii_upper(package::PRODUCT)), 5, true, qt(INK), 5, "product");
  const double rule = product_bottom + 2 / s;
  mm.line({{column_left, rule}, {column_left + column, rule}}, qt(LINE));
  // The north sign sits at 38 mm unless a wrapped product name pushes it down: a name ending at 10
  // leaves it there, one ending at 15 moves it to 41.
  const double north_y = std::max(38.0, product_bottom + 26);
  const double north_x = left + block_mm / 2;
  mm.oval({north_x - 7, north_y - 7, north_x + 7, north_y + 7}, qt(SURFACE), qt(EDGE)).tag = "north";
  mm.polygon({{north_x, north_y - 6},
              {north_x + 2.6, north_y + 2.4},
              {north_x, north_y + 0.6},
              {north_x - 2.6, north_y + 2.4}},
             qt(INK), QColor());
  mm.text(north_x, north_y - 12, QStringLiteral("N"), 6, false, qt(INK), Qt::AlignCenter);
  int k = 0;
  // Thirteen grey lines stand for text; the remainder by 3 shortens them by 0, 6 and 12 mm in turn
  // for a ragged right edge.
  for (double y = 62; y < 140; y += 6, ++k)
    mm.line({{column_left, y}, {column_left + column - (k % 3) * 6, y}}, hex("#E7E6E2")).tag = "placeholder";
  mm.line({{column_left, 146}, {column_left + column, 146}}, qt(LINE));
  set(qt_text(sheet.scale().empty() ? std::string{"no scale"} : sheet.scale()), 8, true, qt(INK), 149, "scale");
  mm.line({{column_left, 163}, {column_left + column, 163}}, qt(LINE));
  mm.text(column_left, 201, qt_text(sheet.number()), 9, true, qt(BLUE_DEEP), Qt::AlignLeft | Qt::AlignBottom).tag =
      "number";

  // Added last so that nothing covers the outline, and tagged so that SheetView::edge can find it.
  Item& edge = mm.rect(Rect{0, 0, SHEET_MM_W, SHEET_MM_H}, QColor(), qt(EDGE));
  edge.tag = EDGE_TAG;
  return items;
}

namespace {

// The model thumbnail's isometric view of ground metres, w / 34 pixels to the metre.
struct Isometric {
  double w, h, k;
  QPointF operator()(double x, double y, double z) const {
    // The factors are the cosine and sine of 30 degrees. At 340 pixels wide k is 10, so one metre
    // along x moves a point 8.66 right and 5 down, one along y 8.66 left and 5 down, and one of
    // height 10 up.
    return QPointF(w / 2 + (x - y) * 0.866 * k, 0.4 * h + (x + y) * 0.5 * k - z * k);
  }
};

// The ground square, its contour lines and the dashed ring around the site.
void model_ground(DisplayList& items, const Isometric& project) {
  Drawer ground(items, [&](double x, double y) { return project(x, y, 0); });
  const double g = 11.5;
  ground.polygon({{-g, -g}, {g, -g}, {g, g}, {-g, g}}, hex("#EEF0E8"), SHADOW_GREY).tag = "ground";
  for (const auto& [level, wobble] :
       {std::pair{-7.0, 1.2}, std::pair{-3.5, 0.6}, std::pair{4.0, -0.8}, std::pair{8.0, 0.4}}) {
    // Each contour has 13 points from -11.5 to 11.5 metres, tilted by the 0.15 term and bent by
    // the sine; paint rounds the corners because smooth is set.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 12; ++i) {
      const double x = -g + i * 23.0 / 12;
      points.emplace_back(x, level + wobble * std::sin(0.9 * i) - 0.15 * x);
    }
    ground.line(points, hex("#CBD0BE")).smooth = true;
  }
  // A circle of 10.58 metres, which the projection turns into an ellipse. The first point is not
  // repeated at the end, since closed makes paint join the last to the first.
  std::vector<std::pair<double, double>> ring;
  for (int i = 0; i < 48; ++i) {
    const double a = 2 * std::numbers::pi * i / 48;
    ring.emplace_back(0.92 * g * std::cos(a), 0.92 * g * std::sin(a));
  }
  Item& circle = ground.line(ring, qt(BLUE), 1, {4, 3});
  circle.smooth = true;
  circle.closed = true;
  circle.tag = "ring";
}

struct Block {
  double x0, y0, x1, y1, z;
  bool site;
};

// The neighbours and the site, back to front; the site is listed last, so a tie
// leaves it in front.
std::vector<Block> model_blocks() {
  std::vector<Block> blocks{
      {-9, -9, -5.5, -5, 1.2, false},    {-3.5, -9.5, 1.5, -6.5, 0.9, false}, {3.5, -9, 8.5, -5.5, 1.6, false},
      {-9.5, -2.5, -6, 2.5, 0.8, false}, {5.5, -2, 9.5, 3, 2.2, false},       {-9, 4.5, -4.5, 9, 1.0, false},
      {-2, 5.5, 2.5, 9.5, 1.4, false},   {4.5, 5, 9, 9, 0.7, false},          {-2.5, -2.5, 2.5, 2.5, 2.4, true}};
  // Screen height falls as x + y grows, so the sum of the near corner's coordinates serves as
  // depth. The block at -9, -9 sums to -18 and is drawn first, the one at 4.5, 5 sums to 9.5 and
  // is drawn last, and the site at -5 comes between.
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const Block& a, const Block& b) { return a.x0 + a.y0 < b.x0 + b.y0; });
  return blocks;
}

struct FaceLook {
  QColor top, front, side, edge;
  std::vector<double> dash;
  const char* tag;
};

// A block's three seen faces: front, side, then top.
void faces(DisplayList& items, const Isometric& project, const Block& b, const FaceLook& look) {
  const auto poly = [&](std::vector<QPointF> points, QColor fill) {
    Item item{Item::Kind::polygon};
    item.points = std::move(points);
    item.fill = fill;
    item.outline = look.edge;
    item.dash = look.dash;
    item.tag = look.tag;
    items.push_back(std::move(item));
  };
  // Larger x and y lie nearer the viewer, so the walls seen are those at y1 and x1. A look with
  // invalid colours leaves the faces open and draws only their edges.
  poly({project(b.x0, b.y1, 0), project(b.x1, b.y1, 0), project(b.x1, b.y1, b.z), project(b.x0, b.y1, b.z)},
       look.front);
  poly({project(b.x1, b.y0, 0), project(b.x1, b.y1, 0), project(b.x1, b.y1, b.z), project(b.x1, b.y0, b.z)}, look.side);
  poly({project(b.x0, b.y0, b.z), project(b.x1, b.y0, b.z), project(b.x1, b.y1, b.z), project(b.x0, b.y1, b.z)},
       look.top);
}

// A neighbour, and on the future model the envelope the controls allow near the site.
void neighbour(DisplayList& items, const Isometric& project, const Block& b, bool future) {
  faces(items, project, b, {hex("#F4F3EE"), hex("#C6C5BE"), hex("#DEDDD6"), qt(INK), {}, "block"});
  // The test takes the larger of the two distances from the block's centre to the origin. The
  // block from -9, -9 to -5.5, -5 has its centre at 7.25 and gets an envelope, 0.3 in on each side
  // and 1.6 higher; the one with its centre at exactly 8 gets none.
  if (future && std::max(std::abs(b.x0 + b.x1), std::abs(b.y0 + b.y1)) / 2 < 8)
    faces(items, project, {b.x0 + 0.3, b.y0 + 0.3, b.x1 - 0.3, b.y1 - 0.3, b.z + 1.6, false},
          {QColor(), QColor(), QColor(), qt(BLUE), {3, 2}, "envelope"});
}

// The site's two seen walls in bands of sun, its outline over them and the sun.
void banded_site(DisplayList& items, const Isometric& project, const Block& b) {
  const char* bands[] = {"#EBC27C", "#F6E2BE", "#FBF0DA", "#E7E6E2"};
  for (int i = 0; i < 4; ++i) {
    const double xa = b.x0 + (b.x1 - b.x0) * i / 4, xb = b.x0 + (b.x1 - b.x0) * (i + 1) / 4;
    Item strip{Item::Kind::polygon};
    strip.points = {project(xa, b.y1, 0), project(xb, b.y1, 0), project(xb, b.y1, b.z), project(xa, b.y1, b.z)};
    strip.fill = hex(bands[i]);
    strip.tag = "band";
    // A copy is stored, so the same strip can be given new points and a new fill for the second
    // wall.
    items.push_back(strip);
    const double ya = b.y0 + (b.y1 - b.y0) * i / 4, yb = b.y0 + (b.y1 - b.y0) * (i + 1) / 4;
    strip.points = {project(b.x1, ya, 0), project(b.x1, yb, 0), project(b.x1, yb, b.z), project(b.x1, ya, b.z)};
    // The side wall runs from right to left on the screen as y grows, so its bands are taken in
    // reverse. Both walls then show the four colours in the same order from left to right.
    strip.fill = hex(bands[3 - i]);
    items.push_back(strip);
  }
  // Only the top is filled; the two walls stay open so that the bands drawn before remain visible
  // inside the outline.
  faces(items, project, b, {hex("#F6E2BE"), QColor(), QColor(), qt(SUN), {}, "site"});
  const QPointF sun = project(b.x1 + 2.5, b.y0 - 4, b.z + 2.5);
  Item disc{Item::Kind::oval};
  // The sun's place follows the model's scale, but its radius stays at 7 pixels at any size.
  disc.points = {sun - QPointF(7, 7), sun + QPointF(7, 7)};
  disc.fill = qt(SUN);
  disc.tag = "sun";
  items.push_back(disc);
}

// The sheet's kind, what it shows, and the edge.
void model_captions(DisplayList& items, const Sheet& sheet, double w, double h) {
  const bool facade = sheet.kind() == FACADE_MODEL;
  const bool future = sheet.kind() == FUTURE_MODEL;
  // These captions are placed straight in pixels, so the mapping returns its input.
  Drawer px(items, [](double x, double y) { return QPointF(x, y); });
  px.text(10, 0.875 * h, qt_text(core::ascii_upper(sheet.kind())), 10, true, qt(INK)).tag = "kind";
  const std::string shows = facade   ? "the building's skin, banded by hours of sun"
                            : future ? "the envelopes the controls allow around the site"
                                     : "terrain and neighbours, in 3D";
  px.text(10, 0.935 * h, qt_text(sheet.day().empty() ? shows : sheet.day() + " \u00b7 " + shows), 7, false, qt(BODY))
      .tag = "shows";
  // Without fill or outline the edge is invisible until the pointer enters and SheetView::edge
  // colours it.
  px.rect(Rect{0, 0, w, h}, QColor(), QColor()).tag = EDGE_TAG;
}

}  // namespace

DisplayList draw_model(const Sheet& sheet, double w, double h) {
  DisplayList items;
  const Isometric project{w, h, w / 34};
  model_ground(items, project);
  const bool facade = sheet.kind() == FACADE_MODEL;
  const bool future = sheet.kind() == FUTURE_MODEL;
  // The blocks come sorted by depth, and each is added whole before the next, so a nearer one
  // covers those behind it. Of the three model kinds, only the facade changes the site and only
  // the future one changes the neighbours.
  for (const Block& b : model_blocks()) {
    if (!b.site) neighbour(items, project, b, future);
    else if (facade) banded_site(items, project, b);
    else faces(items, project, b, {qt(BLUE_TINT), hex("#9DBDEB"), hex("#C3D7F5"), qt(BLUE), {}, "site"});
  }
  model_captions(items, sheet, w, h);
  return items;
}

void paint(QPainter& painter, const DisplayList& items) {
  painter.setRenderHint(QPainter::Antialiasing);
  for (const Item& item : items) {
    QPen pen = item.outline.isValid() ? QPen(item.outline, item.width) : QPen(Qt::NoPen);
    if (!item.dash.empty() && item.outline.isValid()) {
      QList<qreal> pattern;
      // Dashes are stored in pixels: 3 and 2 at width 2 become 1.5 and 1 pen widths, which paint
      // as 3 and 2 again. A width below 1 divides by 1.
      for (double d : item.dash) pattern << d / std::max(item.width, 1.0);  // the toolkit counts pen widths
      pen.setDashPattern(pattern);
    }
    painter.setPen(pen);
    // For text the fill is the ink, set as the pen further down, so it must not become a brush.
    painter.setBrush(item.fill.isValid() && item.kind != Item::Kind::text ? QBrush(item.fill) : QBrush(Qt::NoBrush));
    switch (item.kind) {
      case Item::Kind::rectangle: painter.drawRect(QRectF(item.points[0], item.points[1])); break;
      case Item::Kind::oval: painter.drawEllipse(QRectF(item.points[0], item.points[1])); break;
      case Item::Kind::polygon: painter.drawPolygon(item.points.data(), static_cast<int>(item.points.size())); break;
      case Item::Kind::line: {
        // A curve needs three points; shorter lines are drawn straight. The closed flag counts
        // only on the smooth path.
        if (!item.smooth || item.points.size() < 3) {
          painter.drawPolyline(item.points.data(), static_cast<int>(item.points.size()));
          break;
        }
        // A quadratic B-spline: the points are controls, the curve runs through their midpoints.
        const auto& p = item.points;
        const auto mid = [](QPointF a, QPointF b) { return (a + b) / 2; };
        QPainterPath path;
        const std::size_t n = p.size();
        if (item.closed) {
          // Starts midway between the last point and the first, which is also where the final
          // curve ends, so the loop closes without a corner.
          path.moveTo(mid(p[n - 1], p[0]));
          for (std::size_t i = 0; i < n; ++i) path.quadTo(p[i], mid(p[i], p[(i + 1) % n]));
        } else {
          path.moveTo(p[0]);
          // An open curve starts at the first point and ends at the last exactly. With three
          // points there is a single curve, the middle point being its control.
          for (std::size_t i = 1; i + 1 < n; ++i) path.quadTo(p[i], i + 2 == n ? p[n - 1] : mid(p[i], p[i + 1]));
        }
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        break;
      }
      case Item::Kind::text: {
        painter.setFont(face(item.size, item.bold));
        painter.setPen(item.fill.isValid() ? item.fill : QColor(Qt::black));
        const QPointF at = item.points[0];
        // Wrapped text takes its point as the top left corner; its anchor and angle are not used.
        if (item.wrap > 0) {
          painter.drawText(QRectF(at.x(), at.y(), item.wrap, 10000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                           item.text);
          break;
        }
        painter.save();
        painter.translate(at);
        // The painter turns clockwise for positive angles, so the sign makes the item's angle
        // count anticlockwise. Moving the origin first makes the text turn about its own anchor
        // point.
        painter.rotate(-item.angle);
        const QSizeF size = QFontMetricsF(painter.font()).size(Qt::TextSingleLine, item.text);
        double x = 0, y = 0;
        // The anchor says which part of the text lies on the point: centred text 40 wide starts at
        // -20, right-aligned at -40, and anything else at 0.
        if (item.anchor & Qt::AlignHCenter) x = -size.width() / 2;
        else if (item.anchor & Qt::AlignRight) x = -size.width();
        if (item.anchor & Qt::AlignVCenter) y = -size.height() / 2;
        else if (item.anchor & Qt::AlignBottom) y = -size.height();
        // The extra pixel leaves room for rounding in the measured width.
        painter.drawText(QRectF(x, y, size.width() + 1, size.height()), Qt::AlignLeft | Qt::AlignTop, item.text);
        painter.restore();
        break;
      }
    }
  }
}

SheetView::SheetView(QWidget* parent, DisplayList items, bool paper, std::function<void(bool)> hovered)
    : QWidget(parent), items_(std::move(items)), paper_(paper), hovered_(std::move(hovered)) {
  setFocusPolicy(Qt::NoFocus);
}

void SheetView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), qt(CHROME));
  paint(painter, items_);
}

// Changes only the items tagged as edge. When the pointer leaves, a paper sheet gets its thin grey
// outline back, while any other picture returns to an invalid colour and so to no outline.
void SheetView::edge(bool hover) {
  for (Item& item : items_) {
    if (item.tag != EDGE_TAG) continue;
    item.outline = hover ? qt(BLUE) : paper_ ? qt(EDGE) : QColor();
    item.width = hover ? 2 : 1;
  }
  update();
}

void SheetView::enterEvent(QEnterEvent*) {
  edge(true);
  // The callback is optional, and it runs after the edge has been changed.
  if (hovered_) hovered_(true);
}

void SheetView::leaveEvent(QEvent*) {
  edge(false);
  if (hovered_) hovered_(false);
}

}  // namespace quembra::app::window
