/*
 * Reads Zones, layers, zone categories and storeys from the open project and shapes them for
 * lookup and printing. zones first lists the GUIDs, then fetches details in batches and joins each
 * row to its GUID by position. layer_names builds the map against which layer_of resolves a zone's
 * layer index. A missing attribute list reads as empty, whereas a missing storey list throws,
 * since storey_level has no level to return without it.
 */
#include "archicad/zones.hpp"

#include <algorithm>
#include <tuple>

#include "archicad/answer_text.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::archicad {

namespace {

ArchicadZone zone_from(const std::string& guid, const Json& row) {
  if (!readable_row(row)) return ArchicadZone(guid);
  // Absent details become an empty object, so the readers below find missing members instead of a
  // value of the wrong type. The floor and layer indices come from the row itself, not from
  // details.
  const Json details = row.contains("details") && row["details"].is_object() ? row["details"] : Json::object();
  return ArchicadZone(guid, text_member(details, "name"), text_member(details, "numberStr"),
                      row.contains("floorIndex") ? whole_number(row["floorIndex"]) : std::nullopt,
                      outline_from(details.value("polygonOutline", Json())), list_size(details, "holes"),
                      list_size(details, "polygonArcs"),
                      row.contains("layerIndex") ? whole_number(row["layerIndex"]) : std::nullopt,
                      guid_member(details, "categoryAttributeId"));
}

// An answer without a proper list gives an empty array, so callers can loop without a check but
// cannot tell this from a project with no such attributes.
Json attribute_list(ArchicadConnection& connection, const char* type) {
  const Json answer = connection.run_tapir("GetAttributesByType", {{"attributeType", type}});
  return answer.is_object() && answer.contains("attributes") && answer["attributes"].is_array() ? answer["attributes"]
                                                                                                : Json::array();
}

}  // namespace

std::string ArchicadZone::label() const {
  // The trim covers a missing part: number 12 without a name gives "12 " and then "12", while two
  // empty parts leave one blank, which trims to nothing and selects the GUID.
  const std::string text = stripped(number_ + " " + name_);
  return text.empty() ? guid_ : text;
}

std::vector<ArchicadZone> zones(ArchicadConnection& connection) {
  const std::vector<std::string> guids = element_guids(
      connection.run_tapir("GetElementsByType", {{"elementType", "Zone"}}), "GetElementsByType");
  std::vector<ArchicadZone> out;
  // 650 zones go out as requests of 300, 300 and 50; with no zones no details request is sent.
  for (std::size_t start = 0; start < guids.size(); start += ZONE_BATCH) {
    const std::span<const std::string> batch(guids.data() + start, std::min(ZONE_BATCH, guids.size() - start));
    const Json answer = connection.run_tapir("GetDetailsOfElements", {{"elements", element_ids(batch)}});
    // The batch size is passed along because the next line relies on one row for each GUID, in
    // request order.
    const Json& rows = parallel_rows(answer, "detailsOfElements", batch.size(), "GetDetailsOfElements", "zones");
    for (std::size_t i = 0; i < batch.size(); ++i) out.push_back(zone_from(batch[i], rows[i]));
  }
  // Numbers compare as text, so "10" sorts before "9". The GUID settles ties between zones alike
  // in number and name.
  std::stable_sort(out.begin(), out.end(), [](const ArchicadZone& a, const ArchicadZone& b) {
    return std::tie(a.number(), a.name(), a.guid()) < std::tie(b.number(), b.name(), b.guid());
  });
  return out;
}

std::map<std::string, std::string> disambiguated(const std::map<std::string, std::string>& text_by_guid) {
  std::map<std::string, int> seen;
  // Counting has to finish before any tagging, so that the first holder of a repeated text is
  // tagged as well as the later ones.
  for (const auto& [guid, text] : text_by_guid) ++seen[text];
  std::map<std::string, std::string> out;
  for (const auto& [guid, text] : text_by_guid)
    out[guid] = seen[text] > 1 ? text + " [" + guid.substr(0, 8) + "]" : text;
  return out;
}

std::map<std::string, std::string> zone_categories(ArchicadConnection& connection) {
  std::map<std::string, std::string> out;
  for (const Json& a : attribute_list(connection, "ZoneCategory")) {
    const auto guid = guid_member(a, "attributeId");
    const std::string name = stripped(text_member(a, "name"));
    // Keys are compared exactly, so a lookup must upper-case its GUID the same way. Categories
    // without a GUID or with a blank name are left out.
    if (guid && !name.empty()) out[core::ascii_upper(*guid)] = name;
  }
  return out;
}

double storey_level(ArchicadConnection& connection, std::string_view storey_name) {
  const Json answer = connection.run_tapir("GetStories");
  if (!answer.is_object() || !answer.contains("stories") || !answer["stories"].is_array()) {
    throw ArchicadError("GetStories returned no storey list: " + answer_text(answer));
  }
  const std::string wanted = ingest::normalise_name(storey_name);
  std::vector<std::string> names;
  for (const Json& s : answer["stories"]) {
    const std::string name = text_member(s, "name");
    // Both sides are normalised before comparing, and the first match in the answer's order wins
    // when two storeys share a normalised name.
    if (ingest::normalise_name(name) == wanted) {
      return s.contains("level") && s["level"].is_number() ? s["level"].get<double>() : 0.0;
    }
    // Collected along the way for the error message below, and capped at 20 names to keep it
    // short.
    if (!stripped(name).empty() && names.size() < 20) names.push_back(stripped(name));
  }
  throw ArchicadError("No storey called " + core::quoted(storey_name) +
                      ". The project has: " + core::join(names, ", "));
}

LayerNames layer_names(ArchicadConnection& connection) {
  LayerNames out;
  for (const Json& a : attribute_list(connection, "Layer")) {
    if (!a.is_object() || !a.contains("index")) continue;
    // An index that does not read as a whole number is skipped; if one occurs twice, the later
    // name replaces the earlier.
    if (const auto index = whole_number(a["index"])) out[*index] = text_member(a, "name");
  }
  return out;
}

std::string layer_of(const std::optional<long long>& layer_index, const LayerNames& names) {
  // Tests whether an index is present, not its value, so 0 is looked up like the others.
  if (!layer_index) return "(no layer reported)";
  const auto it = names.find(*layer_index);
  return it == names.end() ? "(unknown layer)" : it->second;
}

std::string layer_of(const ArchicadZone& zone, const LayerNames& names) { return layer_of(zone.layer_index(), names); }

// An empty wanted list matches nothing, so a caller that takes it to mean no filter must test for
// that first.
bool layer_matches(std::string_view layer_name, const std::vector<std::string>& wanted) {
  const std::string name = ingest::case_fold(stripped(layer_name));
  return std::any_of(wanted.begin(), wanted.end(),
                     [&](const std::string& w) { return ingest::case_fold(stripped(w)) == name; });
}

}  // namespace quembra::archicad
