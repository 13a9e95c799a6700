// One box of a page: a framed grid whose header band holds a title or a study's
// tick and count, placed over the band rather than in the grid.
#pragma once

#include <QFrame>

class QAbstractScrollArea;
class QCheckBox;
class QGridLayout;
class QLabel;

namespace quembra::app::window::pages {

inline constexpr int LABEL_COLUMN = 208;
inline constexpr int BOX_GAP = 10;

class Panel : public QFrame {
 public:
  explicit Panel(QWidget* parent, const QString& title = {});

  QGridLayout* grid() const { return grid_; }
  QLabel* title() const { return title_; }
  // Makes this a study box headed by the tick, with its count at the right.
  void head(QCheckBox* tick, QLabel* count);
  QCheckBox* tick() const { return tick_; }
  QLabel* count() const { return count_; }
  // Places the header pieces again, as after a new count text.
  void place();
  // The rows' distance from the box's top edge; 44 unless set.
  void set_top(int top);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QGridLayout* grid_;
  QLabel* title_ = nullptr;
  QCheckBox* tick_ = nullptr;
  // The box's right edge as far as the pane shows it.
  int shown_right() const;

  QLabel* count_ = nullptr;
  QAbstractScrollArea* pane_ = nullptr;
  int top_;
};

}  // namespace quembra::app::window::pages
