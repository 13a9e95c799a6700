// A planned sheet drawn small: a display list of tagged shapes and texts, in
// pixels, that tests read and a SheetView paints. The grid, the shadows and the
// lit flats are the run's own rules; the rest is a fixed schematic.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "app/planned.hpp"

namespace quembra::app::window {

inline constexpr double TITLE_BLOCK_THUMB_MM = 40;
inline constexpr std::string_view EDGE_TAG = "edge";

struct Item {
  enum class Kind { rectangle, polygon, oval, line, text };
  Kind kind = Kind::rectangle;
  std::string tag{};
  std::vector<QPointF> points{};  // rectangle and oval: two corners
  QColor fill{};                  // invalid: none
  QColor outline{};               // invalid: none
  double width = 1;
  std::vector<double> dash{};  // pixels on, off
  bool smooth = false;
  bool closed = false;
  QString text{};
  double size = 0;  // points
  bool bold = false;
  Qt::Alignment anchor = Qt::AlignLeft | Qt::AlignTop;
  double wrap = 0;   // pixels; 0: one line
  double angle = 0;  // degrees, anticlockwise
};
using DisplayList = std::vector<Item>;

DisplayList draw_sheet(const Sheet& sheet, double width, double height, double block_mm = TITLE_BLOCK_THUMB_MM);
DisplayList draw_model(const Sheet& sheet, double width, double height);

QFont face(double size, bool bold);
// A word's width in pixels in that face, cached for the process.
double wide(const QString& word, double size, bool bold);
// The size a title block text is set at: lowered a point at a time, not below
// 4, while its widest word is wider than the column.
double fitting_size(const QString& text, double size, bool bold, double column);

void paint(QPainter& painter, const DisplayList& items);

// Paints a display list; the pointer entering and leaving recolours the edge.
class SheetView : public QWidget {
 public:
  SheetView(QWidget* parent, DisplayList items, bool paper, std::function<void(bool)> hovered);
  const DisplayList& items() const { return items_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void edge(bool hover);

  DisplayList items_;
  bool paper_;
  std::function<void(bool)> hovered_;
};

}  // namespace quembra::app::window
