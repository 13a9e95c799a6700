// A word-wrapped label held to a wrap width. A layout asks a label's height for
// the width of its cell, which can be wider than the label may grow: asked so, it
// counts too few lines and its text is cut at the top and the bottom.
#pragma once

#include <algorithm>

#include <QLabel>

namespace quembra::app::window {

class WrappedLabel : public QLabel {
 public:
  explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr) : QLabel(text, parent) {
    setWordWrap(true);
  }
  int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

}  // namespace quembra::app::window
