/*
 * Reads a picture into a flat RGB image and shows it in a frameless window that stays on top and
 * can be dragged, resized, faded and locked. Loading keeps one source image, and redraw resamples
 * from that source, never from an earlier result, so repeated resizing does not wear the picture
 * down. Moves and resizes only restart a short timer, while loading, showing, locking and changing
 * the mode redraw at once. The colour key, where the platform grants it, decides both the ground
 * colour and the way opacity is applied.
 */
#include "app/window/overlay.hpp"

#include <algorithm>
#include <cstring>

#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/lanczos.hpp"
#include "app/palette.hpp"
#include "app/window/overlay_platform.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/resources.hpp"
#include "app/window/theme.hpp"

namespace quembra::app::window {

namespace {

QColor colour(std::string_view hex) { return QColor(qt_text(hex)); }

// Copies row by row because QImage pads its scan lines to four bytes: a picture 5 pixels wide has
// 15 bytes of colour in a 16-byte line. The image must already be RGB888, or the three bytes per
// pixel would not hold.
RgbImage rgb_of(const QImage& image) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.width()) * image.height() * 3);
  const std::size_t row = static_cast<std::size_t>(image.width()) * 3;
  for (int y = 0; y < image.height(); ++y) std::memcpy(pixels.data() + y * row, image.constScanLine(y), row);
  return RgbImage(image.width(), image.height(), std::move(pixels));
}

QImage image_of(const RgbImage& rgb) {
  QImage image(rgb.width(), rgb.height(), QImage::Format_RGB888);
  const std::size_t row = static_cast<std::size_t>(rgb.width()) * 3;
  for (int y = 0; y < rgb.height(); ++y) std::memcpy(image.scanLine(y), rgb.pixels().data() + y * row, row);
  return image;
}

QImage resampled_to(const QImage& picture, QSize size) {
  return image_of(resampled(rgb_of(picture), size.width(), size.height()));
}

}  // namespace

Loaded load_picture(const std::filesystem::path& file, QColor ground) {
  const std::string name = file.filename().string();
  const auto refused = [&](std::string reason) {
    if (reason.empty()) reason = "it is not a picture";
    return Loaded{QImage(), "Could not read " + name + ": " + reason};
  };
  std::error_code error;
  // The error_code overload reports failure without throwing; a path that cannot be examined goes
  // on to the reader, which gives its own reason.
  if (std::filesystem::is_directory(file, error)) return refused("it is a folder");
  QImageReader reader(qt_path(file));
  reader.setAutoTransform(true);  // EXIF orientation
  QImage image;
  try {
    image = reader.read();
  } catch (const std::bad_alloc&) {
    return refused("there is not enough memory to open it");
  }
  if (image.isNull()) return refused(utf8_text(reader.errorString()));
  QImage flat(image.size(), QImage::Format_RGB888);
  if (image.hasAlphaChannel()) {
    // A new QImage holds uninitialised pixels, so the ground must be laid before the picture is
    // painted over it. With the key colour as ground, fully transparent parts drop out on the
    // screen.
    flat.fill(ground);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  } else {
    flat = image.convertToFormat(QImage::Format_RGB888);
  }
  // Either side alone is enough: 5000 by 3000 is reduced, 4096 by 4096 is kept as it is.
  if (flat.width() > LONGEST_SIDE || flat.height() > LONGEST_SIDE) {
    const Placement within = fitted(flat.width(), flat.height(), LONGEST_SIDE, LONGEST_SIDE);
    flat = resampled_to(flat, QSize(within.width(), within.height()));
  }
  return {flat, {}};
}

