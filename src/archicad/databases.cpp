#include "archicad/databases.hpp"

#include <set>
#include <vector>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/navigator.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

std::string hint_for(const std::string& window_type) {
  if (window_type == "Worksheet") {
    return " A worksheet created through the API has to be opened by a person once -- double-clicked in the Project "
           "Map -- before it can ever be activated. Reopening the project does not do it (measured, D95).";
  }
  if (window_type == "Layout") return " A layout is only readable once the project has been saved since it was made.";
  return "";
}

}  // namespace

std::string current_window_type(ArchicadConnection& connection) {
  const Json answer = connection.run_tapir("GetCurrentWindowType");
  return answer.is_object() && answer.contains("currentWindowType") && answer["currentWindowType"].is_string()
             ? answer["currentWindowType"].get<std::string>()
             : "";
}

Standing standing_in(ArchicadConnection& connection) {
  try {
    const Json answer = connection.run_quembra("GetCurrentDatabase");
    if (!answer.is_object()) return {};
    return {text_in(answer, "windowType"), text_in(answer, "name"), guid_in(answer, "databaseId")};
  } catch (const ArchicadError&) {
    return {};
  }
}

void leave_layouts(ArchicadConnection& connection, const std::function<bool(const std::string&)>& doomed) {
  const auto in_doomed = [&](const Standing& here) { return here.kind == "Layout" && doomed(here.name); };
  const auto front_now = [&] {
    try {
      return current_window_type(connection);
    } catch (const ArchicadError&) {
      return std::string();
    }
  };
  const std::string front = front_now();
  const Standing here = standing_in(connection);
  // A layout in front is known only when it is the current one as a person's
  // click makes it, before this run moved anything; the connection remembers it
  // past the run's own moves.
  if (front == "Layout" && here.kind == "Layout" && !connection.database()) connection.note_front_layout(here.name);
  if (front != "Layout") connection.note_front_layout(std::nullopt);
  const std::optional<std::string> shown = connection.front_layout();
  // A layout in front that is not known stays the caller's risk, as before any
  // was noted; one known to be doomed must leave the front first.
  const bool front_spared = front != "Layout" || !shown || !doomed(*shown);
  if (!here.kind.empty() && !in_doomed(here) && front_spared) return;
  try {
    connection.run_tapir("ChangeWindow", {{"windowType", "FloorPlan"}});
  } catch (const ArchicadError&) {
  }
  // Both read back: the database can move while the layout stays in front.
  const Standing after = standing_in(connection);
  const std::string front_after = front_now();
  if (in_doomed(after))
    throw ArchicadError("Archicad stands in the layout " + core::quoted(after.name) +
                        " and would not move to a floor plan, so it cannot be deleted safely: deleting the layout "
                        "Archicad stands in closes it with the project unsaved. Click a floor plan tab and run again.");
  if (front_after == "Layout" && !front_spared)
    throw ArchicadError("Archicad still shows the layout " + core::quoted(shown.value_or("")) +
                        " in front after the move to a floor plan, and this run replaces it: deleting the layout in "
                        "front closes Archicad with the project unsaved, so nothing was "
                        "deleted. Click a floor plan tab and run again.");
  if (front_after != "Layout") connection.note_front_layout(std::nullopt);
}

int delete_navigator_items(ArchicadConnection& connection, const std::vector<NavigatorItem>& items) {
  if (items.empty()) return 0;
  std::set<std::string> layouts;
  for (const NavigatorItem& item : items)
    if (item.kind() == "LayoutItem") layouts.insert(item.name());
  if (!layouts.empty()) leave_layouts(connection, [&](const std::string& name) { return layouts.contains(name); });
  Json ids = Json::array();
  for (const NavigatorItem& item : items) ids.push_back({{"navigatorItemId", {{"guid", item.identifier()}}}});
  connection.run_tapir("DeleteNavigatorItems", {{"navigatorItemIds", ids}});
  return static_cast<int>(items.size());
}

