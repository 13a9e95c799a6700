// Attribute commands: layers (whose state belongs to the current database),
// layer combinations, zone categories, pen tables and plain attributes.
#include <algorithm>

#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace {

// Null means a type without a store. Callers must test it before using it as a key: a listing then
// comes back empty, and a deletion reports failure.
const char* store_of(const std::string& type) {
  if (type == "Layer") return "layers";
  if (type == "LayerCombination") return "layerCombinations";
  if (type == "ZoneCategory") return "zoneCategories";
  if (type == "PenTable") return "penTables";
  if (type == "Surface") return "surfaces";
  if (type == "BuildingMaterial") return "buildingMaterials";
  if (type == "Fill") return "fills";
  if (type == "Line") return "lineTypes";
  return nullptr;
}

Json attribute_ref(const std::string& guid) { return {{"attributeId", guid_ref(guid)}}; }

// Gaps are not filled: indexes 1, 2 and 5 give 6, and an empty list gives 1. If the highest entry
// has been deleted, its number is handed out again.
long long next_index(const Json& list) {
  long long top = 0;
  for (const auto& a : list) top = std::max(top, a.value("index", 0LL));
  return top + 1;
}

}  // namespace

Json Project::attributes_by_type(const Json& p) {
  Json out = Json::array();
  // Both conditions guard the access below, since indexing the tree with an absent key would add a
  // null entry to the project.
  if (const char* store = store_of(p["attributeType"].get<std::string>()); store && f_.contains(store)) {
    for (const auto& a : f_[store])
      out.push_back(
          {{"attributeId", guid_ref(a["guid"].get<std::string>())}, {"index", a["index"]}, {"name", a["name"]}});
  }
  return {{"attributes", out}};
}

Json Project::layers(const Json& p) {
  Json rows = Json::array();
  for (const auto& item : list_in(p, "attributeIds")) {
    const Json* layer = layer_by_guid(guid_in(item, "attributeId"));
    // Each item adds exactly one row, so the row count is also the item's position in the request.
    // With position 1 set, the second layer asked for answers an error if it exists; an unknown
    // one falls through to the missing-id error.
    if (layer && item_errors_.count(rows.size())) {
      rows.push_back(error_item(COMMAND_FAILED, "The layer could not be read."));
      continue;
    }
    if (!layer) {
      rows.push_back(error_item(BAD_ID, "There is no layer with this id."));
      continue;
    }
    // Reading through layer_state makes the answer depend on the current database: on a sheet its
    // own overrides show, elsewhere the layer's stored values.
    const Json state = layer_state(*layer);
    Json row = {{"attributeId", guid_ref(state["guid"].get<std::string>())},
                {"index", state["index"]},
                {"name", state["name"]}};
    for (const char* field : {"isHidden", "isLocked", "isWireframe", "intersectionGroupNr"}) {
      // Without a fields list all four are sent, and an empty list sends none of them. Id, index
      // and name are in the row either way.
      bool wanted = !p.contains("fields");
      for (const auto& f : list_in(p, "fields")) wanted = wanted || f == field;
      if (wanted) row[field] = state[field];
    }
    rows.push_back(row);
  }
  return {{"layers", rows}};
}

