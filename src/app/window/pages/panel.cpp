/*
 * Lays out a framed box with a title or a tick and count across its head and a grid for the
 * contents below. The head widgets are outside the grid, so place() positions them by hand and
 * runs again on a resize, a scroll or a change of head.
 */
#include "app/window/pages/panel.hpp"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>

#include "app/palette.hpp"
#include "app/window/theme.hpp"

namespace quembra::app::window::pages {

namespace {
constexpr int INSET = 14;
constexpr int HEAD_ROW = PANEL_HEAD - 3;
constexpr int COUNT_IN = 11;
}  // namespace

Panel::Panel(QWidget* parent, const QString& title)
    : QFrame(parent), grid_(new QGridLayout(this)), top_(PANEL_HEAD + 12) {
  // A page wider than its pane scrolls across; the count follows the pane's right edge.
  for (QWidget* up = parent; up != nullptr; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
      pane_ = area;
      QScrollBar* across = area->horizontalScrollBar();
      QObject::connect(across, &QScrollBar::valueChanged, this, [this] { place(); });
      QObject::connect(across, &QScrollBar::rangeChanged, this, [this] { place(); });
      break;
    }
  }
  restyle(*this, "BoxOff.TFrame");
  grid_->setColumnMinimumWidth(0, LABEL_COLUMN);
  grid_->setColumnStretch(1, 1);
  grid_->setVerticalSpacing(0);
  if (!title.isEmpty()) {
    title_ = new QLabel(title.toUpper(), this);
    restyle(*title_, "BoxTitle.TLabel");
  }
  place();
}

void Panel::set_top(int top) {
  top_ = top;
  place();
}

void Panel::head(QCheckBox* tick, QLabel* count) {
  tick_ = tick;
  count_ = count;
  tick_->setParent(this);
  count_->setParent(this);
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place();
}

void Panel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  place();
}

void Panel::place() {
  // The face's border already insets the contents; the grid makes up the rest.
  const QRect inner = contentsRect();
  // Subtracts the border from each margin: with a border of 1 the left margin is 14 - 1 = 13.
  // QRect's right() is the last pixel inside, hence the extra 1.
  grid_->setContentsMargins(std::max(INSET - inner.left(), 0), std::max(top_ - inner.top(), 0),
                            std::max(INSET - (width() - inner.right() - 1), 0),
                            std::max(INSET - (height() - inner.bottom() - 1), 0));
  if (title_) title_->setGeometry(10, 2, std::max(width() - 20, 0), HEAD_ROW);
  if (tick_) tick_->setGeometry(8, 2, std::max(width() - 16, 0), HEAD_ROW);
  if (count_) {
    const int wide = std::max(count_->sizeHint().width(), 0);
    // With a visible edge at 400 and a count 50 wide, x is 400 - 11 - 50 = 339.
    count_->setGeometry(shown_right() - COUNT_IN - wide, 2, wide, HEAD_ROW);
    count_->raise();
  }
}

// Gives the visible right edge in the box's own coordinates. For a 900-wide box whose left edge is
// scrolled to -88 in a 600-wide viewport, it is 688. The ancestor test comes first because mapFrom
// needs one.
int Panel::shown_right() const {
  if (pane_ == nullptr || !pane_->viewport()->isAncestorOf(this)) return width();
  QWidget* view = pane_->viewport();
  const int right = mapFrom(view, QPoint(view->width(), 0)).x();
  // A pane not laid out yet is no measure: the box's own edge holds until it is.
  if (view->width() <= 1 || right <= 0) return width();
  // A pane wider than the box must not push the count outside it.
  return std::min(right, width());
}

}  // namespace quembra::app::window::pages
