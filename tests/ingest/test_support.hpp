// Shared by the ingest tests: where the real samples are, and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace quembra::testing {

// The shared samples: $QUEMBRA_SAMPLES, else the folder beside the checkout, else /work/shared/samples.
inline std::filesystem::path samples_dir() {
  if (const char* env = std::getenv("QUEMBRA_SAMPLES"); env && *env) return env;
  if (std::filesystem::exists(QUEMBRA_SAMPLES_DIR)) return QUEMBRA_SAMPLES_DIR;
  return "/work/shared/samples";
}

inline std::filesystem::path ifc_sample(const std::string& name) { return samples_dir() / "ifc" / name; }

#define QUEMBRA_NEED_SAMPLE(path)     \
  if (!std::filesystem::exists(path)) \
  GTEST_SKIP() << "sample " << (path).string() << " is absent; set QUEMBRA_SAMPLES to the samples folder"

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder removed when the test ends.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("quembra-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace quembra::testing
