/*
 * Covers how trees get a canopy width, from tags, saved records and a council inventory, and how
 * lists from two origins are combined. Sizes pass through resolve_canopy, which also reports
 * whether the figure was measured, estimated or nominal, and the tests check that label beside the
 * number. Distances are given in ground metres and converted with the Mercator scale at the
 * latitude, because the positions themselves are degrees. The council tests run against a fixture
 * and also check what was asked for.
 */
#include "site/services/trees.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
using nlohmann::json;

// The point `east_m` ground metres east of (lon, lat), through the Mercator scale there.
Point2 east_of(double lon, double lat, double east_m) {
  // A Mercator unit is shorter than a ground metre away from the equator: at -33.9 the scale is
  // about 1.205, so 10 m on the ground is about 12.05 units. Leaving y alone keeps the latitude.
  const Point2 p = lonlat_to_mercator(lon, lat);
  return mercator_to_lonlat(p[0] + east_m * scale_factor(lat), p[1]);
}

// A positive canopy wins and is held between 1 and 40 m. Next comes 0.6 of the height, then 0.2 of
// the trunk diameter in centimetres, held between 2 and 25 m: a height of 50 gives 30 and is cut
// to 25, a diameter of 5 gives 1 and is raised to 2. Zero and negative figures count as absent,
// and with nothing left the canopy is the nominal 6 m.
TEST(Trees, CanopyTakesTheFirstRuleThatApplies) {
  struct Case {
    std::optional<double> canopy, height, dbh;
    double metres;
    const char* from;
  } cases[] = {
      {90.0, {}, {}, 40.0, MEASURED},   {0.5, 30.0, {}, 1.0, MEASURED}, {0.0, 50.0, {}, 25.0, ESTIMATED},
      {{}, 10.0, 80.0, 6.0, ESTIMATED}, {{}, {}, 5.0, 2.0, ESTIMATED},  {{}, -3.0, 40.0, 8.0, ESTIMATED},
      {{}, {}, {}, 6.0, NOMINAL},       {-1.0, 0.0, 0.0, 6.0, NOMINAL},
  };
  for (const Case& c : cases) {
    const auto [metres, from] = resolve_canopy(c.canopy, c.height, c.dbh);
    // The failure text prints -99 for an absent figure, a value that no case uses.
    EXPECT_DOUBLE_EQ(metres, c.metres) << c.canopy.value_or(-99) << " " << c.height.value_or(-99);
    EXPECT_EQ(from, c.from);
  }
}

// The whole text has to be one positive length with an optional unit, so "about 8" and "8 m tall"
// give nothing. A comma may stand for the decimal point, but digits are needed on both sides of
// it, which rules out "8." and ".5". Feet are converted by 0.3048: 30 ft is 9.144 m and 5' is
// 1.524 m.
TEST(Trees, LengthTags) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"8", 8.0},       {"8 m", 8.0},  {"8.5m", 8.5},   {"800 cm", 8.0},  {"30 ft", 9.144}, {"8,5", 8.5},
      {" 12 M ", 12.0}, {"5'", 1.524}, {"about 8", {}}, {"0", {}},        {"0.0 m", {}},    {"8.", {}},
      {".5", {}},       {"8 km", {}},  {"", {}},        {"8 m tall", {}}, {"-3", {}},
  };
  for (const auto& [text, metres] : cases) {
    const auto read = parse_metres(text);
    // Must stop the test on a mismatch, since the next check dereferences the value that was read.
    ASSERT_EQ(read.has_value(), metres.has_value()) << text;
    if (metres) {
      EXPECT_NEAR(*read, *metres, 1e-12) << text;
    }
  }
}

