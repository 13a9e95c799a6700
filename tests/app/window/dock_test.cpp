// The sheet thumbnails as display lists and the sheet panel that shows them:
// cells, empty cells, times, sun warnings, lit flats, the title block, models,
// tallies, folding, the filing line and what pointing at a sheet says.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/window/dock.hpp"
#include "app/window/info_band.hpp"
#include "app/window/main_window.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/thumbnails.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

// An upper limit only: a wait ends as soon as its condition holds.
constexpr int DOCK_PATIENCE_MS = 60000;

// A project with a place, which the sun's position depends on. Tests that want no sun use a plain
// ProjectOptions() instead.
ProjectOptions sydney() {
  ProjectOptions::Members members;
  members.project = "Sample";
  members.latitude = -33.87;
  members.longitude = 151.21;
  return ProjectOptions(std::move(members));
}

// The pointers lead into items, in drawing order, so the list has to outlive them; do not pass a
// temporary and keep the result.
std::vector<const Item*> tagged(const DisplayList& items, std::string_view tag) {
  std::vector<const Item*> found;
  for (const Item& item : items)
    if (item.tag == tag) found.push_back(&item);
  return found;
}

std::vector<std::string> texts(const DisplayList& items) {
  std::vector<std::string> found;
  for (const Item& item : items)
    if (item.kind == Item::Kind::text) found.push_back(utf8_text(item.text));
  return found;
}

// Compares whole texts, so part of a line does not count as said.
bool says(const DisplayList& items, const std::string& text) {
  const auto all = texts(items);
  return std::find(all.begin(), all.end(), text) != all.end();
}

// Hands back a copy, so the planned list may go afterwards. A number that is not there throws,
// which fails the test instead of carrying on with a wrong sheet.
Sheet only(const std::vector<Sheet>& sheets, std::string_view number) {
  for (const Sheet& sheet : sheets)
    if (sheet.number() == number) return sheet;
  throw std::runtime_error("no sheet " + std::string{number});
}

// Each test gets an application of its own. Widgets made in a test's body are gone by the time
// TearDown runs, so the application outlives them.
class DockTest : public ::testing::Test {
 protected:
  void SetUp() override { app_ = testing::make_app(); }
  void TearDown() override { app_.reset(); }
  std::unique_ptr<QApplication> app_;
};

TEST_F(DockTest, OneDrawingFillsTheFrameAndSeveralShowTheirTimes) {
  // Two cells to a sheet: SA.01 fills both, SA.02 is one drawing short, and SA.03 holds a single
  // drawing that takes the whole frame and so has neither cell nor time.
  const Settings plans = Settings().set("study_plans", true).set("sheets", "Two layouts, half each");
  const std::vector<Sheet> sheets = planned(plans, sydney());
  const DisplayList single = draw_sheet(only(sheets, "SA.03"), SHEET_W, SHEET_H);
  EXPECT_TRUE(tagged(single, "cell").empty());
  EXPECT_TRUE(tagged(single, "time").empty());
  const DisplayList first = draw_sheet(only(sheets, "SA.01"), SHEET_W, SHEET_H);
  ASSERT_EQ(tagged(first, "time").size(), 2u);
  EXPECT_EQ(utf8_text(tagged(first, "time")[0]->text), "09:00");
  EXPECT_TRUE(says(first, "09:00-12:00   (1 of 2)"));
  // The short second sheet: its empty cell dashed and labelled, on the first sheet's grid.
  const DisplayList second = draw_sheet(only(sheets, "SA.02"), SHEET_W, SHEET_H);
  ASSERT_EQ(tagged(second, "empty").size(), 1u);
  EXPECT_EQ(tagged(second, "empty")[0]->dash, (std::vector<double>{3, 3}));
  EXPECT_TRUE(says(second, "empty"));
  // Equal corner points show that the short sheet keeps the full sheet's grid and does not stretch
  // its one drawing.
  EXPECT_EQ(tagged(second, "cell")[0]->points, tagged(first, "cell")[0]->points);
}

