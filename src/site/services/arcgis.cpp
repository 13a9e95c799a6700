/*
 * Builds the parameters of a layer query, sends them and turns the answer into one feature
 * collection. The three spatial queries share their common parameters through spatial; the where
 * query has no geometry and lists its own. Only the extent query goes on past its first answer, so
 * the others return no more than the server puts in one. Nothing is caught here: a failed request
 * leaves through the caller, and pages already gathered go with it.
 */
#include "site/services/arcgis.hpp"

#include "site/http/get_json.hpp"
#include "site/bundles/json_text.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

const char* const INTERSECTS = "esriSpatialRelIntersects";

// The answer of one request to the layer, labelled with the layer's address.
nlohmann::ordered_json ask(const Http& http, const std::string& layer_url, const Params& params) {
  JsonOptions options;
  options.label = layer_url;
  return get_json(http, layer_url + "/query", params, options);
}

Params spatial(const std::string& where, const std::string& geometry, const std::string& type, const char* in_sr,
               const std::string& out_fields) {
  return {{"f", "json"},          {"outSR", "4326"}, {"where", where},           {"geometry", geometry},
          {"geometryType", type}, {"inSR", in_sr},   {"spatialRel", INTERSECTS}, {"outFields", out_fields}};
}

}  // namespace

FeatureCollection query_by_extent(const Http& http, const std::string& layer_url, const Extent& extent,
                                  const std::string& out_fields, const std::string& where, const Params& extra) {
  const std::string envelope = json_text(extent.esri());
  std::vector<Feature> features;
  int offset = 0;
  while (true) {
    Params params = spatial(where, envelope, "esriGeometryEnvelope", "3857", out_fields);
    params.emplace_back("resultOffset", std::to_string(offset));
    params.insert(params.end(), extra.begin(), extra.end());
    const nlohmann::ordered_json answer = ask(http, layer_url, params);
    std::vector<Feature> page = features_from_answer(answer);
    const int length = static_cast<int>(page.size());
    features.insert(features.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    // An answer that is not an object, or whose flag is missing or not a boolean, counts as the
    // last page.
    const auto flag = answer.is_object() ? answer.find("exceededTransferLimit") : answer.end();
    const bool more = flag != answer.end() && flag->is_boolean() && flag->get<bool>();
    // An empty page ends the loop even when flagged, since the offset would not move and the same
    // page would be asked for again.
    if (!more || length == 0) break;
    offset += length;
    // Checked after the page is kept: with pages of 2000 the last request starts at 20000 and its
    // records still count, 22000 in all.
    if (offset > MAX_RESULT_OFFSET) break;
  }
  return collection_of(std::move(features));
}

FeatureCollection query_by_point(const Http& http, const std::string& layer_url, const Point2& point,
                                 const std::string& out_fields) {
  const ojson geometry = {{"x", point[0]}, {"y", point[1]}, {"spatialReference", {{"wkid", 3857}}}};
  const Params params = spatial("1=1", json_text(geometry), "esriGeometryPoint", "3857", out_fields);
  return collection_of(features_from_answer(ask(http, layer_url, params)));
}

FeatureCollection query_by_geometry(const Http& http, const std::string& layer_url, const ojson& geometry,
                                    const std::string& geometry_type, const std::string& out_fields) {
  const Params params = spatial("1=1", json_text(geometry), geometry_type, "4326", out_fields);
  return collection_of(features_from_answer(ask(http, layer_url, params)));
}

FeatureCollection query_where(const Http& http, const std::string& layer_url, const std::string& where,
                              const std::string& out_fields, int count) {
  Params params = {{"f", "json"}, {"outSR", "4326"}, {"where", where}, {"outFields", out_fields}};
  // With a count of 0 the parameter is left out, so the server's own limit decides how many
  // records come.
  if (count != 0) params.emplace_back("resultRecordCount", std::to_string(count));
  return collection_of(features_from_answer(ask(http, layer_url, params)));
}

}  // namespace quembra::site
