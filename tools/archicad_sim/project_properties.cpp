// Classifications and properties: groups, definitions, availability and the
// value writes Archicad answers item by item.
#include <functional>
#include <set>

#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace {

// Recurses through the children, so the answer nests as deeply as the stored tree. An item without
// children gets an empty array, which ends the recursion.
Json classification_nodes(const Json& items) {
  Json out = Json::array();
  for (const auto& item : items) {
    out.push_back({{"classificationItem",
                    {{"classificationItemId", guid_ref(item["guid"].get<std::string>())},
                     {"id", item.value("id", "")},
                     {"name", item.value("name", "")},
                     {"description", item.value("description", "")},
                     {"children", classification_nodes(item.value("children", Json::array()))}}}});
  }
  return out;
}

// Maps the data type of a request to the value type that all_properties reports: "number" becomes
// "Real". Names not listed here, enumerations included, fall through to "String".
std::string value_type_of(const std::string& data_type) {
  if (data_type == "number") return "Real";
  if (data_type == "integer") return "Integer";
  if (data_type == "boolean") return "Boolean";
  return "String";
}

// A built-in property is there for every element; a custom one for the classifications it lists.
bool available_for(const Json& prop, const Json& e) {
  // A property without a "type" counts as custom. A custom one needs a single guid shared by its
  // availability list and the element's classifications, so an empty list makes it available for
  // no element.
  if (prop.value("type", "Custom") != "Custom") return true;
  for (const auto& item_guid : prop["availability"])
    for (const auto& c : e["classifications"])
      if (item_guid == c) return true;
  return false;
}

}  // namespace

Json Project::classification_systems(const Json&) {
  Json out = Json::array();
  for (const auto& s : f_["classificationSystems"]) {
    // Name and version are read without a fallback, so each stored system must have them; the
    // other texts may be absent.
    out.push_back({{"classificationSystemId", guid_ref(s["guid"].get<std::string>())},
                   {"name", s["name"]},
                   {"description", s.value("description", "")},
                   {"source", s.value("source", "")},
                   {"version", s["version"]},
                   {"date", s.value("date", "2022-01-01")}});
  }
  return {{"classificationSystems", out}};
}

Json Project::classifications_in_system(const Json& p) {
  const std::string guid = guid_in(p, "classificationSystemId");
  for (const auto& s : f_["classificationSystems"])
    if (s["guid"] == guid) return {{"classificationItems", classification_nodes(s["items"])}};
  // An unknown system refuses the whole command, since there is no list of rows in which an error
  // item could stand.
  throw CommandRefusal{BAD_ID, "There is no classification system " + guid + "."};
}

// Every group, the empty ones included: GetAllProperties lists only groups with properties.
Json Project::property_group_ids(const Json& p) {
  const std::string type = p.value("propertyType", "UserDefined");
  Json out = Json::array();
  for (const auto& g : f_["propertyGroups"]) {
    const bool custom = g.value("type", "Custom") == "Custom";
    // Compares two booleans: for "UserDefined" the left side is true and custom groups pass; for
    // any other propertyType it is false and the built-in groups pass.
    if ((type == "UserDefined") == custom) out.push_back({{"propertyGroupId", guid_ref(g["guid"].get<std::string>())}});
  }
  return {{"propertyGroupIds", out}};
}

Json Project::property_groups(const Json& p) {
  Json out = Json::array();
  for (const auto& item : list_in(p, "propertyGroupIds")) {
    const std::string guid = guid_in(item, "propertyGroupId");
    const Json* found = nullptr;
    for (const auto& g : f_["propertyGroups"])
      if (g["guid"] == guid) found = &g;
    // A missing group gets an error item in its own place, so the answer keeps the order and
    // length of the request.
    if (!found) {
      out.push_back(error_item(BAD_ID, "There is no property group " + guid + "."));
      continue;
    }
    out.push_back({{"propertyGroup",
                    {{"propertyGroupId", guid_ref(guid)},
                     {"name", (*found)["name"]},
                     {"description", found->value("description", "")}}}});
  }
  return {{"propertyGroups", out}};
}

Json Project::details_of_properties(const Json& p) {
  Json out = Json::array();
  for (const auto& item : list_in(p, "properties")) {
    const std::string guid = guid_in(item, "propertyId");
    const Json* prop = property(guid);
    if (!prop) {
      out.push_back(error_item(BAD_ID, "There is no property " + guid + "."));
      continue;
    }
    // A property stores just the guid of its group, so the name is looked up here for each
    // property.
    std::string group_name;
    for (const auto& g : f_["propertyGroups"])
      if (g["guid"] == (*prop)["group"]) group_name = g["name"].get<std::string>();
    // "type" in this answer is the data type, such as "string", and not the stored "type" that
    // tells custom from built-in properties.
    Json definition = {
        {"propertyId", guid_ref(guid)},
        {"group", {{"propertyGroupId", guid_ref((*prop)["group"].get<std::string>())}, {"name", group_name}}},
        {"name", (*prop)["name"]},
        {"description", prop->value("description", "")},
        {"type", prop->value("dataType", "string")},
        {"isEditable", prop->value("isEditable", true)}};
    // Copied only when stored, so a reader can tell a property without a default or a choice list
    // from one that has them.
    if (prop->contains("defaultValue")) definition["defaultValue"] = (*prop)["defaultValue"];
    if (prop->contains("possibleEnumValues")) definition["possibleEnumValues"] = (*prop)["possibleEnumValues"];
    out.push_back({{"propertyDefinition", definition}});
  }
  return {{"propertyDefinitions", out}};
}

