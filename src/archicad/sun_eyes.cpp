/*
 * Collects override combination names in two requests: it reads the View Map tree, then asks for
 * the settings of each item found, and sorts the names.
 */
#include "archicad/sun_eyes.hpp"

#include <algorithm>

#include "archicad/navigator.hpp"
#include "site/words.hpp"

namespace quembra::archicad {

std::vector<std::string> overrides_in_views(ArchicadConnection& connection) {
  const Json tree = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "PublicViewMap"}});
  Json ids = Json::array();
  for (const NavigatorItem& item : walk(tree.value("navigatorItemTree", Json::object())))
    ids.push_back({{"navigatorItemId", {{"guid", item.identifier()}}}});
  if (ids.empty()) return {};
  const Json answer = connection.run_tapir("GetViewSettings", {{"navigatorItemIds", ids}});
  std::vector<std::string> names;
  for (const Json& settings : answer.value("viewSettings", Json::array())) {
    // Entries that are not objects, or carry no text for the combination, are passed over.
    if (!settings.is_object()) continue;
    const auto found = settings.find("graphicOverrideCombination");
    if (found == settings.end() || !found->is_string()) continue;
    std::string name = site::trimmed(found->get<std::string>());
    if (!name.empty()) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  // unique() drops just neighbouring repeats, so the sort has to come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quembra::archicad
