/*
 * Checks options and the window in front before a command draws, and prints what came of its
 * sheets. Bad options leave as a UsageError naming the option, while an Archicad refusal or a
 * wrong window is printed and leaves as an ExitRequest with EXIT_BAD_INPUT. A refusal of the
 * sheets alone is only printed, so control goes back to the command.
 */
#include "studies/commands/study_documents.hpp"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "archicad/databases.hpp"
#include "archicad/sheet_modes.hpp"
#include "cli/frame.hpp"
#include "cli/printer.hpp"
#include "core/text.hpp"

namespace quembra::cli::commands {

void refuse_non_positive(const ParsedCommand& parsed, std::initializer_list<const char*> options) {
  for (const char* option : options) {
    // Every option listed must have a value, typed or by default, because the result is
    // dereferenced at once.
    const double value = *parsed.real(option);
    // NaN compares false with 0, so isfinite has to catch it, and infinity with it.
    if (!std::isfinite(value) || value <= 0)
      throw UsageError{option,
                       std::string(option) + " is " + core::general(value) + "; it has to be a number above 0."};
  }
}

std::optional<std::string> sheet_mode_for(const ParsedCommand& parsed) {
  try {
    return archicad::parse_sheet_mode(parsed.text("--sheets"));
  } catch (const std::invalid_argument& refusal) {
    throw UsageError{"--sheets", refusal.what()};
  }
}

void stop_on(const archicad::ArchicadError& error) {
  printer().error(error.what());
  throw ExitRequest{EXIT_BAD_INPUT};
}

void require_floor_plan(archicad::ArchicadConnection& connection, const std::string& why) {
  std::string window;
  try {
    window = archicad::current_window_type(connection);
  } catch (const archicad::ArchicadError& error) {
    // stop_on does not return, so window is set below.
    stop_on(error);
  }
  if (window == "FloorPlan") return;
  printer().error("  Archicad has a " + (window.empty() ? std::string("non-plan window") : window) +
                  " in front. Click a floor plan tab first: " + why);
  throw ExitRequest{EXIT_BAD_INPUT};
}

void say_note(const std::string& note) {
  if (!note.empty()) printer().warning("  " + note);
}

void say_sheets(const studies::PlacedSheets& placed) {
  for (const std::string& name : placed.removed) printer().line("  removed the earlier sheet " + core::quoted(name));
  for (const auto& report : placed.reports) {
    // A description can span lines; splitting it indents each one.
    std::istringstream lines(report.describe());
    for (std::string line; std::getline(lines, line);) printer().line("  " + line);
  }
}

void say_sheets_refused(const archicad::ArchicadError& error) {
  printer().line(std::string("  the documents are made; the sheets are not: ") + error.what(),
                 {.colour = Colour::yellow, .to_stderr = true});
}

}  // namespace quembra::cli::commands
