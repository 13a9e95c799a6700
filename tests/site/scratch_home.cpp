// Every site test runs with LOCALAPPDATA and HOME in a scratch folder, so no
// test reads or writes a user's answer cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ScratchHome : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quembra-site-test-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(root_ / "local");
    std::filesystem::create_directories(root_ / "home");
    setenv("LOCALAPPDATA", (root_ / "local").c_str(), 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new ScratchHome);

}  // namespace
