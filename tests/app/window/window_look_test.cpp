// The real window as it looks, shown and laid out on a 1920 x 1080 offscreen
// screen: every page opened by its tab and by the study word fills its card,
// nothing runs past the card's right edge unless the page scrolls across, the
// study counts, the band's state and every wrapped line show whole, no tab title
// is cut, and the grounds are the surround grey and the grip blue.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include <unistd.h>

#include "app/frame_size.hpp"
#include "app/palette.hpp"
#include "app/studies.hpp"
#include "app/window/about.hpp"
#include "app/window/dock.hpp"
#include "app/window/info_band.hpp"
#include "app/window/main_window.hpp"
#include "app/window/overlay.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/pages/panel.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/resources.hpp"
#include "app/window/scroller.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

namespace fs = std::filesystem;

QColor qt_colour(Colour colour) { return QColor(colour.r, colour.g, colour.b); }

std::string name_of(const QWidget* widget) {
  std::string said = widget->metaObject()->className();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) said += " \"" + utf8_text(label->text()) + "\"";
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    said += " \"" + utf8_text(button->text()) + "\"";
  return said;
}

class WindowLook : public ::testing::Test {
 protected:
  // The screen the window opens on.
  virtual QSize screen() const { return {1920, 1080}; }

  void SetUp() override {
    scratch_ = fs::temp_directory_path() /
               ("quembra-look-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(scratch_ / "appdata");
    const fs::path screens = scratch_ / "screens.json";
    std::ofstream(screens) << R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": )" << screen().width()
                           << R"(, "height": )" << screen().height()
                           << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    platform_ = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str());
    qputenv("APPDATA", qt_path(scratch_ / "appdata").toUtf8());
    qputenv("HOME", qt_path(scratch_).toUtf8());
    app_ = testing::make_app();
  }
  void TearDown() override {
    app_.reset();
    qputenv("QT_QPA_PLATFORM", platform_);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  static WindowSettings alone() {
    WindowSettings settings;
    settings.queue = QueueSettings{"/bin/false", 5.0, fs::temp_directory_path() / "quembra-look-logs"};
    settings.running = [] { return std::vector<archicad::Instance>{}; };
    settings.read = [](int) { return ProjectOptions(); };
    return settings;
  }

  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents();
    }
  }

  fs::path scratch_;
  QByteArray platform_;
  std::unique_ptr<QApplication> app_;
};

// The card the open page lies on: the frame around the page stack.
QWidget* card_of(Scroller* pane) { return pane->parentWidget()->parentWidget(); }

// Every wrapped label shown has the height its lines need at its width.
void expect_wrapped_lines_whole(QWidget* within, const std::string& where) {
  for (QLabel* label : within->findChildren<QLabel*>()) {
    if (!label->wordWrap() || !label->isVisibleTo(within) || label->text().isEmpty()) continue;
    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
        << where << ": " << name_of(label) << " is cut at " << label->width() << " px wide";
  }
}

void expect_page_looks_right(Window& window, std::string_view title, const std::string& how) {
  const std::string where = std::string{title} + " opened " + how;
  Scroller* pane = window.pages().page(title);
  ASSERT_TRUE(pane->isVisible()) << where;
  QWidget* card = card_of(pane);
  // The page fills the card: what is left around it is the card's edge and inset.
  const QRect page(pane->mapTo(card, QPoint(0, 0)), pane->size());
  const QRect inside = card->rect().adjusted(14, 14, -14, -14);
  EXPECT_TRUE(page.contains(inside)) << where << ": the page is " << page.width() << "x" << page.height() << " at "
                                     << page.x() << "," << page.y() << " on a card of " << card->width() << "x"
                                     << card->height();
  // And it is drawn there: a blank card is a colour or two.
  const QImage drawn = card->grab(card->rect().adjusted(0, card->height() / 3, 0, 0)).toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < drawn.height(); y += 2)
    for (int x = 0; x < drawn.width(); x += 2) colours.insert(drawn.pixel(x, y));
  EXPECT_GT(colours.size(), 12u) << where << ": the lower two thirds of the card are blank";

  // The page is no wider than its card: every control ends inside what the pane
  // shows, and there is nothing to scroll across to.
  QWidget* content = pane->content();
  QWidget* view = pane->viewport();
  EXPECT_LE(content->width(), view->width())
      << where << ": the page is " << content->width() << " px wide in a pane " << view->width() << " px wide, in a "
      << "window " << window.width() << " px wide";
  EXPECT_FALSE(pane->horizontalScrollBar()->isVisible()) << where << ": a bar to scroll across";
  for (QWidget* child : content->findChildren<QWidget*>()) {
    if (!child->isVisibleTo(content)) continue;
    const int right = child->mapTo(view, QPoint(child->width(), 0)).x();
    EXPECT_LE(right, view->width()) << where << ": " << name_of(child) << " ends at " << right << " in a pane "
                                    << view->width() << " wide";
  }

  // Every study's count shows whole, inside what the pane shows.
  for (const auto& [job, head] : window.pages().rows().heads()) {
    if (!pane->isAncestorOf(head.box)) continue;
    QLabel* count = head.count;
    ASSERT_TRUE(count->isVisible()) << where << ": " << job;
    const QRect shown(count->mapTo(view, QPoint(0, 0)), count->size());
    // Across, that is: a box further down is reached by the page's own scrolling.
    EXPECT_TRUE(shown.left() >= 0 && shown.right() < view->width())
        << where << ": the count of " << job << " is at " << shown.x() << ".." << shown.right() << " in a pane "
        << view->width() << " wide";
    EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text())) << where << ": " << job;
  }
  expect_wrapped_lines_whole(content, where);
}