// With overwriteExisting the layer named exactly is rewritten whole: fields not
// sent go back to their defaults. On a sheet the write lands in the sheet's own
// state and is gone at the next switch.
Json Project::create_layers(const Json& p) {
  Json ids = Json::array();
  const bool overwrite = p.value("overwriteExisting", false);
  for (const auto& item : list_in(p, "layerDataArray")) {
    const std::string name = item["name"].get<std::string>();
    // The search is repeated for each item because adding a layer can move the array's elements.
    // It also lets a later item find a layer made earlier in the same request.
    Json* existing = nullptr;
    for (auto& l : f_["layers"])
      if (l["name"] == name) existing = &l;
    // This comes before the overwrite check, so an existing name reports success even without
    // overwriteExisting. New names are still created.
    if (existing && noop_.count("CreateLayers")) {
      ids.push_back(attribute_ref((*existing)["guid"].get<std::string>()));  // success, and nothing changed
      continue;
    }
    if (existing && !overwrite) {
      ids.push_back(error_item(BAD_PARAMETERS, "A layer named " + name + " already exists."));
      continue;
    }
    const Json state = {{"isHidden", item.value("isHidden", false)},
                        {"isLocked", item.value("isLocked", false)},
                        {"isWireframe", item.value("isWireframe", false)},
                        {"intersectionGroupNr", item.value("intersectionGroupNr", 1)}};
    if (existing) {
      const std::string guid = (*existing)["guid"].get<std::string>();
      // An entry in the overlay means a sheet is current, and the layer's stored values stay
      // untouched. Replacing the entry whole also drops what the sheet's layer combination had
      // set.
      if (overlay_.contains(guid)) overlay_[guid] = state;
      else
        for (const auto& [k, v] : state.items()) (*existing)[k] = v;
      ids.push_back(attribute_ref(guid));
      continue;
    }
    Json layer = {{"index", next_index(f_["layers"])}, {"guid", new_guid()}, {"name", name}};
    for (const auto& [k, v] : state.items()) layer[k] = v;
    f_["layers"].push_back(layer);
    // A non-empty overlay stands for a current sheet. The new layer's values are stored on the
    // layer itself and outlast the switch, but the empty entry sends later overwrites on this
    // sheet to the overlay.
    if (!overlay_.empty()) overlay_[layer["guid"].get<std::string>()] = Json::object();
    ids.push_back(attribute_ref(layer["guid"].get<std::string>()));
  }
  return {{"attributeIds", ids}};
}

Json Project::layer_combinations(const Json& p) {
  Json rows = Json::array();
  for (const auto& item : list_in(p, "attributes")) {
    const std::string guid = guid_in(item, "attributeId");
    const Json* found = nullptr;
    for (const auto& c : f_["layerCombinations"])
      if (c["guid"] == guid) found = &c;
    if (!found) {
      rows.push_back(error_item(BAD_ID, "There is no layer combination with this id."));
      continue;
    }
    Json layers = Json::array();
    // The rows follow the project's layers and not the stored map. A layer added after the
    // combination therefore appears with defaults, visible, unlocked and in group 1, and one
    // deleted since is left out.
    for (const auto& layer : f_["layers"]) {
      const std::string g = layer["guid"].get<std::string>();
      const Json s = (*found)["layers"].value(g, Json::object());
      layers.push_back({{"attributeId", guid_ref(g)},
                        {"isHidden", s.value("isHidden", false)},
                        {"isLocked", s.value("isLocked", false)},
                        {"isWireframe", s.value("isWireframe", false)},
                        {"intersectionGroupNr", s.value("intersectionGroupNr", 1)}});
    }
    rows.push_back({{"layerCombination",
                     {{"attributeId", guid_ref(guid)},
                      {"attributeIndex", (*found)["index"]},
                      {"name", (*found)["name"]},
                      {"layers", layers}}}});
  }
  return {{"layerCombinations", rows}};
}

Json Project::create_layer_combinations(const Json& p) {
  Json ids = Json::array();
  const bool overwrite = p.value("overwriteExisting", false);
  for (const auto& item : list_in(p, "layerCombinationDataArray")) {
    const std::string name = item["name"].get<std::string>();
    Json* existing = nullptr;
    for (auto& c : f_["layerCombinations"])
      if (c["name"] == name) existing = &c;
    if (existing && !overwrite) {
      ids.push_back(error_item(BAD_PARAMETERS, "A layer combination named " + name + " already exists."));
      continue;
    }
    Json layers = Json::object();
    for (const auto& l : list_in(item, "layers")) {
      Json s = l;
      // The id becomes the key and must leave the state, because enter copies these members into
      // the overlay and layer_state would merge the id into the layer. If a layer is listed twice,
      // the last entry stands.
      s.erase("attributeId");
      layers[guid_in(l, "attributeId")] = s;
    }
    // Overwriting keeps the index and GUID but replaces the whole layer map, so layers not sent
    // lose their stored state. A sheet already current keeps the states it copied until it is
    // entered again.
    if (existing) {
      (*existing)["layers"] = layers;
      ids.push_back(attribute_ref((*existing)["guid"].get<std::string>()));
      continue;
    }
    const std::string guid = new_guid();
    f_["layerCombinations"].push_back(
        {{"index", next_index(f_["layerCombinations"])}, {"guid", guid}, {"name", name}, {"layers", layers}});
    ids.push_back(attribute_ref(guid));
  }
  return {{"attributeIds", ids}};
}