TEST_F(DockTest, ATimedSheetWithoutSunSaysSoAndCastsNothing) {
  // The plain ProjectOptions() further down has no location, and that is what takes the sun away.
  const Settings s =
      Settings().set("study_shadows", true).set("study_plans", true).set("plan_kinds", "Sun at each time");
  for (const Sheet& sheet : planned(s, ProjectOptions())) {
    // Compares two truths, so the warning has to be there on timed sheets and also has to be
    // absent from the statistics sheet.
    const DisplayList items = draw_sheet(sheet, SHEET_W, SHEET_H);
    // The statistics sheet is at no hour, so it has no sun to miss.
    EXPECT_EQ(says(items, "Project location not set \u2014 no sun to draw"), sheet.kind() != APARTMENT_STATISTICS)
        << sheet.number();
    EXPECT_TRUE(tagged(items, "lit").empty());
    // Looked for by colour over all the items, whatever their tag.
    for (const Item& item : items) EXPECT_NE(item.fill, QColor("#C7C6C1")) << sheet.number();
  }
}

TEST_F(DockTest, TheSunsAzimuthLightsTheFlatsFacingIt) {
  const auto lit_at = [](double azimuth) {
    const Sheet sheet({.study = "Solar analysis",
                       .kind = "Apartments",
                       .drawings = {Drawing("Apartments", "21 Jun", "12:00", Sun{azimuth, 30})}});
    const DisplayList items = draw_sheet(sheet, SHEET_W, SHEET_H);
    // The items die when the lambda returns, so the corner points are copied out instead of
    // keeping the pointers.
    std::vector<QPointF> corners;
    for (const Item* item : tagged(items, "lit")) corners.push_back(item->points[0]);
    return corners;
  };
  const auto top = lit_at(0);
  const auto bottom = lit_at(180);
  ASSERT_EQ(top.size(), 3u);
  ASSERT_EQ(bottom.size(), 3u);
  // y grows downwards, so a smaller y is higher on the sheet: azimuth 0 lights the upper flats and
  // 180 the lower ones. Both lists are in drawing order, so they can be compared pair by pair.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_LT(top[i].y(), bottom[i].y());
}

TEST_F(DockTest, TheTitleBlockIsFortyMillimetresAndNamesTheScale) {
  const Sheet sheet({.study = "Yield",
                     .number = "AC.01",
                     .kind = "Area Calculation",
                     .drawings = {Drawing("Area Calculation", "", "", std::nullopt)}});
  const DisplayList items = draw_sheet(sheet, SHEET_W, SHEET_H);
  // Pixels for one millimetre, taking the sheet as 297 mm wide. The block's left edge then falls
  // at 297 - 40 = 257 mm.
  const double s = SHEET_W / 297.0;
  EXPECT_NEAR(tagged(items, "block")[0]->points[0].x(), (297 - 40) * s, 1e-9);
  EXPECT_EQ(utf8_text(tagged(items, "scale")[0]->text), "no scale");
  EXPECT_EQ(utf8_text(tagged(items, "number")[0]->text), "AC.01");
  EXPECT_EQ(tagged(items, "placeholder").size(), 13u);
  // Compares addresses: the edge has to be the very last item, so that it is drawn over everything
  // else.
  EXPECT_EQ(tagged(items, std::string{EDGE_TAG}).back(), &items.back());
}

TEST_F(DockTest, ATooWideWordShrinksAPointAtATimeDownToFour) {
  // The room for a word is 33 of the title block's 40 millimetres.
  const double column = 33 * SHEET_W / 297.0;
  EXPECT_EQ(fitting_size(QStringLiteral("1:200"), 8, true, column), 8);
  const double shrunk = fitting_size(QStringLiteral("1:1000000000"), 8, true, column);
  EXPECT_LT(shrunk, 8);
  EXPECT_GE(shrunk, 4);
  // Shrinking stops for one of two reasons: the word fits the column, or the size has reached 4
  // and goes no lower even if the word is still too wide.
  EXPECT_TRUE(shrunk == 4 || wide(QStringLiteral("1:1000000000"), shrunk, true) <= column);
  EXPECT_EQ(fitting_size(QStringLiteral("Averyveryveryverylongwordindeed"), 8, true, 5), 4);
}

