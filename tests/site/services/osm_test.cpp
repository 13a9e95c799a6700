#include "site/services/osm.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "site/http/fetch_error.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
using nlohmann::json;

constexpr double M = 111320.0;
double east(double lon, double lat, double m) { return lon + m / (M * std::cos(lat * std::numbers::pi / 180.0)); }
double north(double lat, double m) { return lat + m / M; }

void expect_stop(const Stop& stop, double lon, double lat, const char* name) {
  EXPECT_NEAR(stop.lon(), lon, 1e-12);
  EXPECT_NEAR(stop.lat(), lat, 1e-12);
  EXPECT_EQ(stop.name(), name);
}

// The sampleville fixture with an answer cache of this test's own.
class Osm : public ::testing::Test {
 protected:
  Osm() { cache = scratch_path("osm-cache"); }
  void TearDown() override { std::filesystem::remove_all(cache); }

  // The Overpass text the fixture received.
  std::string sent_query() const {
    const auto log = fixture.requests();
    if (log.empty()) return {};
    for (const auto& [name, value] : log.front().form)
      if (name == "data") return value;
    return {};
  }

  Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  Http http{settings_for(fixture), {}, skip_waits()};
  Extent extent{16832000.0, -4016500.0, 16833000.0, -4015500.0};
  std::filesystem::path cache;
};

TEST(OverpassBox, ShortestRealsKeepingThePoint) {
  EXPECT_EQ(overpass_box(Extent(0.0, 0.0, 0.0, 0.0)), "0.0,0.0,0.0,0.0");
  EXPECT_EQ(overpass_box(Extent(-MERCATOR_R, 0.0, MERCATOR_R, 0.0)), "0.0,-180.0,0.0,180.0");
}

TEST_F(Osm, EachQueryIsSentAsWritten) {
  const std::string box = overpass_box(extent);
  const auto line = [&](const char* statement) { return "\n  " + std::string{statement} + "(" + box + ");"; };
  bus_data(http, extent, {}, cache);
  EXPECT_EQ(sent_query(), "[out:json][timeout:60];\n(" + line(R"(node["highway"="bus_stop"])") +
                              line(R"(node["railway"="tram_stop"])") + line(R"(relation["route"="bus"])") +
                              line(R"(relation["route"~"^(tram|light_rail)$"])") + "\n);\nout geom;");
}

TEST_F(Osm, TheFurnitureAndFootprintQueries) {
  const std::string box = overpass_box(extent);
  std::string expected = "[out:json][timeout:60];\n(";
  for (const char* statement :
       {R"(node["natural"="tree"])", R"(way["natural"="tree_row"])", R"(node["emergency"="fire_hydrant"])",
        R"(node["power"="pole"])", R"(node["highway"="street_lamp"])", R"(way["highway"]["oneway"="yes"])",
        R"(way["building"])", R"(relation["building"]["type"="multipolygon"])", R"(way["power"="line"])",
        R"(way["power"="minor_line"])", R"(way["man_made"="pipeline"])", R"(way["service"="driveway"])",
        R"(way["highway"]["parking:lane:left"])", R"(way["highway"]["parking:lane:right"])",
        R"(way["highway"]["parking:both"])", R"(way["highway"]["parking:left"])", R"(way["highway"]["parking:right"])"})
    expected += "\n  " + std::string{statement} + "(" + box + ");";
  expected += "\n);\nout geom;";
  furniture(http, extent, {}, cache);
  EXPECT_EQ(sent_query(), expected);
  // The footprint query is sent (and checked as sent) with the buildings.
  EXPECT_EQ(buildings_query(extent), "[out:json][timeout:120];\n(\n  way[\"building\"](" + box +
                                         ");\n  relation[\"building\"][\"type\"=\"multipolygon\"](" + box +
                                         ");\n);\nout geom;");
}

