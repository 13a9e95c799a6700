/*
 * Makes, finds and removes the saved views and layouts of a run through Archicad's navigator, and
 * writes the layer combinations those views use. Navigator trees are read through tree_of(), which
 * yields nothing on a refusal, so lookups come back empty and do not throw. views_for_storeys()
 * and views_for_sources() share made_or_reused(), which looks views up by name in a folder and
 * creates the missing ones, then both send settings for old and new alike. Two process-wide sets
 * remember which combinations were written and which layers were already hidden, so
 * ensure_layer_combination() can keep studies apart.
 */
#include "archicad/views.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "archicad/layers.hpp"
#include "cli/naming.hpp"
#include "archicad/per_item.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::archicad {

namespace {

// Window types from which remove_previous_where() deletes at once; for another type it first
// switches to a floor plan.
const std::set<std::string> SAFE_WINDOWS = {"", "FloorPlan", "3DModel"};
constexpr const char* FOLDER_KIND = "FolderItem";
// Items of these kinds stay even when their name matches, so a view folder outlives its views and
// ensure_view_folder() can find it again by name.
const std::set<std::string> NEVER_DELETED = {"DrawingItem", FOLDER_KIND};
const std::set<std::string> THREE_D_KINDS = {"AxonometryItem", "PerspectiveItem", "DocumentFrom3DItem"};

// A refused or malformed tree reads as none.
std::optional<Json> tree_of(ArchicadConnection& connection, const std::string& map) {
  try {
    const Json answer = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", map}});
    if (answer.is_object() && answer.contains("navigatorItemTree") && answer["navigatorItemTree"].is_object()) {
      return answer["navigatorItemTree"];
    }
  } catch (const ArchicadError&) {
  }
  return std::nullopt;
}

std::vector<NavigatorItem> items_of(ArchicadConnection& connection, const std::string& map) {
  const auto tree = tree_of(connection, map);
  return tree ? walk(*tree) : std::vector<NavigatorItem>{};
}

// Makes the Views that are missing from the folder, then gives every View's id.
std::vector<std::string> made_or_reused(ArchicadConnection& connection, const std::vector<SourceView>& wanted,
                                        const std::string& folder, const char* what) {
  const auto existing = by_name_under(connection, "PublicViewMap", folder);
  // ids runs parallel to wanted, and asked records which positions still need a view. With A, B, C
  // wanted and B present, ids starts as {"", b, ""} and asked as {0, 2}; an answer of {x, y} then
  // fills it to {x, b, y}.
  std::vector<std::string> ids(wanted.size());
  Json data = Json::array();
  std::vector<std::size_t> asked;
  std::string folder_id;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto hit = existing.find(wanted[i].second);
    if (hit != existing.end()) {
      ids[i] = hit->second.identifier();
      continue;
    }
    // The folder is looked up or made at the first missing view, so a call that finds each view in
    // place creates nothing.
    if (folder_id.empty()) folder_id = ensure_view_folder(connection, folder);
    data.push_back({{"navigatorItemId", guid_ref(wanted[i].first)},
                    {"name", wanted[i].second},
                    {"parentNavigatorItemId", guid_ref(folder_id)}});
    asked.push_back(i);
  }
  if (asked.empty()) return ids;
  const Json answer = connection.run_tapir("CreateViewsInViewMap", {{"viewsData", data}});
  std::vector<std::string> made;
  if (answer.is_object() && answer.contains("navigatorItems") && answer["navigatorItems"].is_array()) {
    for (const Json& row : answer["navigatorItems"]) {
      const bool has = row.is_object() && row.contains("navigatorItemId") && row["navigatorItemId"].is_object() &&
                       row["navigatorItemId"].contains("guid") && row["navigatorItemId"]["guid"].is_string();
      // An unreadable row is kept as an empty id and not dropped, or the ids after it would slide
      // onto the wrong views.
      made.push_back(has ? row["navigatorItemId"]["guid"].get<std::string>() : "");
    }
  }
  const bool whole = made.size() == asked.size() &&
                     std::none_of(made.begin(), made.end(), [](const auto& id) { return id.empty(); });
  // One gap fails the whole call, because ids are paired with names by position alone. Views that
  // Archicad did create are not removed here.
  if (!whole) {
    const auto answered = std::count_if(made.begin(), made.end(), [](const auto& id) { return !id.empty(); });
    throw ArchicadError("CreateViewsInViewMap returned " + std::to_string(answered) + " views for " +
                        std::to_string(asked.size()) + " " + what + "; the lists must be parallel.");
  }
  for (std::size_t k = 0; k < asked.size(); ++k) ids[asked[k]] = made[k];
  return ids;
}

}  // namespace

