// Drawings measured, straightened and fitted on a layout: the frame's tilt, the
// page fit, and the whole pass against the stand-in, whose Drawings come out
// turned by the Drawing tool's default angle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "archicad/databases.hpp"
#include "archicad/errors.hpp"
#include "archicad/layouts.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "studies/commands/study_sheets.hpp"
#include "scripted.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using archicad::LayoutSheet;
using studies::DrawingPlacement;

// Degrees to radians: the tests speak in degrees, while turn_by and angle_rad work in radians.
constexpr double DEG = std::numbers::pi / 180.0;
using Matched = std::map<std::string, std::string>;

// A frame whose first edge points at `degrees`.
Json frame_at(double degrees) {
  // Three corners of a unit square turned by `degrees`. The angle member is fixed at 1.0 rad and
  // disagrees with the tilts the test expects, so a result taken from it instead of the corners
  // would fail.
  const double a = degrees * DEG;
  return {{"clipPolygon",
           {{{"x", 0.0}, {"y", 0.0}},
            {{"x", std::cos(a)}, {"y", std::sin(a)}},
            {{"x", std::cos(a) - std::sin(a)}, {"y", std::sin(a) + std::cos(a)}}}},
          {"angle", 1.0}};
}

// The tilt is what is left after the nearest quarter turn, so a drawing is turned by 45 degrees at
// most. An edge at 279.9 is 9.9 past 270, and one at 80 is 10 short of 90, hence -10. Halfway
// cases come out positive: 45 and 315 both give 45, while 46 is already nearer to 90 and gives
// -44.
TEST(FrameAngle, ComesFromTheCornersAndIsTheShorterTurn) {
  const struct {
    double edge_deg, tilt_deg;
  } cases[] = {{279.9, 9.9}, {80.0, -10.0}, {0.0, 0.0}, {45.0, 45.0}, {315.0, 45.0}, {46.0, -44.0}, {-10.0, -10.0}};
  for (const auto& c : cases)
    EXPECT_NEAR(studies::frame_angle(frame_at(c.edge_deg)) / DEG, c.tilt_deg, 1e-9) << c.edge_deg;
  // Too few corners: the angle member, else none.
  EXPECT_EQ(studies::frame_angle({{"clipPolygon", {{{"x", 0.0}, {"y", 0.0}}}}, {"angle", 0.25}}), 0.25);
  // A frame with neither corners nor an angle counts as upright, so it is left unturned and raises
  // no error.
  EXPECT_EQ(studies::frame_angle(Json::object()), 0.0);
}

TEST(TurnBy, IsAUnitArcAboutTheCentre) {
  // A rotation is described to Archicad as an arc: centre, start and end. The angle is in radians,
  // and a negative one turns clockwise, so -90 degrees about (2, 3) runs from (3, 3) down to (2,
  // 2).
  const Json arc = studies::turn_by({2.0, 3.0}, -90.0 * DEG);
  EXPECT_EQ(arc["origin"], (Json{{"x", 2.0}, {"y", 3.0}}));
  EXPECT_EQ(arc["beginPoint"], (Json{{"x", 3.0}, {"y", 3.0}}));
  // The end point comes out of sine and cosine, so it is compared with a tolerance; the start is
  // just the centre plus one and is compared exactly.
  EXPECT_NEAR(arc["endPoint"]["x"].get<double>(), 2.0, 1e-12);
  EXPECT_NEAR(arc["endPoint"]["y"].get<double>(), 2.0, 1e-12);
}

// A ratio of 1 adds nothing to the sentence. Below 1 it is printed as a percentage with at most
// the decimals it needs, 0.469 as 46.9% and 0.5 as 50%, and at 0.2 the advice about a wrong scale
// is added.
TEST(SheetReport, SaysWhatMagnificationItLeft) {
  const struct {
    double ratio;
    const char* reads;
  } cases[] = {
      {1.0, "straightened 3, tiled 3"},
      {0.469,
       "straightened 3, tiled 3, and set every drawing to 46.9% to fit the page -- so they are no longer at the "
       "scale the run asked for"},
      {0.5,
       "straightened 3, tiled 3, and set every drawing to 50% to fit the page -- so they are no longer at the scale "
       "the run asked for"},
      {0.2,
       "straightened 3, tiled 3, and set every drawing to 20% to fit the page -- so they are no longer at the scale "
       "the run asked for. A quarter or less is not a page too small, it is the wrong scale for this sheet: raise "
       "the scale or use a bigger master"},
  };
  for (const auto& c : cases) EXPECT_EQ(studies::SheetReport(3, 3, c.ratio).describe(), c.reads);
}

