// The archicad-objects command: its signature and its body.

#include <string>
#include <vector>

#include "archicad/library_objects.hpp"
#include "archicad/zones.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/archicad_guard.hpp"
#include "archicad/commands/link_options.hpp"
#include "archicad/commands/project_reports.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::cli::commands {

namespace {

CommandSpec signature() {
  return command("archicad-objects", "Count library objects and dump their parameters.", {},
                 {archicad::port(), archicad::timeout(),
                  text_none("--match",
                            "Only library parts whose name contains this, case folded; without it every "
                            "library part is counted and none is opened."),
                  whole("--sample", 3, "How many matching objects have their parameters dumped."),
                  text_none("--parameter",
                            "One GDL parameter read across every matching object, reported with its values "
                            "and the storeys the objects stand on.")});
}

void body(const ParsedCommand& parsed) {
  Printer& out = printer();
  banner();
  archicad::ArchicadConnection connection = archicad::connect(parsed);
  // A return inside this lambda leaves only the lambda; nothing follows the guarded call, so the
  // command then ends normally. The guard catches ArchicadError alone, so the ExitRequest for a
  // failed match travels on to the caller.
  archicad_guarded([&] {
    const auto objects = archicad::library_objects(connection);
    if (objects.empty()) {
      out.warning("No library objects in the project.");
      return;
    }
    const archicad::LayerNames layers = archicad::layer_names(connection);
    const auto parts = part_counts(objects);
    out.line("  " + std::to_string(objects.size()) + " library objects, by library part:");
    // With 18 parts, 15 rows are printed and the line after them reports 3 more. With 15 or fewer
    // that line is left out, which also keeps the unsigned subtraction from wrapping.
    for (std::size_t i = 0; i < parts.size() && i < 15; ++i)
      out.line("    " + right(std::to_string(parts[i].second), 5) + "  " + parts[i].first);
    if (parts.size() > 15) out.line("    ... and " + std::to_string(parts.size() - 15) + " more library parts");
    const auto match = parsed.text("--match");
    // Parameters are read only through report_objects, which needs a chosen set of objects, so a
    // run without --match stops at the counts.
    if (!match) {
      out.line("");
      out.line("Re-run with --match to open one, e.g. --match \"Room Name\"");
      return;
    }
    // Folded once here and searched for in each folded part name, so "room" finds "Room Name"
    // anywhere in the text.
    const std::string wanted = ingest::case_fold(*match);
    std::vector<archicad::LibraryObject> hits;
    for (const auto& o : objects)
      if (ingest::case_fold(o.library_part()).find(wanted) != std::string::npos) hits.push_back(o);
    // report_objects takes the lowest and highest placement height of the hits, which needs at
    // least one element, so an empty result has to end here.
    if (hits.empty()) {
      out.error("Nothing matches " + core::quoted(*match) + ".");
      throw ExitRequest{EXIT_BAD_INPUT};
    }
    report_objects(connection, hits, layers, parsed.whole("--sample").value_or(3), parsed.text("--parameter"));
  });
}

}  // namespace

Command archicad_objects_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
