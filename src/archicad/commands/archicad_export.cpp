/*
 * Carries out the project export for a massing study and works out the height band the study
 * keeps. export_for_massing opens the connection, chooses the file and hands over to
 * export_project, which clears the selection and exports inside the layer state. Both storey_band
 * overloads give (ceiling, floor), the one taking a port being a wrapper that connects first. The
 * functions taking an open connection let ArchicadError through, while those opening their own
 * print it and end the command.
 */
#include "archicad/commands/archicad_export.hpp"

#include "archicad/layers.hpp"
#include "archicad/model_export.hpp"
#include "archicad/zones.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "cli/frame.hpp"
#include "core/text.hpp"
#include "io/scratch_folder.hpp"

namespace quembra::archicad {

namespace fs = std::filesystem;

std::pair<std::optional<double>, std::optional<double>> storey_band(int port, double timeout_seconds,
                                                                    const std::optional<std::string>& storey_above,
                                                                    const std::optional<std::string>& storey_below,
                                                                    std::optional<double> height_m, cli::Printer& out) {
  // Tested here as well as in the overload below, so that a run naming no storey never has to
  // connect to Archicad.
  if (!storey_above && !storey_below) return {height_m, std::nullopt};
  // Outside the try because connect prints its own failures and throws ExitRequest itself. Passing
  // false leaves the current database as it is.
  archicad::ArchicadConnection connection = connect(port, timeout_seconds, false, out);
  try {
    return storey_band(connection, storey_above, storey_below, height_m, out);
  } catch (const archicad::ArchicadError& error) {
    out.error(error.what());
    throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
  }
}

std::pair<std::optional<double>, std::optional<double>> storey_band(archicad::ArchicadConnection& connection,
                                                                    const std::optional<std::string>& storey_above,
                                                                    const std::optional<std::string>& storey_below,
                                                                    std::optional<double> height_m, cli::Printer& out) {
  if (!storey_above && !storey_below) return {height_m, std::nullopt};
  // With height_m 12, a storey above at 9 and one below at 0, the result is {9, 0}. With only the
  // storey below named, the height stays as the ceiling: {12, 0}.
  std::optional<double> ceiling = height_m, floor;
  if (storey_above) ceiling = archicad::storey_level(connection, *storey_above);
  if (storey_below) floor = archicad::storey_level(connection, *storey_below);
  // Only an end with a storey's name is shown: a bare height speaks for itself.
  std::vector<std::string> ends;
  // `floor` and `ceiling` are dereferenced under the same conditions that filled them above, so
  // these tests must stay in step with those.
  if (storey_below) ends.push_back(core::quoted(*storey_below) + " (" + core::general(*floor) + " m)");
  if (storey_above) ends.push_back(core::quoted(*storey_above) + " (" + core::general(*ceiling) + " m)");
  out.line("  keeping the band " + core::join(ends, " to ") + "; everything outside it is dropped");
  return {ceiling, floor};
}

fs::path export_project(archicad::ArchicadConnection& connection, const archicad::ExportLayers& layers,
                        const fs::path& path, const std::string& route, cli::Printer& out, const std::string& heading) {
  // Has to precede the export: a selection left in place would reduce the file to the selected
  // elements.
  if (const int cleared = archicad::clear_selection(connection); cleared > 0) {
    out.warning("  cleared a selection of " + std::to_string(cleared) +
                " element(s) first: with one in place the translator exports the selection alone");
  }
  if (!heading.empty()) out.line(heading);
  fs::path written;
  // The export and the check on its result both run inside the callback, while the plan's layer
  // state applies. `written` is captured by reference to bring the path out.
  archicad::export_state(connection, layers, [&](const archicad::LayerPlan& plan) {
    out.line(plan.describe());
    written = archicad::export_by_route(connection, path, route, [&](const std::string& note) { out.warning(note); });
    // Given the path actually written, not the one asked for, since the route may have changed the
    // extension.
    archicad::refuse_stale_export(written, plan.hidden());
  });
  return written;
}

std::vector<cli::NamedPath> export_outputs(std::string name, const std::optional<fs::path>& path,
                                           const std::string& route) {
  // Without a path there is still one entry, carrying the name and no path.
  if (!path) return {{std::move(name), std::nullopt}};
  std::vector<cli::NamedPath> outputs;
  // `name` is copied here, not moved, because each destination needs it.
  for (const fs::path& written : archicad::export_destinations(*path, route)) outputs.push_back({name, path, written});
  return outputs;
}

fs::path export_for_massing(const MassingExport& asked, cli::Printer& out) {
  archicad::ArchicadConnection connection = connect(asked.port, asked.timeout_seconds, false, out);
  try {
    const fs::path folder = io::temporary_folder() / EXPORT_FOLDER;
    fs::create_directories(folder);
    const archicad::Json info = connection.run_tapir("GetProjectInfo");
    // A missing or non-text project name becomes empty text, and export_file_stem then decides the
    // file's name.
    const std::string name = info.is_object() && info.contains("projectName") && info["projectName"].is_string()
                                 ? info["projectName"].get<std::string>()
                                 : "";
    // The project's name never takes the file out of the folder.
    const fs::path path = folder / (archicad::export_file_stem(name) + ".ifc");
    const fs::path written = export_project(
        connection,
        {.combination = asked.combination, .only = asked.only, .require = asked.required, .hide = asked.hidden}, path,
        asked.route, out, "  exporting the open project to " + path.string() + " ...");
    // Decimal megabytes to one place: 12,340,000 bytes show as 12.3 MB.
    out.line("  exported " + core::fixed(static_cast<double>(fs::file_size(written)) / 1e6, 1) + " MB");
    // The size note concerns IFC files, and the route may have produced another kind of file.
    if (written.extension() == ".ifc") {
      if (const std::string note = archicad::oversized_export_note(written); !note.empty()) out.warning(note);
    }
    return written;
  } catch (const archicad::ArchicadError& error) {
    out.error(error.what());
    throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
  }
}

}  // namespace quembra::archicad
