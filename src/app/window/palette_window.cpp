/*
 * Runs the small control window for a reference picture laid over the Archicad model. The slider,
 * mode buttons and ticks pass their state straight to the overlay, which holds the picture and its
 * frame. A file goes through one path that loads it, finds a first place for the frame and shows
 * it. All messages end in one hint line, where a refusal stays until the person acts again. A
 * single palette is open at a time, and closing it deletes it together with its overlay.
 */
#include "app/window/palette_window.hpp"

#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include "app/palette.hpp"
#include "app/window/icons.hpp"
#include "app/window/overlay.hpp"
#include "app/window/overlay_platform.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/resources.hpp"
#include "app/window/theme.hpp"

namespace quembra::app::window {

namespace {

// A word-wrapped label has no settled height until its width is known. Fixing the width lets the
// window be sized from the hint's text.
constexpr int HINT_WRAP = 380;
constexpr int SLIDER_LENGTH = 220;
const QString PICTURE_TYPES = QStringLiteral(
    "Pictures (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.gif *.webp);;Any file (*.*)");

// A QPointer turns null by itself when the palette is destroyed, so the palette can delete itself
// on close without leaving a stale pointer here.
QPointer<Palette>& the_palette() {
  static QPointer<Palette> open;
  return open;
}

// Shows a text in the hint line while the pointer is over a control; a press
// on it is the person acting again, which ends a refusal.
class HintOnHover : public QObject {
 public:
  HintOnHover(QObject* parent, Palette& palette, std::string text)
      : QObject(parent), palette_(palette), text_(std::move(text)) {}

 protected:
  // Watches without consuming: the event goes on to the base class, which returns false, so the
  // control still gets its click or key.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Enter: palette_.hover(text_); break;
      // Leaving brings the standing hint back, unless a refusal is showing, since hover ignores
      // calls that are not a press.
      case QEvent::Leave: palette_.hover(std::string{STANDING_HINT}); break;
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress: palette_.hover(text_, true); break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  Palette& palette_;
  std::string text_;
};

}  // namespace

// The order in the body matters. The rows create the slider, the buttons and the percent label,
// which choose_mode and level then use, and say needs hint_. The overlay is made in the
// initialiser list, ahead of all of them. The window is sized last, once its contents exist.
Palette::Palette(QWidget* parent, Project project)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::Tool),
      project_(std::move(project)),
      overlay_(new Overlay(this)),
      folder_(QDir::homePath().toStdString()) {
  // Closing destroys the palette instead of hiding it, so a later show_palette builds a new one
  // with default opacity and mode.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Reference image"));
  paint_ground(*this, SURFACE);

  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(10, 8, 10, 8);
  rows->setSpacing(8);
  rows->addLayout(picture_row());
  rows->addLayout(opacity_row());
  rows->addLayout(mode_row());
  rows->addLayout(ticks_row());
  hint_ = new QLabel(this);
  hint_->setWordWrap(true);
  hint_->setFixedWidth(HINT_WRAP);
  hint_->setContentsMargins(0, 10, 0, 0);
  rows->addWidget(hint_);
  say(std::string{STANDING_HINT});

  choose_mode(FIT);
  // Rounded rather than cut, because a decimal fraction can fall just short in binary: 0.29 * 100
  // comes to 28.999..., which a plain cast would make 28.
  slider_->setValue(static_cast<int>(std::lround(DEFAULT_OPACITY * 100)));
  // Called outright because setValue signals only a change. The slider already stands at 5 after
  // its range is set, so a default of 5 would otherwise leave the label blank and the overlay
  // untold.
  level(slider_->value());
  place_fitted();
}

QHBoxLayout* Palette::picture_row() {
  auto* row = new QHBoxLayout;
  auto* open = new QPushButton(QStringLiteral("Open picture\u2026"), this);
  if (const auto picture = icons().named("reference", 16)) open->setIcon(QIcon(*picture));
  open->setMinimumWidth(chars(*open, 15));
  QObject::connect(open, &QPushButton::clicked, this, [this] { open_dialog(); });
  picture_line_ = new QLabel(QStringLiteral("No picture yet."), this);
  restyle(*picture_line_, "Hint.TLabel");
  row->addWidget(open);
  row->addWidget(picture_line_, 1);
  explain(*open, "A photograph or a rendering to set the view up from: PNG, JPEG, TIFF, BMP, GIF or WebP.");
  return row;
}