// Gives one flat row per property with the name of its group joined in, so a group without
// properties leaves no trace here; property_group_ids lists those too.
Json Project::all_properties(const Json&) {
  Json out = Json::array();
  for (const auto& prop : f_["properties"]) {
    std::string group_name;
    for (const auto& g : f_["propertyGroups"])
      if (g["guid"] == prop["group"]) group_name = g["name"].get<std::string>();
    out.push_back({{"propertyId", guid_ref(prop["guid"].get<std::string>())},
                   {"propertyType", prop.value("type", "Custom")},
                   {"propertyGroupName", group_name},
                   {"propertyName", prop["name"]},
                   {"propertyCollectionType", prop.value("collectionType", "Single")},
                   {"propertyValueType", prop.value("valueType", "String")},
                   {"propertyMeasureType", prop.value("measureType", "Default")},
                   {"propertyIsEditable", prop.value("isEditable", true)},
                   {"isExpressionBased", false}});
  }
  return {{"properties", out}};
}

// A name already taken makes a second group of that name, as Archicad does.
Json Project::create_property_groups(const Json& p) {
  Json ids = Json::array();
  for (const auto& item : list_in(p, "propertyGroups")) {
    const Json& g = item["propertyGroup"];
    // The name is not compared with existing groups. The new guid is what tells two groups of the
    // same name apart.
    const std::string guid = new_guid();
    f_["propertyGroups"].push_back(
        {{"guid", guid}, {"name", g["name"]}, {"description", g.value("description", "")}, {"type", "Custom"}});
    ids.push_back({{"propertyGroupId", guid_ref(guid)}});
  }
  return {{"propertyGroupIds", ids}};
}

Json Project::create_property_definitions(const Json& p) {
  Json ids = Json::array();
  for (const auto& item : list_in(p, "propertyDefinitions")) {
    const Json& d = item["propertyDefinition"];
    // A definition without a default value is refused by itself; the other definitions of the
    // request are still created.
    if (!d.contains("defaultValue")) {
      ids.push_back(error_item(BAD_VALUE, "Invalid value: the property definition has no default value."));
      continue;
    }
    std::string group = guid_in(d["group"], "propertyGroupId");
    // The name is used only when no group guid is given. The loop does not stop at a match, so
    // with two groups of the same name the later one gets the property.
    if (group.empty())
      for (const auto& g : f_["propertyGroups"])
        if (g["name"] == d["group"].value("name", "")) group = g["guid"].get<std::string>();
    // Covers both ways in: a guid that no group has, and a name that matched nothing and left
    // group unset.
    bool known = false;
    for (const auto& g : f_["propertyGroups"]) known = known || g["guid"] == group;
    if (!known) {
      ids.push_back(error_item(BAD_PARAMETERS, "The property group does not exist."));
      continue;
    }
    // Stored as bare guid strings, without their wrapping object, because available_for compares
    // them directly with the element's classifications.
    Json availability = Json::array();
    for (const auto& a : list_in(d, "availability")) availability.push_back(guid_in(a, "classificationItemId"));
    const std::string guid = new_guid();
    const std::string data_type = d["type"].get<std::string>();
    // Both forms of the type are kept: "dataType" as sent, for details_of_properties, and
    // "valueType" as mapped, for all_properties. A list of possible values makes it a
    // single-choice enumeration.
    Json prop = {{"guid", guid},
                 {"group", group},
                 {"name", d["name"]},
                 {"description", d.value("description", "")},
                 {"type", "Custom"},
                 {"dataType", data_type},
                 {"valueType", value_type_of(data_type)},
                 {"collectionType", d.contains("possibleEnumValues") ? "SingleChoiceEnumeration" : "Single"},
                 {"measureType", "Default"},
                 {"isEditable", d.value("isEditable", true)},
                 {"defaultValue", d["defaultValue"]},
                 {"availability", availability}};
    if (d.contains("possibleEnumValues")) prop["possibleEnumValues"] = d["possibleEnumValues"];
    f_["properties"].push_back(prop);
    ids.push_back({{"propertyId", guid_ref(guid)}});
  }
  return {{"propertyIds", ids}};
}

