// The init-properties command: its signature and its body.

#include <string>
#include <vector>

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
#include "cli/study_steps.hpp"
#include "core/text.hpp"
#include "rules/ruleset.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() {
  return command("init-properties", "Create the tool's zone properties, or recreate them.", {},
                 {archicad::port(), archicad::timeout(),
                  flag("--recreate",
                       "Delete the tool's own properties and create them again: the only way to "
                       "replace a default already in the project, and it discards every value "
                       "written so far."),
                  ruleset("The ruleset of the runs that will write into these properties; with --date "
                          "it names the group archicad-run writes into."),
                  date()});
}

std::string padded(std::string text, std::size_t width) {
  // Text at or over the width comes back whole rather than cut, and the test keeps the unsigned
  // subtraction from wrapping. At width 34 a name of 20 bytes gets 14 spaces.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void body(const ParsedCommand& parsed) {
  Printer& out = printer();
  const std::string ruleset_name = parsed.text("--ruleset").value_or(std::string(rules::DEFAULT_RULESET));
  const std::string date = study_date(parsed.text("--date"));
  banner();
  // The same rules step as archicad-run, so a day other than the ruleset's
  // makes the day-tagged group that run writes into.
  set_day_and_print_notices(ruleset_for(ruleset_name, date));
  archicad::ArchicadConnection connection = archicad::connect(parsed);
  archicad_guarded([&] {
    const auto found = archicad::zones(connection);
    // Stands ahead of the --recreate step, so a project without zones is refused before any
    // property or value is deleted.
    if (found.empty()) {
      out.error(
          "No Zones in the project, so there is nothing to make the properties available for. Place the "
          "apartment Zones first.");
      throw ExitRequest{EXIT_BAD_INPUT};
    }
    // Deletion has to precede init_properties; after it, the properties just made would be the
    // ones removed.
    if (parsed.flag("--recreate")) {
      const auto deleted = archicad::delete_properties(connection);
      out.warning("  deleted " + std::to_string(deleted.size()) +
                  " existing properties and every value written to them: " +
                  (deleted.empty() ? std::string("none were there") : core::join(deleted, ", ")));
    }
    // All the zones are read, unlike the eight at most of archicad-probe, because their items are
    // handed to init_properties and also decide below which zones are reported as unclassified.
    std::vector<std::string> guids;
    for (const auto& zone : found) guids.push_back(zone.guid());
    const auto items = archicad::classification_items_of(connection, guids);
    const auto ready = archicad::init_properties(connection, items);
    out.heading(archicad::property_group_name() + ": " + std::to_string(ready.size()) + " properties ready");
    for (const auto& spec : archicad::APARTMENT_PROPERTIES)
      out.line("  " + padded(spec.name(), 34) + " " + spec.data_type());
    std::size_t unclassified = 0;
    for (const auto& guid : guids) {
      const auto it = items.find(guid);
      // The += binds last, so the whole condition adds 0 or 1. The end test has to come first, as
      // an absent guid has no second to read. A guid that is absent and one with an empty item set
      // count alike.
      unclassified += it == items.end() || it->second.empty();
    }
    // A warning without an ExitRequest: the properties have been made by now, so the command still
    // ends normally, and running it again after classifying covers the remaining zones.
    if (unclassified > 0) {
      out.warning("  " + std::to_string(unclassified) +
                  " unclassified zones will not accept these properties. Classify them and run this again.");
    }
    // The figure is taken from NOT_ASSESSED_HOURS, so this line follows the constant. It tells the
    // user how to keep that marker from being read as a measured number of hours in a schedule.
    out.line("  an hours column reads " + core::general(archicad::NOT_ASSESSED_HOURS) +
             " where nothing was ever written to it, which no measurement can be. Schedule on 'Solar Analysis Run' "
             "being non-empty to show only assessed apartments.");
  });
}

}  // namespace

Command init_properties_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
