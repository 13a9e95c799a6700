// A row of pictured on/off buttons, each showing a caller's own variable. The row
// keeps no text: a preset or restored setting changes the variables, and paint
// shows them again.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "app/fields.hpp"
#include "app/window/icons.hpp"

class QHBoxLayout;
class QToolButton;

namespace quembra::app::window {

class Toggles : public QWidget {
 public:
  explicit Toggles(QWidget* parent, std::function<void()> on_change = {}, Icons& from = icons());

  // A button for the variable, after the others; returned so a caller can explain it.
  QToolButton* add(BoolVar& variable, std::string_view label, std::string_view icon);
  // Lights the buttons whose variables are on.
  void paint();

 private:
  std::function<void()> on_change_;
  Icons& icons_;
  QHBoxLayout* row_;
  std::vector<std::pair<BoolVar*, QToolButton*>> items_;
};

}  // namespace quembra::app::window
