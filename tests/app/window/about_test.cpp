/*
 * Opens the About box from a shown main window and checks where it scrolls to, how it closes, what
 * it lists and how its copy button behaves. The application has to exist before any widget, so
 * each test makes it first and the Opened window second. At most one box is open at a time:
 * show_about hands back the open one or makes a new one, and open_about tells whether there is
 * one. Scrolling, closing and the button's text settle in the event loop, so those checks wait
 * with a deadline.
 */
#include "app/window/about.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/window/scroller.hpp"
#include "site/sources.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;

constexpr int DEADLINE_MS = 20000;

// Declared after the application in each test, so it is destroyed first and no widget outlives the
// application.
struct Opened {
  Opened() {
    main.resize(800, 600);
    main.show();
  }
  ~Opened() {
    // The destructor's body runs before main is destroyed, so a box left open goes first. delete
    // acts at once and needs no event loop.
    if (auto* box = open_about()) delete box;
  }
  QWidget main;
};

// Measured against the viewport, so the answer changes with scrolling: 0 is the top edge of what
// shows, and a negative number means scrolled past.
int heading_below_top(const About& box) {
  return box.sources_heading()->mapTo(box.page()->viewport(), QPoint(0, 0)).y();
}

TEST(About, OpensAtTheSourcesAndBackAtTheTopAsOneBox) {
  auto app = make_app();
  Opened opened;
  auto* box = show_about(&opened.main, SOURCES_SECTION);
  EXPECT_EQ(box->windowTitle(), "About Quembra");
  EXPECT_FALSE(box->isModal());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  ASSERT_TRUE(QTest::qWaitFor([&] { return heading_below_top(*box) == 12; }, DEADLINE_MS)) << heading_below_top(*box);
  // Shows that the 12 pixels came from scrolling, not from a heading that already stood near the
  // top.
  EXPECT_GT(box->page()->verticalScrollBar()->value(), 0);

  EXPECT_EQ(show_about(&opened.main, TOP), box) << "one box at a time";
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->page()->verticalScrollBar()->value() == 0; }, DEADLINE_MS));
}

TEST(About, EveryWayOutDestroysTheBoxAndTheNextIsFresh) {
  auto app = make_app();
  Opened opened;
  const std::function<void(About&)> ways[] = {
      [](About& box) {
        for (auto* button : box.findChildren<QPushButton*>())
          if (button->text() == "Close") QTest::mouseClick(button, Qt::LeftButton);
      },
      [](About& box) { QTest::keyClick(&box, Qt::Key_Escape); },
      [](About& box) { box.close(); },
  };
  for (const auto& way : ways) {
    QPointer<About> box = show_about(&opened.main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    way(*box);
    // The box stops counting as open at once, while the object itself may die later; the QPointer
    // turns null when it does.
    EXPECT_EQ(open_about(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, DEADLINE_MS));
    QPointer<About> fresh = show_about(&opened.main);
    EXPECT_NE(fresh.data(), nullptr);
    fresh->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.isNull(); }, DEADLINE_MS));
  }
}

TEST(About, EachSourceShowsOnlyTheLinesItHas) {
  auto app = make_app();
  Opened opened;
  auto* box = show_about(&opened.main);
  int key_lines = 0;
  int licences = 0;
  for (auto* label : box->page()->content()->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().isEmpty()) << "an empty line shows";
    if (label->text().startsWith("Needs a free key in")) {
      ++key_lines;
      EXPECT_EQ(label->text(), "Needs a free key in TFNSW_API_KEY.");
    }
    if (label->text().startsWith("Licence: ")) ++licences;
  }
  EXPECT_EQ(key_lines, 1) << "only the source that needs a key says so";
  EXPECT_EQ(licences, static_cast<int>(site::SOURCES().size()));
}

TEST(About, TheCreditIsTheLineForEveryPublisher) {
  auto app = make_app();
  Opened opened;
  auto* box = show_about(&opened.main);
  EXPECT_EQ(box->credit()->toPlainText().toStdString(), site::credit_line());
  EXPECT_TRUE(box->credit()->isReadOnly());
  // With a line spacing of 16 the height has to lie from 112 to 127: room for seven lines, but not
  // for eight.
  const int line = box->credit()->fontMetrics().lineSpacing();
  EXPECT_GE(box->credit()->height(), 7 * line);
  EXPECT_LT(box->credit()->height(), 8 * line);
}

TEST(About, CopyPressedTwiceComesBackToCopy) {
  auto app = make_app();
  Opened opened;
  auto* box = show_about(&opened.main);
  auto* copy = box->copy_button();
  QTest::mouseClick(copy, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), site::credit_line());
  EXPECT_EQ(copy->text(), "Copied");
  // The second press comes while the button already reads Copied, so that word must not be taken
  // as the text to go back to.
  QTest::mouseClick(copy, Qt::LeftButton);
  EXPECT_EQ(copy->text(), "Copied");
  EXPECT_TRUE(QTest::qWaitFor([&] { return copy->text() == "Copy"; }, DEADLINE_MS)) << "never stuck on Copied";
}

}  // namespace
}  // namespace quembra::app::window
