/*
 * Finds, makes, reveals and empties the layers that drawings go on. Layer lookups go through
 * `first_layer`, which scans the project's layer list and then asks for the visibility of the one
 * match. `ensure_layer` builds on this to return a layer with its index, and `clear_layer` uses
 * such an index to delete earlier elements.
 */
#include "studies/drawing/drawing_layers.hpp"

#include <functional>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "cli/naming.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::studies {

namespace {

// The layer's visibility; one that cannot be read is taken as shown and unlocked.
archicad::LayerState with_visibility(archicad::ArchicadConnection& connection, const std::string& guid,
                                     const std::string& name, int index) {
  try {
    const archicad::Json answer = connection.run_tapir(
        "GetLayers", {{"attributeIds", archicad::Json::array({{{"attributeId", archicad::guid_ref(guid)}}})}});
    const archicad::Json* rows = archicad::list_in(answer, "layers");
    if (rows && !rows->empty()) {
      const archicad::Json& first = rows->front();
      // The row is accepted either wrapped in `layerAttribute` or bare.
      const archicad::Json& row = first.is_object() && first.contains("layerAttribute") ? first["layerAttribute"]
                                                                                        : first;
      // An error row falls through to the default at the end, like an empty answer or a caught
      // exception.
      if (row.is_object() && !archicad::holds_error(row)) {
        const int group = row.contains("intersectionGroupNr") && row["intersectionGroupNr"].is_number()
                              ? row["intersectionGroupNr"].get<int>()
                              : 1;
        // The project's own spelling is preferred, with the listed name as the fallback.
        const std::string own = archicad::text_in(row, "name");
        return {guid,
                own.empty() ? name : own,
                archicad::flag_in(row, "isHidden"),
                archicad::flag_in(row, "isLocked"),
                index,
                archicad::flag_in(row, "isWireframe"),
                group};
      }
    }
  } catch (const archicad::ArchicadError&) {
  }
  return {guid, name, false, false, index};
}

// A layer that is shown and unlocked; used both for a new layer and to reveal an existing one.
archicad::Json layer_entry(const std::string& name) {
  return {{"name", name}, {"isHidden", false}, {"isLocked", false}};
}

// The first listed layer that `wanted` accepts, with its visibility.
std::optional<archicad::LayerState> first_layer(archicad::ArchicadConnection& connection,
                                                const std::function<bool(const archicad::Json&)>& wanted) {
  // An error here is not caught, unlike in `with_visibility`: a list that cannot be read must not
  // pass for a missing layer, or `ensure_layer` would go on to create one.
  const archicad::Json listed = connection.run_tapir("GetAttributesByType", {{"attributeType", "Layer"}});
  const archicad::Json* attributes = archicad::list_in(listed, "attributes");
  if (!attributes)
    throw archicad::ArchicadError("GetAttributesByType returned no layer list: " + archicad::answer_text(listed));
  for (const archicad::Json& a : *attributes) {
    const std::string guid = archicad::guid_in(a, "attributeId");
    // `wanted` runs last, after the index is known to be a number, so `layer_at` can read the
    // index without checking it.
    if (guid.empty() || !a.contains("index") || !a["index"].is_number() || !wanted(a)) continue;
    // Visibility costs a further request, so it is fetched for the matching layer alone.
    return with_visibility(connection, guid, archicad::text_in(a, "name"), a["index"].get<int>());
  }
  return std::nullopt;
}

}  // namespace

std::optional<archicad::LayerState> find_layer(archicad::ArchicadConnection& connection, const std::string& name) {
  // Names are compared case folded, so "PLANS" finds a layer listed as "Plans".
  const std::string folded = ingest::case_fold(name);
  return first_layer(
      connection, [&](const archicad::Json& a) { return ingest::case_fold(archicad::text_in(a, "name")) == folded; });
}

std::optional<archicad::LayerState> layer_at(archicad::ArchicadConnection& connection, int index) {
  return first_layer(connection, [&](const archicad::Json& a) { return a["index"].get<double>() == index; });
}

archicad::LayerState ensure_layer(archicad::ArchicadConnection& connection, const std::string& name) {
  if (const auto found = find_layer(connection, name)) {
    if (!found->invisible()) return *found;
    // Uses the name the project has, not the one asked for, so a request for "plans" does not
    // respell "Plans".
    archicad::Json entry = layer_entry(found->name());
    // The request below overwrites the layer, so its present wireframe setting and intersection
    // group are sent back with it.
    entry["isWireframe"] = found->wireframe();
    entry["intersectionGroupNr"] = found->intersection_group();
    connection.run_tapir("CreateLayers",
                         {{"layerDataArray", archicad::Json::array({entry})}, {"overwriteExisting", true}});
    // Looks the layer up again so the caller gets its state after the change; if it is no longer
    // found, the earlier state is returned.
    return find_layer(connection, name).value_or(*found);
  }
  connection.run_tapir("CreateLayers",
                       {{"layerDataArray", archicad::Json::array({layer_entry(name)})}, {"overwriteExisting", false}});
  cli::note_layer_made(name);
  // The index is taken from the project's list, so the new layer has to be looked up before it can
  // be used.
  if (const auto made = find_layer(connection, name)) return *made;
  throw archicad::ArchicadError(
      "Created layer " + core::quoted(name) +
      " but Archicad does not list it. Drawing cannot continue without a layer index to place fills on.");
}

std::vector<std::string> hidden_layers(archicad::ArchicadConnection& connection,
                                       const std::vector<std::string>& names) {
  std::vector<std::string> out;
  // A name with no layer is left out, the same as a visible one; hidden layers are returned in the
  // caller's spelling.
  for (const std::string& name : names)
    if (const auto found = find_layer(connection, name); found && found->hidden()) out.push_back(name);
  return out;
}

// Deletes every fill, text and polyline found on the layer, whoever drew it, so the layer should
// hold nothing else worth keeping. Elements of all three types are gathered before the single
// delete, so an error while reading a later type leaves everything in place.
int clear_layer(archicad::ArchicadConnection& connection, int layer_index) {
  archicad::Json doomed = archicad::Json::array();
  for (const char* type : {"Hatch", "Text", "PolyLine"}) {
    const archicad::Json listed = connection.run_tapir("GetElementsByType", {{"elementType", type}});
    const archicad::Json* elements = archicad::list_in(listed, "elements");
    if (!elements || elements->empty()) continue;
    const archicad::Json answer = connection.run_tapir("GetDetailsOfElements", {{"elements", *elements}});
    const archicad::Json* rows = archicad::list_in(answer, "detailsOfElements");
    // Details are matched to elements by position alone, so with lists of 10 and 9 the wrong
    // element could be deleted.
    if (!rows || rows->size() != elements->size())
      throw archicad::ArchicadError(
          std::string("GetDetailsOfElements returned a list of a different length to the ") + type +
          " list, so the previous run's elements cannot be identified safely and will not be deleted.");
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const archicad::Json& row = (*rows)[i];
      // An element whose row has no numeric layer index is kept.
      if (row.is_object() && row.contains("layerIndex") && row["layerIndex"].is_number() &&
          row["layerIndex"].get<double>() == layer_index)
        doomed.push_back((*elements)[i]);
    }
  }
  // With nothing gathered no request is sent, and the count returned is 0.
  if (!doomed.empty()) connection.run_tapir("DeleteElements", {{"elements", doomed}});
  return static_cast<int>(doomed.size());
}

}  // namespace quembra::studies
