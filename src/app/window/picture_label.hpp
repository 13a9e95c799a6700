// A label that may carry a small picture to the left of its text. Without a picture
// it is a plain QLabel, so named label styles dress it the same way.
#pragma once

#include <QLabel>
#include <QPixmap>

namespace quembra::app::window {

class PictureLabel : public QLabel {
 public:
  explicit PictureLabel(const QString& text, QWidget* parent = nullptr);

  // The picture on the left, `gap` pixels before the text and `trailing` after it.
  void set_picture(const QPixmap& picture, int gap, int trailing);
  void clear_picture();
  const QPixmap& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace quembra::app::window
