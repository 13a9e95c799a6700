/*
 * Checks how map-layer features become typed records and how those records survive being written
 * to JSON and read back. The helpers build GeoJSON in memory, so no server or disk is involved and
 * the tests share no state. Sparse JSON pins down the defaults, and hand-made collections put
 * blank, null or misshapen features beside good ones to show which the converters drop.
 */
#include "site/bundles/records.hpp"

#include <gtest/gtest.h>

#include "site/bundles/json_text.hpp"
#include "site/bundles/layer_records.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

ojson feature(ojson geometry, ojson properties) {
  return {{"type", "Feature"}, {"geometry", std::move(geometry)}, {"properties", std::move(properties)}};
}

ojson lines(ojson coordinates) { return {{"type", "MultiLineString"}, {"coordinates", std::move(coordinates)}}; }
ojson point(double lon, double lat) { return {{"type", "Point"}, {"coordinates", {lon, lat}}}; }
ojson polygon_geometry(ojson rings) { return {{"type", "Polygon"}, {"coordinates", std::move(rings)}}; }
FeatureCollection collection(std::vector<Feature> features) { return collection_of(std::move(features)); }

TEST(JsonText, BlanksShortestRealsAndEscapes) {
  const ojson value = {{"a", {1, 2.0, 0.1, 1e-05}}, {"b", "caf\xc3\xa9 \xf0\x9f\x8c\xb3\n"}, {"c", nullptr}};
  EXPECT_EQ(json_text(value), R"({"a": [1, 2.0, 0.1, 1e-05], "b": "caf\u00e9 \ud83c\udf33\n", "c": null})");
}

TEST(Records, RoundTripThroughTheirJson) {
  const Road road("SMITH STREET", 3, 2, {{151.2, -33.9}, {151.21, -33.91}});
  EXPECT_EQ(Road::from_dict(road.to_json()), road);
  // An unknown lane count is written as null rather than left out, and whole-number coordinates
  // keep their .0.
  EXPECT_EQ(json_text(Road("LANE", 6, std::nullopt, {{1.0, 2.0}}).to_json()),
            R"({"name": "LANE", "hierarchy": 6, "lanes": null, "coords": [[1.0, 2.0]]})");
  const NamedPoint station("CENTRAL", 151.2, -33.88, "institution");
  EXPECT_EQ(NamedPoint::from_dict(station.to_json()), station);
  const NamedArea park("PARK", 151.2, -33.9, 1234.5);
  EXPECT_EQ(NamedArea::from_dict(park.to_json()), park);
  const RailLines rail({{{1.0, 2.0}, {3.0, 4.0}}}, {});
  EXPECT_EQ(RailLines::from_dict(rail.to_json()), rail);
  const Contour contour(22.0, {{1.0, 2.0}}, "city-of-sydney");
  EXPECT_EQ(Contour::from_dict(contour.to_json()), contour);
  const Neighbour neighbour("12A", 151.2, -33.9);
  EXPECT_EQ(Neighbour::from_dict(neighbour.to_json()), neighbour);
  SiteControls::Values v;
  v.zone_code = "R3";
  v.fsr = 0.9;
  v.heritage = {{"TERRACE", "Local"}, {"HALL", std::nullopt}};
  EXPECT_EQ(SiteControls::from_dict(SiteControls(v).to_json()), SiteControls(v));
}

TEST(Records, ReadingBackFillsDefaultsAndRefusesMissingMembers) {
  EXPECT_EQ(Road::from_dict({{"name", "X"}, {"coords", ojson::array()}}).hierarchy(), 6);
  // Zero counts as no hierarchy here, just like a missing member, so both read as 6.
  EXPECT_EQ(Road::from_dict({{"name", "X"}, {"hierarchy", 0}, {"coords", ojson::array()}}).hierarchy(), 6);
  EXPECT_EQ(Contour::from_dict({{"elevation", 4.0}, {"coords", ojson::array()}}).source(), "nsw-spatial");
  EXPECT_EQ(Contour::from_dict({{"elevation", 4.0}, {"coords", ojson::array()}, {"source", ""}}).source(),
            "nsw-spatial");
  EXPECT_TRUE(RailLines::from_dict(ojson::object()).train().empty());
  const SiteControls none = SiteControls::from_dict(ojson::object());
  EXPECT_EQ(none, SiteControls());
  // A number in the name's place is read as its text, so 12 becomes "12".
  EXPECT_EQ(SiteControls::from_dict({{"heritage", {{12, nullptr}}}}).heritage().front().first, "12");
  // EXPECT_THROW could not look at the message, which has to name the missing member.
  try {
    Road::from_dict({{"name", "X"}});
    FAIL() << "a road without coords was read";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("'coords'"), std::string::npos) << error.what();
  }
  EXPECT_THROW(Neighbour::from_dict({{"house_number", "1"}, {"lon", 1.0}}), std::invalid_argument);
}

