// The query operation of ArcGIS REST feature and map service layers. Every query
// asks for Esri JSON in WGS 84 (f=json, outSR=4326): some NSW servers refuse the
// GeoJSON form with 503, and whatever a layer is kept in, coordinates arrive as
// longitude and latitude. The answer is turned into GeoJSON-shaped features here.
#pragma once

#include <string>

#include "site/bundles/features.hpp"
#include "site/http/fetch.hpp"
#include "site/http/form.hpp"
#include "site/plane/frames.hpp"

namespace quembra::site {

// No page is asked for at an offset past this, whatever the server's page size.
inline constexpr int MAX_RESULT_OFFSET = 20000;

// Everything intersecting a Web Mercator extent, page by page while the server
// flags more. `extra` parameters are appended unchanged.
FeatureCollection query_by_extent(const Http& http, const std::string& layer_url, const Extent& extent,
                                  const std::string& out_fields = "*", const std::string& where = "1=1",
                                  const Params& extra = {});

// Everything containing one Web Mercator point; one request.
FeatureCollection query_by_point(const Http& http, const std::string& layer_url, const Point2& point,
                                 const std::string& out_fields = "*");

// Everything intersecting a geometry given in longitude and latitude; one request.
FeatureCollection query_by_geometry(const Http& http, const std::string& layer_url,
                                    const nlohmann::ordered_json& geometry, const std::string& geometry_type,
                                    const std::string& out_fields = "*");

// The records matching a where clause, at most `count` of them unless it is 0.
FeatureCollection query_where(const Http& http, const std::string& layer_url, const std::string& where,
                              const std::string& out_fields = "*", int count = 0);

}  // namespace quembra::site
