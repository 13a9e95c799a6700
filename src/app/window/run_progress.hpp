// The run bar's progress: a painted bar in place of QProgressBar, whose motion under
// a style sheet is unreliable. A trough face with a fill growing from the left; when
// the faces are missing, flat colours. start() moves a chunk to and fro until stop().
#pragma once

#include <optional>

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "app/window/icons.hpp"

namespace quembra::app::window {

class RunProgress : public QWidget {
 public:
  // How often the moving chunk steps, milliseconds.
  static constexpr int STEP_MS = 12;
  static constexpr int MAXIMUM = 100;

  explicit RunProgress(QWidget* parent = nullptr, Icons& from = icons());

  void set_value(int value);  // 0 to MAXIMUM; also ends the moving chunk
  int value() const { return value_; }
  void start();
  void stop();  // back to an empty determinate bar
  bool moving() const { return timer_.isActive(); }
  int chunk_at() const { return chunk_at_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void step();

  std::optional<QPixmap> trough_;
  std::optional<QPixmap> fill_;
  QTimer timer_;
  int value_ = 0;
  int chunk_at_ = 0;
  int chunk_step_ = 2;
};

}  // namespace quembra::app::window
