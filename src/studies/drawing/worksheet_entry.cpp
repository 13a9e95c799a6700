/*
 * Finds a worksheet by name or creates it, then makes it current, because the run draws into
 * whatever is in front. ensure_worksheet looks in the Project Map, then tries the add-on's create
 * command, a second lookup and Tapir's create command, each only while no database id is known.
 * With an id in hand it checks what is current, asks for the switch, and at last polls while a
 * person opens the worksheet.
 */
#include "studies/drawing/worksheet_entry.hpp"

#include <chrono>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "studies/drawing/worksheet_series.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"
#include "ingest/names.hpp"

namespace quembra::studies {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds STOP_SLICE{100};

bool current_is(archicad::ArchicadConnection& connection, const std::string& database_id, const char* kind) {
  // An empty id never matches, even if the standing has none either, and the kind must agree as
  // well as the id.
  const archicad::Standing here = standing_in(connection);
  return !database_id.empty() && here.database_id == database_id && here.kind == kind;
}

// A refusal, an Archicad error and an answer that is no object all come out as false, so callers
// can go on to their next way in; other exceptions pass through.
bool set_current(archicad::ArchicadConnection& connection, const std::string& database_id, const char* kind) {
  try {
    const archicad::Json answer = connection.run_quembra(
        "SetCurrentDatabase", {{"databaseId", archicad::guid_ref(database_id)}, {"windowType", kind}});
    return answer.is_object() && archicad::flag_in(answer, "success");
  } catch (const archicad::ArchicadError&) {
    return false;
  }
}

void wait_until_in_front(archicad::ArchicadConnection& connection, const std::string& name,
                         const std::string& database_id, double wait_s, const archicad::Say& say,
                         const core::StopProbe& stop) {
  const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(std::max(wait_s, 0.0)));
  if (say && wait_s > 0.0) {
    say("  waiting for " + core::quoted(name) +
        " to become current -- save the project (Ctrl+S), and double-click the worksheet under Worksheets in the "
        "Project Map -- within " +
        std::to_string(static_cast<long long>(wait_s / 60.0)) + " minutes...");
  }
  // The deadline is tested after both attempts, so a wait of 0 still gets one look and one
  // request. With 5 seconds and instant answers the tries fall at about 0, 2, 4 and 6 seconds, the
  // last one past the deadline.
  while (true) {
    if (current_is(connection, database_id, "Worksheet")) return;
    if (enter_worksheet(connection, database_id)) return;
    if (SteadyClock::now() >= deadline) break;
    core::pause(WORKSHEET_POLL_SECONDS, stop, STOP_SLICE);
  }
  throw WorksheetNotEnteredError(
      "The worksheet " + core::quoted(name) +
      " is in the project but Archicad refused to make it current, and it was not opened while the run waited. "
      "Open it -- double-click it under Worksheets in the Project Map -- and run again; the run draws into the "
      "worksheet in front.");
}

}  // namespace

// "Sun   Study " and "sun study" tidy to the same key, so a worksheet retyped with other spacing
// or capitals is still found rather than made twice.
std::string tidied_name(const std::string& name) { return ingest::case_fold(core::collapse_whitespace(name)); }

std::string worksheet_by_name(archicad::ArchicadConnection& connection, const std::string& name) {
  const archicad::Json answer = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "ProjectMap"}});
  if (!answer.is_object() || !answer.contains("navigatorItemTree") || !answer["navigatorItemTree"].is_object())
    return "";
  const archicad::Json& tree = answer["navigatorItemTree"];
  // Without a rootItem object the tree itself is searched as the root.
  const bool rooted = tree.contains("rootItem") && tree["rootItem"].is_object();
  const std::string wanted = tidied_name(name);
  for (const auto& [found, id] : worksheets_in(rooted ? tree["rootItem"] : tree))
    if (tidied_name(found) == wanted) return id;
  return "";
}

bool enter_worksheet(archicad::ArchicadConnection& connection, const std::string& database_id) {
  return set_current(connection, database_id, "Worksheet");
}

bool enter_layout_checked(archicad::ArchicadConnection& connection, const std::string& database_id) {
  if (!set_current(connection, database_id, "Layout")) return false;
  return current_is(connection, database_id, "Layout");
}

WorksheetEntry ensure_worksheet(archicad::ArchicadConnection& connection, const std::string& name, double wait_s,
                                const archicad::Say& say, const core::StopProbe& stop) {
  WorksheetEntry entry;
  entry.navigator_id = worksheet_by_name(connection, name);
  if (!entry.navigator_id.empty()) {
    entry.database_id = database_of(connection, entry.navigator_id);
    entry.reused = true;
  }
  if (entry.database_id.empty()) {
    try {
      const archicad::Json made = connection.run_quembra("CreateWorksheet", {{"name", name}, {"makeCurrent", true}});
      if (made.is_object()) entry.database_id = archicad::guid_in(made, "databaseId");
      // Only an answer with both an id and isCurrent ends here. An id alone skips the two
      // fallbacks below and goes on to the switch.
      if (!entry.database_id.empty() && archicad::flag_in(made, "isCurrent"))
        return {entry.database_id, worksheet_by_name(connection, name), false};
    } catch (const archicad::ArchicadError&) {
      // An add-on without the command, or one that refused: Tapir's way is next.
    }
    // A command that failed may still have left a worksheet behind, so the name is looked up again
    // before Tapir is asked for one; otherwise two could carry the same name.
    if (entry.database_id.empty()) {
      entry.navigator_id = worksheet_by_name(connection, name);
      if (!entry.navigator_id.empty()) {
        entry.database_id = database_of(connection, entry.navigator_id);
        entry.reused = true;
      }
    }
    if (entry.database_id.empty()) {
      // The reference id is cut to 31 code points: a name of 40 loses its last 9 there, while the
      // name field keeps them all.
      const archicad::Json answer = connection.run_tapir(
          "CreateWorksheets",
          {{"worksheetsData",
            archicad::Json::array(
                {{{"name", name}, {"referenceId", core::first_code_points(name, REFERENCE_ID_LIMIT)}}})}});
      const archicad::Json* rows = archicad::list_in(answer, "databases");
      if (rows && !rows->empty()) entry.database_id = archicad::guid_in((*rows)[0], "databaseId");
      if (entry.database_id.empty())
        throw archicad::ArchicadError("CreateWorksheets for " + core::quoted(name) + " answered " +
                                      archicad::answer_text(answer));
    }
    entry.navigator_id = worksheet_by_name(connection, name);
  }
  // A worksheet already in front needs no request. Otherwise a yes to the switch counts only once
  // the standing confirms it; failing that, the wait begins.
  if (current_is(connection, entry.database_id, "Worksheet")) return entry;
  if (enter_worksheet(connection, entry.database_id) && current_is(connection, entry.database_id, "Worksheet"))
    return entry;
  wait_until_in_front(connection, name, entry.database_id, wait_s, say, stop);
  return entry;
}

}  // namespace quembra::studies
