// The floor drawings' frame fit, report and fills: the fit's median arithmetic
// and its refusals, then the patches drawn into an in-process stand-in.
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <numbers>

#include "studies/apartments/cell_groups.hpp"
#include "studies/drawing/element_creation.hpp"
#include "archicad/errors.hpp"
#include "studies/apartments/floor_patches.hpp"
#include "studies/drawing/paper_sink.hpp"
#include "studies/drawing/placer.hpp"
#include "studies/shadows/shadow_frame.hpp"
#include "drawn_checks.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadZone;
using core::Point3;

// A square Zone of side `side` with its bottom-left corner at (x, y).
ArchicadZone square_zone(const std::string& guid, double x, double y, double side = 4.0,
                         std::optional<long long> storey = 0, const std::string& number = "") {
  // The name is left empty, so messages can call the Zone only by its number, or by a fallback
  // when that is empty too. Corners run anticlockwise from (x, y).
  return ArchicadZone(guid, "", number, storey, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

// The extent of the same square in the export's frame.
std::vector<Point3> square_extent(double x, double y, double side = 4.0) {
  // Two corners lie at z = 0 and two at z = 3, which gives the extent a height while its box in
  // plan stays the same square.
  return {{x, y, 0.0}, {x + side, y, 0.0}, {x + side, y + side, 3.0}, {x, y + side, 3.0}};
}

// A Zone's floor grid as the export lays it: whole cells across each side, centred in them.
std::vector<Point3> floor_grid(double x0, double y0, double width, double depth, double spacing, double z) {
  // Rounding to a whole count stretches or shrinks the cells slightly: 5.3 / 0.25 = 21.2 gives 21
  // cells of about 0.252 m, and 4.1 / 0.25 = 16.4 gives 16 of about 0.256 m. The real pitch
  // therefore differs from the nominal spacing, and differs between the two directions.
  const auto across = static_cast<int>(std::nearbyint(width / spacing));
  const auto deep = static_cast<int>(std::nearbyint(depth / spacing));
  std::vector<Point3> out;
  // The 0.5 puts each sample in the middle of its cell, so the outermost samples stand half a cell
  // inside the floor's sides.
  for (int i = 0; i < across; ++i)
    for (int j = 0; j < deep; ++j) out.push_back({x0 + width * (i + 0.5) / across, y0 + depth * (j + 0.5) / deep, z});
  return out;
}

TEST(PatchShapes, AFlatWithItsBalconyIsTracedGridByGrid) {
  // The flat's floor (5.3 m is no whole number of 0.25 m cells) and, beyond a
  // 0.25 m wall, its balcony gridded apart, as one storey's row holds them.
  std::vector<Point3> cells = floor_grid(0.0, 0.0, 5.3, 4.1, 0.25, 0.1);
  // The balcony starts at y = 4.35 against the floor's end at 4.1. The nearest samples across the
  // wall are at about 3.97 and 4.47, some two spacings apart, which is what lets the two grids be
  // told apart.
  for (const Point3& p : floor_grid(1.1, 4.35, 3.1, 1.45, 0.25, -0.05)) cells.push_back(p);
  // Sun north of a slanted jamb's shadow: lit where y > 0.4 x + 1.
  const auto sunny = [](const Point3& p) { return p[1] > 0.4 * p[0] + 1.0; };
  // The callback answers a batch of points, one flag per point in the same order. It uses the same
  // rule as the flags in lit, so the shadow's edge can be located between cell centres without
  // contradicting the cells themselves.
  const core::InsideTest lit_at = [&](std::span<const Point3> points) {
    std::vector<bool> out;
    for (const Point3& p : points) out.push_back(sunny(p));
    return out;
  };
  std::vector<bool> lit;
  for (const Point3& p : cells) lit.push_back(sunny(p));
  const auto shapes = studies::patch_shapes(cells, lit, 0.25, lit_at);
  ASSERT_EQ(shapes.size(), 2u);  // the floor's patch and the balcony's, each its own
  std::size_t on_jamb = 0;
  for (const core::Ring& ring : shapes) {
    EXPECT_LE(ring.size(), 5u);  // its corners, not a stair per cell
    for (const auto& [x, y] : ring) {
      // Each vertex on the shadow's edge or on its grid's outermost samples.
      const bool jamb = std::abs(y - (0.4 * x + 1.0)) / std::hypot(1.0, 0.4) < 0.002;
      // The distance is taken square to the shadow's edge, hence the division by hypot(1, 0.4),
      // and 2 mm is allowed. The bool adds 0 or 1 to the count.
      on_jamb += jamb;
      bool edge = false;
      // One matching coordinate is enough, since a vertex where the shadow cuts a straight side
      // shares only that side's x or y with the samples.
      for (const Point3& c : cells) edge = edge || std::abs(c[0] - x) < 0.0015 || std::abs(c[1] - y) < 0.0015;
      EXPECT_TRUE(jamb || edge) << x << ", " << y;
    }
  }
  // The shadow's edge runs from y = 1 at x = 0 to y = 3.12 at x = 5.3, so it cuts the floor's left
  // and right sides, one vertex each. The balcony lies wholly in the sun and adds none.
  EXPECT_GE(on_jamb, 2u);
}

struct Pairs {
  studies::ExportExtents extents;
  std::vector<ArchicadZone> zones;
  // The map points into this object's own zones. The Pairs must outlive it, and adding to zones
  // afterwards may leave the pointers dangling; replacing a Zone in place before the call is fine.
  std::map<std::string, const ArchicadZone*> matched() const {
    std::map<std::string, const ArchicadZone*> out;
    for (std::size_t i = 0; i < zones.size(); ++i) out.emplace("a" + std::to_string(i), &zones[i]);
    return out;
  }
};

// n apartments 10 m apart, the project's shifted by (100, 50) plus a per-pair error.
Pairs shifted_pairs(std::size_t n, const std::vector<double>& error_x = {}) {
  Pairs p;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 10.0 * static_cast<double>(i);
    p.extents["a" + std::to_string(i)] = square_extent(x, 0.0);
    // Errors beyond the end of the vector count as zero, so {0, 0, 3} displaces the third pair
    // alone, whatever n is.
    const double e = i < error_x.size() ? error_x[i] : 0.0;
    p.zones.push_back(square_zone("z" + std::to_string(i), x + 100.0 + e, 50.0));
  }
  return p;
}

TEST(FitToPlan, TheMedianShiftLeavesHalfOfATwoPairMismatch) {
  // Two pairs 10 m apart in the export, 10.4 m in the project.
  const Pairs p = shifted_pairs(2, {0.0, 0.4});
  // The two x shifts are 100 and 100.4. Their median is the midpoint, 100.2, which leaves each
  // pair 0.2 m out, so the residual is half the real mismatch.
  const core::PlanTransform fit = studies::fit_to_plan(p.extents, p.matched(), 0.0);
  EXPECT_NEAR(fit.rmse_m(), 0.2, 1e-12);
  EXPECT_NEAR(fit.offset()[0], 100.2, 1e-12);
  EXPECT_NEAR(fit.offset()[1], 50.0, 1e-12);
  // Leaving one of two pairs out would leave a single pair, fewer than a fit needs, so no figures
  // are given.
  EXPECT_TRUE(fit.without_each_m().empty());
}

TEST(FitToPlan, LeaveOneOutFromFourToFourHundredPairs) {
  // The cases sit on both sides of each limit: leave-one-out figures appear from 4 pairs, stop
  // after 400, and are absent, not cut short, outside that range.
  const struct {
    std::size_t pairs;
    std::size_t figures;
  } cases[] = {{3, 0}, {4, 4}, {400, 400}, {401, 0}};
  for (const auto& c : cases) {
    const Pairs p = shifted_pairs(c.pairs, {0.0, 0.0, 3.0});
    const core::PlanTransform fit = studies::fit_to_plan(p.extents, p.matched(), 0.0);
    EXPECT_EQ(fit.without_each_m().size(), c.figures) << c.pairs << " pairs";
    // The per-pair figures have no such limits and hold one entry for each pair.
    EXPECT_EQ(fit.per_pair_m().size(), c.pairs);
  }
  // With keys a0 to a3, string order and number order agree, so index 2 is the displaced pair.
  // With more than ten pairs, "a10" would sort before "a2".
  const Pairs four = shifted_pairs(4, {0.0, 0.0, 3.0});
  const core::PlanTransform fit = studies::fit_to_plan(four.extents, four.matched(), 0.0);
  // Dropping the 3 m pair leaves the other three exact.
  EXPECT_NEAR(fit.without_each_m()[2], 0.0, 1e-12);
  // The median of the shifts 100, 100, 103 and 100 is still 100, so the whole 3 m shows on the
  // displaced pair and none is spread over the others.
  EXPECT_NEAR(fit.per_pair_m()[2], 3.0, 1e-12);
}

TEST(FitToPlan, TheTurnedExtentIsBoxedInTheProjectFrame) {
  // A 10 x 2 m extent turned 90 degrees stands 2 wide and 10 tall about (−1, 5).
  Pairs p;
  p.extents["a0"] = {{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}};
  p.extents["a1"] = {{20, 0, 0}, {30, 0, 0}, {30, 2, 0}, {20, 2, 0}};
  p.zones = {ArchicadZone("z0", "", "", 0, {{-2, 0}, {0, 0}, {0, 10}, {-2, 10}}),
             ArchicadZone("z1", "", "", 0, {{-2, 20}, {0, 20}, {0, 30}, {-2, 30}})};
  // A quarter turn takes (x, y) to (-y, x), so corner (10, 2) lands on (-2, 10), a corner of z0.
  // No shift is left to find, and the residual is zero only if the extent is turned before it is
  // boxed.
  const core::PlanTransform fit = studies::fit_to_plan(p.extents, p.matched(), 90.0);
  EXPECT_NEAR(fit.rmse_m(), 0.0, 1e-9);
  // The extent's middle (5, 1) turns to (-1, 5), which checks the direction of the turn as well as
  // its size.
  const core::Point2 centre = fit.apply(core::Point2{5.0, 1.0});
  EXPECT_NEAR(centre[0], -1.0, 1e-9);
  EXPECT_NEAR(centre[1], 5.0, 1e-9);
}

TEST(FitToPlan, FewerThanTwoPairsIsRefusedSkippingZonesWithoutOutline) {
  Pairs p = shifted_pairs(2);
  // The Zone stays in the matched map and loses only its outline, so the refusal must count usable
  // pairs, 1, and not map entries, 2.
  p.zones[1] = ArchicadZone("z1", "", "", 0);
  try {
    studies::fit_to_plan(p.extents, p.matched(), 0.0);
    // ADD_FAILURE records the failure without throwing, so a fit that returns normally fails the
    // test here and does not slip past the catch.
    ADD_FAILURE() << "one pair fitted";
  } catch (const archicad::ArchicadError& error) {
    EXPECT_STREQ(error.what(),
                 "Only 1 apartment(s) could be paired between the export and the project, and a plan transform needs "
                 "two. Without it the patch cannot be placed on the floor plan at all.");
  }
}

TEST(FrameTurn, StatedByBothNorthsAndFoldedIntoAHalfTurn) {
  const double north_for = [] { return (328.4 + 90.0) * std::numbers::pi / 180.0; }();
  // 418.4 degrees less the 90 is 328.4, which folds to 328.4 - 360 = -31.6.
  EXPECT_NEAR(studies::frame_turn_deg(north_for, 0.0), -31.6, 1e-9);
  // A turn of exactly half a circle is expected as -180, not 180.
  EXPECT_NEAR(studies::frame_turn_deg(90.0 * std::numbers::pi / 180.0, 180.0), -180.0, 1e-9);
}

TEST(ZoneLabel, NumberAndNameElseTheFallback) {
  // The Zone takes its name before its number, but the label puts the number first.
  EXPECT_EQ(studies::zone_label(ArchicadZone("g", "Unit", "101"), "a1"), "101 Unit");
  EXPECT_EQ(studies::zone_label(ArchicadZone("g", "Unit", ""), "a1"), "Unit");
  // The fallback is used only when name and number are both empty.
  EXPECT_EQ(studies::zone_label(ArchicadZone("g"), "a1"), "a1");
}

TEST(PenetrationReport, DescribesThePlanAndThePaperRoutes) {
  // The residual is held in metres and printed in whole millimetres, 0.0123 as 12. Two pairs bring
  // the extra caution about the fit; the second report below has three and goes without it.
  const studies::PenetrationReport plan({"09:00", "12:00"}, {"14 | R 09:00", "14 | R 12:00"}, 6, 4, 4, 3, 0.0123, 2,
                                        {"b", "c"}, {0, 2}, {"14 | R 12:00"});
  EXPECT_EQ(
      plan.describe(),
      "drew 6 patch fills, 4 assessed-area outlines and 4 labels for 2 instant(s), replacing 3 from a previous run\n"
      "  one layer per instant: 14 | R 09:00, 14 | R 12:00\n"
      "  on storey index 0, 2\n"
      "  patch fitted onto the project frame from 2 apartments, residual 12 mm\n"
      "    two pairs fit perfectly by construction, so that residual confirms nothing. Check one patch against "
      "its room by eye.\n"
      "  2 assessed apartments had no zone to draw on: b, c\n"
      "  THE LAYER IS HIDDEN, so none of this is on screen: 14 | R 12:00");
  EXPECT_FALSE(plan.complete());
  // The closing true marks the paper route. It changes the wording from "drew" to "prepared" and
  // drops the layer line, even though a layer name is passed.
  const studies::PenetrationReport paper({"09:00"}, {"14 | R 09:00"}, 1, 1, 1, 0, 0.0, 3, {}, {}, {},
                                         archicad::NOT_STAMPED, archicad::NOT_GROUPED, true);
  EXPECT_EQ(paper.describe(),
            "prepared 1 patch fills, 1 assessed-area outlines and 1 labels for 1 instant(s), to be drawn on the sheets "
            "and not on the floor plan\n"
            "  patch fitted onto the project frame from 3 apartments, residual 0 mm");
  EXPECT_TRUE(paper.complete());
}

TEST(Legend, StandsRightOfTheZonesAndStepsDownByRows) {
  const std::vector<ArchicadZone> zones = {square_zone("z0", 0, 0), square_zone("z1", 10, 20)};
  studies::ZoneMatch match;
  match.matched = {{"a", &zones[0]}, {"b", &zones[1]}};
  // The Zones' right edge is 10 + 4 = 14 and their top 20 + 4 = 24. The legend stands 4 m beyond
  // that edge, level with the top.
  const core::Point2 origin = studies::legend_origin(match);
  EXPECT_EQ(origin, (core::Point2{18.0, 24.0}));
  // With no matched Zones there is no edge to stand beside, so the origin falls back to (0, 0).
  EXPECT_EQ(studies::legend_origin({}), (core::Point2{0.0, 0.0}));

  const std::vector<studies::CellGroup> groups = {{"0 hrs", {}, studies::PATCH_STYLE, 12.25, 0.25},
                                                  {"2-3 hrs", {}, studies::OUTLINE_STYLE, 36.75, 0.75}};
  studies::GroupSettings settings{.title = "Bands", .outline = false};
  const auto [swatches, texts] = studies::legend_elements(groups, origin, 7, settings, 2);
  ASSERT_EQ(swatches.size(), 2u);
  // The title is one text and each group adds one, so texts[i + 1] goes with swatches[i].
  ASSERT_EQ(texts.size(), 3u);
  // Each row steps down 1.8 m, and the title stands one such row above the origin, at 25.8.
  EXPECT_EQ(swatches[1]["coordinates"][0], (Json{{"x", 18.0}, {"y", 24.0 - 1.8}}));
  EXPECT_NEAR(swatches[1]["coordinates"][2]["x"].get<double>(), 19.2, 1e-12);
  // Turning the outline off leaves the contour pen out of the request altogether, instead of
  // sending some neutral value.
  EXPECT_FALSE(swatches[1].contains("contourPenIndex"));
  EXPECT_EQ(swatches[1]["floorInd"], 2);
  EXPECT_EQ(texts[0]["coordinate"], (Json{{"x", 18.0}, {"y", 25.8}, {"z", 0.0}}));
  EXPECT_NEAR(texts[0]["height"].get<double>(), 3.5, 1e-12);
  // The area is rounded to one decimal, 36.75 to 36.8, and the share is stored as a fraction, so
  // 0.75 prints as 75.0%.
  EXPECT_EQ(texts[2]["text"], "2-3 hrs   36.8 m\u00b2   75.0%");
  // The label starts 1.68 m from the origin, which is 0.48 m clear of the 1.2 m wide swatch.
  EXPECT_NEAR(texts[2]["coordinate"]["x"].get<double>(), 18.0 + 1.68, 1e-12);
  EXPECT_EQ(texts[2]["justification"], "Left");
  // Texts name their storey floorIndex where fills use floorInd, so the two requests cannot share
  // one key.
  EXPECT_EQ(texts[2]["floorIndex"], 2);
}

// Two flats of 4 x 4 cells at 1 m, exported at the origin and drawn 100 m east.
class FloorDrawing : public SimProject {
 protected:
  FloorDrawing() {
    for (int flat = 0; flat < 2; ++flat)
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          // This order fixes the index of a cell as 16 * flat + 4 * i + j, with i going east and j
          // north. The tests that light single cells depend on it.
          positions_.push_back({10.0 * flat + i + 0.5, j + 0.5, 0.0});
          parents_.push_back(flat == 0 ? "a" : "b");
        }
    cells_.positions = positions_;
    cells_.parent_ids = parents_;
    cells_.spacing_m = 1.0;
    // Apartment c is assigned a Zone that is not in the list below, so it has cells nowhere and
    // must be reported as unmatched.
    cells_.zone_by_apartment = {{"a", "za"}, {"b", "zb"}, {"c", "zc"}};
    // The Zones stand on different storeys, which lets a test see whether a drawing followed the
    // Zone's storey or a storey it was given.
    cells_.zones = {square_zone("za", 100, 0, 4.0, 1, "A"), square_zone("zb", 110, 0, 4.0, 2, "B")};
    cells_.export_extents = {{"a", square_extent(0, 0)}, {"b", square_extent(10, 0)}};
  }
  std::vector<Point3> positions_;
  std::vector<std::string> parents_;
  studies::FloorCells cells_;
};