QHBoxLayout* Palette::opacity_row() {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Opacity"), this));
  slider_ = new QSlider(Qt::Horizontal, this);
  // Stops at 5 so that the picture cannot be faded out entirely; the Hide tick is the way to take
  // it off the screen.
  slider_->setRange(5, 100);
  slider_->setFixedWidth(SLIDER_LENGTH);
  percent_ = new QLabel(this);
  // Room for five characters, the length of "100 %", so the row does not shift as the number grows
  // from "5 %".
  percent_->setMinimumWidth(chars(*percent_, 5));
  percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QObject::connect(slider_, &QSlider::valueChanged, this, [this](int value) { level(value); });
  row->addWidget(slider_);
  row->addWidget(percent_);
  row->addStretch(1);
  explain(*slider_, "How much of the picture shows over the model. Halfway is where both can be read at once.");
  return row;
}

QHBoxLayout* Palette::mode_row() {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  fit_ = new QPushButton(QStringLiteral("Fit"), this);
  stretch_ = new QPushButton(QStringLiteral("Stretch"), this);
  for (auto* button : {fit_, stretch_}) {
    // Kept out of the keyboard focus. Which mode is on is shown by the style choose_mode gives the
    // two buttons, not by a checked state.
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
  }
  QObject::connect(fit_, &QPushButton::clicked, this, [this] { choose_mode(FIT); });
  QObject::connect(stretch_, &QPushButton::clicked, this, [this] { choose_mode(STRETCH); });
  row->addStretch(1);
  auto* over = new QPushButton(QStringLiteral("Over Archicad"), this);
  over->setMinimumWidth(chars(*over, 14));
  QObject::connect(over, &QPushButton::clicked, this, [this] { over_archicad(); });
  row->addWidget(over);
  explain(*fit_, "The whole picture inside the frame with its shape kept; the frame's spare margins are see-through.");
  explain(*stretch_, "The picture pulled to the frame's shape, for a picture already cropped to the 3D window's own.");
  explain(*over,
          "Lays the frame over the Archicad window showing the chosen project -- the whole of it, inside its frame -- "
          "to start from. Then drag the blue corner in to the 3D window's edges.");
  return row;
}

QHBoxLayout* Palette::ticks_row() {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  lock_ = new QCheckBox(QStringLiteral("Lock"), this);
  hide_ = new QCheckBox(QStringLiteral("Hide"), this);
  QObject::connect(lock_, &QCheckBox::toggled, this, [this](bool on) {
    // The overlay is told in both directions, and its answer says whether the mouse really passes
    // through. That answer picks the message when locking and is ignored when unlocking.
    const bool passes = overlay_->lock(on);
    if (!on) say(std::string{STANDING_HINT});
    else if (passes) say("Locked. The mouse goes through the picture: orbit the model under it.");
    else say("Locked. On this machine the mouse does not go through the picture; hide it to reach the model.");
  });
  QObject::connect(hide_, &QCheckBox::toggled, this, [this](bool on) {
    // Unticking with no picture loaded does nothing, so an empty frame is not put on the screen.
    if (on) overlay_->hide_picture();
    else if (!overlay_->picture().isNull()) overlay_->show_picture();
  });
  row->addWidget(lock_);
  row->addWidget(hide_);
  row->addStretch(1);
  auto* close_button = new QPushButton(QStringLiteral("Close"), this);
  close_button->setMinimumWidth(chars(*close_button, 14));
  QObject::connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  row->addWidget(close_button);
  explain(*lock_,
          "The mouse goes through the picture to the model under it, and the corner goes. Unlock to move the picture "
          "or size it again.");
  explain(*hide_, "Takes the picture off the screen without closing it.");
  explain(*close_button, "Closes the picture and this palette.");
  return row;
}

// The layout is activated first so that sizeHint counts the text just set, and the size is fixed
// before width() is read. On a screen 1920 wide, a palette 400 wide goes to x = 1920 - 400 - 24 =
// 1496. With no screen the sum is negative and is held at 0.
void Palette::place_fitted() {
  layout()->activate();
  setFixedSize(sizeHint());
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
  move(std::max(0, screen.width() - width() - 24), 48);
}

void Palette::explain(QWidget& widget, std::string text) {
  // The filter is a child of the widget it watches and is freed with it, so explain is called once
  // per control and nothing else has to keep track of the filter.
  widget.installEventFilter(new HintOnHover(&widget, *this, std::move(text)));
}

// Sets the refusal flag on each call, so an ordinary message also ends a refusal, while a refusal
// is held against hovering.
void Palette::say(const std::string& text, bool refusal) {
  refusing_ = refusal;
  hint_->setText(qt_text(text));
  restyle(*hint_, refusal ? "Refused.TLabel" : "Hint.TLabel");
}

