// A site sheet's view and layout: where the whole sheet goes on the page, the
// view pinned with its pens, and the old layout removed without taking the
// stand-in down.
#include <gtest/gtest.h>

#include <cmath>

#include "archicad/databases.hpp"
#include "cli/naming.hpp"
#include "sheets/drawing/site_layouts.hpp"
#include "studies/drawing/worksheet_entry.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using archicad::LayoutSheet;
using sheets::sheet_frame;

void expect_frame(const sheets::SheetFrame& got, std::array<double, 4> want_mm) {
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got.frame[i] * 1000.0, want_mm[i], 1e-9) << i;
}

TEST(SheetFrame, CentredInTheRoomBesideTheTitleBlockMeasuredFromTheBottomMarginAndShrunkWhenItWillNotFit) {
  // Top and bottom margins differ, so a lower edge taken from the top one shows.
  const LayoutSheet a1(841.0, 594.0, 10.0, 30.0, 10.0, 10.0);
  const auto fits = sheet_frame(a1, 0.5, 0.4, 1000.0);
  expect_frame(fits, {120.5, 87.0, 620.5, 487.0});
  EXPECT_EQ(fits.magnification, 1.0);
  EXPECT_FALSE(fits.note);

  // 800 mm into a room 721 mm wide: 1:1000 becomes 1:1250 (the first scale of
  // the series past 1000 x 800 / 721), centred in the room like a sheet that fits.
  const auto wide = sheet_frame(a1, 0.8, 0.5, 1000.0);
  EXPECT_EQ(wide.scale, 1250.0);
  EXPECT_DOUBLE_EQ(wide.magnification, 1000.0 / 1250.0);
  const double w = 800.0 * wide.magnification, h = 500.0 * wide.magnification;
  expect_frame(
      wide, {10.0 + (721.0 - w) / 2.0, 10.0 + (554.0 - h) / 2.0, 10.0 + (721.0 + w) / 2.0, 10.0 + (554.0 + h) / 2.0});
  EXPECT_LE(wide.frame[2] * 1000.0, 731.0);
  EXPECT_EQ(wide.note.value_or(""),
            "the sheet is 800 x 500 mm at 1:1000 and the room beside the title block 721 x 554 mm; it is placed at "
            "1:1250. Use a larger master (--master-layout) or a narrower --title-block-mm for 1:1000.");
  // Past the series, a whole denominator.
  EXPECT_EQ(sheet_frame(a1, 0.8, 0.5, 9000.0).scale, 10000.0);
  EXPECT_EQ(sheet_frame(a1, 0.8, 0.5, 10000.0).scale, std::ceil(10000.0 * 800.0 / 721.0));

  // A sheet that fits is still printed no larger than a scale asked for: 1:1250, centred.
  const auto held = sheet_frame(a1, 0.5, 0.4, 1000.0, archicad::TITLE_BLOCK_MM, 1250.0);
  EXPECT_EQ(held.scale, 1250.0);
  expect_frame(held, {170.5, 127.0, 570.5, 447.0});

  // Where Archicad will not shrink it, from the room's top-left at full size.
  const auto full = sheets::full_size_frame(a1, 0.8, 0.5, 1000.0);
  expect_frame(full, {10.0, 64.0, 810.0, 564.0});
  EXPECT_EQ(full.note.value_or(""),
            "the sheet is 800 x 500 mm and the room beside the title block 721 x 554 mm; it runs into the title block, "
            "as Archicad would not shrink it. Use a larger master (--master-layout) or a narrower --title-block-mm.");
}

TEST(DrawingExtent, TextsCountByTheirMeasureAboutTheirAnchor) {
  sheets::Drawing d(1000.0, "Site Analysis");
  const std::array<core::Point2, 2> rule{core::Point2{0.0, 0.0}, core::Point2{10.0, 5.0}};
  d.line("Frame", rule);
  d.text("Title", "ABCDE", {20.0, 0.0}, 4.0, {.justification = "Left"});  // 5 x 4 x 0.6 mm = 12 m at 1:1000
  const auto [x0, y0, x1, y1] = sheets::drawing_extent(d);
  EXPECT_DOUBLE_EQ(x0, 0.0);
  EXPECT_DOUBLE_EQ(x1, 32.0);
  EXPECT_DOUBLE_EQ(y0, -3.0);  // half of 1.5 x 4 mm
  EXPECT_DOUBLE_EQ(y1, 5.0);
}

