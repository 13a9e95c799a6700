/*
 * Creates, lists and deletes the result properties of one group through Archicad's JSON commands.
 * The group's name, day tag included, ties the functions together: it is worked out again at each
 * use, so the tag has to stay the same through a run. Creation compares the fixed list of
 * specifications with what the project already holds, makes sure the group exists, sends one
 * request for the missing definitions and reads the project again for the result. No state is kept
 * between calls; the project itself is the record. Unusable answers and refused creations surface
 * as ArchicadError.
 */
#include "archicad/properties.hpp"

#include <algorithm>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "cli/naming.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

// Sent only when the group is created; a group that already exists keeps the description it has.
const char* const GROUP_DESCRIPTION =
    "Direct sunlight hours and ADG assessment written by orvant. Values are only as current as the run that wrote "
    "them -- see Solar Analysis Run.";

// Keeps a missing list ("no") apart from an empty one ("0") in the error text.
std::string count_or_no(const Json* list) { return list ? std::to_string(list->size()) : std::string("no"); }

}  // namespace

// The names double as keys: init_properties looks them up among the group's properties, so
// renaming one here makes the next run create a new property and leave the old one in place. The
// yes/no answers are declared as "string", which gives them an empty default; an apartment not yet
// written therefore shows blank instead of a false "No".
const std::array<PropertySpec, 9> APARTMENT_PROPERTIES = {
    PropertySpec("Living Room Sunlight (h)", "number",
                 "Hours of direct sunlight reaching the living room windows, area-weighted across the sampled window "
                 "area."),
    PropertySpec("Private Open Space Sunlight (h)", "number",
                 "Hours of direct sunlight reaching the private open space. Left undefined where the apartment has "
                 "none."),
    PropertySpec("Governing Sunlight (h)", "number",
                 "The figure the verdict was taken on, after the ruleset's continuity and living-room/open-space "
                 "readings were applied."),
    PropertySpec("Meets Minimum", "string", "Yes when this apartment reaches the ruleset's minimum sunlight hours."),
    PropertySpec("No Direct Sunlight", "string",
                 "Yes when this apartment receives no direct sunlight at all during the assessment window."),
    PropertySpec("Counted in Compliance", "string",
                 "No when the ruleset excludes this apartment from the compliance denominator. Excluded apartments "
                 "still carry their measured hours."),
    PropertySpec("Solar Analysis Note", "string",
                 "Why an apartment was excluded or flagged, where the ruleset gave a reason."),
    PropertySpec("Solar Analysis Ruleset", "string",
                 "The ruleset and version the verdict came from, and the area variant."),
    PropertySpec("Solar Analysis Run", "string",
                 "When these values were written. A value older than the last massing change is stale and must not be "
                 "quoted."),
};

// An empty tag adds no trailing blank, which matters because groups are matched by exact name.
std::string property_group_name() {
  const std::string tag = cli::day();
  return std::string(PROPERTY_GROUP_NAME) + (tag.empty() ? "" : " " + tag);
}

// The type string also goes into the result, so the value's JSON type has to suit it: "number"
// gets the floating -1.0, "integer" the whole -1. A type not named here falls through to empty
// text.
Json default_property_value(const std::string& type) {
  Json value;
  if (type == "area" || type == "angle" || type == "length" || type == "number" || type == "volume") {
    value = NOT_ASSESSED_HOURS;
  } else if (type == "integer") {
    value = -1;
  } else if (type == "boolean") {
    value = false;
  } else {
    value = "";
  }
  return {{"basicDefaultValue", {{"type", type}, {"status", "normal"}, {"value", value}}}};
}

// Missing types show as "?", so the first two places keep their meaning. "read-only" follows the
// editable flag alone: an editable property with an expression shows only "expression", although
// writable() is false for it.
std::string PropertyDetail::describe() const {
  std::vector<std::string> notes = {value_type_.empty() ? "?" : value_type_,
                                    collection_type_.empty() ? "?" : collection_type_};
  if (expression_based_) notes.push_back("expression");
  if (!editable_) notes.push_back("read-only");
  return name_ + "  [" + core::join(notes, ", ") + "]";
}

// A missing list throws instead of counting as an empty project; otherwise init_properties would
// take all nine properties for missing and try to create them again.
std::vector<PropertyDetail> all_properties(ArchicadConnection& connection) {
  const Json answer = connection.run_tapir("GetAllProperties");
  const Json* properties = list_in(answer, "properties");
  if (!properties) throw ArchicadError("GetAllProperties returned no property list: " + answer_text(answer));
  std::vector<PropertyDetail> out;
  for (const Json& p : *properties) {
    const std::string guid = guid_in(p, "propertyId");
    // A row without an identifier cannot be addressed by any later command, so it is left out.
    if (guid.empty()) continue;
    out.emplace_back(guid, text_in(p, "propertyGroupName"), text_in(p, "propertyName"), text_in(p, "propertyType"),
                     flag_in(p, "propertyIsEditable"), text_in(p, "propertyValueType"),
                     text_in(p, "propertyCollectionType"), flag_in(p, "isExpressionBased"));
  }
  return out;
}

