/*
 * Checks the functions that turn spatial and planning map layers into lots, roads, stations,
 * contours and planning controls, against a local server with fixed data sets. One table-driven
 * test pins down the request each operation sends, and the later tests check what is made of the
 * answers. site_controls differs from the single-layer calls: it asks five layers at once and
 * leaves out a control whose layer fails, while a direct call such as zoning passes the FetchError
 * on. Tests that compare requests from concurrent calls sort them first.
 */
#include "site/services/nsw_layers.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/stop_probe.hpp"
#include "site/http/fetch_error.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;

// Both prefixes end in a slash so that a service name or a bare layer number can be appended
// directly.
const char* const SPATIAL_SERVICES = "/spatial/server/rest/services/";
const char* const EPI = "/planning/arcgis/rest/services/Planning/EPI_Primary_Planning_Layers/MapServer/";

class NswLayers : public ::testing::Test {
 protected:
  // The data set is a parameter so that a derived fixture can run the same setup on other data.
  explicit NswLayers(const char* data = "sampleville") : fixture{{.data = site_fixture::data_set(data)}} {}
  Fixture fixture;
  RecordedWaits waits;
  // Takes its settings from fixture and its sleeper from waits, so both must be declared, and
  // therefore built, before it.
  Http http{settings_for(fixture), {}, waits.sleeper()};
  Extent site = around(151.2052, -33.8920, 0.003);
};

