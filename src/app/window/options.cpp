/*
 * Turns picture lookups into finished controls. Each builder makes a plain control with its text,
 * gathers an Options value from the Icons it is given and hands it to dress, which lays the
 * picture on. A lookup that finds nothing yields empty Options, and dress then leaves the control
 * untouched, so a missing picture never stops a control from being made.
 */
#include "app/window/options.hpp"

#include <QCheckBox>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>

#include "app/window/picture_label.hpp"

namespace quembra::app::window {

namespace {

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Without a picture the place and trailing arguments are dropped too, so the result is empty and
// changes nothing on the control.
Options with(std::optional<QPixmap> picture, Options::Place place = Options::Place::Left, int trailing = 0) {
  Options result;
  if (!picture) return result;
  result.picture = std::move(picture);
  result.place = place;
  result.trailing = trailing;
  return result;
}

// Icon sizes are set in logical pixels: a 32 by 32 pixmap with a device pixel ratio of 2 gives 16
// by 16.
QSize logical_size(const QPixmap& picture) { return picture.deviceIndependentSize().toSize(); }

}  // namespace

Options options(std::string_view label, int size, Icons& from) {
  return with(from.for_label(label, size), Options::Place::Left, LABEL_TRAILING);
}

Options tab_options(std::string_view title, int size, Icons& from) {
  const auto icon = lookup(BY_SECTION(), title);
  return with(icon ? from.named(*icon, size) : std::nullopt, Options::Place::Above);
}

Options button_options(std::string_view icon, int size, Icons& from) { return with(from.named(icon, size)); }

Options study_options(std::string_view study, int size, Icons& from) {
  // The shadow plans tick wears the shadow diagram's picture.
  const auto key = study == "Shadow plans" ? std::string_view{"Shadow diagram"} : study;
  const auto icon = lookup(BY_STUDY(), key);
  return with(icon ? from.named(*icon, size) : std::nullopt);
}

// Unlike the other option makers, a missing picture sets clears here, because a state can change
// on a living control and the old picture must not outlast it.
Options state_options(std::string_view icon, int size, Icons& from) {
  Options result = with(icon.empty() ? std::nullopt : from.named(icon, size));
  if (!result.picture) result.clears = true;
  return result;
}

void dress(PictureLabel& label, const Options& options) {
  if (options.picture) label.set_picture(*options.picture, LABEL_GAP, options.trailing);
  else if (options.clears) label.clear_picture();
}

void dress(QAbstractButton& button, const Options& options) {
  if (options.picture) {
    button.setIcon(QIcon(*options.picture));
    button.setIconSize(logical_size(*options.picture));
    // A tool button shows only its icon by default, which would hide the text once a picture is
    // set; push buttons and check boxes show both unaided.
    if (auto* tool = qobject_cast<QToolButton*>(&button))
      tool->setToolButtonStyle(options.place == Options::Place::Above ? Qt::ToolButtonTextUnderIcon
                                                                      : Qt::ToolButtonTextBesideIcon);
  } else if (options.clears) {
    button.setIcon(QIcon{});
  }
}

PictureLabel* label(std::string_view text, QWidget* parent, Icons& from) {
  auto* made = new PictureLabel(text_of(text), parent);
  dress(*made, options(text, DEFAULT_SIZE, from));
  return made;
}

QToolButton* tab(std::string_view title, QWidget* parent, Icons& from) {
  auto* made = new QToolButton(parent);
  made->setText(text_of(title));
  dress(*made, tab_options(title, 32, from));
  return made;
}

QPushButton* button(std::string_view text, std::string_view icon, QWidget* parent, Icons& from) {
  auto* made = new QPushButton(text_of(text), parent);
  dress(*made, button_options(icon, 16, from));
  return made;
}

QCheckBox* study(std::string_view text, QWidget* parent, Icons& from) {
  auto* made = new QCheckBox(text_of(text), parent);
  dress(*made, study_options(text, DEFAULT_SIZE, from));
  return made;
}

}  // namespace quembra::app::window
