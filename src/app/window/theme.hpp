// The window's look, applied once to the application: the toolkit's own drawn
// theme, the typefaces, the palette and one style sheet of the named styles. A
// machine without the theme, the typefaces or the face pictures still gets a
// window, plainer; nothing here raises.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QString>

#include "app/palette.hpp"

class QApplication;
class QWidget;

namespace quembra::app::window {

class Icons;

struct Fonts {
  QFont body;
  QFont strong;
  QFont heading;
  QFont small;
  QFont link;
};

// The first of the families the font database has, else the toolkit's own.
QString face_family();
Fonts fonts();
// The run note's and transcript's font: Consolas or its nearest relative, at 9 points.
QFont log_font();

struct Applied {
  bool themed = false;          // the drawn theme was there to restyle
  QString sheet;                // the style sheet set
  std::set<std::string> faces;  // face pictures that loaded
  bool tick = false;            // the own tick is worn
  bool drop = false;            // the drop-down arrow is worn
};

Applied apply(QApplication& app, Icons& from);

// A theme colour as the toolkit takes it.
QColor qt(Colour colour);
// Fills the widget's ground with the colour.
void paint_ground(QWidget& widget, Colour colour);

// The width of `count` digits in the widget's font: a field or button "count characters wide".
int chars(const QWidget& widget, int count);

// Give a widget a named style and polish it again so the style takes effect.
void restyle(QWidget& widget, std::string_view name);

}  // namespace quembra::app::window
