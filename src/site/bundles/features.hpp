// GeoJSON-shaped features built from the Esri JSON an ArcGIS layer answers. A
// feature stays a plain JSON object with the server's attribute names and values,
// so a saved site reads back without a record type per layer.
#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/plane/plane.hpp"

namespace quembra::site {

// {"type": "Feature", "geometry": object or null, "properties": object}.
using Feature = nlohmann::ordered_json;
// {"type": "FeatureCollection", "features": [...]}.
using FeatureCollection = nlohmann::ordered_json;
// Points in order, (longitude, latitude) unless said otherwise.
using Line = std::vector<Point2>;

// A new empty collection: the fallback of every soft fetch.
FeatureCollection empty();

// Tested in order: "rings" gives one "Polygon" of every ring as sent (never grouped
// into polygons), "paths" a "MultiLineString", "x" a "Point"; anything else null.
nlohmann::ordered_json geometry_from_esri(const nlohmann::ordered_json& esri);
// A malformed feature is kept with a null geometry and whatever attributes it has.
Feature feature_from_esri(const nlohmann::ordered_json& esri);
// The answer's "features" converted in order; no such array gives no features.
std::vector<Feature> features_from_answer(const nlohmann::ordered_json& answer);
FeatureCollection collection_of(std::vector<Feature> features);

// Every ring of a "Polygon", or of every polygon of a "MultiPolygon", in order;
// nothing for any other geometry or none.
std::vector<Ring> rings_of(const nlohmann::ordered_json& geometry);
// The path of a "LineString" or each line of a "MultiLineString".
std::vector<Line> paths_of(const nlohmann::ordered_json& geometry);
// The coordinates of a "Point".
std::optional<Point2> point_of(const nlohmann::ordered_json& geometry);

}  // namespace quembra::site
