/*
 * Translates between IFC ids and Archicad element guids, with one function and one Tapir request
 * for each direction. A whole list goes out in a single request, and an empty list returns an
 * empty map without asking. An answer without its array throws ArchicadError, while a row that
 * lacks what is needed is passed over.
 */
#include "archicad/ifc_ids.hpp"

#include <utility>

#include "archicad/answer_text.hpp"
#include "archicad/element_reading.hpp"
#include "ingest/global_id.hpp"

namespace quembra::archicad {

std::map<std::string, std::vector<std::string>> elements_by_ifc_ids(ArchicadConnection& connection,
                                                                    std::span<const std::string> ifc_ids) {
  std::map<std::string, std::vector<std::string>> out;
  if (ifc_ids.empty()) return out;
  // Offered spelling -> the given id it stands for; a spelling met again keeps its first owner.
  std::vector<std::pair<std::string, std::string>> offered;
  const auto offer = [&](const std::string& spelling, const std::string& owner) {
    for (const auto& [s, o] : offered)
      if (s == spelling) return;
    offered.emplace_back(spelling, owner);
  };
  for (const std::string& id : ifc_ids) {
    // The id as given is offered first, then its expanded form if it has one, so a match under
    // either spelling leads back to the id the caller used.
    offer(id, id);
    if (const auto plain = ingest::expanded_ifc_guid(id)) offer(*plain, id);
    // Every given id gets an entry, so one that matches nothing is found in the result with an
    // empty list.
    out.emplace(id, std::vector<std::string>{});
  }
  Json spellings = Json::array();
  for (const auto& [s, o] : offered) spellings.push_back(s);
  const Json answer = connection.run_tapir("GetElementsByIFCIds", {{"ifcIds", spellings}});
  if (!answer.is_object() || !answer.contains("elementsByIFCIds") || !answer["elementsByIFCIds"].is_array()) {
    throw ArchicadError("GetElementsByIFCIds returned no mapping: " + answer_text(answer));
  }
  for (const Json& row : answer["elementsByIFCIds"]) {
    if (!row.is_object() || !row.contains("ifcId") || !row["ifcId"].is_string()) continue;
    const std::string spelling = row["ifcId"].get<std::string>();
    const std::string* owner = nullptr;
    for (const auto& [s, o] : offered)
      if (s == spelling) owner = &o;
    if (!owner) continue;
    std::vector<std::string> found = element_guids(row, "GetElementsByIFCIds");
    std::vector<std::string>& list = out[*owner];
    // One id can have two rows, one per spelling. An empty row must not wipe out what the other
    // found, and a second filled row replaces the list instead of adding to it.
    if (!found.empty() || list.empty()) list = std::move(found);
  }
  return out;
}

std::map<std::string, std::string> ifc_ids_of_elements(ArchicadConnection& connection,
                                                       std::span<const std::string> guids) {
  std::map<std::string, std::string> out;
  if (guids.empty()) return out;
  const Json answer = connection.run_tapir("GetIFCIdsOfElements", {{"elements", element_ids(guids)}});
  if (!answer.is_object() || !answer.contains("elementIFCIds") || !answer["elementIFCIds"].is_array()) {
    throw ArchicadError("GetIFCIdsOfElements returned no mapping: " + answer_text(answer));
  }
  for (const Json& row : answer["elementIFCIds"]) {
    if (!readable_row(row)) continue;
    const auto guid = guid_member(row, "elementId");
    std::string id = text_member(row, "ifcId");
    // The external id is only a fallback. An element with neither is absent from the map.
    if (id.empty()) id = text_member(row, "externalIFCId");
    if (guid && !id.empty()) out[*guid] = id;
  }
  return out;
}

}  // namespace quembra::archicad
