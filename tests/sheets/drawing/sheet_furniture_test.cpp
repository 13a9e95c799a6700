/*
 * Composes the parts around a sheet's map (frame, title, north point, credit, legend, aerial tiles
 * and street names) from a small made-up bundle, and checks where they land. Positions are stated
 * in ground metres, worked out from paper millimetres at the drawing's scale. The fixture gives
 * each test its own folder of tiles and a frame centred on the bundle's address. Later tests write
 * a composed sheet to SVG and compare its counts and texts with the drawing, then shrink a sheet
 * to its page. Several tests pick lines and texts by index, so they depend on the order in which
 * furniture_of_sheet draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sheets/placement/map_field.hpp"
#include "cli/naming.hpp"
#include "sheets/drawing/sheet_furniture.hpp"
#include "sheets/drawing/site_layouts.hpp"
#include "core/text.hpp"
#include "sheets/context/street_labels.hpp"
#include "site/sources.hpp"
#include "support/sheet_svg.hpp"

namespace quembra::sheets {
namespace {

// Degrees. The bundle's extent and the frame are both centred on this point, so the address falls
// at (0, 0) in sheet coordinates.
constexpr double LON = 151.2093;
constexpr double LAT = -33.8688;

// Corners run anticlockwise from the south-west, so 2 and 3 are the northern ones. The higher is
// taken because the field's top edge need not be level on the grid.
double top_of(const std::array<Point2, 4>& corners) { return std::max(corners[2][1], corners[3][1]); }

// A bundle shaped like a fetched site bundle of 12 EXAMPLE STREET, SAMPLEVILLE:
// the map field at 1:3000 around the address, two tiles on disk and four that
// are not (one missing, three naming what lies outside the folder), and its publishers.
class SheetFurniture : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::set_prefix(std::string{cli::SITE_PREFIX});
    cli::set_day(std::string{});
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the process id keep tests that run at the same time out of each other's
    // folders. Whatever an earlier run left under the same name is removed first.
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("quembra-sheet-") + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "aerial-site");
    // The content is no real image. These tests need the files to exist, not to decode.
    for (const char* name : {"aerial_0_0.jpg", "aerial_0_1.jpg"})
      std::ofstream(folder_ / "aerial-site" / name) << "jpeg";
    // This file does exist, so the tiles naming it can be turned down just for lying outside the
    // tile folder, not for being absent.
    std::ofstream(folder_ / "outside.jpg") << "jpeg";

    bundle_.address = "12 Example St, Sampleville";
    bundle_.matched = {"12 EXAMPLE STREET SAMPLEVILLE 2000"};
    bundle_.extent = site::extent_for(site::lonlat_to_mercator(LON, LAT), site::MAP_WIDTH_MM, site::MAP_HEIGHT_MM,
                                      3000);
    bundle_.scale = 3000;
    // A tile's numbers are fractions of the field: left, top, width, height. The two tiles on disk
    // split it into a left and a right half of full height.
    bundle_.aerial = site::Aerial(
        {site::Tile("aerial_0_0.jpg", 0.0, 0.0, 0.5, 1.0), site::Tile("aerial_0_1.jpg", 0.5, 0.0, 0.5, 1.0),
         site::Tile("aerial_1_0.jpg", 0.0, 0.5, 0.5, 0.5), site::Tile("../outside.jpg", 0.0, 0.0, 1.0, 1.0),
         site::Tile((folder_ / "outside.jpg").string(), 0.0, 0.0, 1.0, 1.0), site::Tile("..", 0.0, 0.0, 1.0, 1.0)},
        3600, 3099, (folder_ / "aerial-site").string());
    bundle_.sources_used = {site::OSM, site::SPATIAL};
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    cli::set_prefix(std::string{cli::DEFAULT_PREFIX});
  }

  // The pointers lead into d.texts(), so they hold while the drawing lives and gains no more
  // texts. The match is by layer, so texts of another part grouped on the same layer are returned
  // as well.
  std::vector<const Text*> texts_on(const Drawing& d, std::string_view part) const {
    std::vector<const Text*> out;
    for (const Text& t : d.texts())
      if (t.layer == d.layer(part)) out.push_back(&t);
    return out;
  }

  std::filesystem::path folder_;
  // Tests may change the bundle freely, since the fixture is built anew for each of them.
  SheetBundle bundle_;
  Frame frame_ = frame_for(nullptr, {LON, LAT}, "site");
};

// Turns the frame both ways and requires the needle and its ring to stay within the field. A north
// point placed by the field's bounding box instead of its own edges could land outside a turned
// corner.
TEST_F(SheetFurniture, TheNorthPointStandsOnATurnedField) {
  for (const double turn : {0.0, 20.0, -35.0}) {
    SCOPED_TRACE(turn);
    const Frame turned = frame_.turned_and_moved(turn, {0.0, 0.0});
    Drawing d(500, std::string{SITE_WORD});
    furniture_of_sheet(d, bundle_, turned, "SITE ANALYSIS");
    const std::array<Point2, 4> field = map_rectangle(bundle_.extent, turned);
    const auto inside = [&](const Point2& p) {
      for (std::size_t i = 0; i < field.size(); ++i) {
        const Point2& a = field[i];
        const Point2& b = field[(i + 1) % field.size()];
        // With the corners anticlockwise, an inner point lies to the left of each edge, where this
        // cross product is not negative. For the edge (0, 0) to (10, 0) and the point (5, 2) it is
        // 10 * 2 = 20. A point on an edge counts as inside.
        if ((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) < 0.0) return false;
      }
      return true;
    };
    const Line& needle = d.lines()[1];
    for (const Point2& p : needle.points) EXPECT_TRUE(inside(p)) << p[0] << ", " << p[1];
    for (const Point2& p : d.lines()[2].points) EXPECT_TRUE(inside(p)) << p[0] << ", " << p[1];
  }
}

// At 1:3000 a paper millimetre is 3 m of ground, and the offsets below are written in metres on
// that footing.
TEST_F(SheetFurniture, TheFrameCarriesTheTitleNorthPointAndCredit) {
  Drawing d(3000, std::string{SITE_WORD});
  const Point2 legend_at = furniture_of_sheet(d, bundle_, frame_, "SITE ANALYSIS");
  const std::array<Point2, 4> corners = map_rectangle(bundle_.extent, frame_);
  // Starting from the infinities lets the first corner set all four bounds.
  double left = INFINITY, right = -INFINITY, top = -INFINITY, bottom = INFINITY;
  for (const Point2& p : corners) {
    left = std::min(left, p[0]);
    right = std::max(right, p[0]);
    top = std::max(top, p[1]);
    bottom = std::min(bottom, p[1]);
  }
  // The 690 x 594 mm field at 1:3000 is about 2070 x 1782 m of ground: Web
  // Mercator's sphere and the grid's ellipsoid part by a few tenths of a percent.
  EXPECT_NEAR(right - left, 2070.0, 10.0);
  EXPECT_NEAR(top - bottom, 1782.0, 10.0);
  // The legend starts 15 mm to the right of the field, 15 * 3 = 45 m, level with its top.
  EXPECT_NEAR(legend_at[0], right + 45.0, 1e-9);
  EXPECT_NEAR(legend_at[1], top, 1e-9);

  ASSERT_GE(d.lines().size(), 3u);
  EXPECT_EQ(d.lines()[0].points.size(), 5u);  // the field, closed
  EXPECT_EQ(d.lines()[0].weight_mm, 0.35);
  const Line& needle = d.lines()[1];
  // 30 mm in from the field's east edge and 40 mm down from its north edge, as the edges run.
  EXPECT_NEAR(needle.points[0][0], right - 90.0, 3.0);
  EXPECT_NEAR(needle.points[0][1], top - 120.0, 3.0);
  EXPECT_NEAR(needle.points[1][1] - needle.points[0][1], 60.0, 1e-9);  // north up, 20 mm
  EXPECT_EQ(d.lines()[2].points.size(), 25u);                          // the ring about its base

  const auto frame_texts = texts_on(d, "Frame");
  ASSERT_GE(frame_texts.size(), 3u);
  EXPECT_EQ(frame_texts[0]->text, "SITE ANALYSIS   1:3000   12 EXAMPLE STREET SAMPLEVILLE 2000");
  EXPECT_EQ(frame_texts[0]->justification, "Left");
  // The title stands 8 mm above the field, 24 m.
  EXPECT_NEAR(frame_texts[0]->at[1], top + 24.0, 1e-9);
  EXPECT_EQ(frame_texts[1]->text, "N");
  // The letter is 24 mm above the needle's base, 72 m, which is 4 mm beyond the tip of the 20 mm
  // needle.
  EXPECT_NEAR(frame_texts[1]->at[1], needle.points[0][1] + 72.0, 1e-9);
  const std::string credit = site::credit_line(site::named(bundle_.sources_used));
  ASSERT_FALSE(credit.empty());
  EXPECT_EQ(frame_texts[2]->text, credit);  // short enough for one line of 627
  EXPECT_EQ(frame_texts[2]->colour, CADASTRE_GREY);
  EXPECT_EQ(frame_texts[2]->height_mm, CREDIT_MM);
  // The credit is 6 mm below the field, 18 m, and starts at its left edge.
  EXPECT_NEAR(frame_texts[2]->at[1], bottom - 18.0, 1e-9);
  EXPECT_NEAR(frame_texts[2]->at[0], left, 1e-9);
}

// Map points are given in paper millimetres with y running down, while the corners are in ground
// metres with y running up. So (0, 0) meets corner 3, the north-west, and the full width and
// height meet corner 1, the south-east.
TEST_F(SheetFurniture, MapPointsAreMeasuredFromTheFieldsTopLeft) {
  const std::array<Point2, 4> corners = map_rectangle(bundle_.extent, frame_);
  const Point2 nw = map_point(bundle_.extent, frame_, 0.0, 0.0);
  const Point2 se = map_point(bundle_.extent, frame_, site::MAP_WIDTH_MM, site::MAP_HEIGHT_MM);
  EXPECT_NEAR(nw[0], corners[3][0], 1e-6);
  EXPECT_NEAR(nw[1], corners[3][1], 1e-6);
  EXPECT_NEAR(se[0], corners[1][0], 1e-6);
  EXPECT_NEAR(se[1], corners[1][1], 1e-6);
  // The field is centred on the address, which the frame puts at the origin.
  const Point2 middle = map_point(bundle_.extent, frame_, site::MAP_WIDTH_MM / 2, site::MAP_HEIGHT_MM / 2);
  EXPECT_NEAR(middle[0], 0.0, 1e-3);
  EXPECT_NEAR(middle[1], 0.0, 1e-3);
  EXPECT_LT(corners[0][0], corners[1][0]);  // anticlockwise from the south-west
  EXPECT_LT(corners[1][1], corners[2][1]);
}

// The matched address is preferred for the title; with none, the address as asked for takes its
// place. With the sources cleared as well, just the title and the letter N are left.
TEST_F(SheetFurniture, WithoutAMatchTheTitleNamesTheAddressAskedFor) {
  bundle_.matched.clear();
  bundle_.scale = 2500;
  bundle_.sources_used.clear();
  Drawing d(2500, std::string{CONTEXT_WORD});
  furniture_of_sheet(d, bundle_, frame_, "CONTEXT ANALYSIS");
  const auto frame_texts = texts_on(d, "Frame");
  ASSERT_EQ(frame_texts.size(), 2u);  // no publishers: no credit
  EXPECT_EQ(frame_texts[0]->text, "CONTEXT ANALYSIS   1:2500   12 Example St, Sampleville");

  // A scale of seven digits is written out whole, never in an exponent.
  bundle_.scale = 1234567;
  Drawing large(1234567, std::string{CONTEXT_WORD});
  furniture_of_sheet(large, bundle_, frame_, "CONTEXT ANALYSIS");
  EXPECT_EQ(texts_on(large, "Frame").at(0)->text, "CONTEXT ANALYSIS   1:1234567   12 Example St, Sampleville");
}

// Of the six tiles two are placed, and the result is true as soon as something was.
TEST_F(SheetFurniture, AerialTilesArePlacedFromTheirFilesOnly) {
  Drawing d(3000, std::string{SITE_WORD});
  EXPECT_TRUE(aerial(d, bundle_, frame_));
  ASSERT_EQ(d.figures().size(), 2u);  // the missing tile and the one outside the folder are skipped
  const Figure& f = d.figures()[0];
  EXPECT_EQ(f.name, "aerial_0_0.jpg");
  EXPECT_EQ(f.path, (folder_ / "aerial-site" / "aerial_0_0.jpg").string());
  EXPECT_EQ(f.layer, "17 | Site Analysis.Aerial");
  const std::array<Point2, 4> corners = map_rectangle(bundle_.extent, frame_);
  // A figure is held by its south-west corner. The first tile is half the field wide and as high
  // as the field, so it starts at corner 0.
  EXPECT_NEAR(f.at[0], corners[0][0], 1e-6);
  EXPECT_NEAR(f.at[1], corners[0][1], 1e-6);
  EXPECT_NEAR(f.width_m, (corners[1][0] - corners[0][0]) / 2.0, 0.05);
  EXPECT_NEAR(f.height_m, top_of(corners) - corners[0][1], 0.05);
  // The second tile begins where the first ends. The step is taken along the figure's own angle,
  // as the field may be slightly turned against the grid.
  EXPECT_NEAR(d.figures()[1].at[0], f.at[0] + f.width_m * std::cos(f.angle_rad), 1e-3);

  // A bundle whose tiles are all gone from disk and a bundle with no aerial at all give the same
  // answer: false, with nothing drawn.
  for (const char* name : {"aerial_0_0.jpg", "aerial_0_1.jpg"}) std::filesystem::remove(folder_ / "aerial-site" / name);
  Drawing none(3000, std::string{SITE_WORD});
  EXPECT_FALSE(aerial(none, bundle_, frame_));
  bundle_.aerial.reset();
  EXPECT_FALSE(aerial(none, bundle_, frame_));
  EXPECT_TRUE(none.figures().empty());
}

// At 1:1000 a paper millimetre is a metre of ground, so the numbers below can be read as either. A
// legend without rows still gets its heading, 6 mm above the origin.
TEST_F(SheetFurniture, LegendRowsStackDownFromTheOrigin) {
  Drawing d(1000, std::string{SITE_WORD});
  legend(d, {}, {0, 0}, "LEGEND");
  ASSERT_EQ(d.texts().size(), 1u);
  EXPECT_EQ(d.texts()[0].height_mm, LEGEND_MM * 1.4);
  EXPECT_EQ(d.texts()[0].at, (Point2{0, 6}));

  // The first field may combine words, as "dashed wash" does. For a "text" row the second field is
  // the lettering to show and not a colour.
  const std::vector<LegendRow> rows{{"dashed wash", "#ff0000", std::nullopt, "Flood"},
                                    {"dashed", std::string{WIND_BLUE}, std::nullopt, "Wind"},
                                    {"text", "SB 30.48", std::nullopt, "Spot level"}};
  Drawing e(1000, std::string{SITE_WORD});
  legend(e, rows, {100, 500}, "LEGEND");
  ASSERT_EQ(e.fills().size(), 1u);
  const Fill& swatch = e.fills()[0];
  EXPECT_TRUE(swatch.wash);
  EXPECT_TRUE(swatch.dashed);
  EXPECT_EQ(swatch.contour, "#ff0000");
  EXPECT_EQ(swatch.element_id, "SA LEGEND");
  // A swatch is 16 by 6.5, and rows go down by 10 from the origin: the first has its bottom at 500
  // - 10 = 490 and its top at 496.5.
  EXPECT_EQ(swatch.rings[0], (PlaneRing{{100, 490}, {116, 490}, {116, 496.5}, {100, 496.5}}));
  ASSERT_EQ(e.lines().size(), 1u);
  EXPECT_TRUE(e.lines()[0].dashed);
  // A line row is drawn through the middle of its swatch: 480 + 6.5 / 2 = 483.25.
  EXPECT_EQ(e.lines()[0].points, (std::vector<Point2>{{100, 483.25}, {116, 483.25}}));
  // The heading, three labels, and the lettering of the "text" row, which is a text itself.
  ASSERT_EQ(e.texts().size(), 5u);
  EXPECT_EQ(e.texts()[1].text, "Flood");
  // Labels start 3 to the right of the swatch, 100 + 16 + 3 = 119, and 1.3 above its bottom.
  EXPECT_NEAR(e.texts()[1].at[0], 119.0, 1e-9);
  EXPECT_NEAR(e.texts()[1].at[1], 490 + 1.3, 1e-9);
  EXPECT_EQ(e.texts()[3].text, "SB 30.48");  // the lettering stands where the swatch would
  EXPECT_EQ(e.texts()[3].at, (Point2{100, 470 + 1.3}));
  EXPECT_EQ(e.texts()[4].text, "Spot level");
}

TEST_F(SheetFurniture, AComposedSheetRendersToSvgThatAgreesWithTheDrawing) {
  Drawing d(3000, std::string{SITE_WORD});
  studies::Placer placer;
  ASSERT_TRUE(aerial(d, bundle_, frame_));
  const Point2 legend_at = furniture_of_sheet(d, bundle_, frame_, "SITE ANALYSIS");
  // A grid of streets through the field, some in pieces, and a lane.
  std::vector<site::Road> roads;
  // Ends are given in sheet metres about the address, then turned back into longitude and
  // latitude, the form in which roads are held. street_labels projects them again through the same
  // frame.
  const auto road = [&](const char* name, int hierarchy, std::optional<int> lanes, Point2 a, Point2 b) {
    roads.emplace_back(name, hierarchy, lanes, site::Line{frame_.unproject(a[0], a[1]), frame_.unproject(b[0], b[1])});
  };
  road("EXAMPLE STREET", 5, 2, {-900, 0}, {0, 0});
  road("EXAMPLE STREET", 5, 2, {0, 0}, {900, 10});
  road("SAMPLE ROAD", 4, 4, {0, -800}, {5, 800});
  road("SAMPLE LANE", 8, 1, {-300, -200}, {300, -190});
  road("OCONNELL PARADE", 6, std::nullopt, {-800, 400}, {800, 380});
  road("HIGH STREET", 6, std::nullopt, {-400, 600}, {400, -600});  // crosses the others near the middle
  // The names go through the placer, whose boxes are then checked for overlaps and passed on to
  // the SVG.
  street_labels(d, frame_, roads, placer, "Road names", STREET_MM, true);
  // The ampersand and angle brackets are there on purpose: the texts read back from the SVG can
  // match just if they were escaped when written.
  legend(d,
         std::vector<LegendRow>{{"fill", std::string{SITE_RED}, std::nullopt, "Site"},
                                {"line", std::string{WIND_BLUE}, std::nullopt, "S & SE COOL SUMMER WIND"},
                                {"text", "SB 30.48", std::nullopt, "Spot level <AHD>"}},
         legend_at, "LEGEND");

  const auto road_texts = texts_on(d, "Road names");
  EXPECT_GE(road_texts.size(), 4u);
  EXPECT_EQ(test_support::overlaps(placer), "");

  const std::filesystem::path svg = test_support::sheet_output("site-analysis-furniture.svg");
  // The unnamed stream closes at the end of this statement, so svg_counts reads a complete file.
  std::ofstream(svg) << test_support::sheet_svg(d, &placer, map_rectangle(bundle_.extent, frame_));
  const nlohmann::json counts = test_support::svg_counts(svg);
  ASSERT_TRUE(counts.is_object()) << counts.dump();
  EXPECT_EQ(counts["figures"], d.figures().size());
  EXPECT_EQ(counts["fills"], d.fills().size());
  EXPECT_EQ(counts["lines"], d.lines().size());
  EXPECT_EQ(counts["texts"], d.texts().size());
  EXPECT_EQ(counts["overlay"], placer.boxes().size() + 2);
  std::vector<std::string> texts;
  for (const Text& t : d.texts()) {
    std::string joined = t.text;
    // The SVG splits a text at its line breaks, and its pieces are joined again with nothing
    // between them, so the breaks are taken out here before comparing.
    std::erase(joined, '\n');
    texts.push_back(joined);
  }
  EXPECT_EQ(counts["texts_joined"].get<std::vector<std::string>>(), texts);
}

TEST(SheetSvg, TextsAreEscapedAndSplitAtLineBreaks) {
  Drawing d(1000, std::string{SITE_WORD});
  d.text("Winds", "S & SE\nCOOL <SUMMER> WIND", {10, 20}, 3.0, {.angle_rad = 0.5, .justification = "Right"});
  d.fill("Site", std::vector<PlaneRing>{{{0, 0}, {1, 0}, {1, 1}}}, SITE_RED, {.wash = true});
  d.line("Roads", std::vector<Point2>{{0, 0}, {1, 1}}, {.dashed = true});
  const std::string svg = test_support::sheet_svg(d, nullptr, {});
  // The second line drops by 1.5 times the letter height: 3 mm at 1:1000 is 3 m, and 3 * 1.5 =
  // 4.5.
  EXPECT_NE(svg.find(">S &amp; SE</tspan><tspan x=\"0\" dy=\"4.500\">COOL &lt;SUMMER&gt; WIND</tspan>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("text-anchor=\"end\""), std::string::npos);
  // 0.5 rad is 28.6479 degrees. The sign is reversed because y runs down in SVG, which makes a
  // positive angle turn clockwise there.
  EXPECT_NE(svg.find("rotate(-28.6479)"), std::string::npos);
  EXPECT_NE(svg.find("fill-opacity=\"0.5\""), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
}

// A sheet shrunk to fit its page says so on itself: its title states the scale
// it is printed at, and nothing else of it changes.
TEST_F(SheetFurniture, TheTitleOfASheetShrunkToItsPageStatesTheScaleItIsPrintedAt) {
  Drawing d(3000, std::string{SITE_WORD});
  furniture_of_sheet(d, bundle_, frame_, "SITE ANALYSIS");
  const std::string place = "   12 EXAMPLE STREET SAMPLEVILLE 2000";
  const auto titles = [&](const Drawing& drawing) {
    std::vector<std::string> out;
    for (const Text& t : drawing.texts())
      if (t.text.starts_with("SITE ANALYSIS")) out.push_back(t.text);
    return out;
  };
  ASSERT_EQ(titles(d), std::vector<std::string>{"SITE ANALYSIS   1:3000" + place});

  // The 690 x 594 mm field with its title and credit is more than the 721 x 574 mm an A1 has beside its title block.
  const archicad::LayoutSheet a1(841.0, 594.0, 10.0, 10.0, 10.0, 10.0);
  const auto [shrunk, printed] = printed_on(d, a1);
  EXPECT_GT(printed, 3000.0);
  // The scale is rounded to a whole number, so the title can state it exactly.
  EXPECT_EQ(printed, std::round(printed));
  EXPECT_EQ(titles(shrunk), std::vector<std::string>{"SITE ANALYSIS   1:" + core::shortest(printed) + place});
  ASSERT_EQ(shrunk.texts().size(), d.texts().size());
  int restated = 0;
  // Adds 1 for each text that differs; the total of 1 shows that the title alone was rewritten.
  for (std::size_t i = 0; i < d.texts().size(); ++i) restated += shrunk.texts()[i].text != d.texts()[i].text;
  EXPECT_EQ(restated, 1);
  EXPECT_EQ(shrunk.lines().size(), d.lines().size());
  EXPECT_EQ(shrunk.figures().size(), d.figures().size());
  // The sheet as restated fits at the scale its title states.
  const auto [x0, y0, x1, y1] = drawing_extent(shrunk);
  // Ground metres over 3000 give the size on paper in metres at the original scale. The extent is
  // that of the restated sheet, so a title that changed length is included and must not call for
  // yet another scale.
  EXPECT_EQ(sheet_frame(a1, (x1 - x0) / 3000.0, (y1 - y0) / 3000.0, 3000.0).scale, printed);

  // An A0 holds it at its own scale, title and all.
  const auto [same, own] = printed_on(d, archicad::LayoutSheet(1189.0, 841.0, 10.0, 10.0, 10.0, 10.0));
  EXPECT_EQ(own, 3000.0);
  EXPECT_EQ(titles(same), titles(d));
}

}  // namespace
}  // namespace quembra::sheets