// An identifier absent from the result had no usable definition in the answer, while one mapped to
// an empty list has a definition without display values. Callers should look keys up with that
// difference in mind.
std::map<std::string, std::vector<std::string>> enum_values(ArchicadConnection& connection,
                                                            std::span<const std::string> identifiers) {
  std::map<std::string, std::vector<std::string>> out;
  if (identifiers.empty()) return out;
  Json asked = Json::array();
  for (const auto& id : identifiers) asked.push_back({{"propertyId", guid_ref(id)}});
  const Json answer = connection.run_official("API.GetDetailsOfProperties", {{"properties", asked}});
  const Json* definitions = list_in(answer, "propertyDefinitions");
  if (!definitions) throw ArchicadError("GetDetailsOfProperties returned no definitions: " + answer_text(answer));
  for (const Json& row : *definitions) {
    // A row without a definition is skipped, so one identifier that cannot be answered does not
    // cost the others their values.
    if (!row.is_object() || !row.contains("propertyDefinition") || !row["propertyDefinition"].is_object()) continue;
    const Json& definition = row["propertyDefinition"];
    const std::string guid = guid_in(definition, "propertyId");
    if (guid.empty()) continue;
    std::vector<std::string> values;
    if (const Json* possible = list_in(definition, "possibleEnumValues")) {
      for (const Json& entry : *possible) {
        const std::string shown = entry.is_object() && entry.contains("enumValue")
                                      ? text_in(entry["enumValue"], "displayValue")
                                      : "";
        if (!shown.empty()) values.push_back(shown);
      }
    }
    out[guid] = std::move(values);
  }
  return out;
}

// When two properties of the group share a name, emplace keeps the first in Archicad's order. A
// group carrying another day tag does not match, so its properties count as absent here.
std::map<std::string, std::string> existing_properties(ArchicadConnection& connection) {
  const std::string group = property_group_name();
  std::map<std::string, std::string> out;
  for (const auto& p : all_properties(connection)) {
    if (p.group() == group) out.emplace(p.name(), p.identifier());
  }
  return out;
}

std::map<std::string, std::string> property_groups(ArchicadConnection& connection) {
  std::map<std::string, std::string> out;
  const Json ids = connection.run_official("API.GetAllPropertyGroupIds", {{"propertyType", "UserDefined"}});
  const Json* listed = list_in(ids, "propertyGroupIds");
  // With no groups listed there is nothing to ask details for, and the second request is saved.
  if (!listed || listed->empty()) return out;
  const Json answer = connection.run_official("API.GetPropertyGroups", {{"propertyGroupIds", *listed}});
  const Json* groups = list_in(answer, "propertyGroups");
  if (!groups) throw ArchicadError("GetPropertyGroups returned no groups: " + answer_text(answer));
  for (const Json& entry : *groups) {
    if (!entry.is_object() || !entry.contains("propertyGroup")) continue;
    const Json& group = entry["propertyGroup"];
    const std::string guid = guid_in(group, "propertyGroupId");
    const std::string name = text_in(group, "name");
    if (!guid.empty() && !name.empty()) out[name] = guid;  // a later group of the name wins
  }
  return out;
}

// Looks the group up, creates it if absent, and looks again if the creation answer gave no
// identifier. The first lookup goes through property_groups because a group left without
// properties would not show in all_properties, and a second one of the same name would be made.
std::string ensure_property_group(ArchicadConnection& connection) {
  const std::string name = property_group_name();
  if (auto groups = property_groups(connection); groups.count(name)) return groups[name];
  const Json answer = connection.run_tapir(
      "CreatePropertyGroups",
      {{"propertyGroups", {{{"propertyGroup", {{"name", name}, {"description", GROUP_DESCRIPTION}}}}}}});
  const Json* made = list_in(answer, "propertyGroupIds");
  if (made && !made->empty()) {
    const Json& first = made->front();
    // An error row is tested before the identifier is read, so a refusal is reported with
    // Archicad's own message and code and not as a group that fails to appear.
    if (holds_error(first)) {
      throw ArchicadError("Could not create the " + core::quoted(name) + " property group: " +
                          error_message(first, "no message") + " (code " + error_code(first) + ")");
    }
    if (const std::string guid = guid_in(first, "propertyGroupId"); !guid.empty()) return guid;
  }
  // The creation answer held no identifier but no error either, so the project's own list settles
  // whether the group exists.
  if (auto groups = property_groups(connection); groups.count(name)) return groups[name];
  throw ArchicadError("Created the " + core::quoted(name) +
                      " property group but Archicad does not list it, so property definitions have nowhere to go.");
}

