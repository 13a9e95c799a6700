// The paper route against the stand-in: plans placed by their origin on a
// layout made a moment ago, and the study drawn over them on the sheet.
#include <gtest/gtest.h>

#include "archicad/layouts.hpp"
#include "studies/drawing/paper_sheets.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using studies::StudyElements;

// Fifty by forty metres of the project, which at 1:200 is a clip frame of 0.25 by 0.2 m; the
// widths checked below follow from it.
const archicad::Zoom ZOOM{-10, -10, 40, 30};

// One fill, one line and one text survive on paper, so each plan found on the layout adds exactly
// one to each count in the report. The first fill also names a storey, to show that the member is
// gone once the element stands on a sheet.
StudyElements study() {
  StudyElements s;
  s.fills.push_back({{"coordinates", {{{"x", 0.0}, {"y", 0.0}}, {{"x", 10.0}, {"y", 0.0}}, {{"x", 10.0}, {"y", 5.0}}}},
                     {"fillPenIndex", 95},
                     {"fillBackgroundPenIndex", 19},
                     {"contourPenIndex", 95},
                     {"floorInd", 0}});
  s.fills.push_back(
      {{"coordinates", {{{"x", 0.0}, {"y", 0.0}}, {{"x", 1e-6}, {"y", 0.0}}}}});  // too few points on paper
  s.polylines.push_back({{"coordinates", {{{"x", 0.0}, {"y", 0.0}}, {{"x", 20.0}, {"y", 10.0}}}}});
  s.texts.push_back({{"coordinate", {{"x", 5.0}, {"y", 2.0}, {"z", 0.0}}}, {"text", "12:00"}, {"height", 2.5}});
  return s;
}

class PaperSheets : public SimProject {
 protected:
  // Two storey plans on a layout not yet saved.
  std::string layout() {
    // Drawing order matters to the tests: index 0 of the placements and of the arranged drawings
    // is read as Plan 0.
    const auto report = archicad::layout_from_views(
        connection(), {{item_guid(10), "Plan 0"}, {item_guid(11), "Plan 1"}}, "14 | Paper", 200.0);
    return report.database_id();
  }
  // Elements of one type on one layout, in the order the project lists them. An element without a
  // database reads as an empty string, so it never matches a layout's id.
  std::vector<Json> made(const std::string& db, const std::string& type) {
    std::vector<Json> out;
    const Json now = project();
    for (const auto& e : now["elements"])
      if (e["type"] == type && e.value("database", "") == db) out.push_back(e);
    return out;
  }
  // "Gone" has no drawing on the layout and stands between the two that do, so skipping it must
  // not shift Plan 1's study onto another drawing.
  std::pair<studies::PaperReport, std::vector<studies::DrawingPlacement>> lay(const std::string& db,
                                                                              const archicad::Zoom& zoom = ZOOM) {
    return studies::lay_study_on_sheet(connection(), db, archicad::DEFAULT_SHEET,
                                       {{"Plan 0", study()}, {"Gone", study()}, {"Plan 1", study()}}, zoom, 200.0);
  }
};

