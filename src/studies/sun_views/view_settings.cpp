/*
 * Writes view settings to Archicad and reads back those its saved Views carry. On the way out,
 * ViewPin::settings() builds the JSON for one View and pin_views sends any number of them
 * together. On the way in, saved_view_settings walks the View Map, and most_carried_filter and
 * overrides_in_views each draw one fact from its result. Both ways use the same key names, so a
 * renamed key has to be changed in the writer and the readers.
 */
#include "studies/sun_views/view_settings.hpp"

#include <algorithm>
#include <map>

#include "archicad/answer_fields.hpp"
#include "archicad/navigator.hpp"
#include "archicad/per_item.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

// Views asked for in one GetViewSettings request: 450 Views take three requests, of 200, 200 and
// 50.
constexpr std::size_t SETTINGS_CHUNK = 200;

}  // namespace

archicad::Json ViewPin::settings() const {
  archicad::Json out = {{"layerCombination", layer_combination},
                        {"drawingScale", drawing_scale},
                        {"rotation", 0},
                        {"structureDisplay", "EntireStructure"}};
  // Tapir's schema takes the filter as a GUID text.
  if (renovation_filter_guid) out["renovationFilterGuid"] = *renovation_filter_guid;
  // From here on an unset option leaves its key out and does not send null. An option that is set
  // to an empty text is still written.
  if (model_view_options) out["modelViewOptions"] = *model_view_options;
  if (pen_set) out["penSetName"] = *pen_set;
  if (graphic_override) out["graphicOverrideCombination"] = *graphic_override;
  if (d3_style) out["d3styleName"] = *d3_style;
  return out;
}

void pin_views(archicad::ArchicadConnection& connection,
               const std::vector<std::pair<std::string, archicad::Json>>& pins) {
  // With nothing to pin no request is sent.
  if (pins.empty()) return;
  archicad::Json items = archicad::Json::array();
  for (const auto& [id, settings] : pins)
    items.push_back({{"navigatorItemId", archicad::guid_ref(id)}, {"viewSettings", settings}});
  archicad::check_results(connection.run_tapir("SetViewSettings", {{"navigatorItemIdsWithViewSettings", items}}),
                          "SetViewSettings");
}

std::optional<std::string> filter_guid(const archicad::Json& value) {
  // Points at whichever value should hold the text, so a bare GUID and an object with `guid` meet
  // in the one check below. An object nested under `guid` fails that check as well.
  const archicad::Json* text = &value;
  if (value.is_object()) {
    const auto found = value.find("guid");
    if (found == value.end()) return std::nullopt;
    text = &*found;
  }
  if (!text->is_string() || text->get<std::string>().empty()) return std::nullopt;
  return text->get<std::string>();
}

std::vector<archicad::Json> saved_view_settings(archicad::ArchicadConnection& connection) {
  const archicad::Json tree = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "PublicViewMap"}});
  // An answer without a usable tree counts as a project without saved Views; an error thrown by
  // the call itself is not caught.
  if (!tree.is_object() || !tree.contains("navigatorItemTree") || !tree["navigatorItemTree"].is_object()) return {};
  std::vector<std::string> ids;
  for (const archicad::NavigatorItem& item : archicad::walk(tree["navigatorItemTree"]))
    if (!item.kind().empty() && item.kind() != "FolderItem") ids.push_back(item.identifier());
  std::vector<archicad::Json> out;
  for (std::size_t start = 0; start < ids.size(); start += SETTINGS_CHUNK) {
    archicad::Json chunk = archicad::Json::array();
    for (std::size_t i = start; i < std::min(ids.size(), start + SETTINGS_CHUNK); ++i)
      chunk.push_back({{"navigatorItemId", archicad::guid_ref(ids[i])}});
    const archicad::Json answer = connection.run_tapir("GetViewSettings", {{"navigatorItemIds", chunk}});
    // A request whose answer has no settings list is passed over and the remaining ones still run.
    // The result can therefore be shorter than `ids`, and its positions do not tell which View a
    // setting came from.
    if (!answer.is_object() || !answer.contains("viewSettings") || !answer["viewSettings"].is_array()) continue;
    for (const archicad::Json& settings : answer["viewSettings"])
      if (settings.is_object()) out.push_back(settings);
  }
  return out;
}

std::optional<std::string> most_carried_filter(const std::vector<archicad::Json>& settings) {
  // Keeps the order in which filters were first met, which the map, sorted by GUID, would lose.
  std::vector<std::string> order;
  std::map<std::string, int> counts;
  for (const archicad::Json& s : settings) {
    const auto found = s.find("renovationFilterGuid");
    if (found == s.end()) continue;
    const auto guid = filter_guid(*found);
    if (!guid) continue;
    // The count is read before it is raised, so a GUID enters `order` just once, at its first
    // sighting.
    if (counts[*guid]++ == 0) order.push_back(*guid);
  }
  std::optional<std::string> best;
  // Only a strictly higher count takes over: for B, A, A, B both stand at 2 and B, met first,
  // stays.
  for (const std::string& guid : order)
    if (!best || counts[guid] > counts[*best]) best = guid;
  return best;
}

// Each call reads the whole View Map from Archicad again; nothing is kept between calls.
std::optional<std::string> planned_renovation_filter(archicad::ArchicadConnection& connection) {
  return most_carried_filter(saved_view_settings(connection));
}

std::vector<std::string> overrides_in_views(archicad::ArchicadConnection& connection) {
  std::vector<std::string> names;
  for (const archicad::Json& settings : saved_view_settings(connection)) {
    const auto found = settings.find("graphicOverrideCombination");
    if (found == settings.end() || !found->is_string()) continue;
    std::string name = core::trimmed(found->get<std::string>());
    if (!name.empty()) names.push_back(std::move(name));
  }
  // unique drops only neighbours that are equal, so the sort has to come first: "Sun", "Area",
  // "Sun" becomes "Area", "Sun".
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quembra::studies
