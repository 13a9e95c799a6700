/*
 * Draws whole site sheets from small hand-made bundles and checks the lines, fills, texts and
 * legend rows that come out. A test fills the bundle and the furniture parts, calls draw, and
 * picks results out by layer, colour or element id. Inputs are written in project metres and
 * converted to lon/lat through the fixture's frame, which site_drawing then uses to bring them
 * back. At 1:500 a paper millimetre is 0.5 m, so sizes set on paper are expected at half their
 * number.
 */
#include "sheets/site/site_drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <locale>

#include "cli/naming.hpp"
#include "core/text.hpp"
#include "site/bundles/lots.hpp"
#include "support/sheet_bundles.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using namespace test_support;
using Labels = std::vector<std::string>;

// What a test puts in the bundle's furniture.
struct FurnitureParts {
  std::vector<site::Tree> trees;
  std::vector<Point2> hydrants, poles, lamps;
  std::vector<site::NamedLine> oneway;
  std::vector<site::Building> buildings;
  std::vector<site::Utility> utilities;
  std::vector<site::Line> driveways;
  std::vector<site::SidedLine> parking;
  // The arguments go by position, and hydrants, poles and lamps have the same type, so exchanging
  // them would compile and mix up the symbols.
  site::Furniture make() const {
    return site::Furniture(trees, hydrants, poles, lamps, oneway, buildings, utilities, driveways, parking);
  }
};

// A 1:500 site bundle (a paper millimetre is half a metre) whose site is the
// 40 x 30 m rectangle from the origin.
class SiteSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prefix is shared by the whole process and begins the element ids, which is why the ids
    // below start with "SA". TearDown puts the default back for tests that run later.
    cli::set_prefix(std::string{cli::SITE_PREFIX});
    bundle.site_rings = {lonlat_ring(frame, rectangle(0, 0, 40, 30))};
    // The rings give the site's outline and the lots its stated area. Both start as the same
    // rectangle, and tests change one to see which of them a result depends on.
    bundle.site_lots = collection({polygon_feature({lonlat_ring(frame, rectangle(0, 0, 40, 30))})});
  }
  void TearDown() override { cli::set_prefix(std::string{cli::DEFAULT_PREFIX}); }

  // Rebuilds the furniture from the parts and empties the placer, so a test can draw twice without
  // boxes reserved by the first sheet pushing labels aside in the second.
  Drawing draw(std::optional<std::span<const site::Envelope>> future = std::nullopt) {
    bundle.furniture = parts.make();
    placer = {};
    return site_drawing(bundle, frame, future, &placer);
  }
  // Converts with the frame as it is at the time of the call. Lines made before the frame is
  // changed keep their place on the ground.
  site::Line line(std::vector<Point2> xy) const { return lonlat_ring(frame, xy); }
  Point2 at(double x, double y) const { return lonlat(frame, x, y); }
  Labels texts(const Drawing& d, std::string_view part) const {
    Labels out;
    for (const Text* t : texts_on(d, part)) out.push_back(t->text);
    return out;
  }
  bool has_row(const Drawing& d, std::string_view label) const {
    const Labels rows = legend_labels(d, "LEGEND");
    return std::find(rows.begin(), rows.end(), label) != rows.end();
  }

  Frame frame = test_frame();
  site::SiteBundle bundle = bundle_at<site::SiteBundle>(500);
  FurnitureParts parts;
  studies::Placer placer;
};

// The lots from SetUp stay in the bundle, yet the stated area is 0: without a ring that encloses
// something the lots are not used for it.
TEST_F(SiteSheet, WithoutASiteTheAreaIsZeroAtTheCentreAndNoNeighbourIsLabelled) {
  const Point2 n = at(5, 5);
  bundle.neighbours = {site::Neighbour("3", n[0], n[1])};
  // A missing site, and one whose only ring has no area.
  for (const bool flat : {false, true}) {
    SCOPED_TRACE(flat);
    bundle.site_rings.clear();
    // Three points on one line, so the ring exists and is drawn but has an area of zero.
    if (flat) bundle.site_rings = {lonlat_ring(frame, {{0, 0}, {40, 0}, {20, 0}})};
    const Drawing d = draw();
    const auto area = kept(d.texts(), [](const Text& t) { return t.text.starts_with("AREA"); });
    ASSERT_EQ(area.size(), 1u);
    EXPECT_EQ(area[0]->text, "AREA 0 m\u00b2");
    EXPECT_NEAR(area[0]->at[0], 0.0, 1e-6);
    EXPECT_NEAR(area[0]->at[1], 0.0, 1e-6);
    EXPECT_TRUE(texts(d, "Neighbours").empty());
    // The lot, and the flat ring as drawn; no corners.
    EXPECT_EQ(lines_in(d, SITE_RED).size(), flat ? 2u : 1u);
    // The box for the area is reserved first, on the centre.
    ASSERT_FALSE(placer.boxes().empty());
    EXPECT_NEAR(placer.boxes()[0].width, 28.0, 1e-9);
    EXPECT_NEAR(placer.boxes()[0].height, 12.0, 1e-9);
  }
}

