// The ArcGIS REST layers of a data set: the query operation on every layer the
// site data read, answering Esri JSON in longitude and latitude the way the NSW
// servers do, faults included (f=geojson refused with 503, a bad query answered
// 200 with an "error" object).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "routes.hpp"

namespace quembra::site_fixture {

// Whether the path is a layer's query operation ("<layer>/query").
bool is_arcgis_query(std::string_view path);

// The answer of "<layer>/query" from arcgis.json's {"layers": {"<layer path>":
// {"features": [...], "page_size": n, "endless": true}}}.
Answer arcgis_answer(const Incoming& incoming, const nlohmann::json& layers);

// The where clauses the site data send: 1=1, =, LIKE, NOT LIKE (% and _), IS NOT
// NULL and IS NULL, joined by AND, literals with doubled quotes. Throws
// std::invalid_argument for anything else, OR included.
bool where_matches(const std::string& where, const nlohmann::json& attributes);

}  // namespace quembra::site_fixture
