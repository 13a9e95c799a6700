/*
 * Builds feature service addresses from the settings and queries one numbered layer at a time, by
 * extent, by point or by multipoint. A public function picks the service root, layer() appends the
 * number and a query_by_ function fetches the features, which go back as a FeatureCollection or
 * pass through a reader such as roads_from to become records. Nothing is stored here between
 * calls, so their order is free. site_controls works differently: it runs five point queries on
 * threads of its own and reads their answers only after the threads have been joined.
 */
#include "site/services/nsw_layers.hpp"

#include <exception>
#include <optional>
#include <thread>

#include "core/stop_probe.hpp"

namespace quembra::site {
namespace {

// The attributes of the first feature, or nothing when there is none.
std::optional<nlohmann::ordered_json> first_attributes(const FeatureCollection& collection) {
  const auto& features = collection["features"];
  // An empty list means that nothing is mapped at the point, which the callers treat like a query
  // that failed: both give no value.
  if (features.empty()) return std::nullopt;
  return features[0]["properties"];
}

}  // namespace

// The roots end without a slash because layer() adds its own: layer(cadastre(s), 8) ends in
// "/FeatureServer/8".
std::string cadastre(const ServiceSettings& s) { return s.portal() + "/NSW_Land_Parcel_Property_Theme/FeatureServer"; }
std::string transport(const ServiceSettings& s) { return s.portal() + "/NSW_Transport_Theme/FeatureServer"; }
std::string features_of_interest(const ServiceSettings& s) {
  return s.portal() + "/NSW_Features_of_Interest_Category/FeatureServer";
}
std::string foi_transport(const ServiceSettings& s) {
  return s.portal() + "/NSW_FOI_Transport_Facilities/FeatureServer";
}
std::string elevation(const ServiceSettings& s) { return s.portal() + "/NSW_Elevation_and_Depth_Theme/FeatureServer"; }
std::string addressing(const ServiceSettings& s) { return s.portal() + "/NSW_Geocoded_Addressing_Theme/FeatureServer"; }
std::string administrative(const ServiceSettings& s) {
  return s.portal() + "/NSW_Administrative_Boundaries_Theme/FeatureServer";
}
std::string layer(const std::string& root, int number) { return root + "/" + std::to_string(number); }

// Sends one query per point, one after the other. A point with no lot under it adds nothing, and
// two points in the same lot fetch it twice, which is why the list goes through distinct_lots at
// the end.
FeatureCollection site_lots(const Http& http, const std::vector<Point2>& points) {
  std::vector<Feature> lots;
  for (const Point2& point : points) {
    const FeatureCollection under = query_by_point(http, layer(cadastre(http.settings()), 8), point,
                                                   "lotidstring,plannumber");
    for (const auto& lot : under["features"]) lots.push_back(lot);
  }
  return distinct_lots(lots);
}

FeatureCollection rail_corridors(const Http& http, const Extent& extent) {
  return query_by_extent(http, layer(cadastre(http.settings()), 7), extent, "cadid");
}

// Reads the same layer 8 as site_lots but asks for objectid where that asks for plannumber, so
// code that uses one result cannot count on the fields of the other.
FeatureCollection all_lots(const Http& http, const Extent& extent) {
  return query_by_extent(http, layer(cadastre(http.settings()), 8), extent, "objectid,lotidstring");
}

FeatureCollection properties_at(const Http& http, const std::vector<Point2>& lonlat) {
  if (lonlat.empty()) return empty();
  // The points become a JSON array of pairs, such as [[151.2, -33.9], [151.3, -33.8]], longitude
  // first.
  nlohmann::ordered_json points = nlohmann::ordered_json::array();
  for (const Point2& p : lonlat) points.push_back({p[0], p[1]});
  // The geometry names its own reference system, 4326, because these points are in degrees, while
  // site_lots passes Web Mercator points.
  const nlohmann::ordered_json geometry = {{"points", std::move(points)}, {"spatialReference", {{"wkid", 4326}}}};
  return query_by_geometry(http, layer(cadastre(http.settings()), 12), geometry, "esriGeometryMultipoint", "propid");
}

// The layer and the field list are repeated in the first row of the table in site_controls, so a
// change to one has to be made in the other.
FeatureCollection zoning(const Http& http, const Extent& extent) {
  return query_by_extent(http, layer(http.settings().epi(), 2), extent, "SYM_CODE,LAY_CLASS,PURPOSE,EPI_NAME,LGA_NAME");
}

FeatureCollection height_of_building(const Http& http, const Extent& extent) {
  return query_by_extent(http, layer(http.settings().epi(), 5), extent, "MAX_B_H,UNITS,LAY_CLASS");
}

FeatureCollection floor_space_ratio(const Http& http, const Extent& extent) {
  return query_by_extent(http, layer(http.settings().epi(), 1), extent, "FSR,LAY_CLASS");
}

FeatureCollection heritage(const Http& http, const Extent& extent) {
  return query_by_extent(http, layer(http.settings().epi(), 0), extent, "LAY_CLASS,H_NAME,SIG");
}

// The filter leaves out unnamed roads at the service, before roads_from sees them.
std::vector<Road> roads(const Http& http, const Extent& extent) {
  return roads_from(query_by_extent(http, layer(transport(http.settings()), 5), extent,
                                    "roadnamebase,roadnametype,functionhierarchy,lanecount",
                                    "roadnamebase IS NOT NULL"));
}

RailLines rail_lines(const Http& http, const Extent& extent) {
  return rail_lines_from(
      query_by_extent(http, layer(transport(http.settings()), 7), extent, "railwayname,classsubtype"));
}

std::vector<NamedPoint> train_stations(const Http& http, const Extent& extent) {
  return named_points_from(query_by_extent(http, layer(foi_transport(http.settings()), 1), extent, "generalname"));
}

// Shares its service with complex_points and named_areas; only the layer number and the type field
// tell the three queries apart.
std::vector<NamedPoint> park_points(const Http& http, const Extent& extent) {
  return named_points_from(query_by_extent(http, layer(features_of_interest(http.settings()), 2), extent,
                                           "generalname,generalculturaltype", "generalname IS NOT NULL"));
}

std::vector<NamedPoint> complex_points(const Http& http, const Extent& extent) {
  return named_points_from(query_by_extent(http, layer(features_of_interest(http.settings()), 3), extent,
                                           "generalname,buildingcomplextype", "generalname IS NOT NULL"));
}

std::vector<NamedArea> named_areas(const Http& http, const Extent& extent) {
  return named_areas_from(query_by_extent(http, layer(features_of_interest(http.settings()), 9), extent,
                                          "generalname,generalculturaltype", "generalname IS NOT NULL"));
}

std::vector<Contour> contours(const Http& http, const Extent& extent) {
  return contours_from(query_by_extent(http, layer(elevation(http.settings()), 2), extent, "elevation"));
}

std::vector<Neighbour> neighbour_addresses(const Http& http, const Extent& extent) {
  return neighbours_from(query_by_extent(http, layer(addressing(http.settings()), 1), extent, "housenumber"));
}

FeatureCollection local_government_areas(const Http& http, const Extent& extent) {
  return query_by_extent(http, layer(administrative(http.settings()), 8), extent, "lganame,councilname");
}

SiteControls site_controls(const Http& http, const Point2& point) {
  // Held outside the block of threads, which read it by reference until they are joined.
  const std::string epi = http.settings().epi();
  // One row per query: what to ask, then the slot for its outcome. At most one of answer and stop
  // is filled, and both stay empty when the query failed.
  struct Ask {
    int layer;
    const char* out_fields;
    std::optional<FeatureCollection> answer;
    std::exception_ptr stop;
  };
  // The order of the rows matters, because the answers are picked out below by index: asks[3] is
  // the lot size, though its layer number is 4.
  Ask asks[] = {
      {2, "SYM_CODE,LAY_CLASS,PURPOSE,EPI_NAME,LGA_NAME", {}, {}},
      {5, "MAX_B_H,UNITS", {}, {}},
      {1, "FSR,EPI_NAME", {}, {}},
      {4, "LOT_SIZE,UNITS", {}, {}},
      {0, "LAY_CLASS,H_NAME,SIG", {}, {}},
  };
  {
    // Leaving this block joins the threads, so the rows are complete before they are read below.
    // Each thread writes only to its own row, so no lock is needed, but all five use http at the
    // same time.
    std::vector<std::jthread> pool;
    for (Ask& ask : asks) {
      pool.emplace_back([&http, &epi, &point, &ask] {
        try {
          ask.answer = query_by_point(http, layer(epi, ask.layer), point, ask.out_fields);
        } catch (const core::Stopped&) {
          // An exception that leaves a thread's function ends the program, so a stop is stored
          // here and thrown again on the calling thread.
          ask.stop = std::current_exception();
        } catch (const std::exception&) {
          // A control that cannot be read is left out of the table.
        }
      });
    }
  }
  // A stop outweighs the answers that did arrive. If several rows hold one, the first in table
  // order is thrown.
  for (const Ask& ask : asks) {
    if (ask.stop) std::rethrow_exception(ask.stop);
  }
  const auto first = [](const Ask& ask) { return ask.answer ? first_attributes(*ask.answer) : std::nullopt; };
  ControlAnswers answers;
  answers.zone = first(asks[0]);
  answers.height = first(asks[1]);
  answers.fsr = first(asks[2]);
  answers.lot_size = first(asks[3]);
  // Heritage keeps its whole collection, where the other four controls keep the attributes of the
  // first feature alone. A failed query gives an empty collection here, not an absent value.
  answers.heritage = asks[4].answer ? *asks[4].answer : empty();
  return site_controls_from(answers);
}

}  // namespace quembra::site