std::string default_view_folder(const std::optional<std::string>& run_prefix) {
  return run_prefix.value_or(cli::prefix()) + " " + std::string(cli::GROUP_WORD);
}

std::vector<std::string> tool_layers(ArchicadConnection& connection, const std::string& layer_prefix) {
  const Json answer = connection.run_tapir("GetAttributesByType", {{"attributeType", "Layer"}});
  std::vector<std::string> out;
  if (!answer.is_object() || !answer.contains("attributes") || !answer["attributes"].is_array()) return out;
  const std::string wanted = ingest::case_fold(layer_prefix);
  for (const Json& entry : answer["attributes"]) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
    const std::string name = entry["name"].get<std::string>();
    if (ingest::case_fold(name).starts_with(wanted)) out.push_back(name);
  }
  return out;
}

namespace {

// Main thread only: one process runs one command. Folded names of the
// combinations this run wrote, and of the study layers it made and has hidden
// in the combinations of earlier runs.
std::set<std::string>& written_this_run() {
  static std::set<std::string> names;
  return names;
}
std::set<std::string>& kept_apart() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

void keep_from_earlier_studies(ArchicadConnection& connection, const std::string& combination,
                               const std::vector<std::string>& shown) {
  // Recorded before any return, so that the loop below passes over the combination just written,
  // where the new layers must stay visible.
  written_this_run().insert(ingest::case_fold(combination));
  std::set<std::string> fresh;
  // Picks the shown layers that are study layers, were made in this run and are not yet in
  // kept_apart(). A repeat call with the same layers thus stops before the first request.
  for (const std::string& layer : shown)
    if (cli::study_layer(layer) && cli::layer_made_this_run(layer) && !kept_apart().count(ingest::case_fold(layer)))
      fresh.insert(ingest::case_fold(layer));
  if (fresh.empty()) return;
  std::set<std::string> ids;
  for (const LayerState& layer : read_layers(connection))
    if (fresh.count(ingest::case_fold(layer.name()))) ids.insert(layer.identifier());
  const Json listed = connection.run_tapir("GetAttributesByType", {{"attributeType", "LayerCombination"}});
  if (!listed.is_object() || !listed.contains("attributes") || !listed["attributes"].is_array()) return;
  for (const Json& entry : listed["attributes"]) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
    const std::string name = entry["name"].get<std::string>();
    // Only the tool's own combinations, and none this run made.
    if (!cli::study_layer(name) || written_this_run().count(ingest::case_fold(name))) continue;
    std::optional<VisibilityMap> states = combination_states(connection, name);
    if (!states) continue;
    bool changed = false;
    // A true flag means hidden. A layer the older combination does not list is added as hidden,
    // and one listed as visible is flipped; one already hidden leaves changed alone and saves the
    // rewrite.
    for (const std::string& id : ids) {
      const auto it = std::find_if(states->begin(), states->end(), [&](const auto& s) { return s.first == id; });
      if (it == states->end()) states->emplace_back(id, true), changed = true;
      else if (!it->second) it->second = true, changed = true;
    }
    if (changed) rewrite_combination(connection, name, *states);
  }
  // Marked last, so that an exception or an early return above leaves the layers to be tried again
  // at the next call.
  kept_apart().insert(fresh.begin(), fresh.end());
}

