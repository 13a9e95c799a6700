// The command line's export of the open project for a massing study: under the
// study's layer state, always restored, into the "orvant" temporary folder,
// where the file stays as the evidence for the run's numbers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/http_transport.hpp"
#include "archicad/layers.hpp"
#include "cli/printer.hpp"
#include "cli/study_steps.hpp"

namespace quembra::archicad {

inline constexpr const char* EXPORT_FOLDER = "orvant";

struct MassingExport {
  int port = archicad::DEFAULT_PORT;
  double timeout_seconds = archicad::DEFAULT_TIMEOUT_SECONDS;
  std::optional<std::string> combination = std::nullopt;
  std::vector<std::string> required = {};
  std::vector<std::string> hidden = {};
  std::vector<std::string> only = {};
  std::string route = "auto";
};

// The band a study keeps, (ceiling, floor) in project metres, from storeys named
// on the command line (a named storey wins over a height) looked up once, so
// everything downstream sees numbers. An Archicad failure goes red on standard
// error and ends the command with code 2.
std::pair<std::optional<double>, std::optional<double>> storey_band(int port, double timeout_seconds,
                                                                    const std::optional<std::string>& storey_above,
                                                                    const std::optional<std::string>& storey_below,
                                                                    std::optional<double> height_m,
                                                                    cli::Printer& out = cli::printer());

// The same on an open connection; an ArchicadError propagates.
std::pair<std::optional<double>, std::optional<double>> storey_band(archicad::ArchicadConnection& connection,
                                                                    const std::optional<std::string>& storey_above,
                                                                    const std::optional<std::string>& storey_below,
                                                                    std::optional<double> height_m,
                                                                    cli::Printer& out = cli::printer());

// The open project written to `path` by route under the layer state asked for,
// the selection cleared first and the layers put back whatever happens; the
// written path (the add-on's model file takes its own extension). An
// ArchicadError propagates. A `heading` is printed once the selection is cleared.
std::filesystem::path export_project(archicad::ArchicadConnection& connection, const archicad::ExportLayers& layers,
                                     const std::filesystem::path& path, const std::string& route,
                                     cli::Printer& out = cli::printer(), const std::string& heading = {});

// An export's destination option as check_outputs compares it: one output for
// each file the export by `route` may write there; none without a path.
std::vector<cli::NamedPath> export_outputs(std::string name, const std::optional<std::filesystem::path>& path,
                                           const std::string& route);

// The written path. An Archicad failure on the way goes red on standard error
// and ends the command with code 2.
std::filesystem::path export_for_massing(const MassingExport& asked, cli::Printer& out = cli::printer());

}  // namespace quembra::archicad