TEST(Trees, AnOpenStreetMapTreeIsSizedFromItsTags) {
  const Tree girth = tree_from_osm(151.2, -33.9, json{{"natural", "tree"}, {"circumference", "1.2"}});
  // A girth of 1.2 m is 120 cm, and divided by pi gives a diameter of 38.197 cm; 0.2 of that is
  // the canopy of 7.639 m.
  EXPECT_NEAR(*girth.dbh_cm(), 38.197, 1e-3);
  EXPECT_NEAR(girth.canopy_m(), 7.639, 1e-3);
  EXPECT_EQ(girth.canopy_from(), ESTIMATED);
  EXPECT_EQ(girth.source(), OSM);
  EXPECT_FALSE(girth.species().has_value());

  // Each tag that cannot be used gives way to the next: "tall" is no length, so est_height is
  // read, and an empty species falls back to the genus. The crown of 9 m beats the 6 m that the
  // height would give.
  const Tree tagged = tree_from_osm(151.2, -33.9,
                                    json{{"height", "tall"},
                                         {"est_height", "10 m"},
                                         {"diameter_crown", "9"},
                                         {"species", ""},
                                         {"genus", "Eucalyptus"},
                                         {"genus:en", "gum"}});
  EXPECT_EQ(tagged.height_m(), 10.0);
  EXPECT_EQ(tagged.canopy_m(), 9.0);
  EXPECT_EQ(tagged.canopy_from(), MEASURED);
  EXPECT_EQ(tagged.species(), "Eucalyptus");
  EXPECT_EQ(tagged.common(), "gum");

  const Tree bare = tree_from_osm(151.2, -33.9, json::object());
  EXPECT_EQ(bare, Tree(151.2, -33.9));
}

TEST(Trees, ARowIsPlantedHalfAStepInAndCarriedAcrossBends) {
  const double lon = 151.2, lat = -33.9;
  const Point2 start{lon, lat};
  // 18 m on the ground in two segments of 6 and 12 m: trees at 4 m and 12 m.
  const Line row = {start, east_of(lon, lat, 6.0), east_of(lon, lat, 18.0)};
  // Trees stand 8 m apart, the first at 4 m. The second, at 12 m, lies 6 m into the second
  // segment; starting the count again at the bend would put it at 10 m. A third at 20 m would be
  // past the end.
  const auto trees = trees_along_row(row);
  ASSERT_EQ(trees.size(), 2u);
  const double x0 = lonlat_to_mercator(lon, lat)[0];
  const double k = scale_factor(lat);
  EXPECT_NEAR((lonlat_to_mercator(trees[0].lon(), trees[0].lat())[0] - x0) / k, 4.0, 1e-6);
  EXPECT_NEAR((lonlat_to_mercator(trees[1].lon(), trees[1].lat())[0] - x0) / k, 12.0, 1e-6);
  EXPECT_EQ(trees[0].canopy_from(), NOMINAL);
  EXPECT_EQ(trees[0].canopy_m(), NOMINAL_CANOPY_M);

  // A row of 3 m ends before the first planting place at 4 m, and a single point has no length.
  EXPECT_TRUE(trees_along_row({start, east_of(lon, lat, 3.0)}).empty());
  EXPECT_TRUE(trees_along_row({start}).empty());
}

TEST(Trees, MergingDropsAnOpenStreetMapTreeStrictlyWithinTheReach) {
  const double lon = 151.2, lat = -33.9;
  const std::vector<Tree> council = {Tree(lon, lat, 8.0, MEASURED, {}, {}, {}, {}, CITY_OF_SYDNEY)};
  // The two distances bracket the merge reach: the tree at 3.9 m is taken as the council's own,
  // the one at 4.1 m is kept.
  const Point2 near = east_of(lon, lat, 3.9), far = east_of(lon, lat, 4.1);
  const std::vector<Tree> osm = {Tree(far[0], far[1]), Tree(near[0], near[1])};
  const auto merged = merge_trees(council, osm);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0], council[0]);
  EXPECT_EQ(merged[1], osm[0]);
  // The two OpenStreetMap trees are only 0.2 m apart and both survive, so merging compares them
  // with council trees and not with each other.
  EXPECT_EQ(merge_trees({}, osm), osm);
}

TEST(Trees, MergingLooksIntoTheNeighbouringCells) {
  // A council tree just west of a cell boundary and an OpenStreetMap tree just east of it.
  const double lat = -33.9;
  // The reach in Mercator units at this latitude, and so the width of a cell; the boundary below
  // is a whole multiple of it.
  const double reach = MERGE_TOLERANCE_M * scale_factor(lat);
  const double y = lonlat_to_mercator(151.2, lat)[1];
  const double boundary = std::floor(lonlat_to_mercator(151.2, lat)[0] / reach) * reach;
  // These two are 0.2 units apart but fall in different cells, so looking only in a tree's own
  // cell would miss the match.
  const Point2 west = mercator_to_lonlat(boundary - 0.1, y), east = mercator_to_lonlat(boundary + 0.1, y);
  // More than one reach from the council tree, so it has to stay.
  const Point2 beyond = mercator_to_lonlat(boundary + 1.5 * reach, y);
  const std::vector<Tree> council = {Tree(west[0], lat)};
  const std::vector<Tree> osm = {Tree(east[0], lat), Tree(beyond[0], lat)};
  const auto merged = merge_trees(council, osm);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[1], osm[1]);
  // A reach of zero leaves no usable cell width and is refused.
  EXPECT_THROW(merge_trees(council, osm, 0.0), std::invalid_argument);
}