TEST_F(DockTest, ModelsShowTheirOwnScenes) {
  const Settings s =
      Settings().set("study_site", true).set("site_model", true).set("site_future", true).set("study_facade", true);
  const std::vector<Sheet> sheets = planned(s, sydney());
  for (const Sheet& sheet : sheets) {
    const DisplayList items = draw_model(sheet, SHEET_W, SHEET_H);
    // A default QColor is invalid, which here means that no edge line is drawn round a model as
    // there is round paper.
    EXPECT_FALSE(tagged(items, std::string{EDGE_TAG})[0]->outline.isValid());
    if (sheet.kind() == "Future model") {
      EXPECT_FALSE(tagged(items, "envelope").empty());
    }
    if (sheet.kind() == "Facade model") {
      EXPECT_EQ(tagged(items, "band").size(), 8u);
      EXPECT_EQ(tagged(items, "sun").size(), 1u);
      EXPECT_TRUE(says(items, "21 Jun \u00b7 the building's skin, banded by hours of sun"));
    }
    if (sheet.kind() == "Context model") {
      EXPECT_TRUE(says(items, "500 m \u00b7 terrain and neighbours, in 3D"));
    }
  }
}

TEST_F(DockTest, TheEmptyPanelAndTalliesOfPaperOnly) {
  std::vector<const Sheet*> picked;
  Dock dock(nullptr, [&](const Sheet* sheet) { picked.push_back(sheet); });
  dock.refill({}, "");
  EXPECT_EQ(utf8_text(dock.tally()->text()), "0");
  EXPECT_EQ(utf8_text(dock.folded_tally()->text()), "0");
  // With no sheets the panel still holds one piece, the message, so it is not left blank.
  ASSERT_EQ(dock.pieces().size(), 1u);
  const auto* message = dock.pieces()[0]->findChild<QLabel*>();
  EXPECT_EQ(utf8_text(message->text()),
            "Nothing ticked.\n\nThe sheets a run would make appear here as you switch studies on.");

  const Settings models = Settings().set("study_site", true).set("site_model", true).set("site_future", true);
  dock.refill(planned(models, sydney()), "");
  // Two models are planned, but the tally counts paper alone and stays at 0. The 2 among the
  // labels below is the group's own count.
  EXPECT_EQ(utf8_text(dock.tally()->text()), "0");
  std::vector<std::string> labels;
  // Goes piece by piece, so the labels come in the order the panel shows them; labels without text
  // are passed over.
  for (QWidget* piece : dock.pieces())
    for (const QLabel* label : piece->findChildren<QLabel*>())
      if (!label->text().isEmpty()) labels.push_back(utf8_text(label->text()));
  EXPECT_EQ(labels, (std::vector<std::string>{"Site analysis", "2", "500 m", "100 m reach"}));
}

