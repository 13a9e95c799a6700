// The NSW government layers of the site analysis: cadastre, planning controls,
// roads and railways, named places, contours, address points and council areas.
// The layer numbers belong to the services: if a service renumbers its layers a
// query answers another layer's data without any error, so these must match the
// services exactly.
#pragma once

#include <string>
#include <vector>

#include "site/services/arcgis.hpp"
#include "site/bundles/layer_records.hpp"

namespace quembra::site {

// Service roots under the portal and the planning server of the settings.
std::string cadastre(const ServiceSettings& settings);
std::string transport(const ServiceSettings& settings);
std::string features_of_interest(const ServiceSettings& settings);
std::string foi_transport(const ServiceSettings& settings);
std::string elevation(const ServiceSettings& settings);
std::string addressing(const ServiceSettings& settings);
std::string administrative(const ServiceSettings& settings);
// A layer of a service: the root, "/" and the number.
std::string layer(const std::string& root, int number);

// The lot under each Web Mercator point, each lot once, in point order.
FeatureCollection site_lots(const Http& http, const std::vector<Point2>& points);
FeatureCollection rail_corridors(const Http& http, const Extent& extent);
FeatureCollection all_lots(const Http& http, const Extent& extent);
// The property parcels at (longitude, latitude) points, in one multipoint query;
// no points, no request.
FeatureCollection properties_at(const Http& http, const std::vector<Point2>& lonlat);
FeatureCollection zoning(const Http& http, const Extent& extent);
FeatureCollection height_of_building(const Http& http, const Extent& extent);
FeatureCollection floor_space_ratio(const Http& http, const Extent& extent);
FeatureCollection heritage(const Http& http, const Extent& extent);
std::vector<Road> roads(const Http& http, const Extent& extent);
RailLines rail_lines(const Http& http, const Extent& extent);
std::vector<NamedPoint> train_stations(const Http& http, const Extent& extent);
std::vector<NamedPoint> park_points(const Http& http, const Extent& extent);
std::vector<NamedPoint> complex_points(const Http& http, const Extent& extent);
std::vector<NamedArea> named_areas(const Http& http, const Extent& extent);
std::vector<Contour> contours(const Http& http, const Extent& extent);
std::vector<Neighbour> neighbour_addresses(const Http& http, const Extent& extent);
// Each area whole; "lganame" is SYDNEY for the City of Sydney.
FeatureCollection local_government_areas(const Http& http, const Extent& extent);

// The planning controls at a Web Mercator point, five queries at once on a pool of
// their own. A failed query is a missing control; only a stop ends it.
SiteControls site_controls(const Http& http, const Point2& point);

}  // namespace quembra::site
