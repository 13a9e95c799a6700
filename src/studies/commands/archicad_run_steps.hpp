// Steps of the apartment study against the open project that stand apart from
// its body: the scratch folder of the export, the check that the zone layers
// are shown, and which of the prefix's layouts a rerun replaces.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "cli/parser.hpp"
#include "cli/printer.hpp"

namespace quembra::studies {

inline constexpr const char* SCRATCH_PREFIX = "orvant-";
inline constexpr const char* SCRATCH_EXPORT = "archicad-export.ifc";

// A fresh folder "orvant-…" in the system's temporary folder, removed with
// everything in it when the value goes, however the run ends.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// With the names hidden in Archicad now (duplicates dropped), the two messages
// on standard error and ExitRequest(2): the translator exports what the layers
// show, so the run would find no apartments. Changes no layer; an Archicad
// error in the check lets the run go on.
void warn_if_zone_layers_hidden(archicad::ArchicadConnection& connection, const std::vector<std::string>& names,
                                std::string_view role = "zone layers", cli::Printer& out = cli::printer());

// The name ends in a day tag such as "21 Dec" or "5 Mar".
bool ends_in_day_tag(std::string_view name);

// --sheet-name, else the run's named "Solar Analysis": the band diagram
// straightens and re-tiles every Drawing on its layout, so a layout named must
// begin with the run's prefix and a blank; any other is a UsageError.
std::string band_layout_name(const cli::ParsedCommand& parsed);

// A layout this command makes on this run's day: the band diagram's (its
// default name or `sheet_name`) or one of "{prefix} Orvant …" other than
// massing's communal ones, ending in the day tag, or in none on the ruleset's
// own day.
bool is_run_layout(std::string_view name, std::string_view sheet_name);

// A view of this run's day under the prefix, in one of this command's own view
// folders ("{group} fix NN", `folder` being the one it sits in): ending in the
// day tag, or in none on the ruleset's own day. Another day's views stay with
// that day's layouts, and views in any other folder are never this command's.
bool is_run_view(std::string_view name, std::string_view folder);

}  // namespace quembra::studies