void activate(ArchicadConnection& connection, const std::string& database_id, const std::string& window_type) {
  Json answer;
  try {
    answer = connection.run_tapir("ChangeWindow",
                                  {{"databaseId", {{"guid", database_id}}}, {"windowType", window_type}});
  } catch (const CommandFailedError& refused) {
    // The add-on refuses with {"success": false, "error": ...}, which the
    // connection raises; it is the same refusal and earns the same hint.
    if (!refused.answer()) throw;
    answer = *refused.answer();
  }
  if (!answer.is_object() || !answer.contains("success") || answer["success"] != true)
    throw ArchicadError("Could not make " + window_type + " database " + database_id +
                        " current: " + answer_text(answer) + "." + hint_for(window_type));
  // A success can be a move that never happened: the add-on says where it stands.
  const Standing here = standing_in(connection);
  if (!here.database_id.empty() && here.database_id != database_id)
    throw ArchicadError("Could not make " + window_type + " database " + database_id +
                        " current: Archicad answered success, but the current database is still the " + here.kind +
                        " " + core::quoted(here.name) + "." + hint_for(window_type));
}

std::string database_of(ArchicadConnection& connection, const std::string& navigator_item_id) {
  const Json answer = connection.run_tapir(
      "GetDatabaseIdFromNavigatorItemId",
      {{"navigatorItemIds", Json::array({{{"navigatorItemId", {{"guid", navigator_item_id}}}}})}});
  if (!answer.is_object() || !answer.contains("databases") || !answer["databases"].is_array() ||
      answer["databases"].empty()) {
    throw ArchicadError("GetDatabaseIdFromNavigatorItemId returned nothing: " + answer_text(answer));
  }
  const Json& first = answer["databases"][0];
  std::string guid;
  if (first.is_object() && first.contains("databaseId") && first["databaseId"].is_object() &&
      first["databaseId"].contains("guid") && first["databaseId"]["guid"].is_string()) {
    guid = first["databaseId"]["guid"].get<std::string>();
  }
  if (guid.empty())
    throw ArchicadError("No database id for navigator item " + navigator_item_id + ": " + answer_text(answer));
  return guid;
}

std::string note_front(ArchicadConnection& connection) {
  const std::string window = current_window_type(connection);
  if (window == "Layout") {
    const Standing here = standing_in(connection);
    connection.note_front_layout(here.kind == "Layout" ? std::optional<std::string>(here.name) : std::nullopt);
  }
  return window;
}

std::optional<std::string> ensure_model_database(ArchicadConnection& connection) {
  if (connection.database() && connection.database()->is_model()) return std::nullopt;
  const std::string window = note_front(connection);
  const Json walls = connection.run_tapir("GetElementsByType", {{"elementType", "Wall"}});
  const bool readable = walls.is_object() && walls.contains("elements") && walls["elements"].is_array() &&
                        !walls["elements"].empty();
  if (window == "FloorPlan" && readable) {
    connection.note_model_database();
    return std::nullopt;
  }
  const Json tree = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "ProjectMap"}});
  if (!tree.is_object() || !tree.contains("navigatorItemTree") || !tree["navigatorItemTree"].is_object())
    return std::nullopt;
  std::optional<NavigatorItem> lowest;
  for (const NavigatorItem& item : walk(tree["navigatorItemTree"])) {
    // Strictly lower, so the first storey met wins a tie.
    if (item.storey_index() && (!lowest || *item.storey_index() < *lowest->storey_index())) lowest = item;
  }
  if (!lowest) return std::nullopt;
  activate(connection, database_of(connection, lowest->identifier()), "FloorPlan");
  if (readable || window.empty()) return std::nullopt;
  return window;
}

bool restore_after(ArchicadConnection& connection, const std::string& storey_database_id) {
  const StopShield shield;
  activate(connection, storey_database_id, "FloorPlan");
  return current_window_type(connection) == "FloorPlan";
}

}  // namespace quembra::archicad