TEST(Trees, SavedTrees) {
  // An older record is a bare pair, longitude first; it loads with the nominal canopy and
  // OpenStreetMap as its source.
  const Tree old = Tree::from_dict(nlohmann::ordered_json::array({151.2, -33.9}));
  EXPECT_EQ(old, Tree(151.2, -33.9, 6.0, NOMINAL, {}, {}, {}, {}, OSM));
  const Tree full(151.2, -33.9, 7.5, MEASURED, 10.0, 30.0, "Lophostemon confertus", "Brush Box", CITY_OF_SYDNEY);
  // Compared as text, so the names and order of the saved keys are fixed too.
  EXPECT_EQ(full.to_json().dump(),
            R"({"lon":151.2,"lat":-33.9,"canopy_m":7.5,"canopy_from":"measured","height_m":10.0,"dbh_cm":30.0,)"
            R"("species":"Lophostemon confertus","common":"Brush Box","source":"cityofsydney"})");
  EXPECT_EQ(Tree::from_dict(full.to_json()), full);
  // A canopy of 0 and an empty source are read like missing ones and take the defaults. A missing
  // coordinate has no default and throws.
  const auto sparse = Tree::from_dict({{"lon", 151.2}, {"lat", -33.9}, {"canopy_m", 0}, {"source", ""}});
  EXPECT_EQ(sparse, old);
  EXPECT_THROW(Tree::from_dict({{"lat", -33.9}}), std::invalid_argument);
}

TEST(CouncilTrees, TheInventoryIsAskedForTheFieldsItsFilterReads) {
  Fixture fixture({.data = site_fixture::data_set("sampleville")});
  const Http http(settings_for(fixture), {}, skip_waits());
  std::vector<std::string> lines;
  const auto trees = council_trees(http, around(151.205, -33.892, 0.002),
                                   Log([&](const std::string& l) { lines.push_back(l); }));
  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/council/Trees/FeatureServer/0/query");
  const auto out = std::find_if(log[0].params.begin(), log[0].params.end(),
                                [](const auto& p) { return p.first == "outFields"; });
  ASSERT_NE(out, log[0].params.end());
  // The filter can only judge fields that the server was asked to return, so Tree_Status has to be
  // in this list for stumps to be recognised.
  EXPECT_EQ(out->second, "TreeHeight,TreeCanopyNS,DBH_in_cm,SpeciesName,CommonName,Tree_Status");
  EXPECT_EQ(lines, std::vector<std::string>{"  City of Sydney tree inventory: 3 trees"});

  // The stump is left out; a tree without a status stands; no point, no tree.
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_EQ(trees[0],
            Tree(151.2041, -33.8921, 7.5, MEASURED, 10.0, 30.0, "Lophostemon confertus", "Brush Box", CITY_OF_SYDNEY));
  // No canopy is measured here, so 0.6 of the 12 m height stands in, 7.2 m, and is labelled as an
  // estimate.
  EXPECT_EQ(trees[1],
            Tree(151.2046, -33.8923, 0.6 * 12.0, ESTIMATED, 12.0, {}, "Platanus x acerifolia", {}, CITY_OF_SYDNEY));
  EXPECT_EQ(trees[2],
            Tree(151.2056, -33.8917, 40.0, MEASURED, {}, {}, "Ficus rubiginosa", "Port Jackson Fig", CITY_OF_SYDNEY));
}

TEST(CouncilTrees, AnExtentOutsideEveryBoxAsksNothing) {
  Fixture fixture({.data = site_fixture::data_set("otherton")});
  const Http http(settings_for(fixture), {}, skip_waits());
  EXPECT_TRUE(sources_for(around(151.015, -33.801, 0.002)).empty());
  EXPECT_TRUE(council_trees(http, around(151.015, -33.801, 0.002)).empty());
  EXPECT_TRUE(fixture.requests().empty());
  // The counterpart of the empty answer above: a box in the covered area does find its one source.
  ASSERT_EQ(sources_for(around(151.205, -33.892, 0.002)).size(), 1u);
}

}  // namespace
}  // namespace quembra::site
