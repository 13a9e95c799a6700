// The report pieces the read-only Archicad commands share: zones per layer,
// zone names, properties, living rooms, library objects and one parameter.
// Each prints through the process's printer; column widths count characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/library_objects.hpp"
#include "archicad/room_labels.hpp"
#include "archicad/zones.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

// Reads as a real number (blanks, sign, exponent, inf, infinity, nan in any
// case), or begins "<array".
bool looks_numeric(std::string_view value);

// A candidate apartment layer: case folded, blanks removed, it begins "06|zone.".
bool is_candidate_layer(std::string_view layer);

// The text padded with blanks to `width` characters, left or right aligned.
std::string left(std::string_view text, std::size_t width);
std::string right(std::string_view text, std::size_t width);

// The zones' layer count and most common names per layer, and the warning
// when two candidate layers hold the same number of zones.
void report_zone_layers(archicad::ArchicadConnection& connection, const std::vector<archicad::ArchicadZone>& zones);
// Distinct zone names, the `limit` most common (all when 0 or less), and five examples.
void report_zone_names(const std::vector<archicad::ArchicadZone>& zones, long long limit);
// Every property by group; a refused property read is not caught here.
void report_properties(archicad::ArchicadConnection& connection);
void report_living_rooms(const archicad::RoomMatch& match, const std::vector<archicad::RoomLabel>& labels,
                         const std::vector<std::string>& living);
void report_objects(archicad::ArchicadConnection& connection, const std::vector<archicad::LibraryObject>& hits,
                    const archicad::LayerNames& layers, long long sample, const std::optional<std::string>& parameter);
void report_parameter(archicad::ArchicadConnection& connection, const std::vector<archicad::LibraryObject>& hits,
                      const std::string& name);

// Library part names by count, most first ("(unnamed part)" for an empty name).
std::vector<std::pair<std::string, int>> part_counts(const std::vector<archicad::LibraryObject>& objects);

// Each line of a multi-line text, in the given style, after `indent`.
void print_lines(const std::string& text, const Style& style, std::string_view indent = "");

}  // namespace quembra::cli::commands