// A wrong layer number answers another layer's data without any error, so every
// operation's layer, out fields and where clause are checked as sent.
TEST_F(NswLayers, EveryOperationAsksItsOwnLayer) {
  // site_lots takes projected Mercator points, while properties_at further down takes longitude
  // and latitude in degrees. Swapping the two would put the query far from the data.
  const Point2 at = lonlat_to_mercator(151.2051, -33.8920);
  const struct {
    const char* name;
    // The lambdas capture http, site and at by reference and drop the returned value, as only the
    // logged request matters in this test.
    std::function<void()> call;
    std::string path;
    const char* out_fields;
    const char* where;
  } cases[] = {
      {"site_lots", [&] { site_lots(http, {at}); },
       std::string(SPATIAL_SERVICES) + "NSW_Land_Parcel_Property_Theme/FeatureServer/8", "lotidstring,plannumber",
       "1=1"},
      {"rail_corridors", [&] { rail_corridors(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Land_Parcel_Property_Theme/FeatureServer/7", "cadid", "1=1"},
      {"all_lots", [&] { all_lots(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Land_Parcel_Property_Theme/FeatureServer/8", "objectid,lotidstring", "1=1"},
      {"properties_at",
       [&] {
         properties_at(http, {{151.2051, -33.8920}});
       },
       std::string(SPATIAL_SERVICES) + "NSW_Land_Parcel_Property_Theme/FeatureServer/12", "propid", "1=1"},
      {"zoning", [&] { zoning(http, site); }, std::string(EPI) + "2", "SYM_CODE,LAY_CLASS,PURPOSE,EPI_NAME,LGA_NAME",
       "1=1"},
      {"height_of_building", [&] { height_of_building(http, site); }, std::string(EPI) + "5", "MAX_B_H,UNITS,LAY_CLASS",
       "1=1"},
      {"floor_space_ratio", [&] { floor_space_ratio(http, site); }, std::string(EPI) + "1", "FSR,LAY_CLASS", "1=1"},
      {"heritage", [&] { heritage(http, site); }, std::string(EPI) + "0", "LAY_CLASS,H_NAME,SIG", "1=1"},
      {"roads", [&] { roads(http, site); }, std::string(SPATIAL_SERVICES) + "NSW_Transport_Theme/FeatureServer/5",
       "roadnamebase,roadnametype,functionhierarchy,lanecount", "roadnamebase IS NOT NULL"},
      {"rail_lines", [&] { rail_lines(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Transport_Theme/FeatureServer/7", "railwayname,classsubtype", "1=1"},
      {"train_stations", [&] { train_stations(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_FOI_Transport_Facilities/FeatureServer/1", "generalname", "1=1"},
      {"park_points", [&] { park_points(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Features_of_Interest_Category/FeatureServer/2",
       "generalname,generalculturaltype", "generalname IS NOT NULL"},
      {"complex_points", [&] { complex_points(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Features_of_Interest_Category/FeatureServer/3",
       "generalname,buildingcomplextype", "generalname IS NOT NULL"},
      {"named_areas", [&] { named_areas(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Features_of_Interest_Category/FeatureServer/9",
       "generalname,generalculturaltype", "generalname IS NOT NULL"},
      {"contours", [&] { contours(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Elevation_and_Depth_Theme/FeatureServer/2", "elevation", "1=1"},
      {"neighbour_addresses", [&] { neighbour_addresses(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Geocoded_Addressing_Theme/FeatureServer/1", "housenumber", "1=1"},
      {"local_government_areas", [&] { local_government_areas(http, site); },
       std::string(SPATIAL_SERVICES) + "NSW_Administrative_Boundaries_Theme/FeatureServer/8", "lganame,councilname",
       "1=1"},
  };
  for (const auto& c : cases) {
    // The log grows across the cases, so its length before the call is the index of the first
    // request that call sends. Any further requests from the same operation are not compared.
    const std::size_t before = fixture.requests().size();
    c.call();
    const auto logged = fixture.requests();
    // Must be fatal: if nothing was sent, logged[before] would read past the end of the log.
    ASSERT_GT(logged.size(), before) << c.name;
    EXPECT_EQ(logged[before].path, c.path + "/query") << c.name;
    EXPECT_EQ(param(logged[before], "outFields"), c.out_fields) << c.name;
    EXPECT_EQ(param(logged[before], "where"), c.where) << c.name;
  }
}

TEST_F(NswLayers, SiteLotsOnePerLotInPointOrder) {
  const Point2 twelve = lonlat_to_mercator(151.2051, -33.8920);
  // A second point inside the lot of number 12, there to show that two points on one lot give one
  // feature.
  const Point2 unit = lonlat_to_mercator(151.20512, -33.89195);
  const Point2 fourteen = lonlat_to_mercator(151.2053, -33.8920);
  const auto one = site_lots(http, {twelve, unit});
  ASSERT_EQ(one["features"].size(), 1u);
  const auto two = site_lots(http, {fourteen, twelve, unit});
  ASSERT_EQ(two["features"].size(), 2u);
  // Features follow the order of the points, not of the lot ids: fourteen comes first, so lot 2
  // precedes lot 1.
  EXPECT_EQ(two["features"][0]["properties"]["lotidstring"], "2//DP123456");
  EXPECT_EQ(two["features"][1]["properties"]["lotidstring"], "1//DP123456");
  // One request goes out per point, 2 + 3 = 5, even where points share a lot, so duplicates are
  // removed from the answers and not from the queries.
  EXPECT_EQ(fixture.requests().size(), 5u);
  EXPECT_TRUE(site_lots(http, {lonlat_to_mercator(151.3, -33.8)})["features"].empty());
}

TEST_F(NswLayers, PropertiesAtNoPointsSendsNothing) {
  // An empty point list has to give an empty collection locally, since there is no location to
  // query.
  EXPECT_EQ(properties_at(http, {}), empty());
  EXPECT_TRUE(fixture.requests().empty());
  EXPECT_EQ(properties_at(http, {{151.2051, -33.8920}})["features"].size(), 1u);
}

TEST_F(NswLayers, RecordsFromTheLayers) {
  const auto r = roads(http, site);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].name(), "EXAMPLE STREET");
  EXPECT_EQ(r[2].lanes(), 2);
  // Compares the whole record, including the lane count, which stays empty instead of turning into
  // 0 when none is known.
  EXPECT_EQ(r[3], Road("BACK LANE", 6, std::nullopt, {{151.2050, -33.8916}, {151.2060, -33.8916}}));
  const RailLines rail = rail_lines(http, site);
  // One layer feeds both lists; rail_lines sorts its features into tram and train.
  EXPECT_EQ(rail.tram().size(), 1u);
  EXPECT_EQ(rail.train().size(), 1u);
  EXPECT_EQ(train_stations(http, site), (std::vector<NamedPoint>{{"SAMPLEVILLE STATION", 151.2033, -33.8912}}));
  EXPECT_EQ(park_points(http, site).size(), 1u);
  EXPECT_EQ(complex_points(http, site).at(0).name(), "SAMPLEVILLE HOSPITAL");
  const auto areas = named_areas(http, site);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_NEAR(areas[0].lon(), 151.2065, 1e-9);
  const auto levels = contours(http, site);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[2].elevation(), 22.0);
  const auto neighbours = neighbour_addresses(http, site);
  // A slash marks a unit within a building, so such numbers are left out and a neighbour is shown
  // by its street number alone.
  for (const Neighbour& n : neighbours) EXPECT_EQ(n.house_number().find('/'), std::string::npos);
  EXPECT_EQ(neighbours.size(), 5u);
  EXPECT_EQ(local_government_areas(http, site)["features"][0]["properties"]["lganame"], "SYDNEY");
}

TEST_F(NswLayers, SiteControlsAskFiveLayersAtOnce) {
  // The delay keeps the replies open long enough to overlap; without it, fast answers could finish
  // one by one and hide the concurrency. The substr drops the trailing slash of EPI to give the
  // route of the whole service.
  fixture.latency(std::string(EPI).substr(0, std::string(EPI).size() - 1), 1.0);
  const SiteControls c = site_controls(http, lonlat_to_mercator(151.2051, -33.8920));
  // Asking the layers one after another would give a peak of 1, so 5 proves that the requests are
  // in flight together.
  EXPECT_EQ(fixture.peak_in_flight(), 5);
  EXPECT_EQ(c.zone_code(), "R3");
  EXPECT_EQ(c.zone_purpose(), "Medium Density Residential");
  EXPECT_EQ(c.lga_name(), "SAMPLEVILLE");
  EXPECT_EQ(c.max_height_m(), 12.0);
  EXPECT_EQ(c.fsr(), 1.5);
  EXPECT_EQ(c.min_lot_size_m2(), 450.0);
  EXPECT_EQ(c.heritage(), (std::vector<HeritageItem>{{"Example Terrace", "Local"}}));
  std::vector<std::string> asked;
  for (const auto& request : fixture.requests())
    asked.push_back(request.path + " " + param(request, "outFields").value_or(""));
  // Concurrent requests arrive in no fixed order, so both sides are compared sorted by path.
  std::sort(asked.begin(), asked.end());
  const std::string e(EPI);
  // Layer 4 is asked only here, and some field lists differ from the single-layer calls: layer 1
  // wants FSR,EPI_NAME here but FSR,LAY_CLASS in floor_space_ratio. A change to one list therefore
  // doesn't carry over to the other.
  EXPECT_EQ(asked, (std::vector<std::string>{e + "0/query LAY_CLASS,H_NAME,SIG", e + "1/query FSR,EPI_NAME",
                                             e + "2/query SYM_CODE,LAY_CLASS,PURPOSE,EPI_NAME,LGA_NAME",
                                             e + "4/query LOT_SIZE,UNITS", e + "5/query MAX_B_H,UNITS"}));
}

TEST_F(NswLayers, AFailingControlLeavesTheRest) {
  // Two kinds of failure are used, an HTTP status on the heritage layer and an error object on the
  // height layer, and both must end as a missing value.
  fixture.always(std::string(EPI) + "0", {{"status", 404}});
  fixture.always(std::string(EPI) + "5", {{"error", {{"code", 500}}}});
  const SiteControls c = site_controls(http, lonlat_to_mercator(151.2051, -33.8920));
  // A failed layer looks the same as one with nothing mapped: an empty list for heritage, an empty
  // optional for height. Callers can't tell the two apart from these values.
  EXPECT_TRUE(c.heritage().empty());
  EXPECT_FALSE(c.max_height_m());
  EXPECT_EQ(c.zone_code(), "R3");
  EXPECT_EQ(c.fsr(), 1.5);
}

TEST_F(NswLayers, AStopIsNotSwallowedAsAMissingControl) {
  // This client's stop probe throws as soon as it is consulted. site_controls absorbs a FetchError
  // per layer, so it must not catch so widely that a cancelled run comes back as a site without
  // controls.
  const Http stopped{settings_for(fixture), [] { throw core::Stopped{"stopped"}; }, waits.sleeper()};
  EXPECT_THROW(site_controls(stopped, lonlat_to_mercator(151.2051, -33.8920)), core::Stopped);
}

TEST_F(NswLayers, OtherLayersFailWithTheirFetchError) {
  fixture.always(std::string(EPI) + "2", {{"status", 404}});
  // Asked on its own, the zoning layer has no other results to protect, so its failure reaches the
  // caller.
  EXPECT_THROW(zoning(http, site), FetchError);
}

class OthertonLayers : public NswLayers {
 protected:
  OthertonLayers() : NswLayers("otherton") {}
};

TEST_F(OthertonLayers, HolesAndTwoPartLots) {
  EXPECT_TRUE(site_lots(http, {lonlat_to_mercator(151.0150, -33.8010)})["features"].empty()) << "a point in the hole";
  // This point lies on the lot itself, outside the hole, and the geometry keeps two rings: the
  // outline and the hole.
  const auto holed = site_lots(http, {lonlat_to_mercator(151.0146, -33.8006)});
  ASSERT_EQ(holed["features"].size(), 1u);
  EXPECT_EQ(rings_of(holed["features"][0]["geometry"]).size(), 2u);
  // The two points fall in separate parts of one lot. Both answers carry the same lot, so a single
  // feature remains.
  const auto parts = site_lots(http, {lonlat_to_mercator(151.0170, -33.8010), lonlat_to_mercator(151.0182, -33.8008)});
  ASSERT_EQ(parts["features"].size(), 1u);
  EXPECT_EQ(parts["features"][0]["properties"]["lotidstring"], "5//SP12345");
}

TEST_F(OthertonLayers, ControlsThatAreNotMapped) {
  const SiteControls c = site_controls(http, lonlat_to_mercator(151.0146, -33.8006));
  EXPECT_EQ(c.zone_purpose(), "Mixed Use");
  // The layer does answer here, but a height of 0 is treated as no limit mapped. Passing it on as
  // 0 would read as a ban on building.
  EXPECT_FALSE(c.max_height_m()) << "a height of 0";
  EXPECT_FALSE(c.fsr()) << "an FSR that is not a number";
  EXPECT_FALSE(c.min_lot_size_m2());
  EXPECT_TRUE(c.heritage().empty());
}

}  // namespace
}  // namespace quembra::site
