/*
 * Draws a progress bar by hand in one of two states: a fill in proportion to the value, or a chunk
 * that a timer slides to and fro. The running timer is itself the mark of the moving state, so
 * set_value stops it before storing a value.
 */
#include "app/window/run_progress.hpp"

#include <algorithm>

#include <QPainter>
#include <qdrawutil.h>

#include "app/styles.hpp"
#include "app/window/theme.hpp"

namespace quembra::app::window {

namespace {

constexpr QMargins BAR_SLICES{5, 0, 5, 0};

// A fifth of the bar, but at least 11 pixels: two end slices of 5 and one between them to stretch.
int chunk_width(int width) { return std::max(BAR_SLICES.left() + BAR_SLICES.right() + 1, width / 5); }

}  // namespace

RunProgress::RunProgress(QWidget* parent, Icons& from) : QWidget(parent) {
  trough_ = from.face("bar_trough");
  fill_ = from.face("bar_fill");
  // Both faces or neither, because paintEvent tests only the trough before it dereferences the
  // fill.
  if (!trough_ || !fill_) trough_ = fill_ = std::nullopt;
  setFixedHeight(BAR_HEIGHT);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  timer_.setInterval(STEP_MS);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

QSize RunProgress::sizeHint() const { return {200, BAR_HEIGHT}; }

QSize RunProgress::minimumSizeHint() const { return {BAR_SLICES.left() + BAR_SLICES.right() + 1, BAR_HEIGHT}; }

void RunProgress::set_value(int value) {
  timer_.stop();
  value_ = std::clamp(value, 0, MAXIMUM);
  update();
}

void RunProgress::start() {
  chunk_at_ = 0;
  chunk_step_ = 2;
  timer_.start();
  update();
}

void RunProgress::stop() { set_value(0); }

void RunProgress::step() {
  const int room = std::max(0, width() - chunk_width(width()));
  chunk_at_ += chunk_step_;
  // In a bar 200 wide the chunk is 40 and the room 160, so reaching 160 turns the step from 2 to
  // -2.
  if (chunk_at_ >= room || chunk_at_ <= 0) {
    chunk_at_ = std::clamp(chunk_at_, 0, room);
    chunk_step_ = -chunk_step_;
  }
  update();
}

void RunProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect whole = rect();
  QRect filled;
  if (moving()) filled = QRect(chunk_at_, 0, chunk_width(whole.width()), whole.height());
  else if (value_ > 0) filled = QRect(0, 0, std::max(chunk_width(0), whole.width() * value_ / MAXIMUM), whole.height());
  if (trough_) {
    painter.fillRect(whole, qt(stands_on("Horizontal.TProgressbar").value_or(CHROME)));
    qDrawBorderPixmap(&painter, whole, BAR_SLICES, *trough_);
    if (!filled.isEmpty()) qDrawBorderPixmap(&painter, filled, BAR_SLICES, *fill_);
    return;
  }
  painter.fillRect(whole, qt(SURFACE));
  if (!filled.isEmpty()) painter.fillRect(filled, qt(BLUE));
  painter.setPen(qt(LINE));
  painter.drawRect(whole.adjusted(0, 0, -1, -1));
}

}  // namespace quembra::app::window