// A site of two lots, its boundary ring the larger: the sheet states the lots'
// area, the figure the summary of controls states, not the ring's.
TEST_F(SiteSheet, TheAreaIsTheLotsAsTheSummaryStatesIt) {
  // 40 x 30 and 10 x 10 m give 1,300 square metres, while the boundary ring from SetUp still holds
  // 1,200, so using the ring would show.
  bundle.site_lots = collection({polygon_feature({lonlat_ring(frame, rectangle(0, 0, 40, 30))}),
                                 polygon_feature({lonlat_ring(frame, rectangle(60, 0, 70, 10))})});
  const Drawing d = draw();
  const auto area = kept(d.texts(), [](const Text& t) { return t.text.find("AREA") != std::string::npos; });
  ASSERT_EQ(area.size(), 1u);
  const std::optional<double> lots = site::collection_area_m2(bundle.site_lots, bundle.mga_zone());
  ASSERT_TRUE(lots);
  // One per cent is allowed here, since this just confirms that the figure is of the right size;
  // the text below is compared exactly.
  EXPECT_NEAR(*lots, 1300.0, 13.0);
  EXPECT_EQ(area[0]->text, "AREA " + core::grouped(*lots, 0) + " m\u00b2");
}

// The label joins the number in capitals with storeys and zone, each left out when unknown.
TEST_F(SiteSheet, NeighboursNearestFirstUpToSeventyMetres) {
  // The first polygon ends at x = 60 and has a zone code; the second covers everything and has
  // none. So number 3a gets a zone and number 5 does not.
  bundle.zoning = collection(
      {polygon_feature({lonlat_ring(frame, rectangle(-200, -200, 60, 200))}, {{"SYM_CODE", "R3"}}),
       polygon_feature({lonlat_ring(frame, rectangle(-200, -200, 200, 200))})});
  // The site ends at x = 40, so these lie 70.1, 70 and 10 m away, and one inside. The limit itself
  // counts as near enough, while the point inside is no neighbour. They are listed farthest first
  // to show that the drawing sorts them.
  const Point2 far = at(110.1, 15), edge = at(110, 15), near = at(50, 15), inside = at(20, 15);
  bundle.neighbours = {site::Neighbour("9", far[0], far[1]), site::Neighbour("5", edge[0], edge[1]),
                       site::Neighbour("3a", near[0], near[1]), site::Neighbour("1", inside[0], inside[1])};
  // The nearer building, 1 m from number 5, has no storeys recorded, so the label takes them from
  // the one 8 m away. Number 3a is 68 m from that building and gets none.
  parts.buildings = {site::Building(lonlat_ring(frame, rectangle(118, 10, 126, 20)), 3),
                     site::Building(lonlat_ring(frame, rectangle(111, 10, 113, 20)))};
  const Drawing d = draw();
  EXPECT_EQ(texts(d, "Neighbours"), (Labels{"3A\nR3 MEDIUM DENSITY RESIDENTIAL", "5\n3 STOREY"}));
}

