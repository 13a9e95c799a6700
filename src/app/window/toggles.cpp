/*
 * Lines up on/off buttons that each act on a caller's variable. A click flips the variable and
 * paint reads it back, so the row holds no state of its own. It keeps pointers to the variables,
 * which must therefore outlive it.
 */
#include "app/window/toggles.hpp"

#include <QHBoxLayout>
#include <QToolButton>

#include "app/window/qt_text.hpp"
#include "app/window/tile_button.hpp"

namespace quembra::app::window {

Toggles::Toggles(QWidget* parent, std::function<void()> on_change, Icons& from)
    : QWidget(parent), on_change_(std::move(on_change)), icons_(from) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(4);
  row_->addStretch(1);
}

QToolButton* Toggles::add(BoolVar& variable, std::string_view label, std::string_view icon) {
  auto* button = tile_button(this);
  button->setText(qt_text(label));
  button->setFocusPolicy(Qt::NoFocus);
  if (const auto picture = icons_.named(icon, 16)) {
    button->setIcon(QIcon(*picture));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  // The count of earlier buttons is also the index of the trailing stretch, so each new button
  // lands just before it.
  row_->insertWidget(static_cast<int>(items_.size()), button);
  items_.emplace_back(&variable, button);
  connect(button, &QToolButton::clicked, this, [this, &variable] {
    variable.set(!variable.get());
    // The whole row is repainted before the callback, so variables the callback changes need
    // another paint.
    paint();
    if (on_change_) on_change_();
  });
  light(*button, variable.get());
  return button;
}

void Toggles::paint() {
  for (const auto& [variable, button] : items_) light(*button, variable->get());
}

}  // namespace quembra::app::window
