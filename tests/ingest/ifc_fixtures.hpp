// Edited copies of the shared samples, made in a scratch folder: the damaged or
// changed file a test needs, one known line altered.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh.hpp"
#include "test_support.hpp"

namespace quembra::testing {

// The FZK house, the samples' small Archicad export.
inline const char* const HOUSE = "AC20-FZK-Haus.ifc";

// The example building: three storeys of four flats, walls cut by their windows.
inline const std::filesystem::path EXAMPLE_IFC = std::filesystem::path(QUEMBRA_SOURCE_DIR) / "examples" /
                                                 "apartments.ifc";

// `text` with each (old, new) replaced once; fails the test when `old` is absent.
inline std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "sample no longer holds " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// Writes `text` to `name` in the folder and returns the path.
inline std::filesystem::path write_copy(const ScratchDir& dir, const std::string& name, const std::string& text) {
  const auto path = dir / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The summed area of the mesh's triangles.
inline double area_of(const core::TriangleMesh& mesh) {
  double sum = 0.0;
  const auto& v = mesh.vertices();
  for (const auto& f : mesh.faces()) {
    const auto& a = v[static_cast<std::size_t>(f[0])];
    const auto& b = v[static_cast<std::size_t>(f[1])];
    const auto& c = v[static_cast<std::size_t>(f[2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    sum += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  return sum;
}

}  // namespace quembra::testing
