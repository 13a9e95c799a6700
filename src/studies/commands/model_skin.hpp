// The massing command's two model steps in Archicad: the facade skin banded by
// sun hours, and views of the coloured model on a layout. Each prints its
// progress and returns its last word, incomplete when something went wrong.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "cli/printer.hpp"
#include "studies/commands/step_report.hpp"
#include "pipeline/pipeline.hpp"

namespace quembra::studies {

struct SkinOptions {
  double spacing_m = 0.5;
  std::string layer_name;
  std::vector<std::string> pens = {};
  bool flat_faces = true;
  std::optional<std::string> favorite = std::nullopt;
};

StepReport report_model_bands(archicad::ArchicadConnection& connection, const MassingResult& result,
                              const SkinOptions& options, cli::Printer& out = cli::printer());

struct ModelViewOptions {
  std::string layer_prefix;  // the group name
  std::string skin_layer;
  std::optional<std::string> document_name = std::nullopt;
  double scale = 200.0;
  std::vector<std::string> also_hide = {};
  std::optional<std::string> master_layout = std::nullopt;
};

StepReport report_model_views(archicad::ArchicadConnection& connection, const ModelViewOptions& options,
                              cli::Printer& out = cli::printer());

}  // namespace quembra::studies
