// Tiles, hour buttons, toggles and chips read and restore as text fields do.
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/hours.hpp"
#include "core/text.hpp"
#include "app/window/chips.hpp"
#include "app/window/info_band.hpp"
#include "app/window/scroller.hpp"
#include "app/window/tile_button.hpp"
#include "app/window/text_fields.hpp"
#include "app/window/ticks.hpp"
#include "app/window/tiles.hpp"
#include "app/window/toggles.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

using testing::make_app;
using Values = std::vector<std::string>;

// Each choice gives the value written to the field, the picture's name and the words for the tile,
// in that order.
std::vector<TileChoice> steps() {
  return {{"2.0", "grid_coarse", "Coarse"}, {"1.0", "grid_medium", "Medium"}, {"0.5", "grid_fine", "Fine"}};
}

std::vector<TileChoice> surfaces() {
  return {{"glazing", "facade", "Glazing"}, {"floors", "plans", "Floors"}, {"ground", "ground", "Ground"}};
}

void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

TEST(Tiles, ASingleRowHoldsAValueNoTileOffers) {
  auto app = make_app();
  int changes = 0;
  Tiles row(nullptr, steps(), [&] { ++changes; });
  // A single row starts on its first tile without being told to.
  EXPECT_EQ(row.get(), "2.0");
  EXPECT_EQ(row.lit_values(), Values{"2.0"});
  row.clear();
  row.insert("1.25");
  EXPECT_EQ(row.get(), "1.25");
  // 1.25 belongs to no tile, so it is kept as the value while no tile is lit. A project with an
  // unusual value therefore reads back unchanged.
  EXPECT_EQ(row.lit_values(), Values{});
  row.insert("0.5");
  EXPECT_EQ(row.lit_values(), Values{"0.5"});
  EXPECT_TRUE(lit(*row.button(2)));
  EXPECT_FALSE(lit(*row.button(0)));
  EXPECT_EQ(changes, 0) << "set and insert never call on_change";
  click(row.button(1));
  EXPECT_EQ(row.get(), "1.0");
  EXPECT_EQ(changes, 1);
}

TEST(Tiles, AMultipleRowLightsAliasesAndKeepsOneTileLit) {
  auto app = make_app();
  int changes = 0;
  // true lets several tiles be lit, and such a row starts with all of them on. The alias lists
  // ground before glazing, against the row's order, so that the answers below show which order is
  // used.
  Tiles row(nullptr, surfaces(), [&] { ++changes; }, true, {{"all", {"ground", "glazing"}}});
  EXPECT_EQ(row.get(), "glazing, floors, ground");

  row.insert("all");
  EXPECT_EQ(row.get(), "glazing, ground") << "an alias lights its tiles, answered in row order";
  row.insert(" ground ,floors");
  EXPECT_EQ(row.get(), "floors, ground");
  row.insert("roofs");
  EXPECT_EQ(row.get(), "roofs") << "a value naming no tile is held as it is";
  EXPECT_EQ(row.lit_values(), Values{});
  EXPECT_EQ(changes, 0);

  row.insert("floors");
  // Floors is the only tile lit, so the press is refused and on_change is not called.
  click(row.button(1));
  EXPECT_EQ(row.get(), "floors") << "the last lit tile stays lit";
  EXPECT_EQ(changes, 0);
  click(row.button(0));
  EXPECT_EQ(row.get(), "glazing, floors");
  click(row.button(1));
  EXPECT_EQ(row.get(), "glazing");
  // Two presses changed the value, lighting Glazing and putting out Floors; the refused one is not
  // counted.
  EXPECT_EQ(changes, 2);
}

TEST(Tiles, ATileShowsOnlyItsPicture) {
  auto app = make_app();
  Tiles row(nullptr, steps());
  EXPECT_TRUE(row.button(0)->text().isEmpty());
  EXPECT_EQ(row.button(0)->iconSize(), QSize(16, 16));
}

TEST(Ticks, ASpanRowLightsFromTheEarliestToTheLatest) {
  auto app = make_app();
  int changes = 0;
  Ticks row(nullptr, hour_choices(true), clock_text, true, ", ", [&] { ++changes; });
  row.insert("08:00-15:00");
  EXPECT_EQ(row.get(), "08:00-15:00");
  Values span;
  // Both ends belong to the span, so 08:00-15:00 lights eight buttons.
  for (int h = 8; h <= 15; ++h) span.push_back(fmt::format("{:02}:00", h));
  EXPECT_EQ(row.lit_values(), span);
  EXPECT_EQ(changes, 0);

  // The buttons start at six o'clock, so the one for hour h is at h - 6. The press adds 11 to the
  // chosen hours 8 and 15, which leaves the earliest and latest as they were. It still calls
  // on_change.
  click(row.button(11 - 6));
  EXPECT_EQ(row.get(), "08:00-15:00") << "a press inside the span changes nothing written";
  // Takes 15 away and leaves 8 and 11, which is why the span shrinks to 11:00 and not to 14:00.
  // Dropping 8 next leaves one hour, written without a dash, and dropping 11 leaves nothing.
  click(row.button(15 - 6));
  EXPECT_EQ(row.get(), "08:00-11:00");
  EXPECT_EQ(changes, 2);
  click(row.button(8 - 6));
  EXPECT_EQ(row.get(), "11:00");
  click(row.button(11 - 6));
  EXPECT_EQ(row.get(), "");
  EXPECT_EQ(row.lit_values(), Values{});

  row.insert("9 to 3pm");
  EXPECT_EQ(row.get(), "9 to 3pm");
  // The typed words are understood well enough to light 09:00 to 15:00, but the text is not
  // rewritten until a button is pressed.
  EXPECT_EQ(row.lit_values().front(), "09:00");
  EXPECT_EQ(row.lit_values().back(), "15:00");
}

