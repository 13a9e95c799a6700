/*
 * Builds small context bundles in memory, turns them into a drawing and checks its fills, lines,
 * texts and legend rows. Each test fills the shared bundle in project metres, which helpers
 * convert to longitude and latitude through the frame, and then calls draw(). The placer collects
 * the room taken while drawing and outlives the call, so a test that draws twice has to reset it
 * in between. The order in which fills are added counts as well, because later ones lie on top.
 */
#include "sheets/context/context_drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/naming.hpp"
#include "support/sheet_bundles.hpp"

namespace quembra::sheets {
namespace {

using namespace test_support;
using Labels = std::vector<std::string>;

// A 1:3000 context bundle with only what each test adds.
class ContextSheet : public ::testing::Test {
 protected:
  // The prefix is shared by the whole process, so TearDown puts the default back for the tests
  // that follow.
  void SetUp() override { cli::set_prefix(std::string{cli::SITE_PREFIX}); }
  void TearDown() override { cli::set_prefix(std::string{cli::DEFAULT_PREFIX}); }

  // A 100 m square with its lower left corner at x0, y0, carrying its zone code as the SYM_CODE
  // property. It is converted with the frame as it stands at the call.
  site::Feature zone(const std::string& code, double x0, double y0) const {
    return polygon_feature({lonlat_ring(frame, rectangle(x0, y0, x0 + 100, y0 + 100))}, {{"SYM_CODE", code}});
  }
  // Reads the bundle and the frame afresh at each call, so a test can change either and draw
  // again. The placer is passed by address and keeps what earlier calls reserved.
  Drawing draw() { return context_drawing(bundle, frame, &placer); }

