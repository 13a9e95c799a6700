/*
 * Builds a real window around a scrolling pane, sends wheel events to chosen widgets inside it,
 * then reads the pane's scroll bar to see who took the turn. The cases cover step sizes, a page
 * too short to scroll, and a combo box, an open popup list or a nested pane under the pointer.
 * Each test makes the application first, then calls wheel_reaches_the_pointer, then builds its
 * page. The page is a later local, so it is destroyed before the application.
 */
#include "app/window/scroller.hpp"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;

// A window holding one pane, 300 by 200, of `rows` labels and a combo box first.
struct Page {
  explicit Page(int rows) {
    window.resize(300, 200);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    pane = new Scroller(&window);
    column->addWidget(pane);
    auto* inner = new QVBoxLayout(pane->content());
    combo = new QComboBox(pane->content());
    // Forty choices with eight shown at once leave the popup list something to scroll.
    for (int i = 0; i < 40; ++i) combo->addItem(QString("Choice %1").arg(i));
    combo->setMaxVisibleItems(8);
    inner->addWidget(combo);
    for (int i = 0; i < rows; ++i) inner->addWidget(new QLabel(QString("Row %1").arg(i), pane->content()));
    inner->addStretch(1);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
  }
  QScrollBar& bar() const { return *pane->verticalScrollBar(); }

  QWidget window;
  // Neither pointer owns its widget: through Qt's parent links the window deletes the pane and,
  // with it, the combo box.
  Scroller* pane = nullptr;
  QComboBox* combo = nullptr;
};

// A wheel turn with the pointer over the widget's middle, sent where the
// toolkit would send it.
void turn(QWidget& over, int delta) {
  const QPoint middle = over.rect().center();
  QCursor::setPos(over.mapToGlobal(middle));
  // The move is queued as a window-system event: deliver it while this application lives.
  QApplication::processEvents();
  // An angle delta of 120 is one notch of an ordinary wheel, and a negative one scrolls down.
  QWheelEvent wheel(QPointF(middle), QPointF(over.mapToGlobal(middle)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&over, &wheel);
}

TEST(Scroller, AWheelTurnMovesWholeLines) {
  auto app = make_app();
  wheel_reaches_the_pointer(*app);
  Page page(60);
  ASSERT_TRUE(page.pane->scrollable());
  const int line = page.pane->viewport()->height() / 10;
  EXPECT_EQ(page.bar().singleStep(), line);
  const struct {
    int delta;
    int moved;
  } cases[] = {{-30, line}, {-360, 3 * line}, {30, -line}, {-120, line}, {0, 0}};
  for (const auto& c : cases) {
    // Starting five lines down gives upward turns room, since the bar stops at 0. With a line of
    // 20 the start is 100, and -360 must end at 160; -30, a quarter notch, must still move a whole
    // line, to 120.
    page.bar().setValue(5 * line);
    turn(*page.pane->viewport(), c.delta);
    EXPECT_EQ(page.bar().value() - 5 * line, c.moved) << c.delta;
  }
}

TEST(Scroller, APageThatFitsNeverSlides) {
  auto app = make_app();
  wheel_reaches_the_pointer(*app);
  Page page(1);
  EXPECT_FALSE(page.pane->scrollable());
  turn(*page.pane->content()->findChild<QLabel*>(), -360);
  EXPECT_EQ(page.bar().value(), 0);
}

TEST(Scroller, AComboKeepsItsValueWhileThePageScrolls) {
  auto app = make_app();
  wheel_reaches_the_pointer(*app);
  Page page(60);
  page.combo->setCurrentIndex(3);
  turn(*page.combo, -120);
  EXPECT_EQ(page.combo->currentIndex(), 3);
  EXPECT_EQ(page.bar().value(), page.bar().singleStep());
}

TEST(Scroller, AnOpenListStillScrolls) {
  auto app = make_app();
  wheel_reaches_the_pointer(*app);
  Page page(60);
  page.combo->setCurrentIndex(0);
  page.combo->showPopup();
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000));
  auto* list = page.combo->view();
  const int before = list->verticalScrollBar()->value();
  turn(*list->viewport(), -360);
  EXPECT_GT(list->verticalScrollBar()->value(), before) << "the open list scrolled";
  EXPECT_EQ(page.bar().value(), 0) << "and the page did not";
  page.combo->hidePopup();
}

TEST(Scroller, AnInnerPaneTakesTheWheelEvenWhenItCannotScroll) {
  auto app = make_app();
  wheel_reaches_the_pointer(*app);
  Page page(60);
  auto* inner = new Scroller(page.pane->content());
  auto* label = new QLabel("Inside", inner->content());
  (new QVBoxLayout(inner->content()))->addWidget(label);
  inner->setFixedHeight(80);
  page.pane->content()->layout()->addWidget(inner);
  // The layout has to place the new pane before ensureWidgetVisible can work from its position.
  // The bar is read only after that move, so the comparison leaves it out.
  QApplication::processEvents();
  page.pane->ensureWidgetVisible(inner);
  QApplication::processEvents();
  const int before = page.bar().value();
  turn(*label, -360);
  EXPECT_EQ(page.bar().value(), before);
}

}  // namespace
}  // namespace quembra::app::window
