// What shadow-plans and sun-views share: the floor plan they need in front, the
// checks made before connecting, and the words of their sheets.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "archicad/connection.hpp"
#include "studies/shadows/shadow_plans.hpp"
#include "cli/parser.hpp"

namespace quembra::cli::commands {

// The options given as numbers that must be above 0; a UsageError otherwise.
void refuse_non_positive(const ParsedCommand& parsed, std::initializer_list<const char*> options);

// --sheets read when sheets will be dealt; a UsageError for a word it does not know.
std::optional<std::string> sheet_mode_for(const ParsedCommand& parsed);

// Ends with code 2 unless a floor plan is in front; `why` follows "Click a floor plan tab first: ".
void require_floor_plan(archicad::ArchicadConnection& connection, const std::string& why);

// A red line and code 2 for an Archicad error of `step`.
[[noreturn]] void stop_on(const archicad::ArchicadError& error);

// "  {note}" in yellow when the note is not empty.
void say_note(const std::string& note);

// The removed sheets and each sheet's description.
void say_sheets(const studies::PlacedSheets& placed);

// The sheets refused once the documents stand, in yellow on standard error.
void say_sheets_refused(const archicad::ArchicadError& error);

}  // namespace quembra::cli::commands