TEST_F(WindowLook, EveryPageFillsItsCardOpenedByItsTab) {
  Window window(alone());
  window.move(240, 60);  // the pointer rests at the screen's corner, off the window
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  // At start the band rests on the open page, not on the control that took the focus.
  EXPECT_EQ(utf8_text(window.band()->shown_title()), "General");
  EXPECT_NE(QApplication::focusWidget(), window.picker());
  // Each page twice: first seen, and again after every other page has been open.
  for (int round = 0; round < 2; ++round) {
    for (const std::string_view title : PAGES) {
      QTest::mouseClick(window.tab(title), Qt::LeftButton);
      settle();
      ASSERT_EQ(window.open_section(), title);
      expect_page_looks_right(window, title, round == 0 ? "by its tab" : "by its tab again");
      EXPECT_EQ(utf8_text(window.band()->shown_title()), title);
    }
  }
  // A window made narrower, and the panel folded, still wraps its lines whole.
  window.resize(900, window.height());
  settle();
  for (const std::string_view title : PAGES) {
    QTest::mouseClick(window.tab(title), Qt::LeftButton);
    settle();
    expect_page_looks_right(window, title, "by its tab at 900 px");
  }
}

TEST_F(WindowLook, EveryStudyWordOpensItsPageFillingItsCard) {
  for (const char* word : {"facade", "apartments", "communal", "shadow", "shadow plans", "views", "site"}) {
    Window window(alone());
    // As the start does: the study first, then the first show.
    ASSERT_TRUE(window.ask_for(word)) << word;
    window.move(240, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    expect_page_looks_right(window, window.open_section(), std::string{"by --study "} + word);
    EXPECT_EQ(utf8_text(window.band()->shown_title()), window.open_section()) << word;
  }
}

// A 1366 x 768 laptop: the window opens as large as the screen allows, and every
// page is whole on its card there, with the sheet panel open and folded.
class WindowLookLaptop : public WindowLook {
 protected:
  QSize screen() const override { return {1366, 768}; }
};

TEST_F(WindowLookLaptop, EveryPageIsWholeOnItsCard) {
  Window window(alone());
  window.move(20, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  EXPECT_LE(window.width(), 1366 - 40);
  EXPECT_LE(window.height(), 768 - 120);
  for (const bool folded : {false, true}) {
    window.dock()->fold(folded, true);
    settle();
    for (const std::string_view title : PAGES) {
      QTest::mouseClick(window.tab(title), Qt::LeftButton);
      settle();
      expect_page_looks_right(window, title, folded ? "on a laptop, the panel folded" : "on a laptop");
    }
  }
}

TEST_F(WindowLook, NoTabTitleIsCutWithEveryPageMarked) {
  Window window(alone());
  window.pages().put(Settings()
                         .set("study_site", true)
                         .set("study_plans", true)
                         .set("study_shadows", true)
                         .set("study_sun_eyes", true)
                         .set("study_yield", true));
  window.sync();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const std::string_view open : PAGES) {
    window.show_section(open);
    settle();
    for (const std::string_view title : PAGES) {
      const QToolButton* tab = window.tab(title);
      EXPECT_GE(tab->width(), tab->sizeHint().width())
          << utf8_text(tab->text()) << " is cut to " << tab->width() << " px with " << open << " open, in a window "
          << window.width() << " px wide";
    }
  }
}

TEST_F(WindowLook, TheBandShowsItsStateAndItsLinesWhole) {
  Window window(alone());
  window.show_section("Model");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  InfoBand* band = window.band();
  // The Model page's description is the longest the band rests on; at the least
  // width it takes two lines, and the detail under it gives way by whole lines.
  for (const int wide : {window.width(), 1072, 880}) {
    window.resize(wide, window.height());
    settle();
    band->rest();
    settle();
    const std::string where = "the band at rest on Model, " + std::to_string(band->width()) + " px wide";
    QLabel* said = nullptr;
    QLabel* detail = nullptr;
    for (QLabel* label : band->findChildren<QLabel*>()) {
      if (label->text() == window.band()->shown_short()) said = label;
      if (label->text() == window.band()->shown_detail()) detail = label;
    }
    ASSERT_NE(said, nullptr) << where;
    ASSERT_NE(detail, nullptr) << where;
    EXPECT_GE(said->height(), said->heightForWidth(said->width())) << where;
    EXPECT_LE(said->geometry().bottom(), detail->geometry().top()) << where << ": the detail lies over the short line";
    EXPECT_EQ(detail->height() % detail->fontMetrics().lineSpacing() == 0 ||
                  detail->height() >= detail->heightForWidth(detail->width()),
              true)
        << where << ": the detail is cut through a line, at " << detail->height() << " px";
  }
  for (const char* state : {"2 chosen", "not drawn yet", "3D model", "12 of 140 chosen"}) {
    band->show({"views", "SV.01", "Sun views, 21 June at 09:00.", "Sun 12.3 degrees up, at azimuth 45.", state});
    settle();
    QLabel* shown = nullptr;
    for (QLabel* label : band->findChildren<QLabel*>())
      if (label->text() == QString::fromUtf8(state)) shown = label;
    ASSERT_NE(shown, nullptr) << state;
    EXPECT_TRUE(shown->isVisible()) << state;
    EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text())) << state;
    EXPECT_LE(shown->mapTo(band, QPoint(shown->width(), 0)).x(), band->width()) << state;
    // A one-line short line after the two-line description leaves the detail its line.
    for (QLabel* label : band->findChildren<QLabel*>()) {
      if (label->text() == band->shown_detail()) {
        EXPECT_GE(label->height(), label->fontMetrics().lineSpacing()) << state;
      }
    }
  }
}