std::string ensure_layer_combination(ArchicadConnection& connection, const std::string& name,
                                     const std::vector<std::string>& show, const std::vector<std::string>& hide,
                                     const std::string& base) {
  // The base is resolved before anything is written, so a wrong name stops the call with the
  // project's combinations untouched.
  std::optional<VisibilityMap> base_states;
  if (!base.empty()) {
    base_states = combination_states(connection, base);
    if (!base_states) {
      throw ArchicadError("No layer combination named " + core::quoted(base) +
                          " in this project, so the sheets have no plan to sit on. Check the name against Archicad's "
                          "Layer Settings, or leave it out to use the plan as it stands.");
    }
  }
  // Read on the model every time: a layout left current answers with its own combination.
  ensure_model_database(connection);
  const auto layers = read_layers(connection);
  if (layers.empty()) throw ArchicadError("The project reports no layers at all.");
  std::set<std::string> to_show, to_hide;
  for (const auto& n : show) to_show.insert(ingest::case_fold(n));
  for (const auto& n : hide) to_hide.insert(ingest::case_fold(n));
  Json rows = Json::array();
  for (const auto& layer : layers) {
    // Three sources in rising priority: the layer's present state, the base combination if it
    // lists the layer, then show and hide. A layer visible now but hidden in the base ends visible
    // if it is in show.
    bool hidden = layer.hidden();
    if (base_states) {
      for (const auto& [id, flag] : *base_states)
        if (id == layer.identifier()) hidden = flag;
    }
    const std::string folded = ingest::case_fold(layer.name());
    bool locked = layer.locked();
    // Show wins when a name is in both lists, and it also unlocks the layer. Study layers named in
    // neither list are hidden, which keeps other studies off these sheets; hiding leaves the lock
    // as it was.
    if (to_show.count(folded)) {
      hidden = false;
      locked = false;
    } else if (to_hide.count(folded) || cli::study_layer(layer.name())) {
      hidden = true;
    }
    rows.push_back({{"attributeId", guid_ref(layer.identifier())},
                    {"isHidden", hidden},
                    {"isLocked", locked},
                    {"isWireframe", layer.wireframe()},
                    {"intersectionGroupNr", layer.intersection_group()}});
  }
  check_results(connection.run_tapir("CreateLayerCombinations",
                                     {{"layerCombinationDataArray", Json::array({{{"name", name}, {"layers", rows}}})},
                                      {"overwriteExisting", true}}),
                "CreateLayerCombinations");
  // Comes after the write and passes show on, since those are the layers older combinations must
  // hide.
  keep_from_earlier_studies(connection, name, show);
  return name;
}

std::pair<int, int> remove_previous(ArchicadConnection& connection, const std::optional<std::string>& run_prefix,
                                    const LayoutFilter& layouts) {
  // The trailing space ends the prefix, so the stem "AB " takes "AB Level 1" but not "ABC Level
  // 1".
  const std::string stem = run_prefix.value_or(cli::prefix()) + " ";
  return remove_previous_where(connection, [&](const std::string& map, const NavigatorItem& item) {
    // The layout filter narrows LayoutBook alone; views pass on their name, and an empty filter
    // lets layouts through too.
    return item.name().starts_with(stem) && (!layouts || map != "LayoutBook" || layouts(item.name()));
  });
}

std::pair<int, int> remove_previous_where(ArchicadConnection& connection, const OwnItem& ours) {
  // Deleting the current database closes Archicad with the project unsaved.
  std::optional<std::string> window;
  try {
    window = current_window_type(connection);
  } catch (const ArchicadError&) {
  }
  if (window && !SAFE_WINDOWS.count(*window)) {
    std::string now;
    // A failed switch is not taken as final: the window type is asked for again, and deletion goes
    // ahead if a floor plan is showing after all.
    try {
      now = change_window(connection, {{"windowType", "FloorPlan"}}).front;
    } catch (const ArchicadError&) {
      now = current_window_type(connection);
    }
    if (now != "FloorPlan") {
      throw ArchicadError("Archicad is showing a " + now +
                          " and would not move to a floor plan, so the previous run's views and layouts cannot be "
                          "deleted safely: deleting the current database closes Archicad with the project unsaved. "
                          "Click a floor plan tab and run again.");
    }
  }
  // Reads the navigator afresh at each call, so that calling it before and after a deletion shows
  // what really went.
  const auto previous = [&](const char* map) {
    std::vector<NavigatorItem> out;
    for (const auto& item : items_of(connection, map))
      if (!NEVER_DELETED.count(item.kind()) && ours(map, item)) out.push_back(item);
    return out;
  };
  int gone = 0, left = 0;
  // Layouts first: a View still used by a placed Drawing cannot be deleted.
  for (const char* map : {"LayoutBook", "PublicViewMap"}) {
    const auto items = previous(map);
    if (items.empty()) continue;
    delete_navigator_items(connection, items);
    const auto after = previous(map);
    // Counts what disappeared and not what was asked for: 12 items before and 2 after add 10.
    gone += static_cast<int>(items.size()) - static_cast<int>(after.size());
  }
  // Both maps are read once more after the two passes, so left counts what still matches at the
  // end.
  for (const char* map : {"LayoutBook", "PublicViewMap"}) left += static_cast<int>(previous(map).size());
  return {gone, left};
}