TEST_F(Osm, BusDataClustersStopsAndDrawsASharedStreetOnce) {
  const BusData bus = bus_data(http, extent, {}, cache);
  const double lonA = 151.2043, latA = -33.8921, lonB = 151.2061, latB = -33.8934;
  ASSERT_EQ(bus.stops().size(), 3u);
  // Two kerbs 20 m apart: one stop at their mean, named after the first.
  expect_stop(bus.stops()[0], (lonA + east(lonA, latA, 20.0)) / 2.0, latA, "Sample St near Invented Ave");
  // Three 25 m apart in a line: the first two, and the third alone 50 m from the seed.
  expect_stop(bus.stops()[1], lonB, (latB + north(latB, 25.0)) / 2.0, "Invented Ave opp Sample Park");
  expect_stop(bus.stops()[2], lonB, north(latB, 50.0), "Invented Ave near Ficus Lane");
  ASSERT_EQ(bus.tram_stops().size(), 1u);
  expect_stop(bus.tram_stops()[0], 151.2070, -33.8915, "Sampleville Light Rail");

  // Way 501 is in three bus routes and the light rail; 502 in one; 503 has no geometry.
  const Line street = {{151.2040, -33.8925}, {151.2050, -33.8926}, {151.2060, -33.8927}};
  const Line spur = {{151.2060, -33.8927}, {151.2062, -33.8935}};
  EXPECT_EQ(bus.routes(), (std::vector<Line>{street, spur}));
  EXPECT_EQ(bus.tram_routes(), std::vector<Line>{street});
}

TEST(ClusterStops, DistancesAreFromTheSeedStrictlyUnderTheReach) {
  const double lat = -33.9;
  const std::vector<Stop> stops = {Stop(151.2, lat, "A"), Stop(151.2, north(lat, 30.0), "B"),
                                   Stop(151.2, north(lat, 29.9), "C")};
  const auto clustered = cluster_stops(stops);
  ASSERT_EQ(clustered.size(), 2u);
  expect_stop(clustered[0], 151.2, (lat + north(lat, 29.9)) / 2.0, "A");
  expect_stop(clustered[1], 151.2, north(lat, 30.0), "B");
  EXPECT_TRUE(cluster_stops({}).empty());
}

TEST_F(Osm, FurnitureTakesTheFirstRuleThatApplies) {
  const Furniture f = furniture(http, extent, {}, cache);
  // The tagged tree, the tree that is also a lamp, and the row's two.
  ASSERT_EQ(f.trees().size(), 4u);
  EXPECT_EQ(f.trees()[0].canopy_from(), ESTIMATED);
  EXPECT_EQ(f.trees()[1], Tree(151.2047, -33.8922));
  EXPECT_EQ(f.hydrants(), (std::vector<Point2>{{151.2048, -33.8922}}));
  EXPECT_EQ(f.power_poles(), (std::vector<Point2>{{151.2049, -33.8922}}));
  EXPECT_EQ(f.street_lamps(), (std::vector<Point2>{{151.2050, -33.8922}}));

  std::vector<std::string> sides;
  for (const auto& [side, line] : f.parking_lanes()) sides.push_back(side);
  // A one-way street with left parking is a parking lane; "parking:lane:left=no"
  // outranks "parking:left"; "parking:both=no" leaves the right.
  EXPECT_EQ(sides, (std::vector<std::string>{"left", "right", "both"}));
  ASSERT_EQ(f.oneway_roads().size(), 1u);
  EXPECT_EQ(f.oneway_roads()[0].first, "Sample Street");
  EXPECT_EQ(f.driveways().size(), 1u);

  std::vector<std::string> kinds;
  for (const Utility& u : f.utilities()) kinds.push_back(u.kind());
  EXPECT_EQ(kinds, (std::vector<std::string>{"water", "sewer", "gas", "power", "power"}));
  // A building that is also a footway is only a building.
  ASSERT_EQ(f.buildings().size(), 2u);
  EXPECT_EQ(f.buildings()[0].levels(), 2);
  EXPECT_EQ(Furniture::from_dict(f.to_json()), f);
}

