// The bundles' records as a sheet reads them: lines and feature rings in
// project metres, feature properties, and legend categories by id.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/drawing/sheet_rings.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/categories.hpp"
#include "site/bundles/features.hpp"

namespace quembra::sheets {

// The points projected; any that do not land on finite coordinates dropped.
std::vector<Point2> projected(const Frame& frame, std::span<const Point2> lonlat);
// Every ring of a feature's polygon geometry, projected.
std::vector<PlaneRing> feature_rings(const Frame& frame, const site::Feature& feature);
// The features of a collection; none when it holds no "features" array.
std::span<const site::Feature> features_of(const site::FeatureCollection& collection);
// A feature's property as text; none when it is missing or null.
std::optional<std::string> property(const site::Feature& feature, std::string_view name);
// Whether (lon, lat) lies inside the feature's rings, even-odd over all of them.
bool feature_contains(const site::Feature& feature, const Point2& lonlat);
// The legend category of an id; none for no id or one the table does not hold.
const site::Category* find_category(const std::optional<std::string>& id);

}  // namespace quembra::sheets
