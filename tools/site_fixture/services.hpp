// The services beside the registers: the trip planner's stop finder (keyed),
// the Valhalla isochrone server and the NSW imagery export.
#pragma once

#include <string_view>

#include "routes.hpp"

namespace quembra::site_fixture {

inline constexpr std::string_view STOP_FINDER_PATH = "/tfnsw/v1/tp/coord";
inline constexpr std::string_view ISOCHRONE_PATH = "/valhalla/isochrone";
inline constexpr std::string_view IMAGERY_EXPORT_PATH =
    "/imagery/arcgis/rest/services/public/NSW_Imagery/MapServer/export";

bool is_service_path(std::string_view path);

// The stop finder answers the data set's tfnsw.json locations within the radius
// of the asked point, and 401 unless the key matched. The isochrone server
// answers a square catchment per asked time, longest first, and refuses anything
// but pedestrian polygons. The export answers aerial.jpg as sent, or refuses a
// picture wider than the imagery ceiling.
Answer service_answer(const Incoming& incoming, const DataSet& data, const ServiceScript& script);

}  // namespace quembra::site_fixture