std::string next_view_folder(ArchicadConnection& connection, const std::optional<std::string>& stem) {
  const std::string head = stem.value_or(default_view_folder()) + " fix ";
  // Numbers continue from the highest in use and do not fill gaps: with "fix 01" and "fix 03"
  // present the result ends in "04", and with none it ends in "01".
  long long highest = 0;
  for (const auto& item : items_of(connection, "PublicViewMap")) {
    if (!item.name().starts_with(head)) continue;
    const std::string rest = core::collapse_whitespace(item.name().substr(head.size()));
    // Fifteen digits always fit a long long, so std::stoll cannot overflow; a rest such as "02
    // old" fails the digit test and is ignored.
    if (rest.empty() || rest.size() > 15 ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    highest = std::max(highest, std::stoll(rest));
  }
  const std::string number = std::to_string(highest + 1);
  return head + (number.size() < 2 ? "0" + number : number);
}

std::string ensure_view_folder(ArchicadConnection& connection, const std::string& name) {
  // Any item of the name, the first in walk order: by_name_under reads the same one back.
  for (const auto& item : items_of(connection, "PublicViewMap")) {
    if (item.name() == name) return item.identifier();
  }
  const Json answer = connection.run_tapir("CreateViewMapFolder", {{"folderName", name}});
  if (answer.is_object() && answer.contains("navigatorItemId") && answer["navigatorItemId"].is_object() &&
      answer["navigatorItemId"].contains("guid") && answer["navigatorItemId"]["guid"].is_string() &&
      !answer["navigatorItemId"]["guid"].get<std::string>().empty()) {
    return answer["navigatorItemId"]["guid"].get<std::string>();
  }
  throw ArchicadError("CreateViewMapFolder returned no folder id: " + answer_text(answer));
}

std::vector<StoreyView> views_for_storeys(ArchicadConnection& connection, const std::vector<NavigatorItem>& storeys,
                                          const std::string& combination, const std::string& suffix,
                                          double drawing_scale, const std::optional<Zoom>& zoom,
                                          const std::optional<std::string>& folder,
                                          const std::optional<std::string>& run_prefix) {
  if (storeys.empty()) return {};
  const std::string lead = run_prefix.value_or(cli::prefix());
  std::vector<SourceView> wanted;
  for (const auto& storey : storeys)
    wanted.emplace_back(storey.identifier(), cli::day_stamped(lead + " " + storey.name() + " " + suffix));
  const auto ids = made_or_reused(connection, wanted, folder.value_or(default_view_folder(lead)), "storeys");
  Json settings = Json::array();
  // ids covers reused and new views, so an older view takes on this run's combination and scale
  // too.
  for (const auto& id : ids) {
    // The scale is sent as a whole number with the fraction cut off: 99.9 becomes 99.
    Json values = {
        {"layerCombination", combination}, {"drawingScale", static_cast<long long>(drawing_scale)}, {"rotation", 0}};
    if (zoom) {
      values["zoom"] = {{"xMin", zoom->x_min}, {"yMin", zoom->y_min}, {"xMax", zoom->x_max}, {"yMax", zoom->y_max}};
      values["saveZoom"] = true;
    }
    settings.push_back({{"navigatorItemId", guid_ref(id)}, {"viewSettings", values}});
  }
  check_results(connection.run_tapir("SetViewSettings", {{"navigatorItemIdsWithViewSettings", settings}}),
                "SetViewSettings");
  std::vector<StoreyView> out;
  // storeys, wanted and ids run parallel; a storey without an index is reported as 0.
  for (std::size_t i = 0; i < storeys.size(); ++i)
    out.emplace_back(storeys[i].storey_index().value_or(0), wanted[i].second, ids[i]);
  return out;
}

std::vector<ModelSource> three_d_sources(ArchicadConnection& connection) {
  std::vector<ModelSource> out;
  for (const auto& item : items_of(connection, "ProjectMap")) {
    if (THREE_D_KINDS.count(item.kind())) out.emplace_back(item.identifier(), item.name(), item.kind());
  }
  return out;
}

std::vector<StoreyView> views_for_sources(ArchicadConnection& connection, const std::vector<SourceView>& sources,
                                          const std::string& combination, const std::string& folder,
                                          const std::optional<double>& drawing_scale) {
  if (sources.empty()) return {};
  const auto ids = made_or_reused(connection, sources, folder, "sources");
  Json settings = Json::array();
  for (const auto& id : ids) {
    Json values = {{"layerCombination", combination}};
    if (drawing_scale) values["drawingScale"] = static_cast<long long>(*drawing_scale);
    settings.push_back({{"navigatorItemId", guid_ref(id)}, {"viewSettings", values}});
  }
  // What a 3D View looks at belongs to its 3D window: its answer is not checked.
  connection.run_tapir("SetViewSettings", {{"navigatorItemIdsWithViewSettings", settings}});
  std::vector<StoreyView> out;
  for (std::size_t i = 0; i < sources.size(); ++i) out.emplace_back(0, sources[i].second, ids[i]);
  return out;
}

std::map<std::string, NavigatorItem> by_name(ArchicadConnection& connection, const std::string& map) {
  std::map<std::string, NavigatorItem> out;
  for (const auto& item : items_of(connection, map)) out.emplace(item.name(), item);  // the first wins
  return out;
}

std::map<std::string, NavigatorItem> by_name_under(ArchicadConnection& connection, const std::string& map,
                                                   const std::string& folder) {
  std::map<std::string, NavigatorItem> out;
  const auto tree = tree_of(connection, map);
  if (!tree) return out;
  // The first node of that name in walk order, as ensure_view_folder finds it, then its direct
  // children, sub-folders among them.
  const auto children_of = [](const Json& node) {
    // A child may be wrapped in a "navigatorItem" field or stand bare; both come out as the bare
    // node.
    std::vector<Json> kids;
    if (node.is_object() && node.contains("children") && node["children"].is_array()) {
      for (const Json& c : node["children"])
        kids.push_back(c.is_object() && c.contains("navigatorItem") ? c["navigatorItem"] : c);
    }
    return kids;
  };
  // Children are pushed in reverse so that the first is popped first, giving a depth-first walk in
  // document order: under a root with A and B, A and its descendants are visited before B.
  std::vector<std::pair<Json, int>> stack;
  stack.emplace_back(tree->contains("rootItem") && (*tree)["rootItem"].is_object() ? (*tree)["rootItem"] : *tree, 0);
  while (!stack.empty()) {
    auto [node, depth] = std::move(stack.back());
    stack.pop_back();
    if (node.is_object() && node.value("name", Json("")) == folder) {
      for (const Json& child : children_of(node)) {
        // Each child is rebuilt with four fields and without its children, so walk() has nothing
        // below it to descend into.
        for (const auto& item : walk(Json{{"navigatorItemId", child.value("navigatorItemId", Json::object())},
                                          {"name", child.value("name", Json(""))},
                                          {"type", child.value("type", Json(""))},
                                          {"prefix", child.value("prefix", Json(""))}})) {
          out.emplace(item.name(), item);
        }
      }
      // Ends at the first node of the name, even if it has no children; a second folder of the
      // same name is not merged in.
      return out;
    }
    // Tested after the name, so a folder lying exactly at the bound is still found; just its
    // subtree is not searched.
    if (depth >= NAVIGATOR_DEPTH_BOUND) continue;
    const auto kids = children_of(node);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
  return out;
}

}  // namespace quembra::archicad
