// The rules that turn the NSW layers' features into records. A feature that lacks
// what its record needs is dropped; nothing here fails.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "site/bundles/features.hpp"
#include "site/bundles/records.hpp"

namespace quembra::site {

// Each path of a feature is one Road named "roadnamebase roadnametype".
std::vector<Road> roads_from(const FeatureCollection& collection);
// "classsubtype" the number 2 is light rail or tram; everything else is train.
RailLines rail_lines_from(const FeatureCollection& collection);
// Point features with a non-empty "generalname".
std::vector<NamedPoint> named_points_from(const FeatureCollection& collection);
// Labelled at the centroid of the largest ring, area from square degrees.
std::vector<NamedArea> named_areas_from(const FeatureCollection& collection);
// Each path of a feature with an elevation, published by NSW Spatial Services.
std::vector<Contour> contours_from(const FeatureCollection& collection);
// Address points with a house number that is not a unit's.
std::vector<Neighbour> neighbours_from(const FeatureCollection& collection);

// A lot's "lotidstring", or the text of its first vertex when that is empty.
std::string lot_identity(const Feature& lot);
// Each identity's first lot, in the order met.
FeatureCollection distinct_lots(const std::vector<Feature>& lots);

// The attributes of the first feature of each point query (nothing when there was
// none or the query failed) and the heritage items at the point.
struct ControlAnswers {
  std::optional<nlohmann::ordered_json> zone;
  std::optional<nlohmann::ordered_json> height;
  std::optional<nlohmann::ordered_json> fsr;
  std::optional<nlohmann::ordered_json> lot_size;
  FeatureCollection heritage = empty();
};
SiteControls site_controls_from(const ControlAnswers& answers);

}  // namespace quembra::site