TEST_F(SiteSheet, NoiseLanesAndOneWayArrowsByHierarchy) {
  // The roads differ in hierarchy, lanes and length. Alpha comes in two pieces and the second has
  // no lane count, so it adds neither noise nor arrows.
  bundle.roads = {site::Road("Alpha Road", 4, 6, line({{-150, 100}, {-50, 100}, {50, 100}})),
                  site::Road("Alpha Road", 4, std::nullopt, line({{60, 100}, {150, 100}})),
                  site::Road("Beta Street", 5, 2, line({{-150, -100}, {-50, -100}, {50, -100}})),
                  site::Road("Gamma Lane", 6, 2, line({{-150, -140}, {50, -140}}))};
  bundle.rail_lines = site::RailLines({line({{-150, 140}, {150, 140}}), line({{-150, 150}, {-140, 150}})}, {});
  const Drawing d = draw();
  // Alpha's first piece and the longer train line make noise; Beta is of hierarchy 5.
  EXPECT_EQ(lines_in(d, NOISE_BLUE).size(), 2u);
  // Four arrows for Alpha's six lanes and two for Beta, three strokes each; none for Gamma.
  const auto traffic = kept(d.lines(), [&](const Line& l) {
    // The legend's sample arrow has the same colour and weight, so its layer is left out of the
    // count.
    return l.colour == ROAD_GREY && l.weight_mm == 0.5 && l.layer != d.layer("Legend");
  });
  // (4 + 2) arrows of three strokes make 18. An arrow takes three places in a row with its shaft
  // first, so indices 0 and 3 below are the shafts of Alpha's first two arrows.
  ASSERT_EQ(traffic.size(), 18u);
  // Alpha's arrows alternate in direction, 2.6 mm (1.3 m) apart across the road.
  const auto heading = [](const Line* l) { return l->points[1][0] - l->points[0][0]; };
  EXPECT_GT(heading(traffic[0]), 0.0);
  EXPECT_LT(heading(traffic[3]), 0.0);
  EXPECT_NEAR(traffic[3]->points[0][1] - traffic[0]->points[0][1], 1.3, 1e-6);
  EXPECT_NEAR(std::abs(heading(traffic[0])), 4.0, 1e-6);  // 8 mm long
  EXPECT_TRUE(has_row(d, "TRAFFIC DIRECTION AND LANES"));
}

TEST_F(SiteSheet, ContoursAreLabelledApartAndTwoPointLinesNever) {
  // The label sits at the middle vertex. The one for 13 would be 5 m, or 10 mm on paper, from the
  // one for 12 and is dropped; a line of two points has no middle vertex. All four lines are still
  // drawn.
  bundle.contours = {site::Contour(12.4, line({{-100, 80}, {0, 80}, {100, 80}})),
                     site::Contour(13.0, line({{-100, 85}, {0, 85}, {100, 85}})),  // within 45 mm
                     site::Contour(14.0, line({{-100, -120}, {100, -120}})),
                     site::Contour(-0.4, line({{-100, 140}, {0, 140}, {100, 140}}))};
  const Drawing d = draw();
  EXPECT_EQ(lines_on(d, "Contours").size(), 4u);
  // Levels are rounded to whole metres, and -0.4 must come out as "RL 0" without a minus sign.
  EXPECT_EQ(texts(d, "Contours"), (Labels{"RL 12", "RL 0"}));
  EXPECT_NEAR(texts_on(d, "Contours")[0]->at[1], 80.7, 1e-6);  // 1.4 mm above its line
  const Labels rows = legend_labels(d, "LEGEND");
  EXPECT_TRUE(
      std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("CONTOURS AT "); }));
}

TEST_F(SiteSheet, TreesToScaleWithinTheirLimitsAndNominalOnesDashed) {
  const Point2 big = at(-60, -60), small = at(80, -60);
  // The first tree has a measured canopy far beyond the limit; the second has no size and gets the
  // nominal one.
  parts.trees = {site::Tree(big[0], big[1], 200.0, site::MEASURED), site::Tree(small[0], small[1])};
  const Drawing d = draw();
  const auto trees = fills_on(d, "Trees");
  ASSERT_EQ(trees.size(), 4u);  // a canopy and a trunk each
  // The circle has 24 steps, so points 0 and 12 are opposite each other and half their distance is
  // the radius.
  const auto radius = [&](const Fill* f) {
    return std::hypot(f->rings[0][0][0] - f->rings[0][12][0], f->rings[0][0][1] - f->rings[0][12][1]) / 2;
  };
  // A 200 m canopy would have a radius of 100 m, 200 mm on paper, and is held to 45 mm, or 22.5 m.
  // The element id still gives the recorded 200 m.
  EXPECT_NEAR(radius(trees[0]), 22.5, 1e-6);  // 45 mm at 1:500
  EXPECT_FALSE(trees[0]->dashed);
  EXPECT_TRUE(trees[0]->wash);
  EXPECT_EQ(trees[0]->element_id, "SA TREE, canopy 200 m");
  EXPECT_EQ(trees[1]->element_id, "SA TREE TRUNK");
  // Half of the nominal 6 m canopy named in the legend row.
  EXPECT_NEAR(radius(trees[2]), 3.0, 1e-6);
  EXPECT_TRUE(trees[2]->dashed);
  EXPECT_TRUE(has_row(d, "TREE, CANOPY TO SCALE"));
  EXPECT_TRUE(has_row(d, "TREE, SIZE NOT RECORDED (6 m SHOWN)"));
}

