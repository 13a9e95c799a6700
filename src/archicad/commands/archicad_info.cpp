// The archicad-info command: its signature and its body.

#include <string>
#include <vector>

#include "archicad/classifications.hpp"
#include "archicad/georeferencing.hpp"
#include "archicad/zones.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/link_options.hpp"
#include "archicad/commands/project_reports.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "core/text.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() {
  return command(
      "archicad-info",
      "Describe the open project: zones, classifications, zone layers and names, optionally "
      "properties.",
      {},
      {archicad::port(), archicad::timeout(),
       whole("--zone-names", 20, "How many distinct zone names are listed, the most common first; 0 lists them all."),
       flag("--properties", "Also list the project's property groups and property names.")});
}

// The reads form a chain: the zones come first because their guids drive the classification read,
// and the same list then feeds the layer and name reports. A project without zones ends early but
// normally, with no ExitRequest.
void body(const ParsedCommand& parsed) {
  Printer& out = printer();
  banner();
  archicad::ArchicadConnection connection = archicad::connect(parsed);
  print_lines(archicad::describe_connection(connection), {});
  std::vector<archicad::ArchicadZone> zones;
  // This read has its own catch rather than archicad_guarded, so a refusal appears as the zones
  // row of the listing before the command exits.
  try {
    zones = archicad::zones(connection);
  } catch (const archicad::ArchicadError& e) {
    out.line(std::string("  zones: unavailable (") + e.what() + ")", {.colour = Colour::red});
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  out.line("  zones: " + std::to_string(zones.size()));
  if (zones.empty()) {
    out.warning(
        "  No Zones in the project. Sunlight results are written onto Zones, so there is nothing to write to yet.");
    return;
  }
  std::vector<std::string> guids;
  for (const auto& z : zones) guids.push_back(z.guid());
  // A refused classification read is left to the frame (code 1).
  const archicad::ElementItems items = archicad::classification_items_of(connection, guids);
  // A zone counts as unclassified when its guid has no key in the map. Labels are kept rather than
  // guids because the warning prints them.
  std::vector<std::string> unclassified;
  for (const auto& z : zones)
    if (!items.count(z.guid())) unclassified.push_back(z.label());
  if (!unclassified.empty()) {
    // At most eight labels are named, while the count covers them all: 12 unclassified zones give
    // "12 of ...", eight labels and a closing " ...". The min keeps the end iterator inside a
    // shorter list.
    const std::vector<std::string> shown(
        unclassified.begin(), unclassified.begin() + static_cast<long>(std::min<std::size_t>(8, unclassified.size())));
    out.warning("  " + std::to_string(unclassified.size()) + " of " + std::to_string(zones.size()) +
                " zones carry no classification, so no custom property can be attached to them: " +
                core::join(shown, ", ") + (unclassified.size() > 8 ? " ..." : ""));
  } else {
    out.line("  all " + std::to_string(zones.size()) + " zones are classified");
  }
  report_zone_layers(connection, zones);
  // The fallback repeats the default declared in signature(), so the two have to change together.
  report_zone_names(zones, parsed.whole("--zone-names").value_or(20));
  if (parsed.flag("--properties")) report_properties(connection);
}

}  // namespace

Command archicad_info_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