// Layer combinations cannot be deleted through the API; other attributes go.
Json Project::delete_attributes(const Json& p) {
  Json results = Json::array();
  for (const auto& item : list_in(p, "attributesToDelete")) {
    const std::string type = item["attributeType"].get<std::string>();
    const std::string guid = guid_in(item["attributeId"], "attributeId");
    const char* store = store_of(type);
    // The refusal has to come before the deletion below, since store_of does know this type and
    // the combination would otherwise be erased.
    if (type == "LayerCombination") {
      results.push_back(failed(BAD_PARAMETERS, "Layer combinations cannot be deleted."));
      continue;
    }
    bool gone = false;
    if (store && f_.contains(store)) {
      Json& list = f_[store];
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]["guid"] == guid) list.erase(i), gone = true;
    }
    // An unknown type and an unknown id give the same failure. Combinations may still mention a
    // deleted layer, which layer_combinations passes over.
    results.push_back(gone ? ok() : failed(BAD_ID, "There is no such attribute."));
  }
  return {{"executionResults", results}};
}

Json Project::create_plain_attributes(const Json& p, const std::string& list, const std::string& store) {
  Json ids = Json::array();
  // The store is made on first use, so a fixture need not list surfaces or building materials.
  if (!f_.contains(store)) f_[store] = Json::array();
  const bool overwrite = p.value("overwriteExisting", false);
  for (const auto& item : list_in(p, list.c_str())) {
    // Overwriting by name keeps the attribute's index and GUID.
    Json* same = nullptr;
    // Names are compared only when overwriting. Without the flag a second attribute of the same
    // name is added with its own index and GUID, where create_layers would refuse it.
    for (auto& a : f_[store])
      if (overwrite && a.value("name", "") == item.value("name", "")) same = &a;
    if (same) {
      (*same)["data"] = item;
      ids.push_back(attribute_ref((*same)["guid"].get<std::string>()));
      continue;
    }
    const std::string guid = new_guid();
    // The request item is kept whole under data, and a missing name is stored as an empty string.
    f_[store].push_back(
        {{"index", next_index(f_[store])}, {"guid", guid}, {"name", item.value("name", "")}, {"data", item}});
    ids.push_back(attribute_ref(guid));
  }
  return {{"attributeIds", ids}};
}

Json Project::pen_tables(const Json& p) {
  Json rows = Json::array();
  for (const auto& item : list_in(p, "attributeIds")) {
    const std::string guid = guid_in(item, "attributeId");
    const Json* found = nullptr;
    for (const auto& t : f_["penTables"])
      if (t["guid"] == guid) found = &t;
    if (!found) {
      rows.push_back(error_item(BAD_ID, "There is no pen table with this id."));
      continue;
    }
    Json row = {{"attributeId", guid_ref(guid)}, {"index", (*found)["index"]}, {"name", (*found)["name"]}};
    // Null means that no selection was sent and every field is wanted.
    const Json* fields = p.contains("fields") ? &p["fields"] : nullptr;
    for (const char* field : {"isActiveForModel", "isActiveForLayout", "pens"}) {
      const bool asked = !fields || std::find(fields->begin(), fields->end(), Json(field)) != fields->end();
      // A field that the pen table does not hold is left out of the row, even when asked for by
      // name.
      if (asked && found->contains(field)) row[field] = (*found)[field];
    }
    rows.push_back(row);
  }
  return {{"penTables", rows}};
}

}  // namespace quembra::archicad_sim