TEST_F(SiteSheet, ParkingSidesAndTheDrivewaysTip) {
  // The lines all run east, so left is north and right is south. "both" gives two strips, the left
  // one first, which makes four from three lines.
  parts.parking = {{"left", line({{0, -60}, {20, -60}})},
                   {"right", line({{0, -80}, {20, -80}})},
                   {"both", line({{0, -100}, {20, -100}})}};
  parts.driveways = {line({{60, 15}, {80, 15}})};
  const Drawing d = draw();
  const auto strips = fills_with(d, "SA PARKING");
  ASSERT_EQ(strips.size(), 4u);
  // The mean of the vertices is the middle only when the first one is not repeated: with a fifth
  // vertex at 1.1 the offset would average 1.58 instead of 1.7.
  const auto mid_y = [](const Fill* f) {
    double y = 0;
    for (const Point2& p : f->rings[0]) y += p[1];
    return y / static_cast<double>(f->rings[0].size());
  };
  EXPECT_NEAR(mid_y(strips[0]), -60 + 1.7, 1e-6);  // left of eastward is north: 1.1 to 2.3 m
  EXPECT_NEAR(mid_y(strips[1]), -80 - 1.7, 1e-6);
  EXPECT_NEAR(mid_y(strips[2]), -100 + 1.7, 1e-6);
  EXPECT_NEAR(mid_y(strips[3]), -100 - 1.7, 1e-6);
  EXPECT_EQ(strips[0]->element_id, "SA PARKING");
  const auto access = fills_with(d, "SA ACCESS");
  ASSERT_EQ(access.size(), 1u);
  // The far end from the site is the tip; the triangle points back along the drive.
  double least_x = INFINITY;
  for (const Point2& p : access[0]->rings[0]) least_x = std::min(least_x, p[0]);
  // The triangle reaches 1.5 m, or 3 mm on paper, back from the end at x = 80. A symbol placed at
  // the end near the site would lie around x = 60.
  EXPECT_NEAR(least_x, 78.5, 1e-6);
  EXPECT_TRUE(has_row(d, "STREET PARKING ZONE"));
  EXPECT_TRUE(has_row(d, "VEHICULAR ACCESS"));
}

TEST_F(SiteSheet, LegendRowsFollowWhatIsThere) {
  const Drawing plain = draw();
  // These rows appear with no roads, trees, contours or furniture in the bundle; others are added
  // only when something of their kind is drawn.
  EXPECT_EQ(legend_labels(plain, "LEGEND"),
            (Labels{"SITE", "FALL OF TERRAIN", "BOUNDARY DIMENSION (m)", "SURFACE LEVEL (AHD)",
                    "NEIGHBOUR: NUMBER, STOREYS, ZONE", "NOISE SOURCE", "PREVAILING BREEZES",
                    "WINTER / SUMMER SUN (AM/PM)"}));

  parts.utilities = {site::Utility("water", line({{-100, 50}, {100, 50}})),
                     site::Utility("telecom", line({{-100, 55}, {100, 55}})),
                     site::Utility("gas", line({{-100, 60}, {100, 60}}))};
  const Drawing d = draw();
  const Labels rows = legend_labels(d, "LEGEND");
  // The mains were added as water, telecom, gas, so the rows do not follow the order of input.
  // They come last in the legend.
  EXPECT_EQ(Labels(rows.end() - 3, rows.end()), (Labels{"GAS MAIN", "TELECOM MAIN", "WATER MAIN"}));
  EXPECT_EQ(lines_in(d, "#9b59b6").size(), 1u);
  EXPECT_FALSE(has_row(d, "FUTURE CONTEXT: LEP + ADG 3F ENVELOPE"));
}

// Envelopes are already in project metres, unlike the rest of the bundle, and must not go through
// the frame.
TEST_F(SiteSheet, FutureEnvelopesInProjectMetresWithTheirCaptions) {
  const site::Lot lot("1//DP1", {{60, 0}, {80, 0}, {80, 20}, {60, 20}}, "R3", 12.0);
  const std::vector<site::Envelope> future{
      site::Envelope(lot, {site::Tier({{{62, 2}, {78, 2}, {78, 18}, {62, 18}}}, 0, 12, 3)}, 3, 12.0, 600, std::nullopt,
                     "height", 1),
      site::Envelope(lot, {}, 3, 12.0, 0, std::nullopt, "height", 1)};
  const Drawing d = draw(future);
  const auto rings = lines_on(d, "Future");
  ASSERT_EQ(rings.size(), 1u);                           // an envelope without rings adds nothing
  // Exact equality is intended: a trip through lon/lat and back would disturb the last digits.
  EXPECT_EQ(rings[0]->points.front(), (Point2{62, 2}));  // not reprojected
  EXPECT_TRUE(rings[0]->dashed);
  EXPECT_EQ(rings[0]->colour, FUTURE_MAGENTA);
  const auto captions = texts_on(d, "Future");
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0]->text, future[0].caption());
  EXPECT_EQ(captions[0]->colour, FUTURE_MAGENTA);
  EXPECT_TRUE(has_row(d, "FUTURE CONTEXT: LEP + ADG 3F ENVELOPE"));
}

