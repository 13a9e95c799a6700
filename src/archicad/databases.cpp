/*
 * Moves Archicad's current database and reads back what became of the move, so that reading,
 * creating and deleting happen where the caller meant. Moves go through change_window; activate
 * and leave_doomed judge its result and throw when it is wrong. The connection carries the shared
 * state: the last database recorded and the layout known to be in front. That layout has to be
 * noted before the run moves anything, because afterwards the current database no longer tells
 * what a person clicked.
 */
#include "archicad/databases.hpp"

#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/navigator.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

// The text starts with a space because activate appends it after a full stop; other window types
// add nothing.
std::string hint_for(const std::string& window_type) {
  if (window_type == "Worksheet") {
    return " A worksheet created through the API has to be opened by a person once -- double-clicked in the Project "
           "Map -- before it can ever be activated. Reopening the project does not do it (measured, D95).";
  }
  if (window_type == "Layout") return " A layout is only readable once the project has been saved since it was made.";
  return "";
}

}  // namespace

// A failed request passes through to the caller: change_window and leave_doomed catch it and go on
// with an empty type, while note_front and restore_after let it out.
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
    // A time-out ends here too, so callers have to read an empty kind or id as unknown, not as a
    // place.
    return {};
  }
}

WindowAfter change_window(ArchicadConnection& connection, const Json& parameters) {
  Json answer;
  try {
    answer = connection.run_tapir("ChangeWindow", parameters);
  } catch (const CommandFailedError& refused) {
    // The add-on refuses with {"success": false, "error": ...}, which the
    // connection raises; the caller judges it by the answer.
    if (!refused.answer()) throw;
    // Copied, because the answer belongs to the exception and is gone once this handler ends. A
    // refusal without an answer was rethrown above, since the caller would have nothing to judge.
    answer = *refused.answer();
  }
  WindowAfter after{answer, {}, {}};
  // Anything but a success moved nothing, and the caller still knows where Archicad stood.
  if (!answer.is_object() || !answer.contains("success") || answer["success"] != true) return after;
  // Both read back: a success can be a move that never happened, and the
  // database can move while the window in front stays.
  after.here = standing_in(connection);
  // A failed read of the window must not turn a finished move into an error; front stays empty,
  // which leave_doomed treats as not known to be spared.
  try {
    after.front = current_window_type(connection);
  } catch (const ArchicadError&) {
  }
  // An empty front proves nothing about the window, so the noted layout is kept in that case.
  if (!after.front.empty() && after.front != "Layout") connection.note_front_layout(std::nullopt);
  return after;
}

