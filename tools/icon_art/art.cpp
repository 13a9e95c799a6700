/*
 * Draws simple icon shapes on a 16 x 16 cell grid, scaled to the pixel size of the image. Lines,
 * boxes and fills are snapped to whole pixels through edge and centre, which keeps upright and
 * level edges sharp under antialiasing; round and slanted shapes use unsnapped cell middles
 * instead. One painter serves all methods and keeps its state, so each sets both pen and brush
 * before it draws. Later calls paint over earlier ones.
 */
#include "art.hpp"

#include <cmath>

#include <QPainterPath>

namespace quembra::icon_art {

QColor qt(app::Colour colour, int alpha) { return QColor(colour.r, colour.g, colour.b, alpha); }

// The painter stays open on the image for the life of this object, so the image must outlive it.
// Strokes are a whole number of pixels and at least 1: size 24 gives a scale of 1.5 and a stroke
// of 2.
Art::Art(QImage& image, int size)
    : painter_(&image),
      size_(size),
      scale_(size / 16.0),
      stroke_(std::max(1, static_cast<int>(std::lround(size / 16.0)))) {
  painter_.setRenderHint(QPainter::Antialiasing, true);
}

double Art::edge(double cell) const { return std::floor(cell * scale_); }

// Puts the middle of a stroke where its side falls on a pixel edge. At size 24, cell 3 starts at
// pixel 4, so the centre is 5 and the stroke covers 4 to 6.
double Art::centre(double cell) const { return edge(cell) + stroke_ / 2.0; }

void Art::line(double x1, double y1, double x2, double y2, QColor colour) {
  // The square cap adds half a stroke at each end: at size 16, a line from cell 2 to cell 5 runs
  // from 2.5 to 5.5 but covers 2 to 6.
  QPen pen(colour, stroke_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  painter_.drawLine(QPointF(centre(x1), centre(y1)), QPointF(centre(x2), centre(y2)));
}

void Art::box(int x0, int y0, int x1, int y1, QColor colour) {
  const double left = edge(x0);
  const double top = edge(y0);
  const double right = edge(x1) + stroke_;
  const double bottom = edge(y1) + stroke_;
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(colour);
  QPainterPath path;
  path.addRect(QRectF(left, top, right - left, bottom - top));
  path.addRect(QRectF(left + stroke_, top + stroke_, right - left - 2 * stroke_, bottom - top - 2 * stroke_));
  // With the odd-even rule the inner rectangle becomes a hole, leaving a frame one stroke wide
  // inside the outer bounds.
  path.setFillRule(Qt::OddEvenFill);
  painter_.drawPath(path);
}

void Art::fill(int x0, int y0, int x1, int y1, QColor colour) {
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(colour);
  // The last cell is included. Ending at the edge of the next cell lets neighbouring fills meet
  // without gap or overlap, even where cells round to unequal widths.
  painter_.drawRect(QRectF(edge(x0), edge(y0), edge(x1 + 1) - edge(x0), edge(y1 + 1) - edge(y0)));
}

// The stroke straddles the radius, so the ring reaches half a stroke beyond r; disc has no pen and
// ends at r.
void Art::circle(double cx, double cy, double r, QColor colour) {
  painter_.setPen(QPen(colour, stroke_));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawEllipse(QPointF((cx + 0.5) * scale_, (cy + 0.5) * scale_), r * scale_, r * scale_);
}

void Art::disc(double cx, double cy, double r, QColor colour) {
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(colour);
  painter_.drawEllipse(QPointF((cx + 0.5) * scale_, (cy + 0.5) * scale_), r * scale_, r * scale_);
}

void Art::polygon(std::initializer_list<std::pair<double, double>> points, QColor colour, bool filled) {
  QPolygonF shape;
  for (const auto& [x, y] : points) shape << QPointF((x + 0.5) * scale_, (y + 0.5) * scale_);
  if (filled) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(colour);
  } else {
    painter_.setPen(QPen(colour, stroke_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter_.setBrush(Qt::NoBrush);
  }
  painter_.drawPolygon(shape);
}

void Art::shape(std::initializer_list<std::pair<double, double>> points, QColor fill, QColor edge) {
  polygon(points, fill);
  // The outline goes on second, so the fill cannot cover the inner half of its stroke.
  polygon(points, edge, false);
}

// Stays open, unlike polygon, which joins the last point to the first.
void Art::polyline(std::initializer_list<std::pair<double, double>> points, QColor colour) {
  QPolygonF shape;
  for (const auto& [x, y] : points) shape << QPointF((x + 0.5) * scale_, (y + 0.5) * scale_);
  painter_.setPen(QPen(colour, stroke_ * 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter_.setBrush(Qt::NoBrush);
  painter_.drawPolyline(shape);
}

void Art::arc(double cx, double cy, double r, int start_deg, int span_deg, QColor colour) {
  painter_.setPen(QPen(colour, stroke_, Qt::SolidLine, Qt::FlatCap));
  painter_.setBrush(Qt::NoBrush);
  const QRectF bounds((cx + 0.5 - r) * scale_, (cy + 0.5 - r) * scale_, 2 * r * scale_, 2 * r * scale_);
  // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so a span of 90
  // is passed as 1440.
  painter_.drawArc(bounds, start_deg * 16, span_deg * 16);
}

}  // namespace quembra::icon_art