Json Project::delete_property_definitions(const Json& p) {
  Json results = Json::array();
  for (const auto& item : list_in(p, "propertyIds")) {
    const std::string guid = guid_in(item, "propertyId");
    Json& all = f_["properties"];
    bool gone = false;
    // A built-in property is left alone and gets the same failure as an unknown guid. Only the
    // definition is erased; values that elements hold under its guid are not touched here.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i]["guid"] == guid && all[i].value("type", "Custom") == "Custom") all.erase(i), gone = true;
    results.push_back(gone ? ok() : failed(BAD_ID, "There is no custom property " + guid + "."));
  }
  return {{"executionResults", results}};
}

// Per value: an access refusal on locked layers, locked or hotlinked elements;
// an empty result where the property is not available for the element's
// classification; and once an element has failed, Tapir keeps its error, so
// the element's later values fail alike.
Json Project::set_property_values(const Json& p) {
  Json results = Json::array();
  // Keyed by element and alive for this one request. If an element's first value names a missing
  // property and its second a good one, both answer that the property does not exist and neither
  // is written.
  std::map<std::string, Json> failed_before;
  for (const auto& item : list_in(p, "elementPropertyValues")) {
    const std::string guid = guid_in(item, "elementId");
    if (auto it = failed_before.find(guid); it != failed_before.end()) {
      results.push_back(it->second);
      continue;
    }
    Json* e = element(guid);
    const Json* prop = property(guid_in(item, "propertyId"));
    Json result;
    // The order of the checks decides which error is kept: missing element, access, missing
    // property, availability, then editability. A locked element therefore reports the access
    // refusal even when the property is unknown too.
    if (!e) {
      result = failed(BAD_ID, "The element does not exist.");
    } else if (e->value("locked", false) || e->value("hotlinked", false) ||
               layer_state(*layer_by_index((*e)["layer"].get<long long>())).value("isLocked", false)) {
      result = failed(NO_ACCESS_RIGHT, "No access right to the element.");
    } else if (!prop) {
      result = failed(BAD_ID, "The property does not exist.");
    } else {
      if (!available_for(*prop, *e)) {
        // Left through continue, so this empty result is not remembered as a failure and the
        // element's later values are still tried.
        results.push_back(Json::object());
        continue;
      }
      if (!prop->value("isEditable", true)) {
        result = failed(BAD_VALUE, "The property is not editable.");
      } else {
        const std::string value = item["propertyValue"]["value"].get<std::string>();
        // The built-in "Element ID" is held in the element's own field, not among its property
        // values. A custom property of the same name is stored under its guid like the others, and
        // property_values has to make the same distinction.
        if ((*prop)["name"] == "Element ID" && prop->value("type", "Custom") != "Custom") (*e)["elementId"] = value;
        else (*e)["properties"][(*prop)["guid"].get<std::string>()] = value;
        result = ok();
      }
    }
    if (!result.value("success", true)) failed_before[guid] = result;
    results.push_back(result);
  }
  return {{"executionResults", results}};
}

// Each element's values in the order asked, as their display text: what was
// written, else the definition's default; an error item where the element or
// the property is missing or the property is not available for the element.
Json Project::property_values(const Json& p) {
  // Digs through defaultValue, basicDefaultValue and value, each of which may be absent. A string
  // is returned as it is and other values as JSON text, so the number 2.5 becomes "2.5".
  const auto default_text = [](const Json& prop) {
    const Json value =
        prop.value("defaultValue", Json::object()).value("basicDefaultValue", Json::object()).value("value", Json(""));
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
  };
  Json rows = Json::array();
  for (const auto& item : list_in(p, "elements")) {
    const Json* e = element(guid_in(item, "elementId"));
    // A missing element gets one error item in place of its whole row, while a missing or
    // unavailable property spoils just its own cell.
    if (!e) {
      rows.push_back(error_item(BAD_ID, "The element does not exist."));
      continue;
    }
    Json values = Json::array();
    for (const auto& wanted : list_in(p, "properties")) {
      const Json* prop = property(guid_in(wanted, "propertyId"));
      if (!prop) {
        values.push_back(error_item(BAD_ID, "The property does not exist."));
        continue;
      }
      // Reading an unavailable property is an error, whereas set_property_values answers a write
      // to it with an empty result.
      if (!available_for(*prop, *e)) {
        values.push_back(error_item(BAD_VALUE, "The property is not available for the element."));
        continue;
      }
      std::string text;
      if ((*prop)["name"] == "Element ID" && prop->value("type", "Custom") != "Custom") {
        text = e->value("elementId", "");
      } else {
        const Json held = e->value("properties", Json::object());
        const std::string key = (*prop)["guid"].get<std::string>();
        // Only a stored string counts as written; anything else falls back to the definition's
        // default.
        text = held.contains(key) && held[key].is_string() ? held[key].get<std::string>() : default_text(*prop);
      }
      values.push_back({{"propertyValue", {{"value", text}}}});
    }
    rows.push_back({{"propertyValues", values}});
  }
  return {{"propertyValuesForElements", rows}};
}

}  // namespace quembra::archicad_sim