Overlay::Overlay(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      face_(new QLabel(this)),
      grip_(new QWidget(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  settle_.setSingleShot(true);
  QObject::connect(&settle_, &QTimer::timeout, this, [this] { redraw(); });
  // winId() creates the native window if there is none yet, so the key can be asked for before the
  // first show. The answer settles which ground colour later loads use.
  keyed_ = platform::key_and_alpha(static_cast<platform::Handle>(winId()), 0x010203, DEFAULT_OPACITY);
  // Presses over the picture pass to the overlay itself, whose mouse handlers drag the frame.
  face_->setAttribute(Qt::WA_TransparentForMouseEvents);
  face_->move(0, 0);
  face_->setCursor(Qt::SizeAllCursor);
  setCursor(Qt::SizeAllCursor);
  grip_->setFixedSize(HANDLE, HANDLE);
  paint_ground(*grip_, BLUE);
  grip_->setCursor(Qt::SizeFDiagCursor);
  grip_->installEventFilter(this);
  set_opacity(DEFAULT_OPACITY);
  place_at(Placement::parse(OPENING_GEOMETRY));
  // place_at has just set the flag; the opening geometry does not count as a placement.
  placed_ = false;
}

Overlay::~Overlay() { settle_.stop(); }

// KEY must stay the same colour as the 0x010203 handed to key_and_alpha, since only an exact match
// is left out of the window.
QColor Overlay::ground() const { return colour(keyed_ ? KEY : GROUND); }

std::string Overlay::load(const std::filesystem::path& file) {
  Loaded loaded = load_picture(file, ground());
  if (!loaded.reason.empty()) return loaded.reason;
  picture_ = std::move(loaded.picture);
  name_ = file.filename().string();
  // redraw compares only size and mode, so without this reset a new picture at the same size would
  // not be drawn.
  drawn_.reset();
  redraw();
  return {};
}

void Overlay::set_opacity(double value) {
  // The lower bound keeps the picture from vanishing altogether: 0 becomes 0.05, and 2 becomes 1.
  opacity_ = std::clamp(value, LEAST_OPACITY, 1.0);
  apply_alpha();
}

// Key and alpha go together in one platform call. If it fails, keyed_ turns false and stays so,
// and from then on Qt's window opacity does the work.
void Overlay::apply_alpha() {
  if (keyed_) keyed_ = platform::key_and_alpha(static_cast<platform::Handle>(winId()), 0x010203, opacity_);
  if (!keyed_) setWindowOpacity(opacity_);
}

// Any word other than STRETCH counts as FIT.
void Overlay::set_mode(std::string_view mode) {
  mode_ = std::string{mode == STRETCH ? STRETCH : FIT};
  redraw();
}

// Locking removes the one-pixel ring, so a 640 by 400 window gives the picture 640 by 400 instead
// of 638 by 398 and it has to be resampled. Drags are refused through locked_ even where the
// platform cannot let the mouse through.
bool Overlay::lock(bool on) {
  locked_ = on;
  grip_->setVisible(!on);
  place_grip();
  passes_ = platform::click_through(static_cast<platform::Handle>(winId()), on);
  drawn_.reset();
  redraw();
  update();
  return passes_;
}

void Overlay::place_at(const Placement& placement) {
  setGeometry(placement.x(), placement.y(), placement.width(), placement.height());
  placed_ = true;
  place_grip();
  settle();  // a hidden window hears of its new size only when it is shown
}

Placement Overlay::placement() const {
  const QRect frame = geometry();
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void Overlay::show_picture() {
  show();
  raise();
  passes_ = platform::click_through(static_cast<platform::Handle>(winId()), locked_);
  redraw();
}

void Overlay::hide_picture() { hide(); }

// With the window at (120, 120), a press at (500, 300) stores (380, 180); dragging to (510, 300)
// then moves the window to (130, 120).
void Overlay::press_on_frame(QPoint screen) { frame_offset_ = screen - pos(); }

void Overlay::drag_frame(QPoint screen) {
  if (locked_) return;
  move(screen - frame_offset_);
}

void Overlay::press_on_grip(QPoint screen) {
  grip_start_ = screen;
  size_start_ = size();
}

void Overlay::drag_grip(QPoint screen) {
  if (locked_) return;
  const QPoint moved = screen - grip_start_;
  // Measured from the size at the press, so steps do not add up errors. From 640 by 400, a drag of
  // (-600, 50) gives 80 by 450, as the width of 40 is raised to LEAST_SIDE.
  resize(std::max(LEAST_SIDE, size_start_.width() + moved.x()), std::max(LEAST_SIDE, size_start_.height() + moved.y()));
}

void Overlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ground());
  if (ring() > 0) {
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height, so
    // it is shrunk to keep the right and bottom edges inside.
    painter.setPen(QPen(qt(BLUE), ring()));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void Overlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place_grip();
  settle();
}

void Overlay::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A plain move costs no resampling, since redraw finds the size and mode unchanged.
  settle();
}

void Overlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  passes_ = platform::click_through(static_cast<platform::Handle>(winId()), locked_);
}

void Overlay::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press_on_frame(event->globalPosition().toPoint());
}

void Overlay::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) drag_frame(event->globalPosition().toPoint());
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grip_) {
    if (event->type() == QEvent::MouseButtonPress) {
      press_on_grip(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      // Consumed here, because an ignored press would travel on to the overlay and start a frame
      // drag as well.
      return true;
    }
    if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
      drag_grip(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Each call restarts the single-shot timer: events at 0, 20 and 40 ms lead to one redraw at about
// 100 ms.
void Overlay::settle() { settle_.start(SETTLE_MS); }

void Overlay::place_grip() { grip_->move(width() - HANDLE, height() - HANDLE); }

void Overlay::redraw() {
  // This call does the pending work, so a waiting timer has nothing left to do.
  settle_.stop();
  if (picture_.isNull()) return;
  const QSize inner(width() - 2 * ring(), height() - 2 * ring());
  if (drawn_ && drawn_->first == inner && drawn_->second == mode_) return;
  const Placement box = mode_ == STRETCH ? stretched(picture_.width(), picture_.height(), inner.width(), inner.height())
                                         : fitted(picture_.width(), picture_.height(), inner.width(), inner.height());
  // Leaves drawn_ alone, so the next call at a usable size still draws.
  if (box.area() == 0) return;
  face_->setPixmap(QPixmap::fromImage(resampled_to(picture_, QSize(box.width(), box.height()))));
  face_->setGeometry(ring() + box.x(), ring() + box.y(), box.width(), box.height());
  grip_->raise();
  drawn_ = std::pair{inner, mode_};
  ++draws_;
}

}  // namespace quembra::app::window
