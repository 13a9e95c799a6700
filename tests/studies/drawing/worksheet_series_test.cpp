// The worksheet series: its rows by storey, its report, and the worksheet found
// by name in the stand-in's Project Map.
#include <gtest/gtest.h>

#include "archicad/errors.hpp"
#include "studies/drawing/worksheet_series.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using core::Point3;

// Cells are grouped by height with some tolerance: 3.1 and 3.0999999999 are one storey, and so are
// 6.2 and 6.25. Each row's mask has one entry per cell in the order given, so it can be laid over
// the cell list directly.
TEST(StoreyRows, HighestFirstNamedByTheModelElseByLevel) {
  const std::vector<Point3> cells = {{0, 0, 3.1}, {1, 0, 3.1}, {0, 0, 6.2}, {0, 1, 6.25}, {5, 5, 3.0999999999}};
  const std::vector<std::string> owners = {"a", "a", "b", "b", "c"};
  // Only owner b has a storey name; the others fall back to a label made from their level, RL 3.1.
  const auto named = studies::storey_rows(cells, owners, [](const std::string& id) -> std::optional<std::string> {
    if (id == "b") return "Level 3";
    return std::nullopt;
  });
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0].label, "Level 3");
  EXPECT_EQ(named[0].mask, (std::vector<bool>{false, false, true, true, false}));
  EXPECT_EQ(named[1].label, "RL 3.1");
  EXPECT_EQ(named[1].mask, (std::vector<bool>{true, true, false, false, true}));
  // No cells give no rows, and no error.
  EXPECT_TRUE(studies::storey_rows({}, {}, [](const std::string&) { return std::nullopt; }).empty());
}

// The area line gives the first and last values and the highest in between: 4.0, 3.25 and 12.5.
// The last prints as 3.2 because 3.25 is an exact tie and rounds to the even digit.
TEST(SeriesReport, SaysWhatItDrewClearedAndLeft) {
  const studies::SeriesReport report("14 | Sun series", 39, 120, 16, 141, 2, 9, "21 Jun 09:00", "21 Jun 15:00",
                                     {4.0, 12.5, 3.25});
  EXPECT_EQ(
      report.describe(),
      "drew 39 tiles (21 Jun 09:00 to 21 Jun 15:00) into worksheet '14 | Sun series': 120 fills, 16 captions, on "
      "layer index 9\n"
      "  cleared 141 elements the previous run left there\n"
      "  WARNING: 2 elements could not be deleted and are still there, under this run's. Archicad refuses to delete "
      "from a hidden layer and reports success anyway.\n"
      "  lit floor area runs 4.0 to 3.2 m2, peaking at 12.5 m2\n"
      "  the worksheet is regenerated in full on every run, so anything drawn into it by hand will not survive");
}

class Worksheets : public SimProject {};

// The name that comes back is the project's own spelling, not the one asked for. When nothing
// matches, the message lists the worksheets there are, so that a typing mistake is easy to spot.
TEST_F(Worksheets, FoundWithBlanksAndCaseFoldedElseListed) {
  EXPECT_EQ(studies::find_worksheet(connection(), "  site   NOTES ").name, "Site notes");
  try {
    studies::find_worksheet(connection(), "14 | Sun series");
    ADD_FAILURE() << "a missing worksheet was found";
  } catch (const archicad::ArchicadError& error) {
    EXPECT_EQ(
        std::string(error.what()),
        "No worksheet is called '14 | Sun series'. The project has:\n    Site notes\n  Create it in Archicad first "
        "-- a worksheet made through the API cannot be opened in the same session, so this cannot make it for you.");
  }
  // A Project Map without children has no worksheets, and the walk through it copes with the empty
  // list.
  EXPECT_EQ(studies::worksheets_in(Json{{"name", "root"}, {"children", Json::array()}}).size(), 0u);
}

TEST_F(Worksheets, APatchThatWillNotTraceFallsBackToItsCellsWithTheSameArea) {
  const auto target = studies::find_worksheet(connection(), "Site notes");
  // The worksheet is made current before anything is drawn, since the drawing goes into the window
  // in front.
  connection().run_tapir("ChangeWindow", {{"databaseId", {{"guid", target.database_id}}}, {"windowType", "Worksheet"}});
  // Sixteen cells 0.25 m apart, numbered so that cell k is 4 * i + j.
  std::vector<Point3> cells;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) cells.push_back({0.25 * i, 0.25 * j, 0.0});
  std::vector<bool> lit(16, false);
  // These four form a 2 by 2 block in one corner. At 0.25 m a side each cell is 0.0625 square
  // metres, so the lit area is 0.25.
  for (int k : {0, 1, 4, 5}) lit[k] = true;
  const auto plain = studies::draw_patch_series(connection(), target, cells, {lit, std::vector<bool>(16, false)},
                                                {"21 Jun 09:00", "21 Jun 09:10"}, 0.25, "14 | Series");
  // This test calls every point lit, so no edge between lit and unlit can be found with it and the
  // patch cannot be traced. The drawing then has to fall back to whole cells.
  studies::SeriesDrawing refusing;
  refusing.lit_test = [](std::span<const Point3> points, std::size_t) {
    return std::vector<bool>(points.size(), true);
  };
  const auto traced = studies::draw_patch_series(connection(), target, cells, {lit, std::vector<bool>(16, false)},
                                                 {"21 Jun 09:00", "21 Jun 09:10"}, 0.25, "14 | Series", refusing);
  // The second time has no lit cell and still gets an entry, 0.0, so the areas stay in step with
  // the times. Exact comparison works because 0.25 and its square have exact binary values.
  EXPECT_EQ(plain.lit_area_m2(), (std::vector<double>{0.25, 0.0}));
  EXPECT_EQ(traced.lit_area_m2(), plain.lit_area_m2());
  // The second run removes exactly what the first one drew, its fills and its captions, so reruns
  // do not pile up.
  EXPECT_EQ(traced.cleared(), plain.fills() + plain.captions());
  // A time with no sun still takes a tile.
  EXPECT_EQ(plain.tiles(), 2);
}

}  // namespace
}  // namespace quembra::testing
