// The reference picture over the screen: a borderless, always-on-top window
// showing a photograph or rendering as see-through as wanted, dragged into place
// and sized by its blue corner, then locked to look through.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include "app/placement.hpp"

class QLabel;

namespace quembra::app::window {

inline constexpr std::string_view KEY = "#010203";
inline constexpr std::string_view GROUND = "#2B2B2B";
inline constexpr std::string_view FIT = "fit";
inline constexpr std::string_view STRETCH = "stretch";
inline constexpr double DEFAULT_OPACITY = 0.5;
inline constexpr double LEAST_OPACITY = 0.05;
inline constexpr int HANDLE = 14;
inline constexpr int LEAST_SIDE = 80;
inline constexpr int LONGEST_SIDE = 4096;
inline constexpr int SETTLE_MS = 60;
inline constexpr std::string_view OPENING_GEOMETRY = "640x400+120+120";

// The picture in a file, upright by its EXIF orientation, reduced to fit within
// LONGEST_SIDE each way and flattened over `ground` to RGB; or the reason it
// could not be read.
struct Loaded {
  QImage picture;
  std::string reason;
};
Loaded load_picture(const std::filesystem::path& file, QColor ground);

class Overlay : public QWidget {
 public:
  explicit Overlay(QWidget* parent);
  ~Overlay() override;

  // Empty, or "Could not read {file name}: {reason}"; a failure keeps the previous picture.
  std::string load(const std::filesystem::path& file);
  void set_opacity(double value);
  double opacity() const { return opacity_; }
  void set_mode(std::string_view mode);
  const std::string& mode() const { return mode_; }
  // Answers whether the mouse now falls through.
  bool lock(bool on);
  bool locked() const { return locked_; }
  void place_at(const Placement& placement);
  Placement placement() const;
  bool placed() const { return placed_; }
  bool keyed() const { return keyed_; }
  void show_picture();
  void hide_picture();
  bool shown() const { return isVisible(); }

  const QImage& picture() const { return picture_; }
  const std::string& name() const { return name_; }
  QColor ground() const;
  QLabel* face() const { return face_; }
  QWidget* grip() const { return grip_; }
  bool redraw_pending() const { return settle_.isActive(); }
  // How many times the picture has been resampled for the screen.
  int draws() const { return draws_; }

  // Pointer drags, in screen pixels: the frame follows from where the press was.
  void press_on_frame(QPoint screen);
  void drag_frame(QPoint screen);
  void press_on_grip(QPoint screen);
  void drag_grip(QPoint screen);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int ring() const { return locked_ ? 0 : 1; }
  void settle();
  void redraw();
  void place_grip();
  void apply_alpha();

  QImage picture_;
  std::string name_;
  std::string mode_{FIT};
  double opacity_ = DEFAULT_OPACITY;
  bool locked_ = false;
  bool passes_ = false;
  bool placed_ = false;
  bool keyed_ = false;
  std::optional<std::pair<QSize, std::string>> drawn_;
  QTimer settle_;
  QPoint frame_offset_;
  QPoint grip_start_;
  QSize size_start_;
  QLabel* face_;
  QWidget* grip_;
  int draws_ = 0;
};

}  // namespace quembra::app::window
