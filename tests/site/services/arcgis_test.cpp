/*
 * Checks the feature queries sent to ArcGIS layers: their parameters, their paging, the shape of
 * what comes back and the errors raised. Each client test sends queries through Http to a fixture,
 * then looks at the returned features and at the fixture's request log. Two tests at the end check
 * the fixture itself, its reading of where clauses and its refusal of the GeoJSON form, because
 * the client tests are only as good as the answers it gives.
 */
#include "site/services/arcgis.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "arcgis_layers.hpp"
#include "site/http/fetch_error.hpp"
#include "site/bundles/json_text.hpp"
#include "site/http/get_json.hpp"
#include "site/services/nsw_layers.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
using site_fixture::Pairs;
using ::testing::StartsWith;

// The members depend on each other from top to bottom: http takes the fixture's settings and the
// sleeper of `waits`, and both layer addresses are built from http.settings(). Changing their
// order would read members not yet constructed.
class ArcGis : public ::testing::Test {
 protected:
  Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  RecordedWaits waits;
  Http http{settings_for(fixture), {}, waits.sleeper()};
  std::string lots = layer(cadastre(http.settings()), 8);
  std::string endless = http.settings().portal() + "/Fixture_Endless/FeatureServer/0";
};

TEST_F(ArcGis, EachQueryKindSendsItsParametersInOrder) {
  // The extra pair is sent last, after resultOffset.
  query_by_extent(http, lots, Extent(1.0, 2.5, 3.0, 4.0), "cadid", "1=1", {{"maxAllowableOffset", "2"}});
  query_by_point(http, lots, lonlat_to_mercator(151.2, -33.9), "lotidstring");
  // The inSR sent is the wkid inside the geometry, here 4326, where the extent and the point use
  // 3857.
  query_by_geometry(http, lots, {{"points", {{151.2, -33.9}}}, {"spatialReference", {{"wkid", 4326}}}},
                    "esriGeometryMultipoint", "propid");
  // The doubled quote must arrive as written; the caller does the escaping. The 5 becomes
  // resultRecordCount.
  query_where(http, lots, "lotidstring = 'it''s'", "*", 5);
  // A count of 0 means no limit, so resultRecordCount is left out altogether.
  query_where(http, lots, "1=1", "objectid", 0);
  // Only the query by extent carries a resultOffset. The geometry is compared as text, so its
  // spacing and the 1.0 for a whole number matter too.
  const Pairs expected[] = {
      {{"f", "json"},
       {"outSR", "4326"},
       {"where", "1=1"},
       {"geometry", R"({"xmin": 1.0, "ymin": 2.5, "xmax": 3.0, "ymax": 4.0, "spatialReference": {"wkid": 3857}})"},
       {"geometryType", "esriGeometryEnvelope"},
       {"inSR", "3857"},
       {"spatialRel", "esriSpatialRelIntersects"},
       {"outFields", "cadid"},
       {"resultOffset", "0"},
       {"maxAllowableOffset", "2"}},
      {{"f", "json"},
       {"outSR", "4326"},
       {"where", "1=1"},
       {"geometry", R"({"x": 16831507.007942963, "y": -4015382.36007316, "spatialReference": {"wkid": 3857}})"},
       {"geometryType", "esriGeometryPoint"},
       {"inSR", "3857"},
       {"spatialRel", "esriSpatialRelIntersects"},
       {"outFields", "lotidstring"}},
      {{"f", "json"},
       {"outSR", "4326"},
       {"where", "1=1"},
       {"geometry", R"({"points": [[151.2, -33.9]], "spatialReference": {"wkid": 4326}})"},
       {"geometryType", "esriGeometryMultipoint"},
       {"inSR", "4326"},
       {"spatialRel", "esriSpatialRelIntersects"},
       {"outFields", "propid"}},
      {{"f", "json"},
       {"outSR", "4326"},
       {"where", "lotidstring = 'it''s'"},
       {"outFields", "*"},
       {"resultRecordCount", "5"}},
      {{"f", "json"}, {"outSR", "4326"}, {"where", "1=1"}, {"outFields", "objectid"}},
  };
  const auto logged = fixture.requests();
  // Stops here on a wrong count, since the loop indexes `expected` by request.
  ASSERT_EQ(logged.size(), std::size(expected));
  for (std::size_t i = 0; i < logged.size(); ++i) {
    EXPECT_EQ(logged[i].path, "/spatial/server/rest/services/NSW_Land_Parcel_Property_Theme/FeatureServer/8/query");
    EXPECT_EQ(logged[i].params, expected[i]) << i;
  }
}

TEST_F(ArcGis, PagesUntilTheServerStopsFlagging) {
  const Point2 sw = lonlat_to_mercator(151.20, -33.90), ne = lonlat_to_mercator(151.21, -33.88);
  const auto all = query_by_extent(http, lots, Extent(sw[0], sw[1], ne[0], ne[1]), "objectid,lotidstring");
  // Two features come on the first page and the third on the next, joined into one collection.
  ASSERT_EQ(all["features"].size(), 3u);
  EXPECT_EQ(all["features"][2]["properties"],
            (nlohmann::ordered_json{{"lotidstring", "3//DP123456"}, {"objectid", 3}}));
  // The JSON library holds 3 and 3.0 equal, so the comparison above would not notice an id turned
  // into a double.
  EXPECT_TRUE(all["features"][2]["properties"]["objectid"].is_number_integer());
  const auto logged = fixture.requests();
  ASSERT_EQ(logged.size(), 2u);
  // Position 8 is resultOffset, after the eight parameters from f to outFields. Its value is the
  // number of features received so far.
  EXPECT_EQ(logged[1].params[8], (std::pair<std::string, std::string>{"resultOffset", "2"}));
}

