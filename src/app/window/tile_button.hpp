// The pressed buttons of the tile, hour and toggle rows: one look when off,
// another when lit.
#pragma once

#include <QToolButton>

class QHBoxLayout;

namespace quembra::app::window {

// The row the buttons stand in, 2 px apart.
QHBoxLayout* tile_row(QWidget* owner);
QToolButton* tile_button(QWidget* parent);
// Restyles only when the state changes, so a repaint of a row costs nothing.
void light(QToolButton& button, bool on);
bool lit(const QToolButton& button);

}  // namespace quembra::app::window
