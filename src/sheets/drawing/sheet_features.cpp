/*
 * Adapts GeoJSON-like records for drawing: coordinates go through the frame into project metres,
 * while lookups of members, properties and categories answer with an empty result when something
 * is absent. Containment is tested on the raw longitude and latitude, before any projection.
 */
#include "sheets/drawing/sheet_features.hpp"

#include <algorithm>
#include <cmath>

#include "site/bundles/json_fields.hpp"
#include "site/plane/plane.hpp"

namespace quembra::sheets {

std::vector<Point2> projected(const Frame& frame, std::span<const Point2> lonlat) {
  std::vector<Point2> out;
  out.reserve(lonlat.size());
  for (const Point2& p : lonlat) {
    const Point2 q = frame.project(p[0], p[1]);
    if (std::isfinite(q[0]) && std::isfinite(q[1])) out.push_back(q);
  }
  return out;
}

std::vector<PlaneRing> feature_rings(const Frame& frame, const site::Feature& feature) {
  std::vector<PlaneRing> out;
  for (const site::Ring& ring : site::rings_of(site::member_or_null(feature, "geometry")))
    out.push_back(projected(frame, ring));
  return out;
}

std::span<const site::Feature> features_of(const site::FeatureCollection& collection) {
  const auto& features = site::member_or_null(collection, "features");
  if (!features.is_array()) return {};
  const auto& array = features.get_ref<const nlohmann::ordered_json::array_t&>();
  // The span views the array without copying it, so the collection must outlive it and keep its
  // features unchanged meanwhile.
  return {array.data(), array.size()};
}

std::optional<std::string> property(const site::Feature& feature, std::string_view name) {
  return site::optional_text(site::member_or_null(site::member_or_null(feature, "properties"), name));
}

bool feature_contains(const site::Feature& feature, const Point2& lonlat) {
  bool inside = false;
  for (const site::Ring& ring : site::rings_of(site::member_or_null(feature, "geometry")))
    if (site::point_in_ring(lonlat[0], lonlat[1], ring)) inside = !inside;
  return inside;
}

const site::Category* find_category(const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto found = std::find_if(site::CATEGORIES.begin(), site::CATEGORIES.end(),
                                  [&](const site::Category& c) { return c.id() == *id; });
  // The pointer refers to an entry of the CATEGORIES table itself, so the caller must not free it.
  return found == site::CATEGORIES.end() ? nullptr : &*found;
}

}  // namespace quembra::sheets