// Each line of a MultiLineString becomes a road of its own with the feature's attributes repeated:
// three lines from the first feature, one from the second and none from the one without geometry
// make four.
TEST(LayerRecords, Roads) {
  const auto roads = roads_from(collection({
      feature(lines({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}, {{4, 4}, {5, 5}}}),
              {{"roadnamebase", "SMITH"}, {"roadnametype", "STREET"}, {"functionhierarchy", 3}, {"lanecount", 0}}),
      feature(lines({{{0, 0}, {1, 1}}}),
              {{"roadnamebase", "THE MALL"}, {"roadnametype", nullptr}, {"functionhierarchy", ""}, {"lanecount", 4}}),
      feature(nullptr, {{"roadnamebase", "GONE"}}),
  }));
  ASSERT_EQ(roads.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(roads[i].name(), "SMITH STREET");
    EXPECT_EQ(roads[i].hierarchy(), 3);
    EXPECT_FALSE(roads[i].lanes());
  }
  // The null type adds neither a word nor a trailing space, and the blank hierarchy falls back to
  // 6.
  EXPECT_EQ(roads[3].name(), "THE MALL");
  EXPECT_EQ(roads[3].hierarchy(), 6);
  EXPECT_EQ(roads[3].lanes(), 4);
}

TEST(LayerRecords, RailPointsAreasContoursNeighbours) {
  // Only the number 2 marks a tram line. The text "2" and a missing subtype both end up under
  // train.
  const auto rail = rail_lines_from(collection({
      feature(lines({{{0, 0}, {1, 0}}}), {{"classsubtype", 2}}),
      feature(lines({{{0, 1}, {1, 1}}}), {{"classsubtype", "2"}}),
      feature(lines({{{0, 2}, {1, 2}}}), ojson::object()),
  }));
  EXPECT_EQ(rail.tram().size(), 1u);
  EXPECT_EQ(rail.train().size(), 2u);

  const auto points = named_points_from(collection({
      feature(point(151.2, -33.9), {{"generalname", "CENTRAL"}}),
      feature(point(151.2, -33.9), {{"generalname", ""}}),
      feature(polygon_geometry({{{0, 0}, {1, 0}, {1, 1}}}), {{"generalname", "NOT A POINT"}}),
  }));
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0], NamedPoint("CENTRAL", 151.2, -33.9));

  const auto areas = named_areas_from(collection({
      // The first ring has two points: dropped, though a later ring is larger.
      feature(polygon_geometry({{{0, 0}, {1, 0}}, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}}), {{"generalname", "DROPPED"}}),
      feature(
          polygon_geometry({{{0, 0}, {0.001, 0}, {0.001, 0.001}}, {{1, 1}, {1.002, 1}, {1.002, 1.002}, {1, 1.002}}}),
          {{"generalname", "PARK"}}),
  }));
  // A first ring that is too short costs the feature its place; otherwise the larger ring gives
  // both centre and area. PARK's second ring, 0.002 degrees a side, outweighs its first, so the
  // centre is 1.001.
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].name(), "PARK");
  EXPECT_NEAR(areas[0].lon(), 1.001, 1e-9);
  EXPECT_NEAR(areas[0].lat(), 1.001, 1e-9);
  // Square degrees times two fixed factors: 0.000004 * 111320 * 92400 is about 41143.87.
  EXPECT_NEAR(areas[0].area_m2(), 0.002 * 0.002 * 111320.0 * 92400.0, 1e-4);

  const auto contours = contours_from(collection({
      feature(lines({{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}}), {{"elevation", 22}}),
      feature(lines({{{0, 0}, {1, 0}}}), {{"elevation", nullptr}}),
  }));
  ASSERT_EQ(contours.size(), 2u);
  EXPECT_EQ(contours[1], Contour(22.0, {{2, 0}, {3, 0}}));

  // A number with a slash is left out, as are a blank one and a feature without a point, so only
  // 12A remains.
  const auto neighbours = neighbours_from(collection({
      feature(point(1, 2), {{"housenumber", "3/12"}}),
      feature(point(1, 2), {{"housenumber", "12A"}}),
      feature(nullptr, {{"housenumber", "14"}}),
      feature(point(1, 2), {{"housenumber", ""}}),
  }));
  ASSERT_EQ(neighbours.size(), 1u);
  EXPECT_EQ(neighbours[0], Neighbour("12A", 1, 2));
}

