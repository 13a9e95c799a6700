// Message texts shared by the scene builders.
#pragma once

#include <span>
#include <string>

#include "ingest/ifc_model.hpp"

namespace quembra::ingest {

// "{label} {layers} matched nothing in {file}." followed by every distinct layer the
// model carries, since a layer typed slightly differently is almost always the cause.
std::string layers_matched_nothing(const std::string& label, std::span<const std::string> layers,
                                   const IfcModel& model);

}  // namespace quembra::ingest