// After a refused file, moving the pointer across the buttons changes nothing. A click or key
// press on one arrives with acting set, replaces the refusal with that control's hint and lets
// hovering work again.
void Palette::hover(const std::string& text, bool acting) {
  if (refusing_ && !acting) return;
  say(text);
}

// The slider counts in percent and the overlay in fractions: 50 shows as "50 %" and is passed on
// as 0.5.
void Palette::level(int value) {
  percent_->setText(QString::number(value) + QStringLiteral(" %"));
  overlay_->set_opacity(value / 100.0);
}

void Palette::choose_mode(std::string_view mode) {
  overlay_->set_mode(mode);
  restyle(*fit_, mode == FIT ? "TileOn.TButton" : "Tile.TButton");
  restyle(*stretch_, mode == STRETCH ? "TileOn.TButton" : "Tile.TButton");
}

// Returns the reason for a refusal, or an empty string when the picture is up. A refused file
// returns early, so the folder, the picture line and the Hide tick stay as they were.
std::string Palette::take(const std::filesystem::path& file) {
  const std::string refused = overlay_->load(file);
  if (!refused.empty()) {
    say(refused, true);
    return refused;
  }
  folder_ = file.parent_path();
  const QImage& picture = overlay_->picture();
  picture_line_->setText(qt_text(overlay_->name() + "   " + std::to_string(picture.width()) + " \u00d7 " +
                                 std::to_string(picture.height())));
  // Runs only while the frame has no place yet. A later picture keeps the frame where the person
  // has dragged it.
  if (!overlay_->placed()) {
    const std::vector<Found> windows = platform::archicad_windows();
    if (const auto found = pick(windows, project_ ? project_() : std::string{})) {
      overlay_->place_at(found->client);
    } else {
      const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
      // With no Archicad window found, the picture is fitted into three fifths of the screen and
      // centred. On 1920 by 1080 the box is 1152 by 648; a fitted size of 972 by 648 would go to
      // (474, 216). Multiplying before dividing matters, as 3 / 5 alone is 0 in integers.
      const Placement size = fitted(picture.width(), picture.height(), screen.width() * 3 / 5, screen.height() * 3 / 5);
      overlay_->place_at(Placement((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2,
                                   size.width(), size.height()));
    }
  }
  // Unticking Hide shows the picture through its toggled handler, but no signal comes if it was
  // already clear. Hence the explicit show_picture on the next line.
  hide_->setChecked(false);
  overlay_->show_picture();
  say(std::string{STANDING_HINT});
  return {};
}

void Palette::open_dialog() {
  QFileDialog dialog(this, QStringLiteral("Open a reference picture"), qt_path(folder_), PICTURE_TYPES);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The returned text can be dropped here, because take has already put any refusal in the hint
  // line.
  take(utf8_text(dialog.selectedFiles().front()));
}

// Moves the frame even when no picture is loaded; take then finds it placed and leaves it there.
// If no window matches, the frame is not touched and the reason stays up as a refusal.
void Palette::over_archicad() {
  const std::vector<Found> windows = platform::archicad_windows();
  const auto found = pick(windows, project_ ? project_() : std::string{});
  if (!found) {
    say(platform::native_overlay()
            ? "No Archicad window on this screen. Drag the picture into place instead."
            : "Finding the Archicad window works on Windows. Drag the picture into place instead.",
        true);
    return;
  }
  overlay_->place_at(found->client);
  // Placing the frame does not override the Hide tick: a hidden picture moves with the frame and
  // stays hidden until it is unticked.
  if (!overlay_->picture().isNull() && !hide_->isChecked()) overlay_->show_picture();
  say("Over \u201c" + found->title + "\u201d. Drag the blue corner in to the 3D window's edges.");
}

void Palette::closeEvent(QCloseEvent* event) {
  // Hidden at once, because Qt carries out the delete on close later, from the event loop, and the
  // picture would stay up until then.
  overlay_->hide();
  event->accept();  // deleted on close, and the overlay with it
}

// With a palette already open, that one is brought forward and both arguments are ignored, so it
// keeps the parent and project it was made with.
Palette* show_palette(QWidget* parent, Palette::Project project) {
  QPointer<Palette>& open = the_palette();
  if (open) {
    // Clears just the minimised bit and keeps the other window states. Without this, show and
    // raise could leave a minimised palette down.
    open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  open = new Palette(parent, std::move(project));
  open->show();
  return open;
}

// Null before the first palette is made and again once it has been destroyed, so callers have to
// test the result.
Palette* open_palette() { return the_palette(); }

}  // namespace quembra::app::window
