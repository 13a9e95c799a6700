/*
 * Makes the buttons the rows share and switches them between two looks, with the button's own look
 * property as the record of whether it is lit.
 */
#include "app/window/tile_button.hpp"

#include <QHBoxLayout>

#include "app/window/theme.hpp"

namespace quembra::app::window {

namespace {
constexpr const char* TILE = "Tile.TButton";
constexpr const char* TILE_ON = "TileOn.TButton";
}  // namespace

QHBoxLayout* tile_row(QWidget* owner) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  return row;
}

QToolButton* tile_button(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(false);
  restyle(*button, TILE);
  return button;
}

void light(QToolButton& button, bool on) {
  // A button without a look reads as unlit, so the validity test lets a first call with false
  // still style it.
  if (lit(button) != on || !button.property("look").isValid()) restyle(button, on ? TILE_ON : TILE);
}

bool lit(const QToolButton& button) { return button.property("look").toString() == TILE_ON; }

}  // namespace quembra::app::window
