// The add-on's own model file: triangles per element with the element's GUID,
// layer, class, names and storey, and the site's orientation in a 48-byte header.
// Little-endian throughout, no padding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/stop_probe.hpp"
#include "ingest/ifc_model.hpp"

namespace quembra::ingest {

inline constexpr std::string_view MAGIC = "QUEMBRAM";
inline constexpr std::uint32_t VERSION = 3;
inline constexpr std::size_t NATIVE_HEADER_BYTES = 48;

// The model in the file, schema "QUEMBRA". `timezone_hint` is accepted so both
// readers are called alike and is ignored: the zone is always supplied later.
// Throws NativeModelError for another kind of file, another version, or a file cut short.
// The stop probe is polled before each element.
IfcModel read_native_model(const std::filesystem::path& path, std::string_view timezone_hint = {},
                           const core::StopProbe& stop = {});

}  // namespace quembra::ingest