// Every explanation a control of the window gives is read whole in the band, at
// the opening width and at the least, and the band keeps one height meanwhile.
TEST_F(WindowLook, EveryExplanationIsReadWholeInTheBand) {
  Window window(alone());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  InfoBand* band = window.band();
  QLabel* short_line = nullptr;
  QLabel* detail = nullptr;
  const auto find_lines = [&] {
    for (QLabel* label : band->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(band)) continue;
      if (label->text() == band->shown_short()) short_line = label;
      if (label->text() == band->shown_detail()) detail = label;
    }
  };
  std::vector<const Tooltip*> tooltips;
  for (QObject* object : window.findChildren<QObject*>())
    if (const auto* tooltip = dynamic_cast<const Tooltip*>(object)) tooltips.push_back(tooltip);
  ASSERT_GT(tooltips.size(), 80u);
  for (const int wide : {window.width(), LEAST_WIDTH}) {
    window.resize(wide, window.height());
    settle();
    const int height = band->height();
    int cut = 0;
    for (const Tooltip* tooltip : tooltips) {
      const Explanation said = tooltip->explanation();
      if (said.detail.empty()) continue;
      band->show(said);
      band->layout()->activate();
      short_line = detail = nullptr;
      find_lines();
      ASSERT_NE(detail, nullptr) << said.title;
      const std::string where = said.title + " at " + std::to_string(band->width()) + " px";
      EXPECT_EQ(band->height(), height) << where << ": the band changed its height";
      if (detail->height() < detail->heightForWidth(detail->width())) {
        ++cut;
        ADD_FAILURE() << where << ": the explanation is cut to " << detail->height() << " px of the "
                      << detail->heightForWidth(detail->width()) << " it needs: " << said.detail;
      }
      if (short_line != nullptr && !said.short_line.empty()) {
        EXPECT_GE(short_line->height(), short_line->heightForWidth(short_line->width())) << where;
      }
      EXPECT_LE(detail->geometry().bottom(), band->contentsRect().bottom()) << where;
    }
    EXPECT_EQ(cut, 0) << "of " << tooltips.size() << " explanations at " << wide << " px";
  }
}

