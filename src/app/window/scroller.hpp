// The scrolling pane of every page, the sheet panel, the chooser and the
// information box, and the one wheel binding that sends the wheel to the pane
// under the pointer: never to a combo box, never on to an outer pane.
#pragma once

#include <QScrollArea>

#include "app/palette.hpp"

class QApplication;

namespace quembra::app::window {

class Scroller : public QScrollArea {
 public:
  // One notch of a wheel; a turn away from the user is positive and scrolls up.
  static constexpr int NOTCH = 120;

  explicit Scroller(QWidget* parent = nullptr, Colour ground = SURFACE);

  // The frame callers fill; it takes the pane's width, so fields still stretch.
  QWidget* content() const { return content_; }
  // True when part of the content is out of sight.
  bool scrollable() const;
  // Scrolls by one wheel event's delta: at least a line, a line being a tenth of
  // the visible height. A pane whose content fits never slides.
  void spin(int delta);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
};

// The pane above a widget, itself included, or none.
Scroller* pane_of(QWidget* widget);

// Routes every wheel event of the application to the pane under the pointer.
// While a pop-up list is open its own wheel is left alone, so the list scrolls.
void wheel_reaches_the_pointer(QApplication& app);

}  // namespace quembra::app::window
