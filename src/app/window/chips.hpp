// The chosen names of a setting, each a chip with its own "×", and "+ Add" last,
// which opens the project's own list. The chips flow into as many rows as the
// pane's width needs; pieces are placed, not gridded, so rows keep their own
// spacing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/fields.hpp"

namespace quembra::app::window {

class Chips : public QWidget, public TextLike {
 public:
  // Room when there is no pane to measure, pixels.
  static constexpr int ROOM = 420;

  Chips(QWidget* parent, std::function<void(Chips&)> add, std::function<void()> on_change = {},
        std::string empty = "none chosen", std::string label = "this setting");

  std::string get() const override;
  void clear() override;
  void insert(std::string_view text) override;
  // Takes out the first chip of that name, as its "×" does.
  void drop(const std::string& name);

  const std::vector<std::string>& names() const { return names_; }
  // The pieces in their order: the chips (or the empty text), then "+ Add".
  const std::vector<QWidget*>& pieces() const { return pieces_; }
  // The width the pieces flow in.
  int room() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void repaint_chips();
  void flow();
  void flow_soon();

  std::function<void(Chips&)> add_;
  std::function<void()> on_change_;
  std::string empty_;
  std::string label_;
  std::vector<std::string> names_;
  std::vector<QWidget*> pieces_;
  QPointer<QWidget> pane_;  // the enclosing pane's visible area, when there is one
  int height_ = 0;
  int widest_ = 0;
};

}  // namespace quembra::app::window