TEST_F(WindowLook, GroundsAreTheSurroundAndTheGripIsBlue) {
  Window window(alone());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  settle();
  const QImage whole = window.grab().toImage();
  const QColor chrome = qt_colour(CHROME);
  const auto expect_chrome = [&](QRect area, const char* what, std::set<QRgb> also = {}) {
    int wrong = 0;
    QColor seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor pixel = whole.pixelColor(x, y);
        if (pixel != chrome && also.count(pixel.rgb()) == 0) {
          ++wrong;
          seen = pixel;
        }
      }
    EXPECT_EQ(wrong, 0) << what << ": " << wrong << " pixels are not the surround grey, such as "
                        << seen.name().toStdString();
  };
  // The ring around the page card, left of it and under it.
  QWidget* card = card_of(window.pages().page("General"));
  const QRect at(card->mapTo(&window, QPoint(0, 0)), card->size());
  expect_chrome(QRect(at.left() - 8, at.top(), 8, at.height()), "left of the card");
  expect_chrome(QRect(at.left(), at.bottom() + 1, at.width(), 8), "under the card");
  // The card's own corner stands on the surround.
  expect_chrome(QRect(at.topLeft(), QSize(1, 1)), "the card's corner");
  // Behind the rule that parts the tab groups.
  const QToolButton* model = window.tab("Model");
  const QToolButton* site = window.tab("Site analysis");
  const QPoint from = model->mapTo(&window, QPoint(model->width(), 0));
  const QPoint to = site->mapTo(&window, QPoint(0, site->height()));
  expect_chrome(QRect(from, to).adjusted(0, 0, -1, -1), "between the tab groups", {qt_colour(LINE).rgb()});
  // The sheet panel's head.
  const QPoint dock = window.dock()->mapTo(&window, QPoint(0, 0));
  expect_chrome(QRect(dock + QPoint(1, 1), QSize(6, 6)), "the sheet panel's head");

  Overlay overlay(&window);
  overlay.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
  settle();
  const QImage laid = overlay.grab().toImage();
  const QPoint grip = overlay.grip()->mapTo(&overlay, overlay.grip()->rect().center());
  EXPECT_EQ(laid.pixelColor(grip), qt_colour(BLUE)) << laid.pixelColor(grip).name().toStdString();
}

TEST_F(WindowLook, TheInformationBoxRulesInLineAndShowsTheCreditWhole) {
  Window window(alone());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.about();
  settle();
  About* box = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<About*>(top)) box = found;
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  settle();
  int rules = 0;
  for (QFrame* frame : box->findChildren<QFrame*>()) {
    if (frame->property("look").toString() != "TSeparator") continue;
    ++rules;
    const QImage drawn = frame->grab().toImage();
    const QPoint middle = frame->rect().center();
    EXPECT_EQ(drawn.pixelColor(middle), qt_colour(LINE)) << drawn.pixelColor(middle).name().toStdString();
  }
  EXPECT_EQ(rules, 2);
  Scroller* page = nullptr;
  for (Scroller* pane : box->findChildren<Scroller*>()) page = pane;
  ASSERT_NE(page, nullptr);
  page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
  settle();
  QPlainTextEdit* credit = box->findChild<QPlainTextEdit*>();
  ASSERT_NE(credit, nullptr);
  const QRect shown(credit->mapTo(page->viewport(), QPoint(0, 0)), credit->size());
  EXPECT_TRUE(page->viewport()->rect().contains(shown))
      << "scrolled to the end the credit box ends at " << shown.bottom() << " in a pane " << page->viewport()->height()
      << " high";
  EXPECT_FALSE(credit->horizontalScrollBar()->isVisible()) << "the credit is wrapped, and needs no bar across";
  expect_wrapped_lines_whole(page->content(), "the information box");
  box->close();
}

}  // namespace
}  // namespace quembra::app::window