TEST_F(ArcGis, AnEndlessLayerStopsAfterTheOffsetPassesTwentyThousand) {
  const auto all = query_by_extent(http, endless, Extent(0, 0, 1, 1));
  // Offsets run 0, 1000, up to 20000, which makes 21 pages. The next, 21000, is past the limit and
  // is not asked, even though the layer still flags more.
  EXPECT_EQ(all["features"].size(), 21u * 1000u);
  const auto logged = fixture.requests();
  ASSERT_EQ(logged.size(), 21u);
  EXPECT_EQ(logged.back().params[8].second, "20000");
}

// An empty page does not move the offset on, so obeying its flag would ask the same page again and
// again.
TEST_F(ArcGis, AFlagOnAnEmptyPageEndsThePaging) {
  fixture.always("/spatial/server/rest/services/Fixture_Endless",
                 {{"json", {{"features", nlohmann::json::array()}, {"exceededTransferLimit", true}}}});
  EXPECT_TRUE(query_by_extent(http, endless, Extent(0, 0, 1, 1))["features"].empty());
  EXPECT_EQ(fixture.requests().size(), 1u);
}

TEST_F(ArcGis, AFailedPageFailsTheQueryNamingTheLayer) {
  // The 404 stands second in the script; the query must throw rather than hand back part of the
  // features.
  fixture.script("/spatial/server/rest/services/Fixture_Endless", {{{"delay", 0}}, {{"status", 404}}});
  try {
    query_by_extent(http, endless, Extent(0, 0, 1, 1));
    FAIL() << "the query succeeded";
  } catch (const FetchError& error) {
    // The message gives the layer's address without "/query" or the parameters.
    EXPECT_EQ(std::string(error.what()), endless + " -> HTTP 404");
  }
}

// An ArcGIS server can report an error as JSON under HTTP 200, so the status alone does not show
// that a query worked. The error object's text is passed on in the message.
TEST_F(ArcGis, RefusalsInsideASuccessAnswerFail) {
  const std::string unknown = layer(cadastre(http.settings()), 99);
  try {
    query_where(http, unknown, "1=1");
    FAIL() << "an unknown layer answered";
  } catch (const FetchError& error) {
    EXPECT_THAT(error.what(), StartsWith(unknown + " -> {"));
    EXPECT_THAT(error.what(), ::testing::HasSubstr("no layer"));
  }
  // The fixture's where reader knows no OR, as FixtureWhere below shows, and its refusal has to
  // surface as a FetchError.
  EXPECT_THROW(query_where(http, lots, "lotidstring = 'a' OR 1=1"), FetchError);
}

// A feature's attributes stay in the order the layer sent them, into the bundle.
TEST_F(ArcGis, AttributesKeepTheServersOrder) {
  // Sent as raw text because a plain nlohmann::json object sorts its keys, which would put AREA
  // first before the client saw it.
  fixture.always("/spatial/server/rest/services/Fixture_Endless",
                 {{"body", R"({"features": [{"attributes": {"ZONE": "R2", "LAY_CLASS": "Low Density", "AREA": 5},)"
                           R"( "geometry": {"x": 151.2, "y": -33.9}}]})"}});
  const FeatureCollection got = query_where(http, endless, "1=1");
  ASSERT_EQ(got["features"].size(), 1u);
  EXPECT_EQ(got["features"][0]["properties"].dump(), R"({"ZONE":"R2","LAY_CLASS":"Low Density","AREA":5})");
  // json_text puts a space after each colon and comma where dump() puts none; neither may reorder
  // the keys.
  EXPECT_EQ(json_text(got["features"][0]["properties"]), R"({"ZONE": "R2", "LAY_CLASS": "Low Density", "AREA": 5})");
}

// The clauses follow SQL: '' inside quotes is one quote, _ stands for one character and % for any
// run of them. A null matches neither LIKE nor NOT LIKE, so NOT LIKE on the empty field is false.
TEST(FixtureWhere, EvaluatesWhatTheClientSends) {
  const nlohmann::json record = {{"address", "7-9 O'CONNELL STREET"}, {"housenumber", "7-9"}, {"empty", nullptr}};
  const struct {
    const char* where;
    bool matches;
  } cases[] = {
      {"1=1", true},
      {"address = '7-9 O''CONNELL STREET'", true},
      {"address LIKE '7-%' AND address LIKE '%STREET'", true},
      {"address LIKE '7 %'", false},
      {"address LIKE '7_9%'", true},
      {"housenumber NOT LIKE '%/%'", true},
      {"empty NOT LIKE '%/%'", false},
      {"empty IS NOT NULL", false},
      {"address IS NOT NULL", true},
  };
  for (const auto& c : cases) EXPECT_EQ(site_fixture::where_matches(c.where, record), c.matches) << c.where;
  // A clause it cannot read throws instead of giving false, which would look like a query without
  // matches.
  for (const char* refused : {"address = 'a' OR address = 'b'", "address > 3", "address LIKE"}) {
    EXPECT_THROW(site_fixture::where_matches(refused, record), std::invalid_argument) << refused;
  }
}

TEST(FixtureArcGis, RefusesTheGeoJsonFormWith503) {
  Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  RecordedWaits waits;
  const Http http{settings_for(fixture), {}, waits.sleeper()};
  const std::string url = layer(cadastre(http.settings()), 8) + "/query";
  try {
    // The client's queries send f=json; a change to geojson would meet this 503 in the tests that
    // use the fixture.
    get_json(http, url, {{"f", "geojson"}, {"outSR", "4326"}, {"where", "1=1"}});
    FAIL() << "f=geojson answered";
  } catch (const FetchError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("HTTP 503"));
  }
}

}  // namespace
}  // namespace quembra::site