TEST_F(PaperSheets, PlacesThePlansByTheirOriginAndDrawsTheStudyOverThem) {
  const std::string db = layout();
  const auto [report, placements] = lay(db);
  // Three studies are handed over but two plans are found, hence two of each kind. The two-point
  // fill is missing from the count.
  EXPECT_EQ(report.describe(),
            "2 drawing(s) placed by their origin, and on the sheet over them: 2 fills, 2 outlines, 2 texts; not found "
            "on the layout: Gone");
  // Both plans are moved by a single request.
  EXPECT_EQ(sent("ArrangeDrawings"), 1);
  const Json asked = last_request("ArrangeDrawings");
  EXPECT_EQ(asked["anchor"], "origin");
  EXPECT_EQ(asked["frameRelativeToOrigin"], false);
  EXPECT_EQ(asked["autoUpdate"], true);
  ASSERT_EQ(asked["drawings"].size(), 2u);
  EXPECT_EQ(sent("SetDetailsOfElements"), 0);  // they fit at full size
  // The first plan's study lands at its frame's points.
  const studies::PaperFrame frame({asked["drawings"][0]["x"].get<double>(), asked["drawings"][0]["y"].get<double>()},
                                  200.0);
  const auto hatches = made(db, "Hatch");
  ASSERT_EQ(hatches.size(), 2u);
  // The fill's second corner is (10, 0), which at 1:200 lies 0.05 m to the right of the plan's
  // origin on the sheet.
  const Json& corner = hatches[0]["request"]["coordinates"][1];
  EXPECT_NEAR(corner["x"].get<double>(), frame.point(10.0, 0.0).first, 1e-9);
  EXPECT_NEAR(corner["y"].get<double>(), frame.point(10.0, 0.0).second, 1e-9);
  EXPECT_FALSE(hatches[0]["request"].contains("floorInd"));
  const auto texts = made(db, "Text");
  ASSERT_EQ(texts.size(), 2u);
  // The study's height of 2.5 is already a paper size, so it must come through undivided by the
  // scale.
  EXPECT_NEAR(texts[0]["request"]["paperHeightMm"].get<double>(), 2.5, 1e-9);
  EXPECT_NEAR(texts[0]["request"]["coordinate"]["x"].get<double>(), frame.point(5.0, 2.0).first, 1e-9);
  // The placements answered are the clip frames, which show the zoom box at scale.
  ASSERT_EQ(placements.size(), 2u);
  // (40 + 10) / 200 = 0.25 m.
  EXPECT_NEAR(placements[0].width(), 0.25, 1e-12);
  // The clip's left edge is the zoom's x of -10 taken through the same frame, 0.05 m left of the
  // origin, so plan and study cannot drift apart.
  EXPECT_NEAR(placements[0].x_min(), frame.point(ZOOM.x_min, 0).first, 1e-12);
}

TEST_F(PaperSheets, TextsReachThePaperAtOneHeightWithoutTheAddOnsTexts) {
  // With this command unregistered the texts have to be made by another road, and the height on
  // paper must not depend on which one it was.
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "CreateTexts"}}}}});
  const std::string db = layout();
  lay(db);
  const auto texts = made(db, "Text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NEAR(texts[0]["request"]["paperHeightMm"].get<double>(), 2.5, 1e-9);
}

TEST_F(PaperSheets, OneShrinkForAllOrFramesThatCropWhenItIsRefused) {
  const archicad::Zoom wide{0, 0, 200, 150};  // 1 x 0.75 m of paper a plan
  const std::string db = layout();
  // Both plans share one ratio, so the first one's width is enough to check: 200 m at 1:200 is 1
  // m, times the ratio.
  const auto [shrunk, placed] = lay(db, wide);
  EXPECT_LT(shrunk.ratio(), 1.0);
  EXPECT_FALSE(shrunk.ratio_refused());
  EXPECT_NE(shrunk.describe().find("; shrunk to "), std::string::npos);
  EXPECT_NEAR(placed[0].width(), 1.0 * shrunk.ratio(), 1e-12);

  // Set after the first layout is finished, so that its shrunk width stays as the measure for the
  // refused case.
  faults({{"ratioRefused", true}});
  const std::string other = archicad::layout_from_views(connection(),
                                                        {{item_guid(10), "Plan 0"}, {item_guid(11), "Plan 1"}},
                                                        "14 | Paper 2", 200.0)
                                .database_id();
  const auto [refused, cropped] = lay(other, wide);
  // A refusal leaves the drawings at full size, so the study over them has to be drawn at ratio 1
  // as well.
  EXPECT_EQ(refused.ratio(), 1.0);
  EXPECT_TRUE(refused.ratio_refused());
  EXPECT_NE(refused.describe().find(" -- Archicad refused the shrink, so the frames crop the plans instead"),
            std::string::npos);
  EXPECT_NEAR(cropped[0].width(), placed[0].width(), 1e-12);  // the cell, not the full-size plan
}

}  // namespace
}  // namespace quembra::testing
