// Two flats as the add-on writes them, for the end-to-end runs: one looks north
// over its balcony and gets every minute of the window, one looks south and gets
// none, and its name is 30 characters long.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../ingest/scene_fixture.hpp"

namespace quembra::testing {

inline constexpr const char* LONG_NAME = "Flat B02 with a thirty-char id";

inline void write_two_flats(const std::filesystem::path& path) {
  using core::box;
  const ingest::IfcModel model =
      ModelBuilder()
          .add({"A", "IfcSpace", box({0, 0, 0}, {5, 8, 3}), "A01", "Living Room", "Zones", "L1"})
          .add({"B", "IfcSpace", box({5, 0, 0}, {10, 8, 3}), LONG_NAME, "Living Room", "Zones", "L1"})
          .add({"north", "IfcWall", box({0, 8, 0}, {10, 8.2, 3}), "WN", "", "Walls"})
          .add({"south", "IfcWall", box({0, -0.2, 0}, {10, 0, 3}), "WS", "", "Walls"})
          .add({"wA", "IfcWindow", box({1, 8, 1}, {2, 8.2, 2}), "W1", "", "Windows"})
          .add({"wB", "IfcWindow", box({6, -0.2, 1}, {7, 0, 2}), "W2", "", "Windows"})
          .add({"bal", "IfcSlab", box({0, 8.2, -0.2}, {5, 10, 0}), "Balcony A01", "", "Slabs"})
          .build(path.filename().string());
  write_as_native(model, path);
}

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch folder per test, removed afterwards.
class Scratch {
 public:
  explicit Scratch(const std::string& name)
      : folder_(std::filesystem::temp_directory_path() / ("orvant-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~Scratch() { std::filesystem::remove_all(folder_); }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
};

}  // namespace quembra::testing
