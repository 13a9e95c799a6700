/*
 * Shows a list of names as small removable pieces that wrap into rows, followed by an add button.
 * Changes to the names go through repaint_chips, which throws away the child widgets, makes new
 * ones and calls flow to place them by hand. The width for wrapping comes from the surrounding
 * scroll pane, not from the widget itself, so the pane's resizes are watched too. Layouts are
 * given the height that the last flow worked out.
 */
#include "app/window/chips.hpp"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "app/name_rules.hpp"
#include "app/window/info_band.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/scroller.hpp"
#include "app/window/theme.hpp"
#include "core/text.hpp"

namespace quembra::app::window {

namespace {

constexpr int ROW_GAP = 3;
constexpr int PIECE_GAP = 4;
constexpr int PANE_MARGIN = 14;
// Floor for the wrapping width, so a narrow pane or a far indent cannot bring it to zero or below.
constexpr int LEAST_ROOM = 120;

std::string drop_text(const std::string& name, const std::string& label) {
  return "Takes " + name + " out of " + label +
         ". Nothing else changes, and the list it came from is still there to put it back.";
}

constexpr const char* ADD_TEXT =
    "Opens the list the project itself holds, with what is already chosen ticked. Nothing is typed, so nothing "
    "can be misspelt -- which is how a study ends up measuring a layer that is not there and saying nothing.";

}  // namespace

// The callbacks and texts must be in place before repaint_chips, which uses the empty text and the
// label straight away. The height-for-width flag makes a parent layout ask heightForWidth.
Chips::Chips(QWidget* parent, std::function<void(Chips&)> add, std::function<void()> on_change, std::string empty,
             std::string label)
    : QWidget(parent),
      add_(std::move(add)),
      on_change_(std::move(on_change)),
      empty_(std::move(empty)),
      label_(std::move(label)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  repaint_chips();
}

std::string Chips::get() const { return core::join(names_, ", "); }

void Chips::clear() {
  names_.clear();
  repaint_chips();
}

// Adds to the names already there and does not look for duplicates; call clear first to replace
// the list. Neither of the two calls on_change_, unlike drop.
void Chips::insert(std::string_view text) {
  for (auto& name : app::pieces(text, ",")) names_.push_back(std::move(name));
  repaint_chips();
}

// Takes out the first match only, so a name held twice keeps its other chip. on_change_ is called
// even when the name was not found.
void Chips::drop(const std::string& name) {
  const auto found = std::find(names_.begin(), names_.end(), name);
  if (found != names_.end()) names_.erase(found);
  repaint_chips();
  if (on_change_) on_change_();
}

void Chips::repaint_chips() {
  // The "×" that asked for this may be the one going: let it finish first.
  for (auto* piece : pieces_) {
    piece->hide();
    piece->deleteLater();
  }
  pieces_.clear();
  for (const auto& name : names_) {
    auto* chip = new QFrame(this);
    restyle(*chip, "Chip.TFrame");
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* text = new QLabel(qt_text(name), chip);
    text->setTextFormat(Qt::PlainText);
    restyle(*text, "Chip.TLabel");
    auto* cross = new QToolButton(chip);
    cross->setText(QStringLiteral("×"));
    cross->setFocusPolicy(Qt::StrongFocus);
    cross->setMinimumWidth(cross->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 4);
    restyle(*cross, "ChipDrop.TButton");
    new Tooltip(*cross, drop_text(name, label_), "Drop " + name);
    // The name is captured by value, since the list it came from changes while drop runs.
    connect(cross, &QToolButton::clicked, this, [this, name] { drop(name); });
    row->addWidget(text);
    row->addWidget(cross);
    pieces_.push_back(chip);
  }
  if (names_.empty()) {
    auto* none = new QLabel(qt_text(empty_), this);
    restyle(*none, "Hint.TLabel");
    pieces_.push_back(none);
  }
  auto* add = new QPushButton(QStringLiteral("+ Add"), this);
  restyle(*add, "Add.TButton");
  new Tooltip(*add, ADD_TEXT, "Add to " + label_);
  connect(add, &QPushButton::clicked, this, [this] {
    if (add_) add_(*this);
  });
  pieces_.push_back(add);
  // Children added to a parent that is already visible stay hidden until they are shown.
  for (auto* piece : pieces_) piece->show();
  flow();
  flow_soon();
}

// Both left edges are mapped to the window so that they can be subtracted. In a pane 400 wide with
// the chips 30 in, the room is 400 - 30 - 14 = 356. ROOM serves until a pane is found and has a
// width.
int Chips::room() const {
  const QWidget* pane = pane_.data();
  if (pane == nullptr || pane->width() <= 1) return ROOM;
  const int left = mapTo(pane->window(), QPoint(0, 0)).x() - pane->mapTo(pane->window(), QPoint(0, 0)).x();
  return std::max(pane->width() - left - PANE_MARGIN, LEAST_ROOM);
}

// The pane is looked for here, not in the constructor, so one that turns up later is still found.
void Chips::flow() {
  if (!pane_) {
    if (auto* scroller = pane_of(parentWidget())) {
      pane_ = scroller->viewport();
      pane_->installEventFilter(this);
    }
  }
  const int space = room();
  int x = 0;
  int y = 0;
  int row_height = 0;
  widest_ = 0;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    auto* piece = pieces_[i];
    const QSize size = piece->sizeHint();
    // Room 200 and widths 90, 80, 60: the second starts at 94 and ends at 174, the third would
    // start at 178 and end at 238, so it wraps. Testing x > 0 lets a piece wider than the room
    // keep a row of its own instead of leaving an empty one above.
    if (x > 0 && x + size.width() > space) {
      x = 0;
      y += row_height + ROW_GAP;
      row_height = 0;
    }
    piece->setGeometry(x, y, size.width(), size.height());
    x += size.width() + PIECE_GAP;
    row_height = std::max(row_height, size.height());
    widest_ = std::max(widest_, size.width());
  }
  const int height = y + row_height + 2;
  // Asking for a new layout only when the height changed stops the circle of layout, resize and
  // flow.
  if (height != height_) {
    height_ = height;
    updateGeometry();
  }
}

// Runs flow once more after pending events, when positions in the window may have moved.
void Chips::flow_soon() {
  QTimer::singleShot(0, this, [this] { flow(); });
}

int Chips::heightForWidth(int /*width*/) const { return height_; }
QSize Chips::sizeHint() const { return {std::max(widest_, room()), height_}; }
// The minimum asks for the widest piece alone, so the widget can shrink, while sizeHint asks for
// the whole room.
QSize Chips::minimumSizeHint() const { return {widest_, height_}; }

void Chips::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  flow();
  flow_soon();
}

bool Chips::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_ && event->type() == QEvent::Resize) {
    flow();
    flow_soon();
  }
  // The resize is only observed; false lets the pane handle it as usual.
  return false;
}

}  // namespace quembra::app::window
