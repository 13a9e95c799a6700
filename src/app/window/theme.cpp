/*
 * Gives the application its look and offers helpers that widgets use afterwards. The function
 * apply sets the drawn style, font and palette, then tries which pictures load and passes the
 * findings to the style sheet builder. Its result tells the caller what was found. The fonts come
 * from ordered lists of families, checked against those installed.
 */
#include "app/window/theme.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "app/icon_tables.hpp"
#include "app/style_sheet.hpp"
#include "app/window/icons.hpp"

namespace quembra::app::window {

QColor qt(Colour colour) { return QColor(colour.r, colour.g, colour.b); }

void paint_ground(QWidget& widget, Colour colour) {
  widget.setAutoFillBackground(true);
  QPalette ground = widget.palette();
  ground.setColor(QPalette::Window, qt(colour));
  widget.setPalette(ground);
}

namespace {

// The order of the candidates is the preference. Case is ignored in the match, and the candidate's
// own spelling is what comes back.
template <std::size_t N>
QString first_family(const std::string_view (&candidates)[N], QFontDatabase::SystemFont fallback) {
  const QStringList families = QFontDatabase::families();
  for (std::string_view candidate : candidates) {
    const auto name = QString::fromUtf8(candidate.data(), static_cast<qsizetype>(candidate.size()));
    if (families.contains(name, Qt::CaseInsensitive)) return name;
  }
  return QFontDatabase::systemFont(fallback).family();
}

QFont font(const QString& family, int points, bool bold = false, bool underline = false) {
  QFont made(family, points);
  made.setBold(bold);
  made.setUnderline(underline);
  return made;
}

QPalette palette() {
  QPalette colours;
  colours.setColor(QPalette::Window, qt(SURFACE));
  colours.setColor(QPalette::Base, qt(SURFACE));
  colours.setColor(QPalette::AlternateBase, qt(PAGE));
  colours.setColor(QPalette::Button, qt(SURFACE));
  colours.setColor(QPalette::WindowText, qt(BODY));
  colours.setColor(QPalette::Text, qt(INK));
  colours.setColor(QPalette::ButtonText, qt(INK));
  colours.setColor(QPalette::PlaceholderText, qt(HINT));
  colours.setColor(QPalette::Highlight, qt(BLUE));
  colours.setColor(QPalette::HighlightedText, qt(SURFACE));
  colours.setColor(QPalette::Link, qt(BLUE));
  // A style shades raised edges with these roles, so giving them the surface colour flattens the
  // edges.
  colours.setColor(QPalette::Light, qt(SURFACE));
  colours.setColor(QPalette::Midlight, qt(SURFACE));
  colours.setColor(QPalette::Dark, qt(SURFACE));
  colours.setColor(QPalette::Mid, qt(LINE));
  colours.setColor(QPalette::Shadow, qt(LINE));
  // setColor without a group writes every group, so these disabled colours must come after the
  // general ones or be overwritten.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    colours.setColor(QPalette::Disabled, role, qt(HINT));
  colours.setColor(QPalette::Disabled, QPalette::Base, qt(MUTED));
  return colours;
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

QString face_family() { return first_family(FACE_FAMILIES, QFontDatabase::GeneralFont); }

Fonts fonts() {
  const QString family = face_family();
  // The order must match the fields of Fonts: body, strong, heading, small, link.
  return {font(family, BODY_POINTS), font(family, BODY_POINTS, true), font(family, HEADING_POINTS, true),
          font(family, SMALL_POINTS), font(family, BODY_POINTS, false, true)};
}

QFont log_font() {
  QFont made = font(first_family(LOG_FAMILIES, QFontDatabase::FixedFont), LOG_POINTS);
  made.setStyleHint(QFont::Monospace);
  return made;
}

Applied apply(QApplication& app, Icons& from) {
  Applied applied;
  QStyle* drawn = QStyleFactory::create("Fusion");
  // Without the style the application is left as it was, and the result says so with themed false
  // and an empty sheet.
  if (drawn == nullptr) return applied;
  app.setStyle(drawn);
  applied.themed = true;
  QApplication::setFont(fonts().body);
  app.setPalette(palette());

  for (std::string_view name : face_names())
    if (from.face(name)) applied.faces.insert(std::string{name});
  // Both states must load, since a box with one picture could not show the other state.
  applied.tick = from.named("tick_off", 16).has_value() && from.named("tick_on", 16).has_value();
  applied.drop = from.named("drop", 16).has_value();

  SheetInputs inputs;
  inputs.icons_folder = utf8(from.folder());
  inputs.faces = applied.faces;
  inputs.tick = applied.tick;
  inputs.drop = applied.drop;
  inputs.face_family = utf8(face_family());
  inputs.log_family = utf8(log_font().family());
  applied.sheet = QString::fromStdString(style_sheet(inputs));
  app.setStyleSheet(applied.sheet);
  return applied;
}

// Digits 7 pixels wide make a count of 10 come to 70 pixels, with no allowance for padding.
int chars(const QWidget& widget, int count) { return widget.fontMetrics().horizontalAdvance(QLatin1Char('0')) * count; }

void restyle(QWidget& widget, std::string_view name) {
  // Selectors on a property are matched when the widget is polished, so setting the property alone
  // would leave the old look in place.
  widget.setProperty("look", QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  widget.style()->unpolish(&widget);
  widget.style()->polish(&widget);
  widget.update();
}

}  // namespace quembra::app::window