TEST(LayerRecords, LotsKeepEachIdentityOnce) {
  const ojson square = polygon_geometry({{{0, 0}, {1, 0}, {1, 1}}});
  // The blank and null ids fall back to the first coordinate as text. Both polygons begin at 5.5,
  // 6.0, so they count as one lot even though their other corners differ, and five features shrink
  // to three.
  const auto lots = distinct_lots({
      feature(square, {{"lotidstring", "1//DP123456"}}),
      feature(square, {{"lotidstring", "2//DP123456"}}),
      feature(square, {{"lotidstring", "1//DP123456"}, {"plannumber", "again"}}),
      feature(polygon_geometry({{{5.5, 6.0}, {1, 0}, {1, 1}}}), {{"lotidstring", ""}}),
      feature(polygon_geometry({{{5.5, 6.0}, {2, 0}, {2, 2}}}), {{"lotidstring", nullptr}}),
  });
  ASSERT_EQ(lots["features"].size(), 3u);
  EXPECT_EQ(lots["features"][1]["properties"]["lotidstring"], "2//DP123456");
  EXPECT_EQ(lot_identity(lots["features"][2]), "[5.5, 6.0]");
}

TEST(LayerRecords, SiteControlsRules) {
  ControlAnswers answers;
  answers.zone = ojson{{"SYM_CODE", "R3"},
                       {"PURPOSE", "  Medium Density Residential "},
                       {"EPI_NAME", "Sampleville LEP"},
                       {"LGA_NAME", ""}};
  // Zero means no height is set, so it must not come out as a limit of 0 m.
  answers.height = ojson{{"MAX_B_H", 0}, {"UNITS", "m"}};
  // Numbers sent as text are parsed; text that is no number, like the lot size below, leaves the
  // value unset.
  answers.fsr = ojson{{"FSR", "1.5"}};
  answers.lot_size = ojson{{"LOT_SIZE", "n/a"}};
  // The trimmed name is used first, then LAY_CLASS; an item with neither is dropped. A blank SIG
  // turns into no value.
  answers.heritage = collection({
      feature(nullptr, {{"H_NAME", " Terrace group "}, {"SIG", "Local"}}),
      feature(nullptr, {{"H_NAME", ""}, {"LAY_CLASS", "Item - General"}, {"SIG", ""}}),
      feature(nullptr, {{"H_NAME", nullptr}, {"LAY_CLASS", " "}}),
  });
  const SiteControls c = site_controls_from(answers);
  EXPECT_EQ(c.zone_code(), "R3");
  EXPECT_EQ(c.zone_purpose(), "Medium Density Residential");
  EXPECT_EQ(c.epi_name(), "Sampleville LEP");
  EXPECT_FALSE(c.lga_name());
  EXPECT_FALSE(c.max_height_m());
  EXPECT_EQ(c.fsr(), 1.5);
  EXPECT_FALSE(c.min_lot_size_m2());
  EXPECT_EQ(c.heritage(), (std::vector<HeritageItem>{{"Terrace group", "Local"}, {"Item - General", std::nullopt}}));

  ControlAnswers lay_class;
  // LAY_CLASS wins over PURPOSE when both are there.
  lay_class.zone = ojson{{"LAY_CLASS", "General Residential"}, {"PURPOSE", "ignored"}};
  EXPECT_EQ(site_controls_from(lay_class).zone_purpose(), "General Residential");
  EXPECT_EQ(site_controls_from(ControlAnswers{}), SiteControls());
}

}  // namespace
}  // namespace quembra::site
