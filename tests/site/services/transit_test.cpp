/*
 * Exercises the bus stop search and the walking catchment request against a local fixture that
 * serves prepared answers and logs what it was asked. A network test points an Http at its fixture
 * through settings_for, skips the waits, makes the call, then checks both the parsed result and
 * the logged request. The log holds a verdict on the key, "matched" or "wrong", so the key can be
 * checked without being repeated. Size checks use ASSERT because the lines after them index into
 * the log or the results.
 */
#include "site/services/transit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "site/http/fetch_error.hpp"
#include "core/text.hpp"
#include "site/http/form.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;

const std::string KEY = "k3y-Wr1tten-N0where";

// Blank covers the unset variable, the empty text and whitespace alone: all three read as no key,
// so a caller has a single case to test for.
TEST(TfnswKey, TrimmedAndBlankMeansNone) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {nullptr, std::nullopt}, {"", std::nullopt}, {" \t\n ", std::nullopt}, {"  abc123 \n", "abc123"}};
  for (const auto& [value, key] : cases)
    EXPECT_EQ(
        tfnsw_key([value](const char* name) { return std::string_view(name) == "TFNSW_API_KEY" ? value : nullptr; }),
        key);
}

TEST(StopFinder, FourQuartersInOrderThenOneClusteredStopPerPlace) {
  Fixture fixture({.data = site_fixture::data_set("sampleville"), .expected_key = KEY});
  const Http http(settings_for(fixture), {}, skip_waits());
  // Half a degree figure of 0.002 gives a box about 445 Mercator units wide and 536 high at this
  // latitude.
  const Extent extent = around(151.205, -33.892, 0.002);
  const auto stops = bus_stops_tfnsw(http, extent, KEY);

  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 4u);
  // The centre of a quarter lies a quarter of the full width and height away from the centre of
  // the extent, about 111 and 134 units here.
  const double qw = extent.width() / 4.0, qh = extent.height() / 4.0;
  // The search circle must reach the corners of its quarter: the half diagonal is about 174.3,
  // rounded up to 175, and the margin of 150 makes it 325. The radius is sent as a whole number.
  const auto radius = std::to_string(static_cast<long long>(std::ceil(std::hypot(qw, qh))) + 150);
  const Point2 c = extent.centre();
  // South-west, south-east, north-west, north-east: log[i] is compared with centres[i], so a
  // changed request order fails here.
  const Point2 centres[] = {
      {c[0] - qw, c[1] - qh}, {c[0] + qw, c[1] - qh}, {c[0] - qw, c[1] + qh}, {c[0] + qw, c[1] + qh}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Point2 ll = mercator_to_lonlat(centres[i][0], centres[i][1]);
    const site_fixture::Pairs expected = {
        {"outputFormat", "rapidJSON"},
        {"coord", core::real_text(ll[0]) + ":" + core::real_text(ll[1]) + ":EPSG:4326"},
        {"coordOutputFormat", "EPSG:4326"},
        {"inclFilter", "1"},
        {"type_1", "BUS_POINT"},
        {"radius_1", radius},
        {"version", "10.2.1.42"}};
    EXPECT_EQ(log[i].path, "/tfnsw/v1/tp/coord");
    EXPECT_EQ(log[i].params, expected) << i;
    EXPECT_EQ(log[i].authorization, "matched");
    // The key has to travel outside the query, since a query string is easily copied into logs and
    // messages.
    EXPECT_EQ(log[i].query.find(KEY), std::string::npos);
  }

  // Stands A and B, 10 m apart and answered by every quarter, are one stop
  // named after A; the stop without an id is keyed by its place; half a
  // coordinate is skipped. "coord" is latitude first.
  ASSERT_EQ(stops.size(), 2u);
  // Ten metres of longitude at this latitude is about 0.000108 degrees. The merged stop is
  // expected halfway, some 5 m east of stand A, so its place is the mean of the two stands
  // although its name comes from A alone.
  const double b_lon = 151.205 + 10.0 / (111320.0 * std::cos(-33.892 * std::numbers::pi / 180.0));
  EXPECT_NEAR(stops[0].lon(), (151.205 + b_lon) / 2.0, 1e-12);
  EXPECT_NEAR(stops[0].lat(), -33.892, 1e-12);
  EXPECT_EQ(stops[0].name(), "Sampleville Station, Stand A");
  EXPECT_EQ(stops[1], Stop(151.2065, -33.8905, "Far Corner"));
}

