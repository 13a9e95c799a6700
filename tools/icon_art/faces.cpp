// The nine-slice faces. Their middles are flat, since the toolkit stretches the
// middle: a small picture serves a control of any size.
#include "faces.hpp"

#include <map>
#include <optional>
#include <cmath>
#include <string>

#include <QPainterPath>

#include "app/styles.hpp"
#include "art.hpp"

namespace quembra::icon_art {

namespace {

using namespace app;

// The first radius is the default for a Face and the second is named outright by the panels and
// the page. Both also decide how far draw_face runs an open-bottomed shape past its picture.
constexpr int CONTROL_RADIUS = 4;
constexpr int CARD_RADIUS = 6;

// The table below fills these fields by position, so their order is part of its meaning: a new
// field belongs at the end, and a row must spell out the defaults before the field it wants. An
// empty edge, head or cap means that draw_face leaves that part out.
struct Face {
  int width;
  int height;
  Colour fill;
  std::optional<Colour> edge;
  int radius = CONTROL_RADIUS;
  bool shade = false;               // a one-pixel shade under a button
  std::optional<Colour> head = {};  // the header band of a box, with its rule under it
  std::optional<Colour> cap = {};   // the cap of the open tab
  bool open_bottom = false;         // a tab runs on into the page below it
};

// Blends channel by channel, with t from 0 (all a) to 1 (all b). The subtraction is done in int,
// so a falling channel works too: 200 towards 100 at 0.4 gives 160.
Colour mix(Colour a, Colour b, double t) {
  const auto channel = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// Built on the first call and shared afterwards. The transparent comparison lets draw_face look up
// a string_view without making a string.
const std::map<std::string, Face, std::less<>>& faces() {
  const Colour button_edge = mix(LINE, EDGE, 0.5);
  const Colour pressed_run = mix(BLUE_TINT, BLUE_EDGE, 0.4);
  static const std::map<std::string, Face, std::less<>> table{
      {"face_up", {24, 24, SURFACE, button_edge, CONTROL_RADIUS, true}},
      {"face_hover", {24, 24, SURFACE, BLUE_EDGE, CONTROL_RADIUS, true}},
      {"face_down", {24, 24, MUTED, EDGE, CONTROL_RADIUS, true}},
      {"face_off", {24, 24, PAGE, LINE, CONTROL_RADIUS, true}},
      {"face_run", {24, 24, BLUE_TINT, BLUE_EDGE, CONTROL_RADIUS, true}},
      {"face_run_hover", {24, 24, BLUE_TINT, BLUE, CONTROL_RADIUS, true}},
      {"face_run_down", {24, 24, pressed_run, BLUE, CONTROL_RADIUS, true}},
      {"field", {24, 24, SURFACE, EDGE}},
      {"field_focus", {24, 24, SURFACE, BLUE}},
      {"field_off", {24, 24, MUTED, LINE}},
      {"add", {24, 24, SURFACE, BLUE_EDGE}},
      {"add_hover", {24, 24, BLUE_TINT, BLUE_EDGE}},
      {"add_down", {24, 24, pressed_run, BLUE}},
      {"chip", {24, 24, BLUE_TINT, BLUE_EDGE}},
      {"tab_rest", {24, 24, CHROME, LINE, CONTROL_RADIUS, false, {}, {}, true}},
      {"tab_hover", {24, 24, MUTED, LINE, CONTROL_RADIUS, false, {}, {}, true}},
      {"tab_open", {24, 24, SURFACE, LINE, CONTROL_RADIUS, false, {}, BLUE, true}},
      {"bar_trough", {24, BAR_HEIGHT, SURFACE, LINE}},
      {"bar_fill", {24, BAR_HEIGHT, BLUE, std::nullopt}},
      {"thumb", {THUMB_WIDTH, 24, MUTED, std::nullopt}},
      {"thumb_hover", {THUMB_WIDTH, 24, THUMB_HOVER, std::nullopt}},
      {"panel_on", {40, 56, SURFACE, LINE, CARD_RADIUS, false, HEAD_ON}},
      {"panel_off", {40, 56, SURFACE, LINE, CARD_RADIUS, false, HEAD_OFF}},
      {"page", {32, 32, PAGE, LINE, CARD_RADIUS}},
  };
  return table;
}

}  // namespace

std::optional<QImage> draw_face(std::string_view name) {
  const auto found = faces().find(name);
  if (found == faces().end()) return std::nullopt;
  const Face& face = found->second;
  QImage image(face.width, face.height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const double shade = face.shade ? 1.0 : 0.0;
  // A tab's lower edge runs past the picture, so only its top corners are round.
  const double bottom_run = face.open_bottom ? face.radius + 2.0 : 0.0;
  // The half-pixel inset puts a one-pixel pen exactly on whole pixels. A shaded 24-pixel face gets
  // a height of 22 and ends at 22.5, which leaves the last row for the shade. An open tab of
  // radius 4 ends at 29.5, so its lower curves start at 25.5, outside the picture.
  const QRectF outline(0.5, 0.5, face.width - 1.0, face.height - 1.0 - shade + bottom_run);
  QPainterPath shape;
  shape.addRoundedRect(outline, face.radius, face.radius);
  // The same outline one pixel lower goes down first; the face then covers all of it but the lip
  // at the bottom.
  if (face.shade) {
    QPainterPath under;
    under.addRoundedRect(outline.translated(0, 1), face.radius, face.radius);
    painter.fillPath(under, qt(LINE));
  }
  painter.fillPath(shape, qt(face.fill));
  painter.save();
  // The clip keeps the square bands inside the round corners. It has to be lifted before the edge
  // is drawn, or the outer half of that stroke would be cut away.
  painter.setClipPath(shape);
  if (face.head) {
    painter.fillRect(QRectF(0, 0, face.width, PANEL_HEAD), qt(*face.head));
    painter.fillRect(QRectF(0, PANEL_HEAD, face.width, 1), qt(LINE));
  }
  if (face.cap) painter.fillRect(QRectF(0, 0, face.width, 3), qt(*face.cap));
  painter.restore();
  // The edge comes last so that it lies over the ends of the header rule and the cap.
  if (face.edge) {
    painter.setPen(QPen(qt(*face.edge), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
  }
  return image;
}

}  // namespace quembra::icon_art
