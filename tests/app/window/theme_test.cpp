/*
 * Applies the theme to a live application and checks it both as text in the generated style sheet
 * and as pixels grabbed from widgets. Pictures come from the source root or from a partial one,
 * which shows what the sheet drops when images are missing. Sheet, font and palette belong to the
 * whole application, so each test makes its own application first, and those that look at themed
 * widgets call apply before building them. The font chain and the progress bar are checked without
 * calling apply.
 */
#include "app/window/theme.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QFontDatabase>
#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>
#include <string>

#include "app/window/icons.hpp"
#include "app/window/run_progress.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;
using testing::PartialRoot;
using testing::source_root;

QColor qt(Colour colour) { return QColor(colour.r, colour.g, colour.b); }

// Cuts from the selector up to, but not including, the closing brace: selector "A" in "A {color:
// red}" gives "A {color: red". A selector the sheet lacks gives an empty string, so a search in
// the result finds nothing and the expectation fails.
std::string rule_of(const QString& sheet, const QString& selector) {
  const auto at = sheet.indexOf(selector + " {");
  if (at < 0) return {};
  return sheet.mid(at, sheet.indexOf('}', at) - at).toStdString();
}

const QString RUN = R"(QPushButton[look="Run.TButton"], QToolButton[look="Run.TButton"])";
const QString OPEN_TAB = R"(QPushButton[look="TabOpen.TButton"], QToolButton[look="TabOpen.TButton"])";

TEST(Theme, EachRootGivesTheRulesItsPicturesAllow) {
  // Missing pictures cost only the rules that depend on them: without the tab faces the open tab's
  // ground changes from #F0F0F0 to #FFFFFF, while the other faces are still worn.
  struct Case {
    const char* what;
    std::initializer_list<const char*> removed;
    bool empty;
    bool faced;
    bool tick;
    const char* open_tab_ground;  // when faces are worn
  };
  const Case cases[] = {
      {"the real assets", {}, false, true, true, "#F0F0F0"},
      {"an empty root", {}, true, false, false, nullptr},
      {"no faces", {"face_up.png", "face_hover.png", "field.png"}, false, false, true, nullptr},
      {"no tick_on", {"tick_on-16.png"}, false, true, false, "#F0F0F0"},
      {"no tab faces", {"tab_rest.png", "tab_hover.png", "tab_open.png"}, false, true, true, "#FFFFFF"},
  };
  auto app = make_app();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PartialRoot root(c.removed, c.empty);
    Icons from(root.path());
    const auto applied = apply(*app, from);
    ASSERT_TRUE(applied.themed);
    EXPECT_EQ(app->styleSheet(), applied.sheet);
    EXPECT_EQ(applied.tick, c.tick);
    EXPECT_EQ(applied.sheet.contains("border-image: url("), c.faced);
    EXPECT_EQ(applied.sheet.contains("QCheckBox::indicator"), c.tick);
    // The "no faces" case does not remove face_run.png, yet the sheet must not name it: losing the
    // basic faces drops the run face too.
    EXPECT_EQ(applied.sheet.contains("face_run.png"), c.faced);
    if (c.open_tab_ground != nullptr) {
      EXPECT_NE(rule_of(applied.sheet, OPEN_TAB).find(std::string{"background-color: "} + c.open_tab_ground),
                std::string::npos);
    }
    // Colours and fonts are always set.
    EXPECT_NE(rule_of(applied.sheet, RUN).find("color: #14417F"), std::string::npos);
    EXPECT_EQ(QApplication::font().pointSize(), BODY_POINTS);
    EXPECT_EQ(QApplication::font().family(), face_family());
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), qt(BLUE));
    // Every picture named is in the root.
    for (const auto& piece : applied.sheet.split("url(\"").mid(1)) {
      const auto path = piece.left(piece.indexOf("\")"));
      EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
      EXPECT_TRUE(path.startsWith(from.folder())) << path.toStdString();
    }
  }
}

TEST(Theme, ApplyingTwiceGivesTheSameSheet) {
  auto app = make_app();
  Icons from(source_root());
  const auto first = apply(*app, from);
  const auto second = apply(*app, from);
  EXPECT_EQ(first.sheet, second.sheet);
  EXPECT_EQ(first.faces, second.faces);
  EXPECT_EQ(first.faces.size(), face_names().size());
}