// `count` equal, upright drawings with their lower left corner at the origin, so width and height
// in metres serve directly as the far corner. `ratio` is the magnification the drawing already
// has, which means the width and height given are the size at that ratio and not at full size.
std::vector<DrawingPlacement> plans(int count, double width, double height, double ratio = 1.0) {
  std::vector<DrawingPlacement> out;
  for (int i = 0; i < count; ++i) out.emplace_back(Json::object(), 0.0, 0.0, 0.0, width, height, ratio);
  return out;
}

TEST(FitToPage, SetsOneMagnificationForAllAndNeverShrinksTwice) {
  // The sheet is given in millimetres and the drawings in metres. Six drawings of 0.5 m by 0.4 m
  // cover 1.2 square metres, while the whole sheet has about 0.5, so the larger set below cannot
  // fit without shrinking.
  const LayoutSheet a1(841.0, 594.0, 10.0, 10.0, 10.0, 10.0);
  // All fit at full size: nothing to set.
  EXPECT_EQ(studies::fit_to_page(plans(3, 0.2, 0.15), a1).magnification, std::nullopt);
  // Six storeys too large for the page: one magnification below 1.
  const auto six = studies::fit_to_page(plans(6, 0.5, 0.4), a1);
  // An assertion and not an expectation, since the optional is dereferenced on the next line and
  // again as the reference for the snapped scale.
  ASSERT_TRUE(six.magnification.has_value());
  EXPECT_LT(*six.magnification, 1.0);
  EXPECT_EQ(six.grid.positions().size(), 6u);
  // Found below full size: the grid for their size now, and nothing set.
  EXPECT_EQ(studies::fit_to_page(plans(6, 0.5 * *six.magnification, 0.4 * *six.magnification, *six.magnification), a1)
                .magnification,
            std::nullopt);
  // Of a known scale, they shrink to the next scale of the series: 1:200 at 0.4 is 1:500, not 1:2xx.
  std::vector<DrawingPlacement> at_200;
  // The last argument is the scale the drawing was made at, 1:200. The sizes are those of the six
  // above, so the two results differ only through the scale.
  for (int i = 0; i < 6; ++i) at_200.emplace_back(Json::object(), 0.0, 0.0, 0.0, 0.5, 0.4, 1.0, 200.0);
  const auto snapped = studies::fit_to_page(at_200, a1);
  ASSERT_TRUE(snapped.magnification.has_value());
  // The scale number is rounded up to the series, never down: a larger number means a smaller
  // drawing, so the snapped magnification can only equal or undercut the free one and the grid
  // still fits.
  EXPECT_EQ(200.0 / *snapped.magnification, archicad::series_scale_at_least(200.0 / *six.magnification));
  EXPECT_LE(*snapped.magnification, *six.magnification);
  EXPECT_TRUE(snapped.grid.fits());
  // A drawing above full size is repaired to the fit.
  EXPECT_EQ(studies::fit_to_page(plans(2, 0.4, 0.3, 2.0), a1).magnification, 1.0);
  // The shorter sheet of a pair keeps the first's grid.
  const auto first = studies::fit_to_page(plans(4, 0.3, 0.2), a1);
  // The last argument reserves four cells although only three drawings are passed. Without it the
  // grid would be laid out for three, and the same storey could stand in different places on the
  // two sheets.
  const auto second = studies::fit_to_page(plans(3, 0.3, 0.2), a1, 4);
  // The sizes are checked before the loop because positions are indexed directly.
  ASSERT_EQ(second.grid.positions().size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second.grid.positions()[i], first.grid.positions()[i]);
}