  Frame frame = test_frame();
  site::ContextBundle bundle = bundle_at<site::ContextBundle>(3000);
  studies::Placer placer;
};

// Even without site lots the legend keeps its SITE row, and the title still carries the scale and
// the address.
TEST_F(ContextSheet, ANearlyEmptyBundleHasOnlyTheSiteRowAndNoWash) {
  const Drawing d = draw();
  EXPECT_EQ(legend_labels(d, "CONTEXT ANALYSIS"), Labels{"SITE"});
  EXPECT_TRUE(d.figures().empty());
  EXPECT_TRUE(fills_on(d, "Aerial").empty());
  EXPECT_EQ(texts_on(d, "Frame").front()->text, "CONTEXT ANALYSIS   1:3000   12 EXAMPLE STREET SAMPLEVILLE 2000");
}

TEST_F(ContextSheet, ZoningTakesItsCategoryOnceAndIsWashedOnlyOverAPhoto) {
  // Two separate R3 squares give two fills but one legend row. ZZ9 is a code without a category,
  // so it leaves neither a fill nor a row.
  bundle.zoning = collection({zone("R3", 0, 0), zone("R3", 200, 0), zone("ZZ9", 400, 0)});
  const Drawing solid = draw();
  const auto zoning = fills_with(solid, "SA R3");
  ASSERT_EQ(zoning.size(), 2u);  // the unknown code draws nothing
  EXPECT_EQ(zoning[0]->element_id, "SA R3 MEDIUM DENSITY RESIDENTIAL (R3)");
  EXPECT_EQ(zoning[0]->colour, "#f7c1bd");
  EXPECT_EQ(zoning[0]->contour, "#f7c1bd");  // no stroke: the fill's colour
  EXPECT_FALSE(zoning[0]->wash);
  EXPECT_EQ(legend_labels(solid, "CONTEXT ANALYSIS"), (Labels{"SITE", "R3 MEDIUM DENSITY RESIDENTIAL"}));

  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() / ("quembra-context-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The file holds only the word jpeg, which is enough here: the test checks that one figure is
  // placed, not what it shows.
  std::ofstream(folder / "aerial_0_0.jpg") << "jpeg";
  bundle.aerial = site::Aerial({site::Tile("aerial_0_0.jpg", 0, 0, 1, 1)}, 100, 100, folder.string());
  bundle.rail_corridors = collection({polygon_feature({lonlat_ring(frame, rectangle(0, 300, 50, 500))})});
  // Without this the room reserved by the first drawing would still count as taken in the second.
  placer = {};
  const Drawing washed = draw();
  // The tile has to be on disk while the sheet is drawn, so the folder goes only afterwards.
  std::filesystem::remove_all(folder);
  ASSERT_EQ(washed.figures().size(), 1u);
  ASSERT_FALSE(washed.fills().empty());
  EXPECT_EQ(washed.fills().front().element_id, "SA AERIAL WASH");  // first, over the photo alone
  EXPECT_TRUE(washed.fills().front().wash);
  EXPECT_TRUE(fills_with(washed, "SA R3")[0]->wash);
  const auto railway = fills_with(washed, "SA RAILWAY TRACKS");
  ASSERT_EQ(railway.size(), 1u);
  EXPECT_FALSE(railway[0]->wash);  // railway land is never washed
  EXPECT_EQ(railway[0]->contour, "#ef8b1d");
}

TEST_F(ContextSheet, InstitutionsDrawnTwiceAreSkippedAndHeritageIsOnlyItems) {
  const site::Ring parcel = lonlat_ring(
      frame, {{0, 0}, {60, 0}, {60, 40}, {30, 60}, {0, 40}, {-5, 20}, {-2, 8}, {0, 1}, {0, 0}});
  // The first two entries differ only in name, so it is the shared parcel that makes the second a
  // repeat. The first one wins and its name goes into the element id. A kind without a category,
  // as in the third, gets no legend row.
  bundle.institutions = {site::Institution("medical", "Sampleville Hospital", {parcel}),
                         site::Institution("medical", "Sampleville Hospital (again)", {parcel}),
                         site::Institution("nowhere", "Unknown", {parcel})};
  // Two of the three are drawn: the one classed as an item and the one without a class. The
  // conservation area is left out.
  bundle.heritage = collection({
      polygon_feature({lonlat_ring(frame, rectangle(200, 0, 260, 40))}, {{"LAY_CLASS", "Item - General"}}),
      polygon_feature({lonlat_ring(frame, rectangle(300, 0, 360, 40))}),  // no class: an item
      polygon_feature({lonlat_ring(frame, rectangle(400, 0, 460, 40))}, {{"LAY_CLASS", "Conservation Area"}}),
  });
  const Drawing d = draw();
  const auto institutions = fills_with(d, "SA MEDICAL");
  ASSERT_EQ(institutions.size(), 1u);
  EXPECT_EQ(institutions[0]->element_id, "SA MEDICAL: Sampleville Hospital");
  EXPECT_EQ(institutions[0]->contour, "#e5237e");

  const auto heritage = fills_with(d, "SA GENERAL HERITAGE SITE");
  ASSERT_EQ(heritage.size(), 2u);
  EXPECT_TRUE(heritage[0]->hatch);
  EXPECT_EQ(heritage[0]->colour, "#a97b3f");
  EXPECT_EQ(heritage[0]->weight_mm, 0.25);
  EXPECT_EQ(heritage[0]->element_id, "SA GENERAL HERITAGE SITE");
  EXPECT_FALSE(lines_in(d, "#a97b3f").empty());  // the hatch lines
  EXPECT_EQ(legend_labels(d, "CONTEXT ANALYSIS"), (Labels{"SITE", "MEDICAL", "GENERAL HERITAGE SITE"}));
  // The heritage swatch shows the category's own colour, not the hatch's.
  const auto swatches = fills_with(d, "SA LEGEND");
  // The legend has three rows but only two filled swatches, as SITE has none under this id. Index
  // 1 is therefore the heritage swatch.
  ASSERT_EQ(swatches.size(), 2u);
  EXPECT_EQ(swatches[1]->colour, "#c8a165");
}

TEST_F(ContextSheet, CatchmentsAreLabelledOnceAboveTheirLargestRing) {
  // The first catchment has a small triangle of 6,500 m² and a far larger ring after it, so taking
  // the first ring for the label would put it in the wrong place. The last catchment has no rings
  // at all.
  bundle.isochrones = {
      site::Isochrone(5, {lonlat_ring(frame, {{-50, -50}, {50, -50}, {0, 80}}),
                          lonlat_ring(frame, {{-400, -400}, {400, -400}, {400, 300}, {-400, 290}})}),
      site::Isochrone(15, {lonlat_ring(frame, rectangle(-600, -600, 600, 500))}),
      site::Isochrone(10, {}),
  };
  const Drawing d = draw();
  EXPECT_EQ(lines_on(d, "Walking catchment").size(), 3u);
  const auto labels = texts_on(d, "Walking catchment");
  ASSERT_EQ(labels.size(), 2u);  // a catchment without rings has no label
  EXPECT_EQ(labels[0]->text, "400m (5-MIN WALK)");
  EXPECT_NEAR(labels[0]->at[0], 400.0, 1e-6);  // the highest corner of the larger ring
  // The 9 m above the corner are 3 mm on paper at 1:3000.
  EXPECT_NEAR(labels[0]->at[1], 300.0 + 9.0, 1e-6);
  EXPECT_EQ(labels[1]->text, "15-MIN WALK");
  // The third line is the 15-minute ring, which shares the colour of the 5-minute one.
  EXPECT_EQ(lines_on(d, "Walking catchment")[2]->colour, WALK_5);
  // The rows follow the order of the bundle, not of the minutes, and the 10-minute row appears
  // although nothing was drawn for it.
  EXPECT_EQ(legend_labels(d, "CONTEXT ANALYSIS"),
            (Labels{"SITE", "400m (5-MIN WALK)", "15-MIN WALK", "800m (10-MIN WALK)"}));
}

TEST_F(ContextSheet, StopsAndStationsTakeRoomAndLightRailIsAnL) {
  const Point2 stop = lonlat(frame, 300, 0);
  const Point2 tram = lonlat(frame, 600, 0);
  const Point2 place = lonlat(frame, -300, 0);
  // The first list holds the bus stops and the third the tram stops.
  bundle.bus = site::BusData({site::Stop(stop[0], stop[1])}, {}, {site::Stop(tram[0], tram[1])}, {});
  bundle.stations = {site::NamedPoint("Sampleville Light Rail", place[0], place[1])};
  const Drawing d = draw();
  ASSERT_EQ(fills_with(d, "SA TRAM STOP").size(), 1u);
  const auto station = fills_with(d, "SA LIGHT RAIL STOP");
  ASSERT_EQ(station.size(), 1u);
  EXPECT_EQ(station[0]->contour, TRAM_PINK);
  EXPECT_TRUE(fills_with(d, "SA TRAIN STATION").empty());
  // One letter belongs to the tram stop and the other to the station, whose name marks it as light
  // rail.
  EXPECT_EQ(texts_from(d, "L"), (Labels{"L", "L"}));
  EXPECT_EQ(texts_from(d, "SAMPLEVILLE"), Labels{"SAMPLEVILLE\nLIGHT RAIL"});
  // The light rail station still counts under TRAIN STATION, while the tram stop adds no row.
  EXPECT_EQ(legend_labels(d, "CONTEXT ANALYSIS"), (Labels{"SITE", "TRAIN STATION", "BUS STOP"}));

  // The bus stop's and the station's roundels are reserved; the tram stop's is not.
  const double side = 18.0;
  int squares = 0;
  for (const studies::Box& b : placer.boxes())
    squares += std::abs(b.width - side) < 1e-9 && std::abs(b.height - side) < 1e-9;
  EXPECT_EQ(squares, 2);
  EXPECT_FALSE(placer.free(300, 0, 1, 1, 0));
  EXPECT_TRUE(placer.free(600, 0, 1, 1, 0));
}

TEST_F(ContextSheet, NamedPlacesAreLabelledOnce) {
  const Point2 a = lonlat(frame, 0, 300);
  const Point2 b = lonlat(frame, 300, 300);
  const Point2 c = lonlat(frame, -300, 300);
  bundle.park_areas = {site::NamedArea("Example Park", a[0], a[1], 5000)};
  // The park point repeats the park area's name in another case, so it is dropped even though it
  // lies 300 m away.
  bundle.park_points = {site::NamedPoint("EXAMPLE park", b[0], b[1]), site::NamedPoint("Green Square", b[0], b[1])};
  // The school has a category and is labelled; the depot has none and is not.
  bundle.complexes = {site::NamedPoint("Sampleville Public School", c[0], c[1], "education"),
                      site::NamedPoint("Sampleville Depot", c[0] + 0.01, c[1])};
  const Drawing d = draw();
  Labels names;
  for (const Text* t : texts_on(d, "Labels")) names.push_back(t->text);
  EXPECT_EQ(names, (Labels{"EXAMPLE PARK", "GREEN SQUARE", "SAMPLEVILLE\nPUBLIC SCHOOL"}));
}

TEST_F(ContextSheet, TheSiteLiesOnTopWashedAndDashed) {
  bundle.zoning = collection({zone("R2", -50, -50)});
  bundle.site_lots = collection({polygon_feature({lonlat_ring(frame, rectangle(0, 0, 30, 40))})});
  const Drawing d = draw();
  const auto site = fills_with(d, "SA SITE");
  ASSERT_EQ(site.size(), 1u);
  EXPECT_EQ(site[0]->element_id, "SA SITE");
  // The site is washed here with no aerial photo in the bundle, unlike the zoning, which then
  // stays solid.
  EXPECT_TRUE(site[0]->wash);
  EXPECT_EQ(site[0]->contour, SITE_RED);
  const auto ring = std::find_if(d.lines().begin(), d.lines().end(), [&](const Line& l) {
    return l.layer == d.layer("Site") && l.dashed && l.weight_mm == 0.9;
  });
  EXPECT_NE(ring, d.lines().end());
  // The site lies above the zoning: it is added later.
  const auto index = [&](const std::string& id) {
    // Gives the position in the list of fills, or the number of fills when the id is not found. SA
    // SITE was found above, so missing zoning would make the comparison fail instead of passing
    // unnoticed.
    return std::find_if(d.fills().begin(), d.fills().end(), [&](const Fill& f) { return f.element_id == id; }) -
           d.fills().begin();
  };
  EXPECT_LT(index("SA R2 LOW DENSITY RESIDENTIAL (R2)"), index("SA SITE"));
}

TEST_F(ContextSheet, ATurnedFrameKeepsItsCountsAndIds) {
  bundle.zoning = collection({zone("R3", 0, 0), zone("R4", 200, 0)});
  bundle.site_lots = collection({polygon_feature({lonlat_ring(frame, rectangle(0, 0, 30, 40))})});
  const Point2 s = lonlat(frame, -300, 100);
  bundle.stations = {site::NamedPoint("Example Station", s[0], s[1])};
  bundle.roads = {site::Road("Example Street", 5, 2, {lonlat(frame, -600, -50), lonlat(frame, 600, -50)})};
  const Drawing straight = draw();
  // The features were converted to longitude and latitude before this line, so they stay where
  // they are on the ground and only the view of them turns by 30 degrees and moves by 12 m.
  frame = frame.turned_and_moved(30.0, {12.0, 0.0});
  placer = {};
  const Drawing turned = draw();
  // Coordinates differ between the two drawings, so only the counts on each layer and the ids are
  // compared.
  EXPECT_EQ(counts_by_layer(turned), counts_by_layer(straight));
  EXPECT_EQ(sorted_ids(turned), sorted_ids(straight));
}

}  // namespace
}  // namespace quembra::sheets
