// Options that place a picture beside or above a control's text, and the builders
// that make each control with them. A control without a picture is built exactly as
// the plain control would be.
#pragma once

#include <optional>
#include <string_view>

#include <QPixmap>

#include "app/window/icons.hpp"

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QToolButton;
class QWidget;

namespace quembra::app::window {

class PictureLabel;

struct Options {
  enum class Place { Left, Above };

  std::optional<QPixmap> picture;
  Place place = Place::Left;
  int trailing = 0;     // inner space on the control's right, pixels
  bool clears = false;  // drop a picture the control showed before

  bool empty() const { return !picture && !clears; }
};

// Space between a label's picture and its text, pixels.
constexpr int LABEL_GAP = 4;
// Inner space on a pictured label's right, pixels.
constexpr int LABEL_TRAILING = 6;

Options options(std::string_view label, int size = DEFAULT_SIZE, Icons& from = icons());
Options tab_options(std::string_view title, int size = 32, Icons& from = icons());
Options button_options(std::string_view icon, int size = 16, Icons& from = icons());
Options study_options(std::string_view study, int size = DEFAULT_SIZE, Icons& from = icons());
Options state_options(std::string_view icon, int size = 16, Icons& from = icons());

// Lay options on a control; empty options leave it as it is.
void dress(PictureLabel& label, const Options& options);
void dress(QAbstractButton& button, const Options& options);

PictureLabel* label(std::string_view text, QWidget* parent = nullptr, Icons& from = icons());
QToolButton* tab(std::string_view title, QWidget* parent = nullptr, Icons& from = icons());
QPushButton* button(std::string_view text, std::string_view icon, QWidget* parent = nullptr, Icons& from = icons());
QCheckBox* study(std::string_view text, QWidget* parent = nullptr, Icons& from = icons());

}  // namespace quembra::app::window
