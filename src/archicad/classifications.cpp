/*
 * Reads the classification systems of the open project, names their items and finds which items
 * given elements carry. The listing of systems is the starting point for all three public
 * functions: its GUIDs are what the later requests are made with. Names come from one further
 * request per system, walked as a tree, while the items of elements come from a single request
 * covering all elements and systems. A missing listing is an error where the GUIDs are required
 * and an empty map where names are merely looked up.
 */
#include "archicad/classifications.hpp"

#include <functional>

#include "archicad/answer_text.hpp"
#include "archicad/element_reading.hpp"

namespace quembra::archicad {

namespace {

// The item GUID of one `classificationIds` entry, bare or wrapped under
// `classificationId` (the published form and actual answers differ).
std::optional<std::string> item_of(const Json& entry) {
  // Every way an entry can fail to name a real item ends in nullopt, so the caller just skips it
  // and the other entries of the element still count.
  if (!readable_row(entry)) return std::nullopt;
  // The contains test has to come first: operator[] on a const Json requires the key to exist.
  const Json& inner = entry.contains("classificationId") && entry["classificationId"].is_object()
                          ? entry["classificationId"]
                          : entry;
  const auto guid = guid_member(inner, "classificationItemId");
  if (!guid || guid->empty() || *guid == NULL_GUID) return std::nullopt;
  return guid;
}

Json systems_answer(ArchicadConnection& connection) {
  return connection.run_official("API.GetAllClassificationSystems");
}

bool lists_systems(const Json& answer) {
  return answer.is_object() && answer.contains("classificationSystems") && answer["classificationSystems"].is_array();
}

}  // namespace

std::vector<std::string> classification_system_ids(ArchicadConnection& connection) {
  const Json answer = systems_answer(connection);
  if (!lists_systems(answer))
    throw ArchicadError("GetAllClassificationSystems returned no systems: " + answer_text(answer));
  std::vector<std::string> out;
  // A system without a readable GUID is left out, so the list can be empty even though the answer
  // was well formed.
  for (const Json& s : answer["classificationSystems"])
    if (const auto guid = guid_member(s, "classificationSystemId")) out.push_back(*guid);
  return out;
}

std::map<std::string, std::string> classification_item_names(ArchicadConnection& connection) {
  std::map<std::string, std::string> out;
  const Json answer = systems_answer(connection);
  if (!lists_systems(answer)) return out;
  for (const Json& system : answer["classificationSystems"]) {
    const auto system_guid = guid_member(system, "classificationSystemId");
    if (!system_guid) continue;
    const std::string system_name = system.contains("name") && system["name"].is_string()
                                        ? system["name"].get<std::string>()
                                        : "?";
    const Json items = connection.run_official("API.GetAllClassificationsInSystem",
                                               {{"classificationSystemId", {{"guid", *system_guid}}}});
    // Depth first: elements are normally classified against a leaf.
    std::function<void(const Json&)> walk = [&](const Json& entries) {
      if (!entries.is_array()) return;
      for (const Json& entry : entries) {
        // Skipping an entry here skips its children as well. An item that merely lacks a GUID gets
        // no name, but its children are still walked.
        if (!entry.is_object() || !entry.contains("classificationItem") || !entry["classificationItem"].is_object())
          continue;
        const Json& item = entry["classificationItem"];
        if (const auto guid = guid_member(item, "classificationItemId")) {
          // The joining space is there even when id and name are both empty, so the label is
          // stripped before it is tested. With system "A", id "01" and name "Wall" the entry reads
          // "A / 01 Wall".
          const std::string label = stripped(text_member(item, "id") + " " + text_member(item, "name"));
          out[*guid] = system_name + " / " + (label.empty() ? "(unnamed)" : label);
        }
        // Children are accepted inside the item or beside it; when both are present, those inside
        // the item win.
        if (item.contains("children")) walk(item["children"]);
        else if (entry.contains("children")) walk(entry["children"]);
      }
    };
    if (items.is_object() && items.contains("classificationItems")) walk(items["classificationItems"]);
  }
  return out;
}

ElementItems classification_items_of(ArchicadConnection& connection, std::span<const std::string> guids) {
  ElementItems out;
  // Returns before any request, so with no elements a project without classification systems
  // raises no error.
  if (guids.empty()) return out;
  const std::vector<std::string> systems = classification_system_ids(connection);
  if (systems.empty()) {
    throw ArchicadError(
        "The project has no classification systems, so a custom property cannot be made available to anything. Load a "
        "classification system (Options > Classification Manager) and classify the Zones.");
  }
  Json system_ids = Json::array();
  for (const std::string& s : systems) system_ids.push_back({{"classificationSystemId", {{"guid", s}}}});
  const Json answer = connection.run_tapir("GetClassificationsOfElements",
                                           {{"elements", element_ids(guids)}, {"classificationSystemIds", system_ids}});
  if (!answer.is_object() || !answer.contains("elementClassifications") ||
      !answer["elementClassifications"].is_array()) {
    throw ArchicadError("GetClassificationsOfElements returned no result: " + answer_text(answer));
  }
  const Json& rows = answer["elementClassifications"];
  // Rows are matched to elements by position: rows[i] belongs to guids[i]. An unreadable row is
  // therefore passed over without shifting the rest, and a surplus on either side is ignored.
  for (std::size_t i = 0; i < rows.size() && i < guids.size(); ++i) {
    if (!readable_row(rows[i])) continue;
    std::set<std::string> items;
    if (rows[i].contains("classificationIds") && rows[i]["classificationIds"].is_array())
      for (const Json& entry : rows[i]["classificationIds"])
        if (const auto item = item_of(entry)) items.insert(*item);
    // Adding only non-empty sets lets callers take a missing key to mean unclassified. An element
    // whose entries are all the null GUID gets no key either.
    if (!items.empty()) out[guids[i]] = std::move(items);
  }
  return out;
}

}  // namespace quembra::archicad