TEST_F(FloorDrawing, PatchesLandOnTheirZonesWithIdsOutlinesAndLabels) {
  std::vector<bool> lit(32, false);
  // By index 16 * flat + 4 * i + j, cells 0, 1, 4 and 5 are the flat's south-west 2 x 2 m, and 16
  // and 17 a strip 1 m wide and 2 m deep in b.
  for (int k : {0, 1, 4, 5, 16, 17}) lit[k] = true;  // 2 x 2 in a, 1 x 2 in b
  // Only a has notes, so one label is expected for two patches.
  const studies::Annotations notes = {{"09:00", {{"a", {"Sunlit floor 4.00 m\u00b2", "Achieved"}}}}};
  const auto report = studies::draw_penetration(connection(), {{"09:00", lit}}, cells_, notes, "14 | R",
                                                {.patch_outline = true});
  EXPECT_EQ(report.patches(), 2);
  EXPECT_EQ(report.outlines(), 2);
  EXPECT_EQ(report.labels(), 1);
  EXPECT_EQ(report.unmatched(), (std::vector<std::string>{"c"}));
  EXPECT_EQ(report.storeys(), (std::vector<int>{1, 2}));
  EXPECT_EQ(report.layers(), (std::vector<std::string>{"14 | R 09:00"}));
  EXPECT_NEAR(report.fit_residual_m(), 0.0, 1e-9);
  const auto hatches = elements("Hatch");
  ASSERT_EQ(hatches.size(), 2u);
  EXPECT_EQ(hatches[0]["elementId"], "SOLAR ANALYSIS / SOLAR / 09:00 / a");
  EXPECT_EQ(hatches[1]["elementId"], "SOLAR ANALYSIS / SOLAR / 09:00 / b");
  EXPECT_EQ(hatches[0]["floor"], 1);
  for (const Json& p : hatches[0]["request"]["coordinates"]) {
    // The lit cells span x = 0 to 2 in the export, and the fit shifts them 100 m east. The small
    // tolerance absorbs rounding in the fit.
    EXPECT_GE(p["x"].get<double>(), 100.0 - 1e-9);
    EXPECT_LE(p["x"].get<double>(), 102.0 + 1e-9);
  }
  EXPECT_EQ(hatches[0]["request"]["contourPenIndex"], 124);
  const auto lines = elements("PolyLine");
  ASSERT_EQ(lines.size(), 2u);
  // The Zone has four corners, so five points mean the line comes back to its start.
  EXPECT_EQ(lines[0]["request"]["coordinates"].size(), 5u);
  EXPECT_EQ(lines[0]["request"]["linePenIndex"], 28);
  const auto texts = elements("Text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]["request"]["text"], "Sunlit floor 4.00 m\u00b2\nAchieved");
  // In its flat, but off the patch at the flat's middle, which would hide its figures.
  const double x = texts[0]["request"]["coordinate"]["x"], y = texts[0]["request"]["coordinate"]["y"];
  EXPECT_TRUE(x > 100.0 && x < 104.0 && y > 0.0 && y < 4.0) << x << ", " << y;
  // The factor 0.2 turns sheet millimetres into metres at 1:200. The text's coordinate is its
  // middle, so half the height below it must still clear the patch's top at y = 2.
  const double half_tall = studies::lettering(texts[0]["request"]["text"].get<std::string>(), 2.5).height_mm * 0.2 /
                           2.0;
  EXPECT_GE(y - half_tall, 2.0 - 1e-9) << "the label's box reaches into the patch below 2 m";
  EXPECT_EQ(report.grouped().groups(), 1);

  // A rerun clears what the first drew on that layer.
  const auto again = studies::draw_penetration(connection(), {{"09:00", lit}}, cells_, notes, "14 | R",
                                               {.patch_outline = true});
  // Five is everything the first run drew: two fills, two outlines and one label.
  EXPECT_EQ(again.removed(), 5);
  EXPECT_EQ(elements("Hatch").size(), 2u);
}

TEST_F(FloorDrawing, CaptionsOfOneStoreyNeverStandOnOneAnother) {
  // Both flats on one storey, 10 m apart; at 1:1000 a caption of 20 characters is 30 m wide.
  cells_.zones[1] = square_zone("zb", 110, 0, 4.0, 1, "B");
  const studies::Annotations notes = {
      {"09:00",
       {{"a", {"Sunlit floor 4.00 m\u00b2", "Achieved"}}, {"b", {"Sunlit floor 2.00 m\u00b2", "Not Achieved"}}}}};
  const auto report = studies::draw_penetration(connection(), {{"09:00", std::vector<bool>(32, true)}}, cells_, notes,
                                                "14 | R", {.drawing_scale = 1000.0});
  EXPECT_EQ(report.labels(), 2);
  const auto texts = elements("Text");
  ASSERT_EQ(texts.size(), 2u);
  // The first stands where it wanted, in the middle of its flat; the second keeps clear of it.
  EXPECT_EQ(texts[0]["request"]["coordinate"]["x"], 102.0);
  EXPECT_EQ(texts[0]["request"]["coordinate"]["y"], 2.0);
  // The boxes are centred on the text's coordinate, so half of 30 m by 5 m is taken to each side.
  const auto box = [](const Json& t) {
    const double x = t["request"]["coordinate"]["x"], y = t["request"]["coordinate"]["y"];
    return std::array<double, 4>{x - 15.0, y - 2.5, x + 15.0, y + 2.5};  // 20 x 0.6 x 2.5 m by 2 x 2.5 m
  };
  const auto a = box(texts[0]), b = box(texts[1]);
  // Two boxes overlap only if they overlap on both axes. The comparisons are strict, so captions
  // that merely touch still pass.
  EXPECT_FALSE(a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]) << texts[1]["request"].dump();
}