TEST(Ticks, AListRowKeepsTheTextAsTyped) {
  auto app = make_app();
  int changes = 0;
  Ticks row(nullptr, hour_choices(false), clock_text, false, ",", [&] { ++changes; });
  row.insert("9, 3pm");
  EXPECT_EQ(row.get(), "9, 3pm");
  EXPECT_EQ(row.lit_values(), (Values{"9", "15"}));
  row.clear();
  EXPECT_EQ(row.get(), "");
  EXPECT_EQ(row.lit_values(), Values{});
  row.insert("9.30, ,10");
  EXPECT_EQ(row.get(), "9.30, ,10") << "a part no button stands for stays in the text";
  EXPECT_EQ(row.lit_values(), Values{"10"});
  EXPECT_EQ(changes, 0);
  // The text is built again from the lit buttons, 10 and 14, so the typed 9.30 that no button
  // stands for drops out here.
  click(row.button(14 - 6));
  EXPECT_EQ(row.get(), "10,14") << "a press writes the buttons' own form, joined as asked";
  EXPECT_EQ(changes, 1);
}

TEST(Ticks, AnHourButtonIsAtLeastTwoDigitsWide) {
  auto app = make_app();
  Ticks row(nullptr, hour_choices(false));
  // The first label is a single 6, yet its button has to leave room for two digits, so hours
  // before and after ten can line up.
  const int two = row.button(0)->fontMetrics().horizontalAdvance("00");
  EXPECT_GE(row.button(0)->minimumWidth(), two);
  EXPECT_EQ(row.button(0)->text(), "6");
}

