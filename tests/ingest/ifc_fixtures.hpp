// Edited copies of the shared samples, made in a scratch folder: the damaged or
// changed file a test needs, one known line altered.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace quembra::testing {

// The FZK house, the samples' small Archicad export.
inline const char* const HOUSE = "AC20-FZK-Haus.ifc";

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

}  // namespace quembra::testing
