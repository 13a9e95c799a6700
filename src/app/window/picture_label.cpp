/*
 * Paints a small pixmap to the left of a label's text, using the contents margins to push the text
 * clear of it.
 */
#include "app/window/picture_label.hpp"

#include <QPainter>

namespace quembra::app::window {

PictureLabel::PictureLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void PictureLabel::set_picture(const QPixmap& picture, int gap, int trailing) {
  picture_ = picture;
  // Device pixels over the ratio give logical ones: a picture 32 wide at ratio 2 takes 16, so with
  // a gap of 4 the text starts at 20.
  const int width = qRound(picture.width() / picture.devicePixelRatio());
  setContentsMargins(width + gap, 0, trailing, 0);
  setMinimumHeight(qRound(picture.height() / picture.devicePixelRatio()));
  update();
}

void PictureLabel::clear_picture() {
  picture_ = QPixmap{};
  setContentsMargins(0, 0, 0, 0);
  setMinimumHeight(0);
  update();
}

void PictureLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (picture_.isNull()) return;
  QPainter painter(this);
  const int height = qRound(picture_.height() / picture_.devicePixelRatio());
  painter.drawPixmap(QPoint(0, (this->height() - height) / 2), picture_);
}

}  // namespace quembra::app::window
