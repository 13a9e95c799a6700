// Drawing on a 16-cell design grid scaled to any icon size, with strokes and edges
// landing on whole pixels so the smallest size stays crisp.
#pragma once

#include <initializer_list>
#include <utility>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "app/palette.hpp"

namespace quembra::icon_art {

QColor qt(app::Colour colour, int alpha = 255);

class Art {
 public:
  Art(QImage& image, int size);

  int size() const { return size_; }
  int stroke() const { return stroke_; }
  // Outlines and lines along the cells from a to b (inclusive), one stroke wide.
  void line(double x1, double y1, double x2, double y2, QColor colour);
  void box(int x0, int y0, int x1, int y1, QColor colour);
  void fill(int x0, int y0, int x1, int y1, QColor colour);
  // Round shapes and polygons on cell centres, smoothed.
  void circle(double cx, double cy, double r, QColor colour);
  void disc(double cx, double cy, double r, QColor colour);
  void polygon(std::initializer_list<std::pair<double, double>> points, QColor colour, bool filled = true);
  // A polygon filled, then edged one stroke wide.
  void shape(std::initializer_list<std::pair<double, double>> points, QColor fill, QColor edge);
  void polyline(std::initializer_list<std::pair<double, double>> points, QColor colour);
  void arc(double cx, double cy, double r, int start_deg, int span_deg, QColor colour);

 private:
  double edge(double cell) const;    // the pixel where a cell begins
  double centre(double cell) const;  // the pixel centre of a stroke along a cell
  QPainter painter_;
  int size_;
  double scale_;
  int stroke_;
};

// Every icon's drawing; true when the name is known.
bool draw_icon(std::string_view name, Art& art);
// The application icon at any size.
void draw_app_icon(QImage& image, int size);

}  // namespace quembra::icon_art
