// One motif per icon, drawn on the 16-cell grid; the same motif at every size.
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "art.hpp"

namespace quembra::icon_art {

namespace {

using app::BLUE;
using app::BLUE_DEEP;
using app::BLUE_EDGE;
using app::BLUE_TINT;
using app::BODY;
using app::EDGE;
using app::HINT;
using app::RED;
using app::SUN;
using app::SURFACE;

// The palette is converted once, and the motifs share these values, so a palette change reaches
// them all without touching a drawing.
const QColor ink = qt(BODY);
const QColor blue = qt(BLUE);
const QColor deep = qt(BLUE_DEEP);
const QColor tint = qt(BLUE_TINT);
const QColor pale = qt(BLUE_EDGE);
const QColor sun = qt(SUN);
const QColor red = qt(RED);
const QColor grey = qt(EDGE);
const QColor hint = qt(HINT);
const QColor white = qt(SURFACE);

// Both corners are inclusive and the outline runs on the outer cells of the fill, so the fill has
// to come first or it would hide the outline.
void sheet(Art& a, int x0, int y0, int x1, int y1) {
  a.fill(x0, y0, x1, y1, white);
  a.box(x0, y0, x1, y1, ink);
}
// Two flat diamonds, the lower one first. They overlap between rows 7 and 8.5, where the upper one
// hides the back of the lower. The colour passed in affects the upper one alone, and callers put
// their own mark over it.
void layers(Art& a, QColor top) {
  a.shape({{1, 10}, {7.5, 13}, {14, 10}, {7.5, 7}}, tint, ink);
  a.shape({{1, 5.5}, {7.5, 8.5}, {14, 5.5}, {7.5, 2.5}}, top, ink);
}
// The step from (6, 3) to (7.5, 5) makes the tab. The body below it spans rows 5 to 13, which is
// the room callers have for a mark.
void folder(Art& a) { a.shape({{1, 3}, {6, 3}, {7.5, 5}, {14, 5}, {14, 13}, {1, 13}}, tint, ink); }
// The round parts centre on 7.5, the middle of cells 0 to 15, while the hands start at the whole
// cell 7 so that the upright one stays crisp.
void clock(Art& a) {
  a.disc(7.5, 7.5, 6.5, white);
  a.circle(7.5, 7.5, 6.5, ink);
  a.line(7, 4, 7, 7, ink);
  a.line(7, 7, 10, 9, blue);
}
// The blue band covers the top of the sheet's outline, and the two rings then cross the band's
// upper edge, so the three steps depend on their order. Rows 5 to 13 stay free for the callers'
// marks.
void calendar(Art& a) {
  sheet(a, 1, 2, 14, 14);
  a.fill(1, 2, 14, 4, blue);
  a.line(4, 1, 4, 3, ink);
  a.line(11, 1, 11, 3, ink);
}
// Built up from the base row: the walls rise 5 cells and the roof 4 more. With x from 1 to 7 and
// base 14, the eaves are at row 9 and the peak is at (4, 5).
void house(Art& a, int x0, int x1, int base, QColor body) {
  // Dividing by 2.0 keeps the half cell, so a house from 2 to 13 has its peak at 7.5 and stays
  // symmetrical.
  const double mid = (x0 + x1) / 2.0;
  a.shape({{double(x0), base - 5.0},
           {mid, base - 9.0},
           {double(x1), base - 5.0},
           {double(x1), double(base)},
           {double(x0), double(base)}},
          body, ink);
}
// Needs at least one cell, since the count is a divisor.
void grid(Art& a, int cells) {
  a.fill(1, 1, 14, 14, white);
  for (int i = 0; i <= cells; ++i) {
    // Multiplying before dividing keeps the lines on whole cells and makes the last one land on
    // 14. Three cells give lines at 1, 5, 9 and 14; five give 1, 3, 6, 8, 11 and 14. Spacing may
    // differ by a cell, which is the price of crisp lines.
    const int at = 1 + (13 * i) / cells;
    a.line(at, 1, at, 14, ink);
    a.line(1, at, 14, at, ink);
  }
}
void sun_disc(Art& a, double cx, double cy, double r) { a.disc(cx, cy, r, sun); }
// Eight spokes, 45 degrees apart, from the inner radius to the outer. An inner radius larger than
// the disc leaves a gap around it: the analysis icon has a disc of 3.5 and spokes from 5 to 7.
void rays(Art& a, double cx, double cy, double inner, double outer) {
  for (int i = 0; i < 8; ++i) {
    const double angle = i * 3.14159265358979 / 4;
    // An open polygon of two points is a smoothed stroke, which suits the slanting spokes. Filled,
    // it would have no area.
    a.polygon({{cx + inner * std::cos(angle), cy + inner * std::sin(angle)},
               {cx + outer * std::cos(angle), cy + outer * std::sin(angle)}},
              sun, false);
  }
}
// The horizon and the arc are fixed and the sun alone moves, by its height above row 13. Heights
// of 3, 5.5 and 8.5 put its centre at rows 10, 7.5 and 4.5. It is drawn last, so it hides the arc
// where they meet.
void day(Art& a, double height) {
  a.line(1, 13, 14, 13, ink);
  a.arc(7.5, 13, 6.5, 0, 180, grey);
  sun_disc(a, 7.5, 13 - height, 2.2);
}
void floppy(Art& a) {
  a.shape({{1, 1}, {12, 1}, {14, 3}, {14, 14}, {1, 14}}, tint, ink);
  a.fill(4, 1, 10, 5, ink);
  a.fill(4, 9, 11, 14, white);
  a.box(4, 9, 11, 14, ink);
}
// The shaft runs from y0 to the tip at y1, so y1 must be the smaller, rows growing downwards. The
// head reaches 2.5 cells to either side and back: a tip at (7, 4) has its wings at (4.5, 6.5) and
// (9.5, 6.5).
void arrow_up(Art& a, double x, double y0, double y1, QColor colour) {
  a.line(x, y0, x, y1, colour);
  a.polygon({{x - 2.5, y1 + 2.5}, {x, y1}, {x + 2.5, y1 + 2.5}}, colour, false);
}
void eye(Art& a) {
  a.shape({{0.5, 7.5}, {4, 4}, {7.5, 3}, {11, 4}, {14.5, 7.5}, {11, 11}, {7.5, 12}, {4, 11}}, white, ink);
  a.disc(7.5, 7.5, 2.6, blue);
}
// The walls at column 7 and row 9 leave two rooms above and one wide room below. The icons built
// on this place their fills by those numbers, so moving a wall means moving their fills too.
void plan(Art& a) {
  sheet(a, 1, 1, 14, 14);
  a.line(7, 1, 7, 9, ink);
  a.line(1, 9, 14, 9, ink);
}
// Both states share one outline, so the box does not shift when it is toggled; the colours and the
// tick are what differ. The corners are cut by one cell.
void tick_box(Art& a, bool on) {
  a.shape({{0.5, 1.5}, {1.5, 0.5}, {13.5, 0.5}, {14.5, 1.5}, {14.5, 13.5}, {13.5, 14.5}, {1.5, 14.5}, {0.5, 13.5}},
          on ? blue : white, on ? deep : grey);
  if (on) {
    a.polyline({{3.5, 7.5}, {6, 10}, {11, 4.5}}, white);
  }
}

using Motif = std::function<void(Art&)>;

// Built on the first call and kept. An entry is either a lambda or one of the named helpers above,
// when the helper is the whole drawing. Names must be unique: the map keeps the first of two equal
// keys and drops the second without a word.
const std::map<std::string, Motif, std::less<>>& motifs() {
  static const std::map<std::string, Motif, std::less<>> table{
      {"general",
       [](Art& a) {
         for (int row : {3, 7, 11}) a.line(1, row, 14, row, ink);
         // The knobs are three cells tall and centred on their rows: 2 to 4 around row 3, 6 to 8
         // around 7, 10 to 12 around 11. They follow the lines so that they cover them.
         a.fill(3, 2, 5, 4, blue);
         a.fill(9, 6, 11, 8, blue);
         a.fill(5, 10, 7, 12, blue);
       }},
      {"model",
       [](Art& a) {
         a.polygon({{7.5, 1}, {14, 4.5}, {7.5, 8}, {1, 4.5}}, tint);
         a.polygon({{1, 4.5}, {7.5, 8}, {7.5, 14}, {1, 10.5}}, pale);
         // The faces are filled without edges and the outline is added in one go, so shared edges
         // are not stroked twice or half hidden by a neighbouring fill. The right face has no fill
         // and shows the background.
         a.polygon({{7.5, 1}, {14, 4.5}, {14, 10.5}, {7.5, 14}, {1, 10.5}, {1, 4.5}}, ink, false);
         a.polygon({{1, 4.5}, {7.5, 8}, {14, 4.5}}, ink, false);
         a.line(7, 8, 7, 14, ink);
       }},
      {"site",
       [](Art& a) {
         a.shape({{1, 4}, {10, 1}, {14, 9}, {5, 14}}, tint, ink);
         a.disc(7.5, 7.5, 2, blue);
       }},
      {"analysis",
       [](Art& a) {
         sun_disc(a, 7.5, 7.5, 3.5);
         rays(a, 7.5, 7.5, 5, 7);
       }},
      {"shadow",
       [](Art& a) {
         a.shape({{6, 13}, {14, 13}, {11, 8}, {6, 8}}, qt(app::MUTED), grey);
         // The block is drawn over the left end of its shadow, which begins at the block's right
         // side, column 6, so no gap shows between them.
         a.fill(2, 4, 6, 13, tint);
         a.box(2, 4, 6, 13, ink);
         sun_disc(a, 12, 2.5, 2);
       }},
      {"views", eye},
      {"yield",
       [](Art& a) {
         a.line(1, 14, 14, 14, ink);
         a.fill(2, 9, 4, 13, pale);
         a.fill(6, 5, 8, 13, blue);
         a.fill(10, 2, 12, 13, deep);
       }},
      {"facade",
       [](Art& a) {
         sheet(a, 2, 1, 13, 14);
         // Three rows by two columns of windows, each two cells square.
         for (int y : {3, 7, 10})
           for (int x : {4, 9}) a.fill(x, y, x + 1, y + 1, blue);
       }},
      {"apartments",
       [](Art& a) {
         a.fill(1, 1, 14, 14, white);
         a.box(1, 1, 14, 14, ink);
         a.line(8, 1, 8, 14, ink);
         a.line(1, 8, 8, 8, ink);
         // The tint starts a cell inside the walls at 8, 1 and 14, so it can follow them without
         // hiding one.
         a.fill(9, 2, 13, 13, tint);
       }},
      {"communal",
       [](Art& a) {
         a.line(7, 10, 7, 14, ink);
         a.disc(7.5, 6, 5, tint);
         a.circle(7.5, 6, 5, ink);
       }},
      {"site_analysis",
       [](Art& a) {
         a.shape({{1, 2}, {5.5, 1}, {9.5, 2}, {14, 1}, {14, 13}, {9.5, 14}, {5.5, 13}, {1, 14}}, tint, ink);
         a.line(5, 1, 5, 13, ink);
         a.line(9, 2, 9, 14, ink);
       }},
      {"subset",
       [](Art& a) {
         a.box(1, 1, 9, 9, ink);
         // This fill hides the corner of the first box where the two overlap, cells 6 to 9, and so
         // puts the second square in front.
         a.fill(6, 6, 14, 14, tint);
         a.box(6, 6, 14, 14, blue);
       }},
      {"being_tested",
       [](Art& a) {
         // Dashes of two cells with a gap of one: 1-2, 4-5, 7-8, 10-11 and 13-14. The last dash
         // ends on the corner cell, so the four sides meet.
         for (int i = 1; i < 14; i += 3) {
           a.line(i, 1, std::min(i + 1, 14), 1, blue);
           a.line(i, 14, std::min(i + 1, 14), 14, blue);
           a.line(1, i, 1, std::min(i + 1, 14), blue);
           a.line(14, i, 14, std::min(i + 1, 14), blue);
         }
         a.fill(5, 5, 10, 10, tint);
       }},
      {"address",
       [](Art& a) {
         a.polygon({{7.5, 14.5}, {3, 8}, {2.5, 5.5}, {4, 2}, {7.5, 0.5}, {11, 2}, {12.5, 5.5}, {12, 8}}, blue);
         // The hole is painted white, not cut out, so it looks the same on any background.
         a.disc(7.5, 5.5, 2, white);
       }},
      {"title_block_width",
       [](Art& a) {
         sheet(a, 1, 1, 14, 11);
         a.fill(11, 1, 14, 11, tint);
         a.line(11, 1, 11, 11, ink);
         a.line(9, 14, 14, 14, blue);
       }},
      {"sheets",
       [](Art& a) {
         a.shape({{2, 1}, {10, 1}, {13, 4}, {13, 14}, {2, 14}}, white, ink);
         a.line(4, 6, 10, 6, grey);
         a.line(4, 9, 10, 9, grey);
       }},
      {"prefix",
       [](Art& a) {
         a.shape({{1, 4}, {10, 4}, {14, 7.5}, {10, 11}, {1, 11}}, tint, ink);
         a.line(4, 6, 4, 9, deep);
         a.line(6, 6, 6, 9, deep);
       }},
      {"group",
       [](Art& a) {
         folder(a);
         a.line(4, 8, 11, 8, ink);
         a.line(4, 10, 11, 10, ink);
       }},
      {"wait",
       [](Art& a) {
         // The outline passes through (7.5, 7.5) twice, which pinches one polygon into two
         // triangles.
         a.shape({{3, 1}, {12, 1}, {7.5, 7.5}, {12, 14}, {3, 14}, {7.5, 7.5}}, tint, ink);
         a.polygon({{5, 13}, {10, 13}, {7.5, 10}}, sun);
       }},
      {"table",
       [](Art& a) {
         sheet(a, 1, 2, 14, 13);
         a.fill(1, 2, 14, 5, tint);
         a.line(1, 5, 14, 5, ink);
         a.line(1, 9, 14, 9, ink);
         a.line(6, 2, 6, 13, ink);
       }},
      {"storey_datum",
       [](Art& a) {
         a.line(1, 2, 14, 2, ink);
         a.line(1, 13, 14, 13, ink);
         arrow_up(a, 7, 11, 4, blue);
       }},
      {"custom_day",
       [](Art& a) {
         calendar(a);
         a.fill(8, 8, 11, 11, sun);
       }},
      {"year",
       [](Art& a) {
         calendar(a);
         for (int y : {7, 10})
           for (int x : {3, 6, 9, 12}) a.fill(x, y, x, y, ink);
       }},
      {"combination",
       [](Art& a) {
         layers(a, white);
         a.polyline({{9, 5}, {11, 7}, {14, 3}}, blue);
       }},
      {"also_export",
       [](Art& a) {
         layers(a, white);
         a.disc(7.5, 5.5, 1.8, blue);
       }},
      {"neighbours",
       [](Art& a) {
         house(a, 1, 7, 14, tint);
         // Columns 1 to 7 and 8 to 14 make two houses of equal width that stand side by side
         // without overlapping.
         house(a, 8, 14, 14, white);
       }},
      {"keep_off",
       [](Art& a) {
         layers(a, white);
         a.line(2, 14, 13, 1, red);
       }},
      {"facade_layers",
       [](Art& a) {
         sheet(a, 1, 1, 14, 14);
         a.fill(1, 4, 14, 5, pale);
         a.fill(1, 9, 14, 10, blue);
       }},
      {"skin_cell",
       [](Art& a) {
         grid(a, 2);
         a.fill(2, 2, 7, 7, tint);
       }},
      {"zones",
       [](Art& a) {
         a.shape({{1, 1}, {14, 1}, {14, 9}, {8, 9}, {8, 14}, {1, 14}}, tint, blue);
       }},
      {"balcony",
       [](Art& a) {
         a.fill(1, 1, 14, 7, tint);
         a.box(1, 1, 14, 7, ink);
         a.line(1, 13, 14, 13, ink);
         for (int x : {1, 5, 9, 14}) a.line(x, 9, x, 13, ink);
       }},
      {"glazing",
       [](Art& a) {
         a.fill(2, 1, 13, 14, tint);
         a.box(2, 1, 13, 14, ink);
         a.line(7, 1, 7, 14, ink);
         a.line(2, 7, 13, 7, ink);
       }},
      {"plan_times", clock},
      {"communal_window",
       [](Art& a) {
         clock(a);
         a.fill(10, 11, 14, 14, tint);
         a.box(10, 11, 14, 14, ink);
       }},
      {"threshold",
       [](Art& a) {
         a.line(1, 8, 14, 8, red);
         // The first bar starts at row 10 and stays below the line at row 8. The other two start
         // at rows 5 and 2 and cover the line where they cross it.
         a.fill(2, 10, 4, 14, pale);
         a.fill(6, 5, 8, 14, blue);
         a.fill(10, 2, 12, 14, deep);
       }},
      {"height",
       [](Art& a) {
         a.line(3, 1, 12, 1, ink);
         a.line(3, 14, 12, 14, ink);
         arrow_up(a, 7, 12, 3, blue);
       }},
      {"grid", [](Art& a) { grid(a, 3); }},
      {"always_there", [](Art& a) { house(a, 2, 13, 14, pale); }},
      {"ground_plane",
       [](Art& a) {
         a.shape({{4, 5}, {15, 5}, {11, 13}, {0, 13}}, tint, ink);
       }},
      {"ground_cut",
       [](Art& a) {
         a.shape({{4, 2}, {15, 2}, {11, 8}, {0, 8}}, tint, ink);
         a.line(1, 12, 14, 12, red);
       }},
      {"storey_draw",
       [](Art& a) {
         a.line(1, 13, 14, 13, ink);
         a.polygon({{3, 11}, {11, 3}, {13, 5}, {5, 13}, {2.5, 13.5}}, blue);
       }},
      {"pen_set",
       [](Art& a) {
         // Each pen is three cells wide with one cell between: columns 2-4, 6-8 and 10-12, from
         // the darkest blue to the palest.
         for (int i = 0; i < 3; ++i) a.fill(2 + 4 * i, 2, 4 + 4 * i, 14, i == 0 ? deep : i == 1 ? blue : pale);
       }},
      {"override",
       [](Art& a) {
         a.disc(7.5, 7.5, 6.5, white);
         a.polygon({{7.5, 1}, {10, 1.5}, {12.5, 3}, {14, 7.5}, {12.5, 12}, {10, 13.5}, {7.5, 14}}, blue);
         // The half is a polygon whose corners only roughly follow the circle, so the ring goes on
         // last and covers its facets.
         a.circle(7.5, 7.5, 6.5, ink);
       }},
      {"layers_from",
       [](Art& a) {
         layers(a, tint);
         a.polygon({{11, 14}, {15, 11}, {11, 8}}, blue);
       }},
      {"scale",
       [](Art& a) {
         a.shape({{0.5, 9}, {9, 0.5}, {14.5, 6}, {6, 14.5}}, tint, ink);
         a.line(5, 5, 7, 7, ink);
         a.line(8, 2, 10, 4, ink);
         a.line(2, 8, 4, 10, ink);
       }},
      {"radius",
       [](Art& a) {
         a.circle(7.5, 7.5, 6.5, ink);
         a.disc(7.5, 7.5, 1.3, blue);
         a.line(7, 7, 13, 7, blue);
       }},
      {"run_folder",
       [](Art& a) {
         folder(a);
         a.polygon({{6, 7}, {10, 9.5}, {6, 12}}, blue);
       }},
      {"refresh",
       [](Art& a) {
         // The arc spans 270 degrees and leaves a quarter turn open; the arrowhead sits over one
         // end of it.
         a.arc(7.5, 7.5, 5.5, 45, 270, blue);
         a.polygon({{11.5, 0.5}, {12.5, 5.5}, {7.5, 4.5}}, blue);
       }},
      {"reference",
       [](Art& a) {
         sheet(a, 1, 2, 14, 13);
         a.polygon({{2, 12}, {6, 6}, {9, 10}, {11, 8}, {13, 12}}, pale);
         sun_disc(a, 10.5, 5, 1.5);
       }},
      {"info",
       [](Art& a) {
         a.disc(7.5, 7.5, 7, blue);
         // Columns 7 and 8 straddle the disc's centre at 7.5. The stem covers rows 6 to 11 and the
         // dot rows 3 and 4, which leaves row 5 as the gap.
         a.fill(7, 6, 8, 11, white);
         a.fill(7, 3, 8, 4, white);
       }},
      {"folder", folder},
      {"run",
       [](Art& a) {
         a.polygon({{3, 1}, {13.5, 7.5}, {3, 14}}, blue);
       }},
      {"stop", [](Art& a) { a.fill(2, 2, 13, 13, red); }},
      {"drop",
       [](Art& a) {
         a.polygon({{4, 6}, {11, 6}, {7.5, 10}}, ink);
       }},
      {"save_default", floppy},
      {"forget",
       [](Art& a) {
         a.circle(7.5, 7.5, 6.5, ink);
         a.line(4, 4, 11, 11, red);
         a.line(11, 4, 4, 11, red);
       }},
      {"save_preset",
       [](Art& a) {
         floppy(a);
         // Drawn over the lower right corner of the finished disk, so it must come second.
         a.disc(12, 12, 3, sun);
       }},
      {"load_preset",
       [](Art& a) {
         folder(a);
         arrow_up(a, 7, 12, 7, blue);
       }},
      {"connected",
       [](Art& a) {
         a.fill(1, 5, 6, 10, blue);
         a.fill(9, 5, 14, 10, blue);
         // The link runs from 5 to 10 and overlaps both blocks, which end at 6 and begin at 9, so
         // the join shows no seam.
         a.line(5, 7, 10, 7, blue);
       }},
      {"disconnected",
       [](Art& a) {
         // The blocks are a cell narrower than in the connected icon and pushed out to the grid's
         // edges, which widens the gap for the red stroke.
         a.fill(0, 5, 4, 10, hint);
         a.fill(11, 5, 15, 10, hint);
         a.line(4, 14, 11, 1, red);
       }},
      {"tick_off", [](Art& a) { tick_box(a, false); }},
      {"tick_on", [](Art& a) { tick_box(a, true); }},
      {"plans_times",
       [](Art& a) {
         plan(a);
         a.disc(11, 11.5, 2.5, sun);
       }},
      {"plans_bands",
       [](Art& a) {
         plan(a);
         a.fill(2, 10, 6, 13, pale);
         a.fill(8, 10, 13, 13, blue);
       }},
      {"plans_total",
       [](Art& a) {
         plan(a);
         // The three fills stop a cell short of the walls at 1, 7, 9 and 14, so the plan's lines
         // stay visible between them.
         a.fill(2, 2, 6, 8, blue);
         a.fill(8, 2, 13, 8, blue);
         a.fill(2, 10, 13, 13, blue);
       }},
      {"sheets_two",
       [](Art& a) {
         sheet(a, 0, 3, 7, 12);
         sheet(a, 8, 3, 15, 12);
       }},
      {"sheets_each",
       [](Art& a) {
         // Back to front, each sheet two cells further left and down, so the later ones cover the
         // earlier.
         sheet(a, 5, 1, 14, 10);
         sheet(a, 3, 3, 12, 12);
         sheet(a, 1, 5, 10, 14);
       }},
      {"grid_rough", [](Art& a) { grid(a, 2); }},
      {"grid_normal", [](Art& a) { grid(a, 3); }},
      {"grid_fine", [](Art& a) { grid(a, 5); }},
      {"origin",
       [](Art& a) {
         a.line(2, 1, 2, 13, ink);
         a.line(2, 13, 14, 13, ink);
         a.disc(2.5, 12.5, 2, red);
       }},
      {"day_winter", [](Art& a) { day(a, 3); }},
      {"day_equinox", [](Art& a) { day(a, 5.5); }},
      {"day_summer", [](Art& a) { day(a, 8.5); }},
  };
  return table;
}

}  // namespace

// The match is exact. An unknown name leaves the art untouched, and the caller decides what to do
// about it.
bool draw_icon(std::string_view name, Art& art) {
  const auto found = motifs().find(name);
  if (found == motifs().end()) return false;
  found->second(art);
  return true;
}

// Draws straight onto the caller's image with its own Art, which is finished when this returns, so
// the image can then be used. It is not in the table, and draw_icon cannot reach it.
void draw_app_icon(QImage& image, int size) {
  Art art(image, size);
  art.fill(0, 6, 15, 15, qt(BLUE_TINT));
  art.fill(2, 8, 8, 15, qt(BLUE_EDGE));
  art.fill(9, 5, 13, 15, qt(BLUE));
  // Six single-cell windows inside the block that spans columns 9 to 13, so they must follow it.
  for (int y : {7, 10, 13})
    for (int x : {10, 12}) art.fill(x, y, x, y, white);
  art.disc(4, 3.5, 3, sun);
}

}  // namespace quembra::icon_art
