// Reading a model file into an IfcModel: an IFC export, or the add-on's own file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/stop_probe.hpp"
#include "ingest/ifc_model.hpp"

namespace quembra::ingest {

// The model in the file, the reader chosen by its first eight bytes (never its name).
// A missing file throws ModelFileNotFound before either reader runs. Either
// reader polls the stop probe once per product.
IfcModel read_model(const std::filesystem::path& path, const core::StopProbe& stop = {});

// The model in an IFC file; `include` restricts tessellation to those classes.
// Throws ModelFileNotFound ("No IFC file at {path}"), IfcFileError for a file that
// cannot be read whole, and GeoreferencingError for a model that cannot be placed.
IfcModel read_ifc(const std::filesystem::path& path, const std::vector<std::string>& include = {},
                  const core::StopProbe& stop = {});

}  // namespace quembra::ingest