TEST_F(DockTest, FoldingTwiceDoesNothingAndOnlyAHandCallsBack) {
  std::vector<bool> calls;
  Dock dock(nullptr, {}, [&](bool shut) { calls.push_back(shut); });
  // The second argument marks the fold as not made by hand, so the callback stays silent.
  dock.fold(true, false);
  EXPECT_TRUE(dock.folded());
  EXPECT_EQ(dock.width(), FOLDED);
  dock.fold(true, false);
  EXPECT_TRUE(calls.empty());
  dock.unfold_button()->click();
  EXPECT_FALSE(dock.folded());
  EXPECT_EQ(dock.width(), 336);
  dock.fold_button()->click();
  // Already folded by the press before it, so this call changes nothing and reports nothing. The
  // callbacks are then false for the unfolding press and true for the folding one.
  dock.fold(true);
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST_F(DockTest, TheFilingLineNamesEachSubsetOnce) {
  // The spaces round the second name are dropped before the two are compared, so ADG is named
  // once. An empty name is left out, and two empty ones give no line at all.
  EXPECT_EQ(filing_line("ADG", " ADG "), "Layout Book: ADG");
  EXPECT_EQ(filing_line("ADG", "Shadows"), "Layout Book: ADG, Shadows");
  EXPECT_EQ(filing_line("", "Shadows"), "Layout Book: Shadows");
  EXPECT_EQ(filing_line("", ""), "");
}

TEST_F(DockTest, PointingAtASheetGivesItsFigures) {
  const std::vector<Sheet> shadows = planned(Settings().set("study_shadows", true), sydney());
  const SheetSaid sd02 = sheet_said(only(shadows, "SD.02"));
  EXPECT_EQ(sd02.title, "SD.02");
  EXPECT_EQ(sd02.state, "not drawn yet");
  EXPECT_EQ(sd02.short_line, "Shadow diagram, 21 Jun at 13:00-15:00.");
  // rfind with position 0 can match only at the start, so this asks whether the detail begins with
  // the text. Three drawings and one empty cell make a grid of four.
  EXPECT_EQ(sd02.detail.rfind("3 drawings on this layout, 2 of 2, with 1 cell left empty. Sun: 13:00 ", 0), 0u)
      << sd02.detail;
  // Two semicolons separate three sun positions, one for each drawing.
  EXPECT_EQ(std::count(sd02.detail.begin(), sd02.detail.end(), ';'), 2);

  // One drawing to a sheet leaves a single sun, so the detail can name one direction for the
  // shadow.
  const Sheet one = planned(Settings().set("study_shadows", true).set("sheets", "each"), sydney()).front();
  EXPECT_NE(sheet_said(one).detail.find(" The shadow falls towards "), std::string::npos) << sheet_said(one).detail;

  const Sheet nowhere = planned(Settings().set("study_shadows", true), ProjectOptions()).front();
  EXPECT_EQ(sheet_said(nowhere).detail,
            "No project location, so there is no sun to put on it. Set one in Options > Project Preferences > Project "
            "Location, then press Refresh.");
  // These drawings have no date or hour, so the short line is the kind alone.
  const Sheet areas = planned(Settings().set("study_yield", true), sydney()).front();
  EXPECT_EQ(sheet_said(areas).short_line, "Area Calculation.");
}

TEST_F(DockTest, TheWindowFoldsThePanelOnlyWhenItsWidthCrossesTheLine) {
  WindowSettings settings;
  // An empty list of running instances keeps the test from depending on what else is open on the
  // machine.
  settings.running = [] { return std::vector<archicad::Instance>{}; };
  Window window(std::move(settings));
  window.show();
  // The width at which the panel folds is asked of the window rather than written here, and the
  // wide sizes below are set from it.
  const int line = window.fold_below();
  const auto width_is = [&](int w) {
    window.resize(w, 700);
    return QTest::qWaitFor([&] { return window.width() == w; }, DOCK_PATIENCE_MS);
  };
  ASSERT_TRUE(width_is(std::max(1100, line + 20)));
  EXPECT_FALSE(window.dock()->folded());
  ASSERT_TRUE(width_is(900));
  EXPECT_TRUE(window.dock()->folded());
  window.dock()->unfold_button()->click();  // by hand, in a narrow window
  ASSERT_TRUE(width_is(950));
  // Going from 900 to 950 stays on the narrow side of the line, so the panel opened by hand is
  // left open. Only going wide and then narrow again, as the next two steps do, folds it once
  // more.
  EXPECT_FALSE(window.dock()->folded());
  ASSERT_TRUE(width_is(line + 50));
  ASSERT_TRUE(width_is(900));
  EXPECT_TRUE(window.dock()->folded());

  window.pages().put(Settings().set("study_yield", true));
  window.sync();
  ASSERT_EQ(window.dock()->thumbnails().size(), 1u);
  window.sheet_under(&planned(Settings().set("study_yield", true), ProjectOptions()).front());
  EXPECT_EQ(utf8_text(window.band()->shown_title()), "AC.01");
  // Null stands for the pointer leaving the sheets, and the band goes back to the page's title.
  window.sheet_under(nullptr);
  EXPECT_EQ(utf8_text(window.band()->shown_title()), "General");
}

}  // namespace
}  // namespace quembra::app::window