// Segoe UI and Consolas first; on Debian their nearest relatives.
TEST(Fonts, TheChainTakesTheFirstFamilyTheMachineHas) {
  auto app = make_app();
  const QStringList families = QFontDatabase::families();
  // Compares only the first installed family of the chain; on a machine with none of them it
  // compares nothing.
  const auto expect = [&](std::initializer_list<const char*> chain, const QString& got) {
    for (const char* family : chain) {
      if (families.contains(family, Qt::CaseInsensitive)) {
        EXPECT_EQ(got, family);
        return;
      }
    }
  };
  expect({"Segoe UI", "Open Sans", "DejaVu Sans"}, face_family());
  expect({"Consolas", "Inconsolata", "DejaVu Sans Mono"}, log_font().family());
  EXPECT_EQ(log_font().pointSize(), LOG_POINTS);
  const auto chosen = fonts();
  EXPECT_EQ(chosen.body.pointSize(), 9);
  EXPECT_TRUE(chosen.strong.bold());
  EXPECT_EQ(chosen.heading.pointSize(), 10);
  EXPECT_TRUE(chosen.heading.bold());
  EXPECT_EQ(chosen.small.pointSize(), 8);
  EXPECT_TRUE(chosen.link.underline());
}

// Reads the pixel x from the left at half height. Polishing first lets the style sheet take hold
// on a widget that has never been shown.
QColor middle_left(QWidget& widget, int x) {
  widget.ensurePolished();
  const QImage image = widget.grab().toImage();
  return image.pixelColor(x, image.height() / 2);
}

TEST(Theme, PageRunButtonAndStudyHeaderShowTheirGrounds) {
  auto app = make_app();
  Icons from(source_root());
  apply(*app, from);

  QFrame page;
  restyle(page, "Page.TFrame");
  page.resize(120, 60);
  EXPECT_EQ(middle_left(page, 60), qt(PAGE));

  QPushButton run("Run");
  restyle(run, "Run.TButton");
  run.resize(140, 32);
  // The sample points keep clear of lettering: 9 is near the left edge of a 140-wide button with a
  // centred caption, and 310 of 320 is far right of the header's box and text.
  EXPECT_EQ(middle_left(run, 9), qt(BLUE_TINT));

  QCheckBox header("Apartments");
  header.setChecked(true);
  restyle(header, "Study.TCheckbutton");
  header.resize(320, 32);
  EXPECT_EQ(middle_left(header, 310), qt(BLUE_TINT));

  // A style changed later takes effect on the same widget.
  restyle(header, "StudyOff.TCheckbutton");
  EXPECT_EQ(middle_left(header, 310), qt(HEAD_OFF));
}

// A tool button the window did not style, as a file dialog's Back, Up, New
// folder and view buttons are, keeps the toolkit's own look under the theme.
TEST(Theme, TheToolkitsOwnToolButtonsAreLeftAlone) {
  auto app = make_app();
  Icons from(source_root());
  // Builds one auto-raise button and one plain one afresh at each call, so they take whatever
  // sheet the application has at that moment. The fixed order lets the two lists be compared index
  // by index.
  const auto drawn = [] {
    std::vector<std::pair<QSize, QImage>> buttons;
    for (const bool raised : {true, false}) {
      QToolButton button;
      button.setIcon(button.style()->standardIcon(QStyle::SP_ArrowBack));
      button.setAutoRaise(raised);
      button.resize(button.sizeHint());
      buttons.emplace_back(button.size(), button.grab().toImage());
    }
    return buttons;
  };
  apply(*app, from);
  const auto themed = drawn();
  // The same style, palette and font without the sheet: the toolkit's own look.
  app->setStyleSheet({});
  const auto bare = drawn();
  for (std::size_t k = 0; k < bare.size(); ++k) {
    EXPECT_EQ(themed[k].first, bare[k].first) << "the sheet sizes a tool button it does not name";
    EXPECT_EQ(themed[k].second, bare[k].second) << "the sheet draws a tool button it does not name";
  }
}

TEST(RunProgress, MovesWhileStartedAndFillsFromTheLeft) {
  auto app = make_app();
  for (const bool faces : {true, false}) {
    SCOPED_TRACE(faces ? "faces" : "flat");
    PartialRoot root({}, !faces);
    Icons from(root.path());
    RunProgress bar(nullptr, from);
    bar.resize(200, 10);
    EXPECT_EQ(bar.height(), 10);
    bar.start();
    EXPECT_TRUE(bar.moving());
    const int first = bar.chunk_at();
    // qWaitFor keeps events running until the chunk has left its first place, giving up after 30
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.chunk_at() != first; }, 30000));
    bar.stop();
    EXPECT_FALSE(bar.moving());
    EXPECT_EQ(bar.value(), 0);
    bar.set_value(50);
    const QImage image = bar.grab().toImage();
    // A value of 50 fills half of the 200-wide bar, up to about x = 100, so pixel 50 lies inside
    // the fill and pixel 150 beyond it.
    EXPECT_EQ(image.pixelColor(50, 5), qt(BLUE));
    EXPECT_EQ(image.pixelColor(150, 5), qt(SURFACE));
  }
}

}  // namespace
}  // namespace quembra::app::window
