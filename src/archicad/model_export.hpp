// The open project's model written to a file the analysis reads. Every trap here
// is silent in Archicad: a selection makes the translator export only the
// selection, a sheet in front makes the IFC export empty, and the add-on's
// export keeps the model of before the run's layer changes while a layout is in
// front.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/report_line.hpp"

namespace quembra::archicad {

inline constexpr std::uintmax_t LARGE_EXPORT_BYTES = 100'000'000;
inline constexpr std::uintmax_t EMPTY_EXPORT_BYTES = 100'000;
inline const std::vector<std::string> UNEXPORTABLE_WINDOWS = {"Layout", "MasterLayout"};
inline constexpr const char* MODEL_FILE_EXTENSION = ".quembra";

// Deselects everything; how many elements were selected.
int clear_selection(ArchicadConnection& connection);

// The translator advice for an IFC export of 100 MB or more, else empty text.
std::string oversized_export_note(const std::filesystem::path& path);

// The add-on's model file at `destination`; none when the add-on has no
// ExportModel.
std::optional<std::filesystem::path> export_model(ArchicadConnection& connection,
                                                  const std::filesystem::path& destination);

std::filesystem::path export_ifc(ArchicadConnection& connection, const std::filesystem::path& destination);

// "ifc", "native", or anything else as "auto": the add-on's model file (its last
// extension made ".quembra"), falling back to IFC under auto with a note.
std::filesystem::path export_by_route(ArchicadConnection& connection, const std::filesystem::path& output,
                                      const std::string& route, const Say& note);

// Every file an export to `output` by `route` may write, as it lands: "~"
// expanded, the add-on's model file (its last extension made
// ".quembra") unless the route is "ifc", and the IFC file unless it is "native".
std::vector<std::filesystem::path> export_destinations(const std::filesystem::path& output, const std::string& route);

// Refuses an add-on model file that still carries elements on layers the run
// had just switched off.
void refuse_stale_export(const std::filesystem::path& written, const std::vector<std::string>& switched_off);

// A project name made safe as a file name inside one folder: no separator,
// control or reserved character, no end dots or blanks, a capped length, and
// "archicad" when nothing is left.
std::string export_file_stem(const std::string& project_name);

}  // namespace quembra::archicad
