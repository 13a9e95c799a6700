/*
 * Converts Esri JSON into GeoJSON-shaped objects and reads coordinates back out of them as plain
 * points. On the way in, features_from_answer hands each entry to feature_from_esri, which passes
 * the shape on to geometry_from_esri, and collection_of wraps a finished list. On the way out,
 * rings_of, paths_of and point_of check the geometry's type first and then read its coordinates
 * through line_from and point_from. A malformed shape is not an error in either direction: it
 * becomes null, an empty list or no point.
 */
#include "site/bundles/features.hpp"

#include <string>

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

std::optional<Point2> point_from(const ojson& pair) {
  // Values past the second are ignored, so [151.2, -33.8, 12] gives (151.2, -33.8).
  if (!pair.is_array() || pair.size() < 2 || !pair[0].is_number() || !pair[1].is_number()) return std::nullopt;
  return Point2{pair[0].get<double>(), pair[1].get<double>()};
}

Line line_from(const ojson& points) {
  Line out;
  if (!points.is_array()) return out;
  for (const auto& pair : points) {
    // A bad point is left out and the rest are kept, so the line can come back shorter than its
    // array.
    if (const auto p = point_from(pair)) out.push_back(*p);
  }
  return out;
}

bool is_type(const ojson& geometry, const char* type) {
  if (!geometry.is_object()) return false;
  const auto it = geometry.find("type");
  return it != geometry.end() && it->is_string() && it->get_ref<const std::string&>() == type;
}

const ojson& coordinates(const ojson& geometry) {
  // Static because the function returns a reference, which has to stay valid after the call.
  static const ojson none;
  const auto it = geometry.find("coordinates");
  return it == geometry.end() ? none : *it;
}

}  // namespace

FeatureCollection empty() { return collection_of({}); }

FeatureCollection collection_of(std::vector<Feature> features) {
  FeatureCollection out = {{"type", "FeatureCollection"}, {"features", ojson::array()}};
  for (auto& feature : features) out["features"].push_back(std::move(feature));
  return out;
}

nlohmann::ordered_json geometry_from_esri(const nlohmann::ordered_json& esri) {
  if (!esri.is_object()) return nullptr;
  if (const auto rings = esri.find("rings"); rings != esri.end() && rings->is_array()) {
    // An empty "rings" array still gives a Polygon, one without coordinates, and "paths" is then
    // not tried.
    return {{"type", "Polygon"}, {"coordinates", ojson(*rings)}};
  }
  if (const auto paths = esri.find("paths"); paths != esri.end() && paths->is_array()) {
    return {{"type", "MultiLineString"}, {"coordinates", ojson(*paths)}};
  }
  if (const auto x = esri.find("x"); x != esri.end()) {
    const auto y = esri.find("y");
    // An "x" without a numeric "y" beside it falls through to null.
    if (x->is_number() && y != esri.end() && y->is_number()) {
      return {{"type", "Point"}, {"coordinates", ojson::array({ojson(*x), ojson(*y)})}};
    }
  }
  return nullptr;
}

Feature feature_from_esri(const nlohmann::ordered_json& esri) {
  ojson geometry = nullptr;
  ojson properties = ojson::object();
  if (esri.is_object()) {
    if (const auto g = esri.find("geometry"); g != esri.end()) geometry = geometry_from_esri(*g);
    if (const auto a = esri.find("attributes"); a != esri.end() && a->is_object()) properties = ojson(*a);
  }
  return {{"type", "Feature"}, {"geometry", std::move(geometry)}, {"properties", std::move(properties)}};
}

std::vector<Feature> features_from_answer(const nlohmann::ordered_json& answer) {
  std::vector<Feature> out;
  if (!answer.is_object()) return out;
  const auto features = answer.find("features");
  if (features == answer.end() || !features->is_array()) return out;
  out.reserve(features->size());
  for (const auto& feature : *features) out.push_back(feature_from_esri(feature));
  return out;
}

std::vector<Ring> rings_of(const nlohmann::ordered_json& geometry) {
  std::vector<Ring> out;
  if (is_type(geometry, "Polygon")) {
    const auto& rings = coordinates(geometry);
    if (rings.is_array()) {
      // A ring with no readable point is kept as an empty ring, so callers must test for that
      // before taking a first vertex.
      for (const auto& ring : rings) out.push_back(line_from(ring));
    }
  } else if (is_type(geometry, "MultiPolygon")) {
    const auto& polygons = coordinates(geometry);
    if (polygons.is_array()) {
      for (const auto& polygon : polygons) {
        if (!polygon.is_array()) continue;
        // The grouping by polygon ends here: outer rings and holes come out in one flat list.
        for (const auto& ring : polygon) out.push_back(line_from(ring));
      }
    }
  }
  return out;
}

std::vector<Line> paths_of(const nlohmann::ordered_json& geometry) {
  std::vector<Line> out;
  if (is_type(geometry, "LineString")) {
    // Gives one path even when the coordinates are missing; that path is then empty.
    out.push_back(line_from(coordinates(geometry)));
  } else if (is_type(geometry, "MultiLineString")) {
    const auto& lines = coordinates(geometry);
    if (lines.is_array()) {
      for (const auto& line : lines) out.push_back(line_from(line));
    }
  }
  return out;
}

std::optional<Point2> point_of(const nlohmann::ordered_json& geometry) {
  if (!is_type(geometry, "Point")) return std::nullopt;
  return point_from(coordinates(geometry));
}

}  // namespace quembra::site