TEST(Toggles, ShowTheCallersVariables) {
  auto app = make_app();
  int changes = 0;
  // The variables belong to the caller and the row refers to them, so they are declared first and
  // outlive it.
  BoolVar trees(true);
  BoolVar roads(false);
  Toggles row(nullptr, [&] { ++changes; });
  auto* a = row.add(trees, "Trees", "trees");
  auto* b = row.add(roads, "Roads", "roads");
  EXPECT_EQ(a->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(lit(*a));
  EXPECT_FALSE(lit(*b));
  click(b);
  EXPECT_TRUE(roads.get());
  EXPECT_TRUE(lit(*b));
  EXPECT_EQ(changes, 1);
  trees.set(false);
  EXPECT_TRUE(lit(*a)) << "nothing repaints until paint";
  // A value set from outside shows only after paint, so code that changes the variables has to
  // call it. Painting does not count as a change.
  row.paint();
  EXPECT_FALSE(lit(*a));
  EXPECT_EQ(changes, 1);
}

TEST(Chips, InsertAppendsTheNamesBetweenCommas) {
  auto app = make_app();
  int changes = 0;
  Chips chips(nullptr, {}, [&] { ++changes; });
  chips.insert("01 | Core, 02 | Walls");
  // Blank parts between commas are skipped and the rest is added after the names already there.
  // Only commas split, so a name may hold a bar.
  chips.insert(" , 03 | Roof ,, ");
  EXPECT_EQ(chips.get(), "01 | Core, 02 | Walls, 03 | Roof");
  EXPECT_EQ(chips.pieces().size(), 4u) << "three chips and + Add";
  chips.clear();
  EXPECT_EQ(chips.get(), "");
  EXPECT_EQ(chips.pieces().size(), 2u) << "the empty text and + Add";
  EXPECT_EQ(changes, 0) << "insert and clear never call on_change";
}

TEST(Chips, EachDropCallsOnChangeOnce) {
  auto app = make_app();
  int changes = 0;
  Chips chips(
      nullptr, {}, [&] { ++changes; }, "none chosen", "Apartment zones");
  // A repeated name is kept as a chip of its own. The first chip's cross takes away just that A,
  // leaving B, A, and dropping A by name then removes the other.
  chips.insert("A, B, A");
  auto* first_cross = chips.pieces().front()->findChild<QToolButton*>();
  ASSERT_NE(first_cross, nullptr);
  click(first_cross);
  EXPECT_EQ(chips.get(), "B, A");
  EXPECT_EQ(changes, 1);
  chips.drop("A");
  EXPECT_EQ(chips.get(), "B");
  EXPECT_EQ(changes, 2);
}

TEST(Chips, AddHandsTheControlToItsCaller) {
  auto app = make_app();
  Chips chips(nullptr, [](Chips& self) {
    self.clear();
    self.insert("Picked");
  });
  chips.insert("Old");
  // The last piece is + Add, and pressing it calls the function with the control itself, which may
  // then replace what it holds.
  QTest::mouseClick(static_cast<QWidget*>(chips.pieces().back()), Qt::LeftButton);
  EXPECT_EQ(chips.get(), "Picked");
}

TEST(Chips, FlowIntoRowsWithinTheRoom) {
  auto app = make_app();
  Chips chips(nullptr, {});
  EXPECT_EQ(chips.room(), Chips::ROOM) << "no pane to measure";
  Values names;
  for (int i = 0; i < 12; ++i) names.push_back(fmt::format("Layer name {}", i));
  chips.insert(core::join(names, ", "));
  int rows = 0;
  int last_y = -1;
  for (auto* piece : chips.pieces()) {
    // right() is the last pixel inside the piece, one less than x plus width.
    EXPECT_LE(piece->geometry().right(), Chips::ROOM) << piece->geometry().x();
    // Pieces come in reading order, so a change of y marks the start of a new row.
    if (piece->y() != last_y) ++rows, last_y = piece->y();
  }
  EXPECT_GE(rows, 2);
  // bottom() is also an inside pixel, so 1 turns it into a height; 2 more pixels lie under the
  // last row.
  EXPECT_EQ(chips.heightForWidth(0), chips.pieces().back()->geometry().bottom() + 1 + 2);
}

// What the band says when the pointer comes onto a control.
QString title_over(InfoBand& band, QWidget* control) {
  // A made-up Enter event stands in for moving the pointer. sendEvent returns after it has been
  // handled, so the title can be read straight away.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(control, &enter);
  return band.shown_title();
}

TEST(Explained, TilesAndChipsTitleTheirBand) {
  auto app = make_app();
  InfoBand band;
  // The band is shared by all explained controls. It is a local here, so it has to be unset at the
  // end or later tests would be left with a pointer to a dead band.
  Tooltip::set_band(&band);
  Tiles tiles(nullptr, steps());
  EXPECT_EQ(title_over(band, tiles.button(0)), "—") << "a tile has no text";
  EXPECT_EQ(band.shown_detail(), "Coarse");
  Ticks hours(nullptr, hour_choices(false));
  EXPECT_EQ(title_over(band, hours.button(6)), "12");
  EXPECT_EQ(band.shown_detail(), "Midday. Press to include it.");
  Chips chips(nullptr, {}, {}, "none chosen", "Apartment zones");
  chips.insert("01 | Core");
  EXPECT_EQ(title_over(band, chips.pieces().front()->findChild<QToolButton*>()), "Drop 01 | Core");
  EXPECT_EQ(band.shown_detail(),
            "Takes 01 | Core out of Apartment zones. Nothing else changes, and the list it came from is still there "
            "to put it back.");
  EXPECT_EQ(title_over(band, chips.pieces().back()), "Add to Apartment zones");
  Tooltip::set_band(nullptr);
}

TEST(Chips, TheRoomIsThePaneLessTheOffset) {
  auto app = make_app();
  QWidget window;
  window.resize(400, 300);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto* pane = new Scroller(&window);
  column->addWidget(pane);
  auto* inner = new QVBoxLayout(pane->content());
  inner->setContentsMargins(30, 0, 0, 0);
  auto* chips = new Chips(pane->content(), {});
  inner->addWidget(chips);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The room is the pane's inner width less the 30 pixels the chips are set in by and 14 kept
  // clear. It follows the layout, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chips->room() == pane->viewport()->width() - 30 - 14; }, 20000))
      << chips->room();
  // At 150 wide the sum gives at most 150 - 30 - 14 = 106, so the lower limit of 120 takes over.
  window.resize(150, 300);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chips->room() == 120; }, 20000)) << "never narrower than 120";
}

TEST(TextFields, LineEditsAndCombosReadAsTheOtherFieldsDo) {
  auto app = make_app();
  QLineEdit line;
  QComboBox combo;
  combo.setEditable(true);
  LineText line_text(line);
  ComboText combo_text(combo);
  // The casts give both entries one common pointer type, without which the list could not be
  // looped over.
  for (TextLike* field : {static_cast<TextLike*>(&line_text), static_cast<TextLike*>(&combo_text)}) {
    field->insert("Zone");
    // A second insert adds to the text and does not replace it, so callers clear first when they
    // want a new value.
    field->insert("s");
    EXPECT_EQ(field->get(), "Zones");
    field->clear();
    EXPECT_EQ(field->get(), "");
  }
}

}  // namespace
}  // namespace quembra::app::window
