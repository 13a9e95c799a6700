#include "site/bundles/features.hpp"

#include <gtest/gtest.h>

namespace quembra::site {
namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

TEST(EsriToGeoJson, GeometriesInTableOrder) {
  const struct {
    const char* name;
    json esri;
    ojson geojson;
  } cases[] = {
      {"rings as sent, holes included",
       {{"rings", {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {{1, 1}, {1, 2}, {2, 2}, {1, 1}}}}},
       {{"type", "Polygon"}, {"coordinates", {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {{1, 1}, {1, 2}, {2, 2}, {1, 1}}}}}},
      {"rings win over paths",
       {{"rings", json::array()}, {"paths", {{{0, 0}}}}},
       {{"type", "Polygon"}, {"coordinates", ojson::array()}}},
      {"paths", {{"paths", {{{0, 0}, {1, 1}}}}}, {{"type", "MultiLineString"}, {"coordinates", {{{0, 0}, {1, 1}}}}}},
      {"point", {{"x", 151.2}, {"y", -33.9}}, {{"type", "Point"}, {"coordinates", {151.2, -33.9}}}},
      {"multipoint", {{"points", {{0, 0}}}}, nullptr},
      {"point without y", {{"x", 1}}, nullptr},
      {"nothing", json::object(), nullptr},
      {"null", nullptr, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(geometry_from_esri(c.esri), c.geojson) << c.name;
}

TEST(EsriToGeoJson, FeaturesKeepTheServersAttributes) {
  const json answer = json::parse(R"({"features": [
      {"attributes": {"lotidstring": "1//DP123456", "objectid": 7, "area": 1.5}, "geometry": {"points": [[0, 0]]}},
      {"geometry": {"x": 1, "y": 2}},
      "not a feature"]})");
  const auto features = features_from_answer(answer);
  ASSERT_EQ(features.size(), 3u);
  EXPECT_TRUE(features[0]["geometry"].is_null());
  EXPECT_TRUE(features[0]["properties"]["objectid"].is_number_integer());
  EXPECT_EQ(features[0]["properties"]["lotidstring"], "1//DP123456");
  EXPECT_EQ(features[1]["properties"], ojson::object());
  EXPECT_EQ(features[2].dump(), R"({"type":"Feature","geometry":null,"properties":{}})");
  EXPECT_TRUE(features_from_answer(json::object()).empty());
  EXPECT_EQ(empty().dump(), R"({"type":"FeatureCollection","features":[]})");
}

TEST(GeometryReaders, RingsPathsAndPoints) {
  const ojson polygon = {{"type", "Polygon"},
                         {"coordinates", {{{0, 0}, {1, 0}, {1, 1}}, {{0.2, 0.2}, {0.3, 0.2}, {0.3, 0.3}}}}};
  EXPECT_EQ(rings_of(polygon).size(), 2u);
  const ojson multi = {
      {"type", "MultiPolygon"},
      {"coordinates", {{{{0, 0}, {1, 0}, {1, 1}}}, {{{5, 5}, {6, 5}, {6, 6}}, {{5.1, 5.1}, {5.2, 5.1}, {5.2, 5.2}}}}}};
  const auto rings = rings_of(multi);
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_EQ(rings[2][0], (Point2{5.1, 5.1}));
  const ojson point = {{"type", "Point"}, {"coordinates", {1, 2}}};
  EXPECT_TRUE(rings_of(point).empty());
  EXPECT_TRUE(rings_of(nullptr).empty());
  EXPECT_TRUE(paths_of(polygon).empty());
  EXPECT_EQ(paths_of({{"type", "LineString"}, {"coordinates", {{0, 0}, {1, 1}}}}).size(), 1u);
  EXPECT_EQ(paths_of({{"type", "MultiLineString"}, {"coordinates", {{{0, 0}}, {{1, 1}}}}}).size(), 2u);
  EXPECT_EQ(point_of(point), (Point2{1.0, 2.0}));
  EXPECT_FALSE(point_of(polygon));
}

}  // namespace
}  // namespace quembra::site
