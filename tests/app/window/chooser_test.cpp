/*
 * Runs the layer chooser as a modal dialog and checks what it hands back. drive opens it through
 * LayerChooser::ask, which returns only once the dialog has closed, so the test's steps are run by
 * a timer from inside the dialog's event loop and have to end by closing it. A cancel comes back
 * as no value, while Use these comes back as a list that may be empty. The small helpers find
 * buttons, fields and rows by their text or object name, and layers gives most tests the same four
 * names.
 */
#include "app/window/chooser.hpp"

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "app/window/scroller.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;
using Names = std::vector<std::string>;
using Result = std::optional<Names>;

// Runs a chooser and drives it once it is open; the dialog is modal, so the
// driving happens from the event loop it runs.
Result drive(ChooserRequest request, const std::function<void(LayerChooser&)>& steps) {
  // The timer has to be running before ask is called, as nothing after that call runs until the
  // dialog closes. Holding steps by reference is enough, because drive is still waiting in ask
  // when they run.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &steps] {
    auto* open = dynamic_cast<LayerChooser*>(QApplication::activeModalWidget());
    // Until the dialog is up there is no active modal widget and the cast gives null, so an early
    // tick does nothing and the next one, 5 ms later, looks again.
    if (open == nullptr || !open->isVisible()) return;
    // Stopped before the steps run, so that a tick arriving while they handle events cannot start
    // them a second time.
    poll->stop();
    steps(*open);
  });
  poll->start(5);
  auto result = LayerChooser::ask(nullptr, std::move(request));
  delete poll;
  return result;
}