// Draws the same ground twice, the second time in a frame turned by 30 degrees and moved. The
// inputs are converted to lon/lat before the frame changes, so the sheet should differ in position
// only and no label or symbol should appear or vanish.
TEST_F(SiteSheet, ATurnedFrameKeepsTheSheetWhole) {
  bundle.site_rings = {lonlat_ring(frame, {{0, 0}, {40, 0}, {44, 18}, {40, 30}, {0, 30}})};
  bundle.roads = {site::Road("Alpha Road", 4, std::nullopt, line({{-150, -40}, {-50, -40}, {150, -40}}))};
  const Point2 n = at(60, 10), t = at(-30, 40);
  bundle.neighbours = {site::Neighbour("7", n[0], n[1])};
  parts.trees = {site::Tree(t[0], t[1], 8.0, site::MEASURED)};
  bundle.contours = {site::Contour(10.0, line({{-100, -20}, {0, -20}, {100, -20}})),
                     site::Contour(11.0, line({{-100, 60}, {0, 60}, {100, 60}}))};
  const Drawing straight = draw();
  frame = frame.turned_and_moved(30.0, {5.0, -3.0});
  const Drawing turned = draw();
  // Equal counts on each layer show that label placing dropped nothing in the turned sheet.
  EXPECT_EQ(counts_by_layer(turned), counts_by_layer(straight));
  EXPECT_EQ(sorted_ids(turned), sorted_ids(straight));

  // The site ring, then the corner circles' first points: their mutual distances hold.
  const auto marks = [](const Drawing& d) {
    std::vector<Point2> out;
    for (const Line& l : d.lines())
      if (l.colour == SITE_RED && l.layer == d.layer("Site")) {
        // A circle of 24 steps is stored with its first point repeated, which makes 25. Other red
        // lines on the layer give their points as they are.
        if (l.points.size() != 25) {
          out.insert(out.end(), l.points.begin(), l.points.end());
          continue;
        }
        Point2 centre{0, 0};  // a corner's circle starts at +X whatever the frame: take its centre
        // The repeated last point is left out, as counting it twice would pull the centre towards
        // it.
        for (std::size_t i = 0; i < 24; ++i)
          centre = {centre[0] + l.points[i][0] / 24, centre[1] + l.points[i][1] / 24};
        out.push_back(centre);
      }
    return out;
  };
  const std::vector<Point2> a = marks(straight), b = marks(turned);
  ASSERT_EQ(a.size(), b.size());
  // The ring's five corners and its closing point make 6, the rectangular lot from SetUp 5, and
  // each corner circle gives one centre.
  ASSERT_EQ(a.size(), 6u + 5u + 5u);  // the ring, the lot, five corners
  // A turn and a move keep distances between points, so comparing the pairs needs no knowledge of
  // the angle or the shift.
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = i + 1; j < a.size(); ++j)
      ASSERT_NEAR(std::hypot(a[i][0] - a[j][0], a[i][1] - a[j][1]), std::hypot(b[i][0] - b[j][0], b[i][1] - b[j][1]),
                  0.5)  // 1 mm at 1:500
          << i << ", " << j;
}

// A decimal comma and "." between thousands, as some locales write numbers.
using test_support::CommaPoint;

TEST_F(SiteSheet, NumbersIgnoreTheProcessLocale) {
  bundle.site_rings = {lonlat_ring(frame, rectangle(0, 0, 50, 30))};
  bundle.site_lots = collection({polygon_feature({lonlat_ring(frame, rectangle(0, 0, 50, 30))})});
  // The new locale owns the facet made with new and deletes it, so nothing here does.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const Drawing d = draw();
  // The old locale is put back before the checks, so an ASSERT that leaves the test early cannot
  // pass the comma locale on to later tests.
  std::locale::global(before);
  const Labels dims = texts(d, "Dimensions");
  ASSERT_FALSE(dims.empty());
  // With numbers formatted by the process locale this would read "50,00", and the area below
  // "1.500".
  EXPECT_EQ(dims.front(), "SB 50.00");
  EXPECT_EQ(dims.back(), "AREA 1,500 m\u00b2");
}

}  // namespace
}  // namespace quembra::sheets