// Works in a fixed order: gather classification items, find the missing properties, ensure the
// group, create, then read back. The first two steps change nothing in the project, so a run with
// nothing to do leaves it untouched.
std::map<std::string, std::string> init_properties(ArchicadConnection& connection, const ElementItems& items) {
  // Many elements share a classification item; the set makes each appear once in the availability
  // list. If three zones carry A, A and B, the list holds A and B.
  std::set<std::string> distinct;  // sorted as text
  for (const auto& [element, carried] : items) {
    for (const auto& item : carried) {
      if (!item.empty() && item != NULL_GUID) distinct.insert(item);
    }
  }
  // Checked before any request is sent, and so it also throws when all nine properties already
  // exist.
  if (distinct.empty()) {
    throw ArchicadError(
        "None of the target elements carry a classification, so a custom property cannot be made available to them. "
        "Classify the Zones (select them, then Classification and Properties > Classification) and run this again.");
  }
  const auto existing = existing_properties(connection);
  // Pointers into APARTMENT_PROPERTIES stay valid because the array lives as long as the program.
  // Their order is the order of the request and is used below to put a name to each result.
  std::vector<const PropertySpec*> missing;
  for (const auto& spec : APARTMENT_PROPERTIES) {
    if (!existing.count(spec.name())) missing.push_back(&spec);
  }
  if (missing.empty()) return existing;

  const std::string group = ensure_property_group(connection);
  // One availability list serves all the new definitions.
  Json availability = Json::array();
  for (const auto& item : distinct) availability.push_back({{"classificationItemId", guid_ref(item)}});
  Json definitions = Json::array();
  for (const PropertySpec* spec : missing) {
    definitions.push_back({{"propertyDefinition",
                            {{"name", spec->name()},
                             {"description", spec->description()},
                             {"type", spec->data_type()},
                             {"isEditable", true},
                             {"defaultValue", default_property_value(spec->data_type())},
                             {"availability", availability},
                             {"group", {{"propertyGroupId", guid_ref(group)}}}}}});
  }
  const Json answer = connection.run_tapir("CreatePropertyDefinitions", {{"propertyDefinitions", definitions}});
  const Json* ids = list_in(answer, "propertyIds");
  // Results are matched to specifications by position alone, so a different count would pin errors
  // on the wrong property. With nine definitions sent and eight results back, the message reads
  // "returned 8 results for 9 definitions".
  if (!ids || ids->size() != missing.size()) {
    throw ArchicadError("CreatePropertyDefinitions returned " + count_or_no(ids) + " results for " +
                        std::to_string(missing.size()) + " definitions; the lists must be parallel.");
  }
  // Refusals are collected before throwing, so one message names each refused property with its
  // type and code. Definitions accepted in the same request are not taken back here; the next run
  // finds them through existing_properties and asks only for the rest.
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    const Json& result = (*ids)[i];
    if (result.is_object() && holds_error(result)) {
      problems.push_back(missing[i]->name() + " (" + missing[i]->data_type() +
                         "): " + error_message(result, "unknown error") + " [code " + error_code(result) + "]");
    }
  }
  if (!problems.empty()) {
    std::string message = "Archicad refused to create " + std::to_string(problems.size()) + " of " +
                          std::to_string(missing.size()) + " property definitions in group " +
                          core::quoted(property_group_name()) + " (id " + group + ", availability " +
                          std::to_string(distinct.size()) + " classification items):";
    for (const auto& problem : problems) message += "\n  " + problem;
    throw ArchicadError(message);
  }
  // Read again from the project, so the map holds both the earlier properties and the new ones
  // under the identifiers Archicad lists.
  return existing_properties(connection);
}

// Reaches only the group with the current day tag; properties under another tag stay, and the
// group itself is not deleted by this call. An empty group returns early without sending a
// request.
std::vector<std::string> delete_properties(ArchicadConnection& connection) {
  const auto existing = existing_properties(connection);
  std::vector<std::string> names;
  if (existing.empty()) return names;
  Json ids = Json::array();
  for (const auto& [name, id] : existing) {
    ids.push_back({{"propertyId", guid_ref(id)}});
    names.push_back(name);
  }
  connection.run_tapir("DeletePropertyDefinitions", {{"propertyIds", ids}});
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quembra::archicad