namespace {

// The kind of database an item to be deleted stands for, as the window type
// names it; empty for items that are no database (views, folders).
std::string database_kind(const NavigatorItem& item) {
  if (item.kind() == "LayoutItem") return "Layout";
  if (item.kind() == "WorksheetDrawingItem") return "Worksheet";
  return "";
}

std::string quoted_names(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  for (const auto& n : names) quoted.push_back(core::quoted(n));
  return core::join(quoted, ", ");
}

std::string lower(std::string text) {
  // The cast keeps a negative char, such as a byte of a UTF-8 letter, away from tolower, where it
  // would be undefined behaviour.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void note_person_front(ArchicadConnection& connection, const std::string& front, const Standing& here) {
  if (front.empty()) return;
  if (front != "Layout") {
    connection.note_front_layout(std::nullopt);
    return;
  }
  // ChangeWindow moves the database and not the window, so a current layout is
  // the one in front only when this run did not put it there: before its first
  // move, or when a person's click has moved the database since.
  const auto& moved = connection.database();
  // If the recorded id equals the current layout's, the run went there itself and the window may
  // show something else, so nothing is noted. With another id recorded, or none, the current
  // layout is taken as the one in front.
  if (here.kind == "Layout" && (!moved || moved->guid() != here.database_id)) connection.note_front_layout(here.name);
}

// Returns early when both the current database and the front window are known to survive;
// otherwise it moves to the floor plan and applies the same two tests to what was read back.
void leave_doomed(ArchicadConnection& connection, const std::vector<NavigatorItem>& items) {
  std::map<std::string, std::set<std::string>> doomed;  // window type -> names
  // Names are kept per window type, so a worksheet that shares its name with a doomed layout is
  // not taken for it.
  for (const NavigatorItem& item : items)
    if (const std::string kind = database_kind(item); !kind.empty()) doomed[kind].insert(item.name());
  if (doomed.empty()) return;
  const auto is_doomed = [&](const std::string& kind, const std::string& name) {
    const auto it = doomed.find(kind);
    return it != doomed.end() && it->second.contains(name);
  };
  std::string front;
  try {
    front = current_window_type(connection);
  } catch (const ArchicadError&) {
  }
  const Standing here = standing_in(connection);
  // Has to come before change_window: the current database still reflects a person's click, and
  // front_spared relies on the layout noted here.
  note_person_front(connection, front, here);
  // A window of a doomed kind in front is spared only when it is known to be:
  // Tapir names the window's type, never which database it shows.
  const auto front_spared = [&](const std::string& window) {
    // With only layout A1 doomed, a FloorPlan or Worksheet in front is spared, and a Layout is
    // spared if the noted one is, say, A2, but not if it is A1 or none is noted. Once a worksheet
    // is doomed, a Worksheet in front is not spared, since the connection notes layouts alone.
    if (!doomed.contains(window)) return true;
    const std::optional<std::string>& shown = connection.front_layout();
    return window == "Layout" && shown && !is_doomed(window, *shown);
  };
  // An unread window or database counts like a doomed one here, so the move is tried before the
  // deletion is given up.
  if (!front.empty() && !here.kind.empty() && !is_doomed(here.kind, here.name) && front_spared(front)) return;
  const WindowAfter after = change_window(connection, {{"windowType", "FloorPlan"}});
  const std::vector<std::string> names(doomed.begin()->second.begin(), doomed.begin()->second.end());
  const bool moved = after.answer.is_object() && after.answer.value("success", false) == true;
  // A refusal leaves Archicad where it was read before the move.
  const Standing now = moved ? after.here : here;
  // Taken from the same moment as the database, so the checks below do not mix readings from
  // before and after the move.
  const std::string front_now = moved ? after.front : front;
  // Without the add-on's word on the database, only a move Archicad confirmed leaves it.
  const bool stays = now.kind.empty() ? !moved : is_doomed(now.kind, now.name);
  if (stays && now.kind.empty())
    throw ArchicadError(
        "Archicad would not say which database it stands in, nor move to a floor plan (ChangeWindow "
        "answered " +
        answer_text(after.answer) + "), so " + quoted_names(names) +
        " cannot be deleted safely: deleting the database Archicad stands in closes it with the "
        "project unsaved, so nothing was deleted. Click a floor plan tab and run again.");
  // The database is known and doomed here, either because the move was refused or because it
  // answered success without moving.
  if (stays)
    throw ArchicadError("Archicad stands in the " + lower(now.kind) + " " + core::quoted(now.name) +
                        " and would not move to a floor plan, so it cannot be deleted safely: deleting the " +
                        lower(now.kind) +
                        " Archicad stands in closes it with the project unsaved. Click a floor plan tab and run "
                        "again.");
  // The database can have left while the window stayed. front_spared looks at the connection
  // afresh, so a note cleared by change_window is taken into account.
  if (front_now.empty() || !front_spared(front_now)) {
    const std::optional<std::string>& shown = connection.front_layout();
    if (front_now == "Layout" && shown)
      throw ArchicadError("Archicad still shows the layout " + core::quoted(*shown) +
                          " in front after the move to a floor plan, and this run replaces it: deleting the layout in "
                          "front closes Archicad with the project unsaved, so nothing was deleted. Click a floor plan "
                          "tab and run again.");
    const std::string window = front_now.empty() ? "a window" : "a " + lower(front_now);
    throw ArchicadError("Archicad still shows " + window +
                        " in front after the move to a floor plan, and does not say which; this run replaces " +
                        quoted_names(names) +
                        ", and deleting the window in front closes Archicad with the project unsaved, so nothing "
                        "was deleted. Click a floor plan tab and run again.");
  }
}

int delete_navigator_items(ArchicadConnection& connection, const std::vector<NavigatorItem>& items) {
  if (items.empty()) return 0;
  // Must come before the request: its exception is what keeps the deletion from being sent.
  leave_doomed(connection, items);
  Json ids = Json::array();
  for (const NavigatorItem& item : items) ids.push_back({{"navigatorItemId", {{"guid", item.identifier()}}}});
  connection.run_tapir("DeleteNavigatorItems", {{"navigatorItemIds", ids}});
  return static_cast<int>(items.size());
}

void activate(ArchicadConnection& connection, const std::string& database_id, const std::string& window_type) {
  const WindowAfter after = change_window(connection,
                                          {{"databaseId", {{"guid", database_id}}}, {"windowType", window_type}});
  const Json& answer = after.answer;
  if (!answer.is_object() || !answer.contains("success") || answer["success"] != true)
    throw ArchicadError("Could not make " + window_type + " database " + database_id +
                        " current: " + answer_text(answer) + "." + hint_for(window_type));
  // An empty id means the add-on did not say where Archicad stands, and the success answer is then
  // accepted. If A was asked for and B is read back, later reads would describe B, so this gets
  // its own error type, apart from a refusal.
  if (!after.here.database_id.empty() && after.here.database_id != database_id)
    throw WindowNotMovedError("Could not make " + window_type + " database " + database_id +
                              " current: Archicad answered success, but the current database is still the " +
                              after.here.kind + " " + core::quoted(after.here.name) + "." + hint_for(window_type));
}

std::string database_of(ArchicadConnection& connection, const std::string& navigator_item_id) {
  const Json answer = connection.run_tapir(
      "GetDatabaseIdFromNavigatorItemId",
      {{"navigatorItemIds", Json::array({{{"navigatorItemId", {{"guid", navigator_item_id}}}}})}});
  if (!answer.is_object() || !answer.contains("databases") || !answer["databases"].is_array() ||
      answer["databases"].empty()) {
    throw ArchicadError("GetDatabaseIdFromNavigatorItemId returned nothing: " + answer_text(answer));
  }
  // One item was asked for, so the first entry is its database.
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
  // Only a layout needs the extra request for the current database; for other windows
  // note_person_front does not look at it.
  if (window == "Layout") note_person_front(connection, window, standing_in(connection));
  else note_person_front(connection, window, {});
  return window;
}

std::optional<std::string> ensure_model_database(ArchicadConnection& connection) {
  if (connection.database() && connection.database()->is_model()) return std::nullopt;
  const std::string window = note_front(connection);
  // A non-empty wall list is the test that the model can be read from here. A project without
  // walls fails it and goes on to the storey search even with a floor plan in front.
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
  // Storey indices 0, -1 and 2 give the item at -1; items without an index are passed over.
  std::optional<NavigatorItem> lowest;
  for (const NavigatorItem& item : walk(tree["navigatorItemTree"])) {
    // Strictly lower, so the first storey met wins a tie.
    if (item.storey_index() && (!lowest || *item.storey_index() < *lowest->storey_index())) lowest = item;
  }
  if (!lowest) return std::nullopt;
  activate(connection, database_of(connection, lowest->identifier()), "FloorPlan");
  // A worksheet in front with no walls readable gives "Worksheet"; if walls were readable, nothing
  // is reported although the database was moved.
  if (readable || window.empty()) return std::nullopt;
  return window;
}

bool restore_after(ArchicadConnection& connection, const std::string& storey_database_id) {
  const StopShield shield;
  activate(connection, storey_database_id, "FloorPlan");
  // activate checks the database, this checks the window in front, so the result can be false
  // after a move that succeeded.
  return current_window_type(connection) == "FloorPlan";
}

}  // namespace quembra::archicad
