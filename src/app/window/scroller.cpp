/*
 * Provides a scroll area with a coloured ground and an application-wide event filter that hands
 * wheel turns to it. The filter takes the widget under the cursor, climbs with pane_of to the
 * nearest pane and calls spin, which moves the scroll bar by whole lines. The size of a line
 * follows the viewport's height and is set again on each resize.
 */
#include "app/window/scroller.hpp"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/window/theme.hpp"

namespace quembra::app::window {

namespace {

class WheelRouter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    // An open drop-down list is a pop-up of its own and keeps its wheel.
    if (QApplication::activePopupWidget() != nullptr) return false;
    auto* under = QApplication::widgetAt(QCursor::pos());
    // Returning true swallows the event, so a wheel over no widget, or over one outside a pane,
    // does not change the field it was sent to.
    if (under == nullptr) return true;
    if (auto* pane = pane_of(under)) pane->spin(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
};

}  // namespace

Scroller::Scroller(QWidget* parent, Colour ground) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::NoFocus);
  content_ = new QFrame;
  restyle(*content_, ground == CHROME ? "Dock.TFrame" : ground == PAGE ? "Page.TFrame" : "TFrame");
  restyle(*verticalScrollBar(), ground == CHROME ? "Dock.Vertical.TScrollbar" : "Vertical.TScrollbar");
  QPalette colours = viewport()->palette();
  colours.setColor(QPalette::Window, QColor(ground.r, ground.g, ground.b));
  viewport()->setPalette(colours);
  viewport()->setAutoFillBackground(true);
  content_->setPalette(colours);
  content_->setAutoFillBackground(true);
  setWidget(content_);
}

bool Scroller::scrollable() const { return verticalScrollBar()->maximum() > 0; }

void Scroller::spin(int delta) {
  if (delta == 0 || !scrollable()) return;
  // A delta of 240 gives two lines; a fine turn of 30 divides to zero and is raised to one.
  const int lines = std::max(1, std::abs(delta) / NOTCH);
  auto* bar = verticalScrollBar();
  bar->setValue(bar->value() + (delta > 0 ? -lines : lines) * bar->singleStep());
}

void Scroller::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  verticalScrollBar()->setSingleStep(std::max(1, viewport()->height() / 10));
}

Scroller* pane_of(QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget())
    if (auto* pane = dynamic_cast<Scroller*>(widget)) return pane;
  return nullptr;
}

void wheel_reaches_the_pointer(QApplication& app) {
  // The guarded pointer empties when the application deletes its child router, so a later
  // application gets a new one, while a repeated call installs nothing.
  static QPointer<WheelRouter> router;
  if (router) return;
  router = new WheelRouter(&app);
  app.installEventFilter(router);
}

}  // namespace quembra::app::window