class SiteLayouts : public SimProject {
 protected:
  SiteLayouts() { cli::set_prefix(std::string(cli::SITE_PREFIX)); }
  ~SiteLayouts() override { cli::set_prefix(std::string(cli::DEFAULT_PREFIX)); }

  int before(const std::string& first, const std::string& second) {
    const auto sent = commands();
    const auto a = std::find(sent.begin(), sent.end(), first), b = std::find(sent.begin(), sent.end(), second);
    return a < b;
  }
};

TEST_F(SiteLayouts, TheLayoutStoodInIsLeftForTheFloorPlanBeforeItIsDeleted) {
  const struct {
    const char* what;
    Json faults;
    bool stand_in_layout;
  } cases[] = {
      {"standing in it", Json::object(), true},
      {"the add-on will not say where it stands", {{"noAddOnResponse", {{"command", "GetCurrentDatabase"}}}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    load(default_fixture());
    act({{"act", "front"}, {"database", LAYOUT}});
    // The move takes the window too: a layout left in front is never deleted.
    Json moved = c.faults;
    moved["changeWindowMovesWindow"] = true;
    faults(moved);
    clear_log();
    sheets::remove_layout(connection(), "a-101   PLANS");
    EXPECT_FALSE(sim_->ended());
    EXPECT_EQ(databases_named("A-101 Plans", "Layout"), 0);
    EXPECT_TRUE(before("ChangeWindow", "DeleteNavigatorItems"));
  }
  // Standing in a floor plan, nothing moves first.
  load(default_fixture());
  clear_log();
  sheets::remove_layout(connection(), "A-101 Plans");
  EXPECT_EQ(sent("ChangeWindow"), 0);
  EXPECT_EQ(databases_named("A-101 Plans", "Layout"), 0);
}

TEST_F(SiteLayouts, TheViewTakesThePenSetAloneWhenNoOverridesIsRefusedAndIsReusedBesideItsFolder) {
  Json fixture = default_fixture();
  fixture["graphicOverrides"] = {"Office override"};
  Json pens = fixture["penTables"][0];
  pens["guid"] = "5A1E0004-0000-4000-8000-000000000002";
  pens["index"] = 2;
  pens["name"] = "17 Site Analysis pens";
  fixture["penTables"].push_back(pens);
  fixture["penSets"] = {"Office standard", "17 Site Analysis pens"};
  load(fixture);

  const std::string name = cli::named("Site Analysis");
  const auto entry = studies::ensure_worksheet(connection(), name);
  sheets::Drawing d(1000.0, "Site Analysis");
  const std::array<core::Point2, 2> rule{core::Point2{0.0, 0.0}, core::Point2{10.0, 5.0}};
  d.line("Boundary", rule);
  const auto view = sheets::view_of(connection(), entry.navigator_id, name, d);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->name(), name);
  const Json settings = project()["viewSettings"][view->navigator_id()];
  EXPECT_EQ(settings.value("penSetName", ""), "17 Site Analysis pens");
  EXPECT_FALSE(settings.contains("graphicOverrideCombination"));
  EXPECT_EQ(settings.value("layerCombination", ""), name);
  EXPECT_EQ(settings.value("drawingScale", 0), 1000);

  // The folder and the view share a name: a rerun finds each among its own kind.
  const auto again = sheets::view_of(connection(), entry.navigator_id, name, d);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->navigator_id(), view->navigator_id());
  EXPECT_EQ(sent("CreateViewMapFolder"), 1);
  EXPECT_EQ(sent("CreateViewsInViewMap"), 1);
}

}  // namespace
}  // namespace quembra::testing
