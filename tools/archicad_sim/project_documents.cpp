// 3D Documents, the 3D window's projection and storey filter, and the names a
// View's settings refer to.
#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace {

// The fields of an aim that were sent.
void take_aim(Json& into, const Json& p) {
  // A field that was not sent keeps the value it had, so a request may change the sun alone.
  for (const char* key : {"viewAzimuth", "viewAltitude", "sun"})
    if (p.contains(key)) into[key] = p[key];
}

// A project list may hold plain strings or objects with a "name"; an entry of either form counts
// as a match.
bool listed(const Json& names, const std::string& name) {
  for (const auto& n : names)
    if ((n.is_string() && n == name) || (n.is_object() && n.value("name", "") == name)) return true;
  return false;
}

}  // namespace

// The window's own state: where it looks, its sun and whether it shows every storey.
Json& Project::window_3d() {
  // Made on first use and handed back by reference, so what take_aim or set_3d_filter writes lands
  // in the project itself.
  if (!f_.contains("window3D")) f_["window3D"] = {{"viewAzimuth", 45.0}, {"viewAltitude", 30.0}, {"allStories", false}};
  return f_["window3D"];
}

// A document gets a database of its own and a Project Map item whose id differs from it.
Json Project::create_document_from_3d(const Json& p) {
  // One guid ties the new record, the Project Map item's "database" and the answered databaseId
  // together; the item gets a second guid for itself.
  const std::string db = new_guid();
  const long long effects = f_.value("effects3D", 4097LL);
  Json record = {{"guid", db},
                 {"windowType", "DocumentFrom3D"},
                 {"name", p["name"]},
                 {"reference", p.value("referenceId", "")},
                 {"sunShadows", p.value("sunShadows", false)},
                 {"shadowContours", p.value("shadowContours", false)},
                 {"effects3D", effects},
                 {"allStories", window_3d().value("allStories", false)}};
  // Aim fields left out of the request stay absent from the record, while allStories was copied
  // from the window and no longer follows it.
  take_aim(record, p);
  if (p.contains("shadowFill")) record["shadowFill"] = p["shadowFill"];
  f_["databases"].push_back(record);
  f_["navigator"]["ProjectMap"]["children"].push_back({{"guid", new_guid()},
                                                       {"name", p["name"]},
                                                       {"type", "DocumentFrom3DItem"},
                                                       {"prefix", p.value("referenceId", "")},
                                                       {"database", db},
                                                       {"children", Json::array()}});
  return {{"databaseId", guid_ref(db)}, {"effects3D", effects}};
}

Json Project::set_document_from_3d(const Json& p) {
  Json* db = database(guid_in(p, "databaseId"));
  // Refused before anything is written, so a wrong id, or the id of a layout or worksheet, changes
  // nothing.
  if (!db || (*db)["windowType"] != "DocumentFrom3D") throw CommandRefusal{BAD_ID, "There is no such 3D Document."};
  take_aim(*db, p);
  if (p.contains("shadowFill")) (*db)["shadowFill"] = p["shadowFill"];
  if (p.contains("effects3D")) (*db)["effects3D"] = p["effects3D"];
  return {{"success", true}, {"effects3D", (*db)["effects3D"]}};
}

Json Project::set_projection(const Json& p) {
  take_aim(window_3d(), p);
  return ok();
}

Json Project::set_3d_filter(const Json& p) {
  const std::string guid = guid_in(p, "databaseId");
  // An empty databaseId keeps the window as the target; a given one must name a 3D Document and
  // leaves the window's own filter alone.
  Json* target = &window_3d();
  if (!guid.empty()) {
    target = database(guid);
    if (!target || (*target)["windowType"] != "DocumentFrom3D")
      throw CommandRefusal{BAD_ID, "There is no such 3D Document."};
  }
  (*target)["allStories"] = p["allStories"];
  return {{"allStories", (*target)["allStories"]}};
}

// The first name in a View's settings that the project lacks, as an error text.
std::string Project::unknown_view_name(const Json& settings) const {
  const std::pair<const char*, const char*> lists[] = {{"graphicOverrideCombination", "graphicOverrides"},
                                                       {"modelViewOptions", "modelViewOptions"},
                                                       {"penSetName", "penSets"},
                                                       {"d3styleName", "d3Styles"}};
  for (const auto& [key, list] : lists) {
    // A list the project does not hold cannot disprove a name, so that setting passes; the test
    // also keeps the lookup below off a missing key.
    if (!settings.contains(key) || !f_.contains(list)) continue;
    const std::string name = settings[key].get<std::string>();
    if (!name.empty() && !listed(f_[list], name))
      return std::string("The project has no ") + key + " called '" + name + "'.";
  }
  // The renovation filter is matched by guid, and an empty guid gets no exemption as the empty
  // names above do.
  if (settings.contains("renovationFilterGuid") && f_.contains("renovationFilters")) {
    const std::string guid = settings["renovationFilterGuid"].get<std::string>();
    bool found = false;
    for (const auto& filter : f_["renovationFilters"]) found = found || filter.value("guid", "") == guid;
    if (!found) return "The project has no renovation filter " + guid + ".";
  }
  return "";
}

}  // namespace quembra::archicad_sim
