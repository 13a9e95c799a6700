// The Area Calculation sheet drawn into the stand-in when its view cannot be
// placed, and a second run leaving one layout.
#include <gtest/gtest.h>

#include "sheets/area/area_sheet.hpp"
#include "cli/naming.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

rules::AreaSchedule a_schedule() {
  const std::vector<rules::Floor> floors{{"Level 1", rules::Use::NON_RESIDENTIAL, 900.0},
                                         {"Level 2", rules::Use::RESIDENTIAL, 400.0}};
  return rules::schedule(floors, rules::ScheduleOptions{});
}

// The name prefix set here outlives the object, so the destructor puts the default back for tests
// that run later in the same process.
class AreaSheetDrawing : public SimProject {
 protected:
  AreaSheetDrawing() {
    cli::set_prefix(std::string(cli::YIELD_PREFIX));
    Json fixture = default_fixture();
    // Supplies the "A1 no scale" master that the report must name below.
    add_a1_no_scale(fixture);
    load(fixture);
  }
  ~AreaSheetDrawing() override { cli::set_prefix(std::string(cli::DEFAULT_PREFIX)); }
};

TEST_F(AreaSheetDrawing, AViewThatWillNotPlaceCostsANoteAndTheTableIsDrawn) {
  // With the placing of drawings refused, the run must still finish: the view stays empty, a note
  // gives the reason with the name as typed, and the texts are drawn.
  faults({{"refuse", {{"command", "CreateDrawings"}}}});
  const auto report = sheets::draw_area_sheet(connection(), a_schedule(), {}, std::nullopt, "level 1  PLAN");
  EXPECT_TRUE(report.view().empty());
  ASSERT_FALSE(report.notes().empty());
  EXPECT_EQ(report.notes()[0].rfind("the view 'level 1  PLAN' could not be placed: ", 0), 0u) << report.notes()[0];
  EXPECT_GT(report.texts(), 0);
  EXPECT_EQ(report.master(), "A1 no scale");
  EXPECT_EQ(databases_named("18 | Area Calculation", "Layout"), 1);

  const auto again = sheets::draw_area_sheet(connection(), a_schedule(), {}, std::nullopt, "Level 1 plan");
  EXPECT_EQ(again.view(), "Level 1 plan");
  // Still one after a second run, so redrawing may not add another layout under the same name.
  EXPECT_EQ(databases_named("18 | Area Calculation", "Layout"), 1);
  EXPECT_FALSE(sim_->ended());
}

}  // namespace
}  // namespace quembra::testing
