#include "studies/drawing/drawing_layers.hpp"

#include <functional>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "cli/naming.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::archicad {

namespace {

// The layer's visibility; one that cannot be read is taken as shown and unlocked.
LayerState with_visibility(ArchicadConnection& connection, const std::string& guid, const std::string& name,
                           int index) {
  try {
    const Json answer = connection.run_tapir("GetLayers",
                                             {{"attributeIds", Json::array({{{"attributeId", guid_ref(guid)}}})}});
    const Json* rows = list_in(answer, "layers");
    if (rows && !rows->empty()) {
      const Json& first = rows->front();
      const Json& row = first.is_object() && first.contains("layerAttribute") ? first["layerAttribute"] : first;
      if (row.is_object() && !holds_error(row)) {
        const int group = row.contains("intersectionGroupNr") && row["intersectionGroupNr"].is_number()
                              ? row["intersectionGroupNr"].get<int>()
                              : 1;
        const std::string own = text_in(row, "name");
        return {guid,
                own.empty() ? name : own,
                flag_in(row, "isHidden"),
                flag_in(row, "isLocked"),
                index,
                flag_in(row, "isWireframe"),
                group};
      }
    }
  } catch (const ArchicadError&) {
  }
  return {guid, name, false, false, index};
}

Json layer_entry(const std::string& name) { return {{"name", name}, {"isHidden", false}, {"isLocked", false}}; }

// The first listed layer that `wanted` accepts, with its visibility.
std::optional<LayerState> first_layer(ArchicadConnection& connection, const std::function<bool(const Json&)>& wanted) {
  const Json listed = connection.run_tapir("GetAttributesByType", {{"attributeType", "Layer"}});
  const Json* attributes = list_in(listed, "attributes");
  if (!attributes) throw ArchicadError("GetAttributesByType returned no layer list: " + answer_text(listed));
  for (const Json& a : *attributes) {
    const std::string guid = guid_in(a, "attributeId");
    if (guid.empty() || !a.contains("index") || !a["index"].is_number() || !wanted(a)) continue;
    return with_visibility(connection, guid, text_in(a, "name"), a["index"].get<int>());
  }
  return std::nullopt;
}

}  // namespace

std::optional<LayerState> find_layer(ArchicadConnection& connection, const std::string& name) {
  const std::string folded = ingest::case_fold(name);
  return first_layer(connection, [&](const Json& a) { return ingest::case_fold(text_in(a, "name")) == folded; });
}

std::optional<LayerState> layer_at(ArchicadConnection& connection, int index) {
  return first_layer(connection, [&](const Json& a) { return a["index"].get<double>() == index; });
}

LayerState ensure_layer(ArchicadConnection& connection, const std::string& name) {
  if (const auto found = find_layer(connection, name)) {
    if (!found->invisible()) return *found;
    Json entry = layer_entry(found->name());
    entry["isWireframe"] = found->wireframe();
    entry["intersectionGroupNr"] = found->intersection_group();
    connection.run_tapir("CreateLayers", {{"layerDataArray", Json::array({entry})}, {"overwriteExisting", true}});
    return find_layer(connection, name).value_or(*found);
  }
  connection.run_tapir("CreateLayers",
                       {{"layerDataArray", Json::array({layer_entry(name)})}, {"overwriteExisting", false}});
  note_layer_made(name);
  if (const auto made = find_layer(connection, name)) return *made;
  throw ArchicadError(
      "Created layer " + core::quoted(name) +
      " but Archicad does not list it. Drawing cannot continue without a layer index to place fills on.");
}

std::vector<std::string> hidden_layers(ArchicadConnection& connection, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names)
    if (const auto found = find_layer(connection, name); found && found->hidden()) out.push_back(name);
  return out;
}

int clear_layer(ArchicadConnection& connection, int layer_index) {
  Json doomed = Json::array();
  for (const char* type : {"Hatch", "Text", "PolyLine"}) {
    const Json listed = connection.run_tapir("GetElementsByType", {{"elementType", type}});
    const Json* elements = list_in(listed, "elements");
    if (!elements || elements->empty()) continue;
    const Json answer = connection.run_tapir("GetDetailsOfElements", {{"elements", *elements}});
    const Json* rows = list_in(answer, "detailsOfElements");
    if (!rows || rows->size() != elements->size())
      throw ArchicadError(std::string("GetDetailsOfElements returned a list of a different length to the ") + type +
                          " list, so the previous run's elements cannot be identified safely and will not be deleted.");
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const Json& row = (*rows)[i];
      if (row.is_object() && row.contains("layerIndex") && row["layerIndex"].is_number() &&
          row["layerIndex"].get<double>() == layer_index)
        doomed.push_back((*elements)[i]);
    }
  }
  if (!doomed.empty()) connection.run_tapir("DeleteElements", {{"elements", doomed}});
  return static_cast<int>(doomed.size());
}

}  // namespace quembra::archicad
