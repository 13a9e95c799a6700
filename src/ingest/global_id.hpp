// IFC GlobalIds: the 22-character compressed form of a 128-bit GUID.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quembra::ingest {

// The plain GUID a GlobalId compresses: 32 upper-case hexadecimal digits split
// 8-4-4-4-12 by hyphens (the form Archicad matches on). Anything that is not 22
// characters of the GlobalId alphabet, or that encodes more than 128 bits, gives nothing.
std::optional<std::string> expanded_ifc_guid(std::string_view ifc_id);

}  // namespace quembra::ingest