TEST(AssessedExtent, WidensTheMatchedZonesOnly) {
  // One zone that is matched, one that is not, and one that is matched but has no outline. The
  // second lies far off, so including it by mistake would push the box out past 110.
  const std::vector<archicad::ArchicadZone> zones = {
      archicad::ArchicadZone("z1", "A", "1", 0, {{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
      archicad::ArchicadZone("z2", "B", "2", 0, {{100, 100}, {110, 100}, {110, 110}}),
      archicad::ArchicadZone("z3", "C", "3", 0, {}),
  };
  // The margin of 10 is added on all four sides: a zone from (0, 0) to (30, 20) gives -10, -10,
  // 40, 30. The matched zone without corners adds nothing and must not pull the box anywhere.
  const auto box = studies::assessed_extent(zones, archicad::ApartmentMatch(Matched{{"a1", "z1"}, {"a3", "z3"}}), 10.0);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ((std::array{box->x_min, box->y_min, box->x_max, box->y_max}), (std::array{-10.0, -10.0, 40.0, 30.0}));
  // When no matched zone has an outline there is no box at all, which a caller has to tell apart
  // from an empty one.
  EXPECT_FALSE(studies::assessed_extent(zones, archicad::ApartmentMatch(Matched{{"a3", "z3"}})).has_value());
}

class Straighten : public SimProject {
 protected:
  // Three storey plans on a new layout, the project saved so the layout can be read.
  std::string placed(bool save = true) {
    // The zoom covers 50 m by 40 m, which at 1:200 is 0.25 m by 0.2 m on paper. The upright sizes
    // checked after straightening come from these numbers.
    const auto report = archicad::layout_results(connection(), {0, 1, 2}, "14 | Sheet", 200.0, std::nullopt,
                                                 archicad::Zoom{-10, -10, 40, 30});
    // Skipping the save leaves the layout in the state where it cannot be made current, which the
    // refusal test needs.
    if (save) connection().run_tapir("SaveProject");
    return report.database_id();
  }
};

TEST_F(Straighten, TurnsTheDrawingsUprightAndTilesThem) {
  const std::string layout = placed();
  const auto before = studies::measure_drawings(connection(), layout);
  ASSERT_EQ(before.size(), 3u);
  // The starting tilt is checked first; if the drawings were already upright, the rest of the test
  // would pass without anything being turned.
  EXPECT_NEAR(before[0].angle_rad() / DEG, 10.0, 1e-9);
  const auto report = studies::straighten_and_tile(connection(), layout, archicad::DEFAULT_SHEET);
  EXPECT_EQ(report.describe(), "straightened 3, tiled 3");
  // Measured again from the project, so the result does not rest on what the report claims.
  const auto after = studies::measure_drawings(connection(), layout);
  const archicad::LayoutSheet& page = archicad::DEFAULT_SHEET;
  // The right-hand limit for drawings in metres: the page width less the right margin and the
  // title block.
  const double room = (page.width_mm() - page.right_mm() - archicad::TITLE_BLOCK_MM) / 1000.0;
  for (const auto& d : after) {
    EXPECT_NEAR(d.angle_rad(), 0.0, 1e-9);
    // Upright, the frame is 0.25 m wide. Still turned by 10 degrees it would span about 0.281 m,
    // so this also catches a turn that did not take effect.
    EXPECT_NEAR(d.width(), 0.25, 1e-9);
    EXPECT_NEAR(d.height(), 0.2, 1e-9);
    EXPECT_LE(d.x_max(), room + 1e-9) << "clear of the title block";
    EXPECT_GE(d.x_min(), page.left_mm() / 1000.0 - 1e-9);
  }
  EXPECT_EQ(sent("SetDetailsOfElements"), 0);  // they fit at full size
  // Straight already: nothing turns.
  EXPECT_EQ(studies::straighten_and_tile(connection(), layout, archicad::DEFAULT_SHEET).straightened(), 0);
}

// Returns the message of an ArchicadError, or a fixed phrase when the step goes through, so that a
// missing refusal shows up as a plain text mismatch. Other exceptions pass through and fail the
// test.
std::string refusal_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const archicad::ArchicadError& error) {
    return error.what();
  }
  return "no refusal";
}

// Three refusals in order, each from a different state: not saved, saved but with an incomplete
// reply, and locked. The save between the first two matters, because without it the layout could
// not be entered and the later messages would not be reached.
TEST_F(Straighten, AnUnreadableOrLockedLayoutIsRefusedInWords) {
  const std::string layout = placed(false);
  EXPECT_TRUE(refusal_of([&] {
                studies::measure_drawings(connection(), layout);
              }).starts_with("Could not make Layout database " + layout + " current"));
  connection().run_tapir("SaveProject");
  faults({{"dropRow", {{"command", "GetDetailsOfElements"}}}});
  EXPECT_EQ(refusal_of([&] { studies::measure_drawings(connection(), layout); }),
            "The layout would not describe its drawings. It has probably not been saved since it was created, which is "
            "what makes a layout readable at all.");
  // The earlier fault is cleared in the same call, so the refusal that follows comes from the lock
  // alone.
  faults({{"clear", true}, {"lockedLayout", true}});
  EXPECT_EQ(refusal_of([&] { studies::straighten_and_tile(connection(), layout, archicad::DEFAULT_SHEET); }),
            "3 of 3 drawings would not straighten. They are on a locked layout, or the layout has not been saved since "
            "it was made.");
}

// A layout of an earlier run that Archicad will not enter is named with what
// Archicad answered: the save only where the answer is about saving.
TEST_F(Straighten, AReusedLayoutArchicadWillNotEnterIsNamedWithItsAnswer) {
  // Made but not saved, which is the state the first refusal is about.
  const std::string made = archicad::create_layout(connection(), "14 | Orvant Summary", fixture_guid(8, 62));
  const auto refusal = [&] {
    return message_of<archicad::ArchicadError>(
        [&] { studies::enter_reused_layout(connection(), made, "14 | Orvant Summary"); });
  };
  const std::string unsaved = refusal();
  EXPECT_NE(unsaved.find("The layout cannot be activated until the project is saved."), std::string::npos) << unsaved;
  EXPECT_NE(unsaved.find("The project has not been saved since the layout was made"), std::string::npos) << unsaved;
  // With the project saved, the refusal set up next has nothing to do with saving.
  act({{"act", "save"}});
  faults({{"refuse", {{"command", "ChangeWindow"}}}});
  const std::string refused = refusal();
  // rfind from position 0 is a prefix test: the message must open with the layout's name, and
  // Archicad's own answer follows it.
  EXPECT_EQ(refused.rfind("the layout '14 | Orvant Summary' was made by an earlier run, and Archicad would not make it "
                          "current: ",
                          0),
            0u)
      << refused;
  EXPECT_NE(refused.find("The request was refused (fault 1)."), std::string::npos) << refused;
  // Advice to save would mislead here, so the word must not appear anywhere in the message.
  EXPECT_EQ(refused.find("saved"), std::string::npos) << refused;
  faults({{"clear", true}});
  studies::enter_reused_layout(connection(), made, "14 | Orvant Summary");
  // Once the fault is gone the same call succeeds, and the layout is the database in front.
  EXPECT_EQ(archicad::standing_in(connection()).name, "14 | Orvant Summary");
}

// Until a save the ratio and the bounds disagree: the ratio already reads 0.5 while the width is
// still the old one. Code that sets a magnification and then works from measured sizes has to save
// in between.
TEST_F(Straighten, AMagnificationShowsInTheBoundsOnlyAfterASave) {
  const std::string layout = placed();
  const auto drawings = studies::measure_drawings(connection(), layout);
  // Sent as a raw command, so that only the ratio changes and no save or tiling comes along with
  // it.
  connection().run_tapir("SetDetailsOfElements",
                         {{"elementsWithDetails",
                           {{{"elementId", drawings[0].element()["elementId"]},
                             {"details", {{"typeSpecificDetails", {{"ratio", 0.5}, {"drawingScale", 200.0}}}}}}}}});
  EXPECT_NEAR(studies::measure_drawings(connection(), layout)[0].width(), drawings[0].width(), 1e-12);
  EXPECT_EQ(studies::measure_drawings(connection(), layout)[0].ratio(), 0.5);
  connection().run_tapir("SaveProject");
  // Half the ratio gives half the width, measured from the width before the change.
  EXPECT_NEAR(studies::measure_drawings(connection(), layout)[0].width(), drawings[0].width() / 2, 1e-12);
}

}  // namespace
}  // namespace quembra::testing