// A missing button is recorded as a failure with its text, since the null handed back would not
// tell the caller which one was wanted.
QPushButton* button(LayerChooser& chooser, const QString& text) {
  for (auto* found : chooser.findChildren<QPushButton*>())
    if (found->text() == text) return found;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

QLineEdit* field(LayerChooser& chooser, const char* name) { return chooser.findChild<QLineEdit*>(name); }

// Rows that the find box filters out are not among the children at all, so this gives just the
// matching ones. Fetch the rows again after the find text changes instead of keeping old pointers.
std::vector<QCheckBox*> rows(LayerChooser& chooser) {
  std::vector<QCheckBox*> shown;
  for (auto* row : chooser.findChildren<QCheckBox*>()) shown.push_back(row);
  return shown;
}

// Compares the text on show, which is the description where a name has one. Null means no such
// row, and a test may expect that.
QCheckBox* row(LayerChooser& chooser, const QString& text) {
  for (auto* found : rows(chooser))
    if (found->text() == text) return found;
  return nullptr;
}

QString count(LayerChooser& chooser) { return chooser.findChild<QLabel*>("count")->text(); }

ChooserRequest layers(bool typed = false) {
  ChooserRequest request;
  request.title = "Apartment zone layers";
  request.hint = "Tick the layers.";
  request.available = {"01 | Core", "02 | Walls", "BY", "03 | Roof"};
  request.typed = typed;
  return request;
}

TEST(LayerChooser, EveryWayOutButUseTheseIsACancel) {
  auto app = make_app();
  const std::function<void(LayerChooser&)> ways[] = {
      [](LayerChooser& c) { QTest::mouseClick(button(c, "Cancel"), Qt::LeftButton); },
      [](LayerChooser& c) { QTest::keyClick(&c, Qt::Key_Escape); },
      [](LayerChooser& c) { c.close(); },
  };
  for (const auto& way : ways) {
    auto request = layers();
    request.chosen = {"BY"};
    // BY was ticked on the way in, so a cancel has to be told apart from handing the first choice
    // back unchanged.
    EXPECT_EQ(drive(request, way), std::nullopt);
  }
  auto request = layers();
  // Given in the opposite order to the list, so the answer shows that the list's order wins.
  request.chosen = {"BY", "01 | Core"};
  const auto chosen = drive(request, [](LayerChooser& c) {
    EXPECT_EQ(count(c), "2 of 4 chosen");
    QTest::mouseClick(button(c, "Use these"), Qt::LeftButton);
  });
  EXPECT_EQ(chosen, (Names{"01 | Core", "BY"})) << "in list order";
  const auto none = drive(layers(), [](LayerChooser& c) { QTest::mouseClick(button(c, "Use these"), Qt::LeftButton); });
  EXPECT_EQ(none, Names{}) << "Use these with nothing ticked is an empty list, not a cancel";
}

TEST(LayerChooser, EveryWayOutRemembersTheGeometry) {
  auto app = make_app();
  const std::function<void(LayerChooser&)> ways[] = {
      [](LayerChooser& c) { QTest::mouseClick(button(c, "Use these"), Qt::LeftButton); },
      [](LayerChooser& c) { QTest::mouseClick(button(c, "Cancel"), Qt::LeftButton); },
      [](LayerChooser& c) { QTest::keyClick(&c, Qt::Key_Escape); },
      [](LayerChooser& c) { c.close(); },
  };
  int width = 600;
  for (const auto& way : ways) {
    width += 20;
    // The width grows by 20 a round and the height with it, 620 by 562 first and then 640 by 564,
    // so a size remembered from the round before cannot pass.
    const QSize asked(width, 500 + width / 10);
    drive(layers(), [&](LayerChooser& c) {
      c.resize(asked);
      way(c);
    });
    QSize opened;
    // A second dialog reads the size it opened with, before anything resizes it.
    drive(layers(), [&](LayerChooser& c) {
      opened = c.size();
      c.reject();
    });
    EXPECT_EQ(opened, asked);
  }
}

TEST(LayerChooser, ChosenNamesTheListLacks) {
  auto app = make_app();
  for (const bool typed : {false, true}) {
    auto request = layers(typed);
    request.chosen = {"09 | Gone", "BY"};
    const auto chosen = drive(request, [&](LayerChooser& c) {
      // Without typing, a chosen name the list lacks is dropped, leaving 1 of 4. With typing it
      // gets a row of its own after the listed ones, making 2 of 5.
      EXPECT_EQ(row(c, "09 | Gone") != nullptr, typed);
      EXPECT_EQ(count(c), typed ? "2 of 5 chosen" : "1 of 4 chosen");
      QTest::mouseClick(button(c, "Use these"), Qt::LeftButton);
    });
    EXPECT_EQ(chosen, typed ? (Names{"BY", "09 | Gone"}) : (Names{"BY"})) << typed;
  }
}

TEST(LayerChooser, TypedNamesAreTidiedAndNeverAddedTwice) {
  auto app = make_app();
  const auto chosen = drive(layers(true), [](LayerChooser& c) {
    auto* typed = field(c, "typed");
    // Spaces at the ends go and each run inside shrinks to one, which gives "05 | Balcony slabs".
    QTest::keyClicks(typed, "  05 |   Balcony   slabs ");
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(typed->text(), "");
    // Matches the listed BY whatever the case, so that row is ticked and no second one is added.
    QTest::keyClicks(typed, "by");
    QTest::mouseClick(button(c, "Add name"), Qt::LeftButton);
    QTest::keyClicks(typed, "   ");
    QTest::keyClick(typed, Qt::Key_Return);
    // Four listed names and one new one: neither the repeated name nor the blank one added a row.
    EXPECT_EQ(c.available().size(), 5u);
    EXPECT_EQ(count(c), "2 of 5 chosen");
    EXPECT_TRUE(c.isVisible()) << "Return in the typed box presses no button";
    QTest::mouseClick(button(c, "Use these"), Qt::LeftButton);
  });
  EXPECT_EQ(chosen, (Names{"BY", "05 | Balcony slabs"})) << "typed additions come last";
}

TEST(LayerChooser, FindKeepsHiddenTicksAndClearAllClearsThem) {
  auto app = make_app();
  auto request = layers();
  request.chosen = {"01 | Core", "03 | Roof"};
  const auto kept = drive(request, [](LayerChooser& c) {
    QTest::keyClicks(field(c, "find"), "walls");
    ASSERT_EQ(rows(c).size(), 1u);
    rows(c).front()->click();
    EXPECT_EQ(count(c), "3 of 4 chosen") << "hidden ticks still count";
    field(c, "find")->clear();
    QTest::mouseClick(button(c, "Use these"), Qt::LeftButton);
  });
  EXPECT_EQ(kept, (Names{"01 | Core", "02 | Walls", "03 | Roof"}));
  // drive takes the request by value, so the same two ticks are there again for the second run.
  const auto cleared = drive(request, [](LayerChooser& c) {
    QTest::keyClicks(field(c, "find"), "core");
    // Only 01 | Core is on show here, yet the tick on the hidden 03 | Roof has to go too. The find
    // box is emptied afterwards so that every row can be looked at.
    QTest::mouseClick(button(c, "Clear all"), Qt::LeftButton);
    EXPECT_EQ(count(c), "0 of 4 chosen");
    field(c, "find")->clear();
    for (auto* shown : rows(c)) EXPECT_FALSE(shown->isChecked()) << shown->text().toStdString();
    QTest::mouseClick(button(c, "Use these"), Qt::LeftButton);
  });
  EXPECT_EQ(cleared, Names{});
}

TEST(LayerChooser, RowsShowTheirDescriptionAndOnlyMatchingRowsAreBuilt) {
  auto app = make_app();
  ChooserRequest request;
  for (int i = 0; i < 1500; ++i) request.available.push_back("Zone " + std::to_string(i));
  request.describe = {{"Zone 7", "Zone 7 (Living Room)"}};
  const auto chosen = drive(request, [](LayerChooser& c) {
    EXPECT_EQ(rows(c).size(), 1500u);
    auto* described = row(c, "Zone 7 (Living Room)");
    ASSERT_NE(described, nullptr);
    described->click();
    // The names read "Zone 14" and so on, so the search has to ignore the space as well as the
    // case. setText changes the field once, where typing would change it key by key. Zone 7 is
    // filtered out but stays ticked.
    field(c, "find")->setText("zone14");
    EXPECT_EQ(rows(c).size(), 111u) << "14, 140-149 and 1400-1499";
    QTest::mouseClick(button(c, "Use these"), Qt::LeftButton);
  });
  EXPECT_EQ(chosen, Names{"Zone 7"}) << "the value ticked is the name, not its description";
}

TEST(LayerChooser, AnEmptyListSaysSoAndFocusesTheTypedBox) {
  auto app = make_app();
  ChooserRequest request;
  request.typed = true;
  request.empty = "The project has no zones yet.";
  drive(request, [](LayerChooser& c) {
    bool said = false;
    for (auto* label : c.findChildren<QLabel*>()) said = said || label->text() == "The project has no zones yet.";
    EXPECT_TRUE(said);
    // focusWidget names the child that holds the focus within the dialog, even when the window
    // system has not made the dialog active.
    EXPECT_EQ(c.focusWidget(), field(c, "typed"));
    c.reject();
  });
  drive(layers(true), [](LayerChooser& c) {
    EXPECT_EQ(c.focusWidget(), field(c, "find"));
    c.reject();
  });
}

}  // namespace
}  // namespace quembra::app::window