TEST_F(Osm, BuildingsStitchCourtyardsAndStandOnce) {
  const auto found = buildings(http, extent, {}, cache);
  EXPECT_EQ(sent_query(), buildings_query(extent));
  ASSERT_EQ(found.size(), 3u);
  // A house way that is also a relation's outer stands once, as the way.
  EXPECT_EQ(found[0].levels(), 2);
  EXPECT_EQ(found[0].height_m(), 12.0);
  EXPECT_TRUE(found[0].holes().empty());
  ASSERT_EQ(found[0].ring().size(), 5u);
  double lon = 0.0;
  for (const Point2& p : found[0].ring()) lon += p[0];
  EXPECT_DOUBLE_EQ(found[0].lon(), lon / 5.0);

  // Four ways, two reversed, close one courtyard block; the stray hole is dropped.
  const Building& block = found[1];
  ASSERT_EQ(block.ring().size(), 5u);
  EXPECT_EQ(block.ring().front(), block.ring().back());
  EXPECT_EQ(block.ring()[0], (Point2{151.2030, -33.8910}));
  EXPECT_EQ(block.holes().size(), 1u);
  EXPECT_EQ(block.levels(), 5);
  EXPECT_TRUE(block.to_json().contains("holes"));

  // Roof levels without building levels give no storeys; "12m" is no height.
  EXPECT_EQ(found[2].levels(), std::nullopt);
  EXPECT_EQ(found[2].height_m(), std::nullopt);
  EXPECT_FALSE(found[2].to_json().contains("holes"));
  EXPECT_EQ(Building::from_dict(block.to_json()), block);
}

TEST_F(Osm, NothingAtAllFromOverpassIsAFetchError) {
  for (const char* route : {"/local", "/m1", "/m2", "/m3", "/m4", "/m5", "/m6"})
    fixture.always(route, {{"status", 503}});
  EXPECT_THROW(bus_data(http, extent, {}, cache), FetchError);
}

TEST(Stitching, RingsJoinUntilNothingMoreJoins) {
  const Point2 a{0, 0}, b{1, 0}, c{1, 1}, d{0, 1};
  // A-B and C-D stay open until B-C joins them into A-B-C-D, which D-A closes.
  EXPECT_EQ(stitched({{a, b}, {c, d}, {b, c}, {d, a}}), (std::vector<Ring>{{a, b, c, d, a}}));
  // Reversed pieces are turned round.
  EXPECT_EQ(stitched({{b, a}, {c, b}, {a, d}, {d, c}}).size(), 1u);
  // A closed way on its own; an open ring and a one-point line are dropped.
  EXPECT_EQ(stitched({{a, b, c, a}, {d}, {a, c}}), (std::vector<Ring>{{a, b, c, a}}));
  // Three points with equal ends are not a ring.
  EXPECT_TRUE(stitched({{a, b, a}}).empty());
}

TEST(TagNumbers, LevelsAndFirstWords) {
  const std::pair<json, std::optional<int>> levels_cases[] = {
      {{{"building:levels", "3;4"}, {"roof:levels", "1"}}, 5},
      {{{"building:levels", "2.5"}}, 2},
      {{{"roof:levels", "2"}}, std::nullopt},
      {{{"building:levels", "3-4"}, {"roof:levels", "-1"}}, 4},
      {{{"building:levels", "3, 5"}, {"roof:levels", "x"}}, 5},
      {{{"building:levels", "many"}}, std::nullopt},
      {{{"building:levels", "0"}, {"roof:levels", "1.5"}}, 1},
  };
  for (const auto& [tags, expected] : levels_cases) EXPECT_EQ(levels(tags), expected) << tags.dump();
  const std::pair<const char*, std::optional<double>> number_cases[] = {
      {"12 m", 12.0}, {"12m", std::nullopt}, {" 7.5", 7.5}, {"", std::nullopt}, {"nan", std::nullopt},
  };
  for (const auto& [text, expected] : number_cases) EXPECT_EQ(number(text), expected) << text;
}

}  // namespace
}  // namespace quembra::site
