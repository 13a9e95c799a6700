// The archicad-probe command: its signature and its body.

#include <set>
#include <string>
#include <vector>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/classifications.hpp"
#include "archicad/properties.hpp"
#include "archicad/zones.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/archicad_guard.hpp"
#include "archicad/commands/link_options.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "core/text.hpp"

namespace quembra::cli::commands {

namespace {

using archicad::Json;

// Upper bound on the zones whose classifications are read: a project with 3 zones uses 3, one with
// 200 uses 8.
constexpr std::size_t ZONES_PROBED = 8;

// Six minimal definitions, each differing from the one before in one thing.
struct ProbeDefinition {
  const char* label;
  const char* name;
  const char* type;
  bool available;      // to the zones' items, else to nothing
  bool editable_sent;  // isEditable true
  bool default_sent;   // the string default
};

// The rows are sent in this order and the answers are paired back by position. The second row is a
// useful baseline: the fifth repeats its type and availability without isEditable, and the sixth
// repeats them with a default value added.
constexpr ProbeDefinition PROBES[] = {
    {"plain name, string, no availability", "OrvantProbeA", "string", false, true, false},
    {"plain name, string, with availability", "OrvantProbeB", "string", true, true, false},
    {"plain name, number, with availability", "OrvantProbeC", "number", true, true, false},
    {"name with parentheses, number, with availability", "OrvantProbeD (h)", "number", true, true, false},
    {"no isEditable", "OrvantProbeE", "string", true, false, false},
    {"WITH a default value (the suspected fix)", "OrvantProbeF", "string", true, true, true},
};

CommandSpec signature() {
  return command("archicad-probe", "Probe which property definitions the project accepts for its zones.", {},
                 {archicad::port(), archicad::timeout()});
}

// This writes to the open project. Definitions that are accepted stay behind as properties,
// because nothing here deletes them; the closing warning leaves that to the user.
void probe(archicad::ArchicadConnection& connection) {
  Printer& out = printer();
  const auto found = archicad::zones(connection);
  if (found.empty()) {
    out.error("No Zones to probe against.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  std::vector<std::string> guids;
  for (std::size_t i = 0; i < found.size() && i < ZONES_PROBED; ++i) guids.push_back(found[i].guid());
  // A set, because zones can share items: eight zones carrying the same single item give one
  // entry, and the availability list then names it once.
  std::set<std::string> distinct;
  for (const auto& [zone, items] : archicad::classification_items_of(connection, guids))
    distinct.insert(items.begin(), items.end());
  const auto names = archicad::classification_item_names(connection);
  out.heading(std::to_string(guids.size()) + " zones carry " + std::to_string(distinct.size()) +
              " distinct classification items:");
  for (const auto& item : distinct) {
    const auto it = names.find(item);
    out.line("    " + (it == names.end() ? std::string("(not found in any system)") : it->second) + "   " + item);
  }
  // This is a notice and not an exit. The probes still run, but with no items the rows marked
  // available send the same empty list as the first row.
  if (distinct.empty()) {
    out.line(
        "  None. A custom property attaches to an element through its classification, so there is nothing to "
        "make one available for.",
        {Colour::red});
  }
  out.line("");
  // Has to come before the definitions are built, since each of them refers to its group by this
  // guid.
  const std::string group = archicad::ensure_property_group(connection);
  out.line("  group " + core::quoted(archicad::property_group_name()) + " is " + group);
  out.line("");

  Json items = Json::array();
  for (const auto& item : distinct) items.push_back({{"classificationItemId", archicad::guid_ref(item)}});
  Json definitions = Json::array();
  for (const auto& p : PROBES) {
    Json d = {{"name", p.name},
              {"description", "orvant probe, safe to delete"},
              {"type", p.type},
              {"availability", p.available ? items : Json::array()},
              {"group", {{"propertyGroupId", archicad::guid_ref(group)}}}};
    // When its flag is off, a field is left out of the definition altogether rather than sent as
    // false or empty, so what is tested is its absence.
    if (p.editable_sent) d["isEditable"] = true;
    // The default is built for the string type whatever the row says, so a row that sets
    // default_sent needs the type "string" as well.
    if (p.default_sent) d["defaultValue"] = archicad::default_property_value("string");
    definitions.push_back({{"propertyDefinition", d}});
  }
  const Json answer = connection.run_tapir("CreatePropertyDefinitions", {{"propertyDefinitions", definitions}});
  const Json* results = archicad::list_in(answer, "propertyIds");
  // Guards the indexing below: entry i is read as the answer to PROBES[i], which holds only with
  // one answer per row. On a mismatch the whole answer is printed and the function returns without
  // an ExitRequest.
  if (!results || results->size() != std::size(PROBES)) {
    out.line("unexpected probe response: " + archicad::answer_text(answer), {Colour::red});
    return;
  }
  for (std::size_t i = 0; i < std::size(PROBES); ++i) {
    const Json& result = (*results)[i];
    if (archicad::holds_error(result)) {
      out.line(std::string("  FAILED  ") + PROBES[i].label + ": code " + archicad::error_code(result), {Colour::red});
    } else {
      out.success(std::string("  worked  ") + PROBES[i].label);
    }
  }
  out.line("");
  out.warning(
      "Whichever lines worked bracket the cause. Delete any created 'OrvantProbe*' properties from the "
      "Property Manager.");
}

void body(const ParsedCommand& parsed) {
  banner();
  archicad::ArchicadConnection connection = archicad::connect(parsed);
  archicad_guarded([&] { probe(connection); });
}

}  // namespace

Command archicad_probe_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
