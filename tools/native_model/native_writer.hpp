// Writes the add-on's model file byte for byte as the add-on does: for test
// fixtures and for the Archicad stand-in's model export. Header-only.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::testing {

struct NativeElementSpec {
  std::string guid;
  std::string layer;
  std::string kind;  // the IFC class spelling, such as "IfcSpace"
  std::string name{};
  std::string long_name{};
  std::string storey{};                         // empty: no storey
  std::vector<std::array<float, 9>> triangles;  // three corners x, y, z per triangle
};

struct NativeHeaderSpec {
  double latitude_deg = -33.9;
  double longitude_deg = 151.1;
  double true_north_bearing_deg = 0.0;
  double site_elevation_m = 0.0;
  std::uint32_t version = 3;
};

// The triangles of a mesh, each corner narrowed to f32 as the add-on writes them.
inline std::vector<std::array<float, 9>> triangles_of(const core::TriangleMesh& mesh) {
  std::vector<std::array<float, 9>> out;
  for (const auto& tri : mesh.triangles()) {
    std::array<float, 9> t{};
    for (int c = 0; c < 3; ++c) {
      for (int a = 0; a < 3; ++a) t[static_cast<std::size_t>(3 * c + a)] = static_cast<float>(tri[c][a]);
    }
    out.push_back(t);
  }
  return out;
}

namespace native_detail {

inline void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void put_f64(std::string& out, double value) {
  const auto v = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void put_text(std::string& out, const std::string& text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

}  // namespace native_detail

// The whole file as bytes, so a test can cut or corrupt it before writing.
inline std::string native_model_bytes(const NativeHeaderSpec& header, const std::vector<NativeElementSpec>& elements) {
  using namespace native_detail;
  std::string out = "QUEMBRAM";
  put_u32(out, header.version);
  put_f64(out, header.latitude_deg);
  put_f64(out, header.longitude_deg);
  put_f64(out, header.true_north_bearing_deg);
  put_f64(out, header.site_elevation_m);
  put_u32(out, static_cast<std::uint32_t>(elements.size()));
  for (const NativeElementSpec& e : elements) {
    for (const std::string* field : {&e.guid, &e.layer, &e.kind, &e.name, &e.long_name, &e.storey}) {
      put_text(out, *field);
    }
    put_u32(out, static_cast<std::uint32_t>(e.triangles.size()));
    for (const auto& t : e.triangles) {
      for (const float f : t) put_u32(out, std::bit_cast<std::uint32_t>(f));
    }
  }
  return out;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline void write_native_model(const std::filesystem::path& path, const NativeHeaderSpec& header,
                               const std::vector<NativeElementSpec>& elements) {
  write_bytes(path, native_model_bytes(header, elements));
}

}  // namespace quembra::testing