TEST_F(FloorDrawing, OnPaperNothingIsCreatedAndTheSinkHoldsItByStorey) {
  studies::PaperSink sink;
  std::vector<bool> lit(32, true);
  const auto report = studies::draw_penetration(connection(), {{"12:00", lit}}, cells_, {}, "14 | R", {.paper = &sink});
  EXPECT_TRUE(report.on_paper());
  EXPECT_TRUE(elements("Hatch").empty());
  // Not even the instant's layer is created in the project: its name serves only as the key under
  // which the sink files the drawing.
  EXPECT_EQ(sent("CreateLayers"), 0);
  // The key is the prefix and the instant joined by a space, and the storeys are those of the two
  // Zones.
  EXPECT_EQ(sink.storeys("14 | R 12:00"), (std::vector<int>{1, 2}));
}

TEST_F(FloorDrawing, AFitOutOfTheLimitIsRefusedWithItsFurthestPairs) {
  // With two pairs a 3 m move is split between them; with more the median would shrug it off.
  cells_.zones[1] = square_zone("zb", 113, 0, 4.0, 2, "B");
  try {
    studies::draw_penetration(connection(), {{"09:00", std::vector<bool>(32, true)}}, cells_, {}, "14 | R");
    ADD_FAILURE() << "a 1.5 m disagreement was drawn";
  } catch (const archicad::ArchicadError& error) {
    const std::string message = error.what();
    // Searching backwards from position 0 can match only at the start, so this checks the
    // message's opening and leaves the rest free.
    EXPECT_EQ(message.rfind("The export and the project disagree about where the apartments are: fitting one onto "
                            "the other leaves 1.50 m of residual, over the 0.5 m limit.",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("\n"), std::string::npos);
    // The Zone has a number but no name, so it is listed as "B" alone.
    EXPECT_NE(message.find("B is 1.50 m out"), std::string::npos) << message;
  }
  EXPECT_THROW(studies::draw_penetration(connection(), {}, cells_, {}, "14 | R"), archicad::ArchicadError);
}

TEST_F(FloorDrawing, GroupsOnOneStoreyCarryTheirLegendAndOnlyMeasuredFillsCarryIds) {
  // The first group has no cells. It draws no patch but keeps its row in the legend, so a band
  // with nothing in it is still shown.
  const std::vector<studies::CellGroup> groups = {
      {"0 hrs", std::vector<bool>(32, false), studies::PATCH_STYLE, 0.0, 0.0},
      {"5+ hrs", std::vector<bool>(32, true), studies::OUTLINE_STYLE, 32.0, 1.0}};
  // The given storey overrides the Zones' own storeys 1 and 2, so bands and legend all land on
  // storey 0.
  const auto report = studies::draw_cell_groups(connection(), groups, cells_, "14 | R Ground",
                                                {.title = "Ground", .on_storey = 0});
  EXPECT_EQ(report.storeys(), (std::vector<int>{0}));
  EXPECT_EQ(report.patches(), 2);  // one outline per flat's block of cells
  EXPECT_EQ(report.labels(), 3);
  const auto hatches = elements("Hatch");
  // Two bands, one per flat, come first and then two legend swatches.
  ASSERT_EQ(hatches.size(), 4u);
  for (const Json& h : hatches) EXPECT_EQ(h["floor"], 0);
  EXPECT_EQ(hatches[0]["elementId"], "SOLAR ANALYSIS / SOLAR / 5+ hrs");
  EXPECT_EQ(hatches[3]["elementId"], "");

  // Cells of nobody's flat without a storey: nothing drawn, one storey-less legend.
  parents_.assign(parents_.size(), "ground");
  const auto ground = studies::draw_cell_groups(connection(), groups, cells_, "14 | R Ground", {});
  EXPECT_EQ(ground.patches(), 0);
  EXPECT_TRUE(ground.storeys().empty());
  // The run uses the same layer, so the four earlier fills are cleared and only the new legend's
  // two swatches remain.
  EXPECT_EQ(elements("Hatch").size(), 2u);
}

TEST_F(FloorDrawing, TheLegendStandsBesideTheBandsDrawnNeverOverThem) {
  // Open ground east of both flats, cells of nobody's flat on one storey: the
  // bands reach past the Zones, by whose edge the legend used to be placed.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) positions_.push_back({20.0 + i + 0.5, j + 0.5, 0.0}), parents_.push_back("ground");
  // Growing the vectors may move their storage, so both members must be set again before cells_ is
  // used.
  cells_.positions = positions_;
  cells_.parent_ids = parents_;
  const std::vector<studies::CellGroup> groups = {
      {"5+ hrs", std::vector<bool>(positions_.size(), true), studies::OUTLINE_STYLE, 48.0, 1.0}};
  studies::draw_cell_groups(connection(), groups, cells_, "14 | R Ground", {.title = "Ground", .on_storey = 0});
  // The starting values lie far outside the drawing, so the first real coordinate replaces them.
  double band_right = -1e9, band_top = -1e9, legend_left = 1e9;
  for (const Json& h : elements("Hatch"))
    for (const Json& p : h["request"]["coordinates"]) {
      const double x = p["x"].get<double>();
      // Swatches are told from bands by their empty Element ID, the only mark that separates them
      // here.
      if (h["elementId"] == "") legend_left = std::min(legend_left, x);
      else band_right = std::max(band_right, x), band_top = std::max(band_top, p["y"].get<double>());
    }
  // The open ground ends at 24 m in the export and so at 124 after the shift, 10 m past the flats'
  // last edge at 114. A legend placed by the Zones would stand inside it.
  EXPECT_NEAR(band_right, 124.0, 1e-9);
  EXPECT_NEAR(legend_left, band_right + 5.0, 1e-9);
  for (const Json& t : elements("Text")) EXPECT_GE(t["request"]["coordinate"]["x"].get<double>(), band_right + 5.0);
  // The first text is the title, one 1.8 m row above the legend's top, which is level with the
  // bands.
  EXPECT_NEAR(elements("Text")[0]["request"]["coordinate"]["y"].get<double>(), band_top + 1.8, 1e-9);
}

TEST_F(FloorDrawing, LegendsOfSeveralDrawingsOnOneStoreyKeepClearOfEachOtherAndOfWhatStandsThere) {
  // The office's own fill where the first legend would go, beside the bands.
  Json square = Json::array();
  // The bands end at x = 114, so a legend 5 m further right would start at 119 with its top at y =
  // 4. This square covers both, and the legend has to move to find room.
  for (const auto& [x, y] : {std::pair{117.0, -2.0}, {126.0, -2.0}, {126.0, 7.0}, {117.0, 7.0}})
    square.push_back({{"x", x}, {"y", y}});
  connection().run_tapir(
      "CreateHatches", {{"hatchesData", Json::array({{{"coordinates", square}, {"layerIndex", 1}, {"floorInd", 0}}})}});
  const std::vector<studies::CellGroup> groups = {
      {"0 hrs", std::vector<bool>(32, false), studies::PATCH_STYLE, 0.0, 0.0},
      {"5+ hrs", std::vector<bool>(32, true), studies::OUTLINE_STYLE, 32.0, 1.0}};
  // Two studies drawing the same cells want the legend at one origin.
  for (const char* layer : {"14 | R Ground", "14 | R Communal"})
    studies::draw_cell_groups(connection(), groups, cells_, layer, {.title = "Solar access", .on_storey = 0});
  EXPECT_EQ(legend_faults(project()), std::vector<std::string>{});
  // Drawn again, each legend still finds its room among what the other left.
  studies::draw_cell_groups(connection(), groups, cells_, "14 | R Ground", {.title = "Solar access", .on_storey = 0});
  // Only the layer being redrawn is cleared, so the Communal legend and the office's fill are
  // still standing when the new place is sought.
  EXPECT_EQ(legend_faults(project()), std::vector<std::string>{});
}

TEST_F(FloorDrawing, TapirIsSentTheFillsGuidAndTheAddOnItsIndex) {
  Json fixture = default_fixture();
  // "Solid 50%" comes first and begins with the wanted name, so a lookup by prefix or by position
  // would pick index 12 and fail the test.
  fixture["fills"] = Json::array(
      {{{"guid", "0000000F-0000-0000-0000-000000000001"}, {"index", 12}, {"name", "Solid 50%"}},
       {{"guid", "0000000F-0000-0000-0000-000000000002"}, {"index", 65}, {"name", "Solid"}}});
  load(fixture);
  const auto solid = studies::attribute_entry(connection(), studies::FILL_KIND, studies::SOLID_FILL_NAMES);
  ASSERT_TRUE(solid.has_value());
  EXPECT_EQ(solid->index, 65);
  EXPECT_EQ(solid->guid, "0000000F-0000-0000-0000-000000000002");
  const std::vector<studies::PlanInstant> instants = {{"09:00", std::vector<bool>(32, true)}};
  // Asking for a patch outline sends the fills through Tapir's CreateHatches; without it, as in
  // the second call, they go through the add-on's CreateFills. One entry therefore has to carry
  // both the guid and the index.
  studies::draw_penetration(connection(), instants, cells_, {}, "14 | R", {.fill = solid, .patch_outline = true});
  const Json tapir = last_request("CreateHatches")["hatchesData"][0];
  EXPECT_EQ(tapir["fillId"], (Json{{"guid", solid->guid}}));
  EXPECT_FALSE(tapir.contains("fillIndex"));
  studies::draw_penetration(connection(), instants, cells_, {}, "14 | R", {.fill = solid});
  const Json addon = last_request("CreateFills")["fills"][0];
  EXPECT_EQ(addon["fillIndex"], solid->index);
  EXPECT_FALSE(addon.contains("fillId"));
}

TEST_F(FloorDrawing, AddOnFillsAnsweredByGuidAreStampedAndUnmadeOnesSkipped) {
  Json fixture = default_fixture();
  fixture["fillAnswer"] = "guid";
  // A fill sent to this hidden layer is not made. The drawing above it is unaffected because it
  // goes on a layer of its own.
  fixture["layers"][1]["isHidden"] = true;
  load(fixture);
  const auto report = studies::draw_penetration(connection(), {{"12:00", std::vector<bool>(32, true)}}, cells_, {},
                                                "14 | R");
  EXPECT_EQ(report.stamped().written(), 2);
  EXPECT_EQ(elements("Hatch")[0]["elementId"], "SOLAR ANALYSIS / SOLAR / 12:00 / a");
  const Json square = Json::array({{{"x", 0}, {"y", 0}}, {{"x", 1}, {"y", 0}}, {{"x", 1}, {"y", 1}}});
  const Json answer = connection().run_quembra(
      "CreateFills", {{"fills", Json::array({{{"contours", Json::array({{{"points", square}}})},
                                              {"layerIndex", fixture["layers"][1]["index"]}}})}});
  // The unmade fill keeps its place in the answer as an empty object, so answers still line up
  // with requests.
  EXPECT_EQ(answer["elements"], Json::array({Json::object()}));
  // The helper drops that empty entry, so a caller receives only elements that exist and can be
  // stamped.
  EXPECT_EQ(
      studies::create_fills(
          connection(), Json::array({{{"coordinates", square}, {"layerIndex", fixture["layers"][1]["index"]}}}), false)
          .size(),
      0u);
}

TEST_F(FloorDrawing, TheNearestStoreyByLevel) {
  EXPECT_EQ(studies::storey_at(connection(), 0.4), 0);
  // No distance is too great: a level far above the building still gives its top storey, index 2.
  EXPECT_EQ(studies::storey_at(connection(), 100.0), 2);
}

}  // namespace
}  // namespace quembra::testing