// Every file under a folder, read whole.
std::string every_file_under(const std::filesystem::path& root) {
  std::string all;
  std::error_code ignored;
  // The error_code overloads keep a missing or unreadable folder from throwing; the iterator then
  // becomes the end iterator and the walk stops with what was gathered so far.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_regular_file(ignored)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

TEST(StopFinder, AWrongKeyFailsNamingTheServiceAndTheKeyIsWrittenNowhere) {
  Fixture fixture({.data = site_fixture::data_set("sampleville"), .expected_key = "the-right-one"});
  std::ostringstream fixture_log;
  // Keeps a copy of the log as it is produced, so the key is also looked for in what the callback
  // receives.
  fixture.on_logged([&](const site_fixture::LoggedRequest& r) { fixture_log << r.to_json().dump() << "\n"; });
  const Http http(settings_for(fixture), {}, skip_waits());
  std::string message;
  try {
    bus_stops_tfnsw(http, around(151.205, -33.892, 0.002), KEY);
    // Without this an accepted key would show up only as an empty message below.
    ADD_FAILURE() << "a wrong key answered";
  } catch (const FetchError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "TfNSW coord -> HTTP 401");
  // One request shows that a 401 is neither retried nor followed by the other three quarters.
  ASSERT_EQ(fixture.requests().size(), 1u);
  EXPECT_EQ(fixture.requests()[0].authorization, "wrong");
  std::string seen = message + fixture_log.str();
  for (const auto& request : fixture.requests()) seen += request.to_json().dump();
  for (const char* folder : {"LOCALAPPDATA", "HOME"}) seen += every_file_under(std::getenv(folder));
  // The search covers the error text, both forms of the request log and the files under the two
  // folders, joined into one string.
  EXPECT_EQ(seen.find(KEY), std::string::npos);
}

TEST(Isochrones, TheRequestIsOneEncodedJsonText) {
  // The text is compared character by character, including the space after each colon and comma
  // and the order of the keys, because it goes into the query as it stands.
  EXPECT_EQ(isochrone_request(151.2, -33.9, {5, 10}),
            R"({"locations": [{"lat": -33.9, "lon": 151.2}], "costing": "pedestrian", )"
            R"("contours": [{"time": 5}, {"time": 10}], "polygons": true})");
  // The second argument lists characters to leave alone, here the slash. A space becomes %20 and a
  // plus %2B, so neither can be mistaken for the other when decoded, and a two-byte UTF-8 letter
  // is encoded byte by byte.
  EXPECT_EQ(percent_encode("{\"a\": [1, 2]} /_.-~\xC3\xBC+&", "/"),
            "%7B%22a%22%3A%20%5B1%2C%202%5D%7D%20/_.-~%C3%BC%2B%26");

  Fixture fixture({.data = site_fixture::data_set("sampleville")});
  const Http http(settings_for(fixture), {}, skip_waits());
  const auto catchments = isochrones(http, 151.2, -33.9);
  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/valhalla/isochrone");
  // The raw query checks the encoding itself; the decoded parameter on the next line checks that
  // the server reads back the same JSON.
  EXPECT_EQ(log[0].query, "json=" + percent_encode(isochrone_request(151.2, -33.9, {5, 10}), "/"));
  EXPECT_EQ(param(log[0], "json"), isochrone_request(151.2, -33.9, {5, 10}));
  // The server answers the 10 minute catchment first.
  ASSERT_EQ(catchments.size(), 2u);
  EXPECT_EQ(catchments[0].minutes(), 5);
  EXPECT_EQ(catchments[1].minutes(), 10);
  ASSERT_EQ(catchments[0].rings().size(), 1u);
  EXPECT_EQ(catchments[0].rings()[0].size(), 5u);
  EXPECT_EQ(Isochrone::from_dict(catchments[1].to_json()), catchments[1]);
}

TEST(Isochrones, OnlyPolygonFeaturesWithAContourCount) {
  Fixture fixture({.data = {}});
  // Three of the five features count. The one without a contour and the LineString are dropped, a
  // contour written 5.0 reads as 5 minutes, and the third number of [1, 2, 9] is ignored.
  fixture.script("/valhalla/isochrone", nlohmann::json::array({{{"body", R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {"contour": 10},
       "geometry": {"type": "MultiPolygon", "coordinates": [[[[1, 2, 9], [3, 4], [5, 6]]], [[[7, 8], [9, 10], [11, 12]]]]}},
      {"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1]]]}},
      {"type": "Feature", "properties": {"contour": 5}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}},
      {"type": "Feature", "properties": {"contour": 5}, "geometry": {"type": "Polygon", "coordinates": [[[2, 2], [3, 2], [3, 3]]]}},
      {"type": "Feature", "properties": {"contour": 5.0}, "geometry": {"type": "Polygon", "coordinates": [[[4, 4], [5, 4], [5, 5]]]}}
    ]})"},
                                                                {"content_type", "application/json"}}}));
  fixture.script("/valhalla/isochrone",
                 nlohmann::json::array({{{"body", "<html>busy</html>"}, {"content_type", "text/html"}}}));
  const Http http(settings_for(fixture), {}, skip_waits());
  const auto catchments = isochrones(http, 151.2, -33.9);
  ASSERT_EQ(catchments.size(), 3u);
  // Results are ordered by minutes, and the two 5 minute areas keep the order of the answer. The
  // two polygons of the MultiPolygon become two rings of one catchment.
  EXPECT_EQ(catchments[0], Isochrone(5, {{{2, 2}, {3, 2}, {3, 3}}}));
  EXPECT_EQ(catchments[1], Isochrone(5, {{{4, 4}, {5, 4}, {5, 5}}}));
  EXPECT_EQ(catchments[2], Isochrone(10, {{{1, 2}, {3, 4}, {5, 6}}, {{7, 8}, {9, 10}, {11, 12}}}));
  try {
    // The second call receives the second scripted answer, a page that is not JSON; the error
    // quotes its body so that the cause can be seen.
    isochrones(http, 151.2, -33.9);
    ADD_FAILURE() << "an HTML answer was read";
  } catch (const FetchError& error) {
    EXPECT_EQ(std::string(error.what()), "isochrones -> not JSON ('<html>busy</html>')");
  }
}

}  // namespace
}  // namespace quembra::site
