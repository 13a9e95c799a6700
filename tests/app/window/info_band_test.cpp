/*
 * Checks the band that explains the control being pointed at or tabbed to, and the tooltips that
 * feed it. Each tooltip watches one widget and sends its explanation to a band shared through
 * Tooltip::set_band(); when the pointer leaves, the band returns to its resting text. The tests
 * send enter, leave and key events to a small window and read back what the band shows. The last
 * test scans the source text instead, to keep Qt's own tooltips out of the window.
 */
#include "app/window/info_band.hpp"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;
using testing::source_root;

// A window of a few explained controls over the band, the way the frame builds it.
struct Explained {
  Explained() : from(source_root()) {
    auto* column = new QVBoxLayout(&window);
    first = new QPushButton("Run", &window);
    second = new QCheckBox("Apartment zones", &window);
    field = new QLineEdit(&window);
    column->addWidget(first);
    column->addWidget(second);
    column->addWidget(field);
    band = new InfoBand(&window, from);
    column->addWidget(band);
    // The band is shared by all tooltips and not tied to this window, so the destructor must clear
    // it; otherwise the next test would start with a pointer to a deleted band.
    Tooltip::set_band(band);
    band->resting({"analysis", "Solar analysis", "Hours of sun", "Pick a study.", ""});
  }
  ~Explained() { Tooltip::set_band(nullptr); }

  // Members are destroyed from the last to the first, so the window and the band in it go before
  // the icons they were built with. The pointers below belong to the window.
  Icons from;
  QWidget window;
  QPushButton* first;
  QCheckBox* second;
  QLineEdit* field;
  InfoBand* band;
};

TEST(InfoBand, ALongDetailNeverChangesItsHeight) {
  auto app = make_app();
  Explained page;
  page.window.resize(500, 300);
  page.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.window));
  const QSize before = page.window.size();
  const QSize hint = page.window.sizeHint();
  // The 2000 letters have no space to break at, so a label that asked for its full text width
  // would push the window far beyond 500 pixels.
  page.band->show({"", "Long", "A short line", std::string(2000, 'w') + " " + std::string(400, 'x'), "3 of 9"});
  // Lets the layout react to the new text; measuring before that would pass whatever the band did.
  QApplication::processEvents();
  EXPECT_EQ(page.band->height(), InfoBand::HEIGHT);
  EXPECT_EQ(page.window.size(), before);
  EXPECT_EQ(page.window.sizeHint(), hint) << "no text can widen or heighten the window";
  EXPECT_FALSE(page.band->shows_picture()) << "an empty glyph shows no picture";
}

// A band of 800 leaves 740, which is 60 less. At 100 that would leave only 40, so the lower limit
// of 200 applies.
TEST(InfoBand, WrapsWithinTheBandLessItsMargins) {
  EXPECT_EQ(InfoBand::wrap_width(800), 740);
  EXPECT_EQ(InfoBand::wrap_width(100), 200);
}

TEST(Tooltip, PointingAndTabbingShowTheSame) {
  auto app = make_app();
  Explained page;
  int reads = 0;
  // The short line counts its own readings, so the text on show tells which reading it came from.
  // The empty title makes the tooltip take the button's text.
  new Tooltip(*page.first, "Runs the queue.", "", Said([&] { return "Ready: " + std::to_string(++reads); }), "run",
              Said([] { return std::string{"2 queued"}; }));
  new Tooltip(*page.second, "Which zones are apartments.");
  page.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page.window));

  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(page.first, &enter);
  EXPECT_EQ(page.band->shown_title(), "Run") << "the widget's own text titles it";
  // Taken from the counter and not assumed to be 1, since the button may already have been
  // explained when the window became active and gave it focus.
  const int read = reads;
  EXPECT_EQ(page.band->shown_short(), QString("Ready: %1").arg(read)) << "the short line is read when shown";
  EXPECT_EQ(page.band->shown_state(), "2 queued");
  EXPECT_EQ(page.band->shown_detail(), "Runs the queue.");
  EXPECT_TRUE(page.band->shows_picture());
  const QString pointed = page.band->shown_detail();
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(page.first, &leave);
  EXPECT_EQ(page.band->shown_title(), "Solar analysis") << "back to rest";
  // Index 1 relies on the order in which the band creates its labels; a label added before this
  // one would shift it. The "look" property holds the style name.
  EXPECT_EQ(page.band->findChildren<QLabel*>().at(1)->property("look").toString(), "InfoIdle.TLabel");
  EXPECT_EQ(page.band->shown_state(), "");

  // Starting from the field, two steps back pass the check box and reach the button. Waiting for
  // the focus first matters, as the keys move on from whichever widget has it.
  page.field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.field->hasFocus(); }, 10000));
  QTest::keyClick(&page.window, Qt::Key_Tab, Qt::ShiftModifier);
  QTest::keyClick(&page.window, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_TRUE(page.first->hasFocus());
  EXPECT_EQ(page.band->shown_title(), "Run");
  EXPECT_EQ(page.band->shown_detail(), pointed);
  EXPECT_GT(reads, read) << "read again at each showing";
  EXPECT_EQ(page.band->shown_short(), QString("Ready: %1").arg(reads));
  QTest::keyClick(&page.window, Qt::Key_Tab);
  ASSERT_TRUE(page.second->hasFocus());
  EXPECT_EQ(page.band->shown_title(), "Apartment zones");
  EXPECT_TRUE(page.band->shows_picture()) << "the row label's own icon";
}

TEST(Tooltip, TitleFallsBackToADash) {
  auto app = make_app();
  Explained page;
  QToolButton bare;
  QLineEdit typed;
  typed.setText("content is not a title");
  QLabel named("Grid");
  // A button without text and a field have no name of their own, so they get the dash; what is
  // typed in a field is content. A label gives its text, and a title passed in wins over that.
  const struct {
    QWidget* widget;
    const char* title;
    const char* shown;
  } cases[] = {{&bare, "", "—"}, {&typed, "", "—"}, {&named, "", "Grid"}, {&named, "Given", "Given"}};
  for (const auto& c : cases) {
    Tooltip tip(*c.widget, "detail", c.title);
    EXPECT_EQ(tip.explanation().title, c.shown);
  }
}

TEST(Tooltip, WithoutABandNothingShows) {
  auto app = make_app();
  Explained page;
  // Undoes what the Explained constructor set, so the enter event has no band to reach and the
  // resting title must stay.
  Tooltip::set_band(nullptr);
  new Tooltip(*page.first, "detail", "Go");
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(page.first, &enter);
  EXPECT_EQ(page.band->shown_title(), "Solar analysis");
}

TEST(InfoBand, WatchBindsAWidgetToThatBand) {
  auto app = make_app();
  Explained page;
  // With no shared band set, the text can reach this band only through the link made by watch().
  Tooltip::set_band(nullptr);
  page.band->watch(*page.second, "", "Zones", "Short", "The zones");
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(page.second, &enter);
  EXPECT_EQ(page.band->shown_title(), "Zones");
  EXPECT_EQ(page.band->shown_detail(), "The zones");
}

// Explanations live in the band: no control of the window pops a tooltip.
TEST(Tooltip, NoControlSetsAToolTip) {
  // Spaces before the bracket are allowed, and the bracket keeps longer names such as
  // setToolTipDuration from matching. The search covers plain text, so a call written inside a
  // comment counts too.
  const std::regex call{R"(setToolTip\s*\()"};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source_root() / "src" / "app")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path());
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_FALSE(std::regex_search(text, call)) << entry.path();
  }
}

}  // namespace
}  // namespace quembra::app::window
