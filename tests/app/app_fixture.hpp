// What the run tests share: a scratch HOME, APPDATA and TMPDIR per test, so no
// test touches a user's folder or sees another test's temporary folders, and a
// collector that waits on what a run's callbacks said.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quembra::testing {

inline const std::filesystem::path SCRIPTED_CHILD{QUEMBRA_SCRIPTED_CHILD};
inline const std::filesystem::path ORVANT{QUEMBRA_ORVANT};
inline const std::filesystem::path SOURCE{QUEMBRA_SOURCE_DIR};

// Generous: the suite runs in parallel on a loaded machine.
inline constexpr std::chrono::seconds PATIENCE{120};

// Sets environment variables for one test and puts them back after it.
class ScratchEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("quembra-app-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    for (const char* name : {"home", "appdata", "tmp"}) std::filesystem::create_directories(root_ / name);
    set("HOME", (root_ / "home").string());
    set("APPDATA", (root_ / "appdata").string());
    set("TMPDIR", (root_ / "tmp").string());
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old == nullptr ? std::nullopt : std::optional<std::string>{old};
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path temporary_folder() const { return root_ / "tmp"; }

  // The orvant-run-* folders left in the scratch temporary folder.
  std::vector<std::string> scratch_folders_left() const {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator{temporary_folder()})
      if (entry.path().filename().string().starts_with("orvant-run-")) left.push_back(entry.path().string());
    return left;
  }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// What one run's callbacks said, safe to fill from its reader thread.
class Collector {
 public:
  void line(const std::string& text) {
    const std::lock_guard guard{lock_};
    lines_.push_back(text);
    changed_.notify_all();
  }
  void done(int code) {
    const std::lock_guard guard{lock_};
    codes_.push_back(code);
    changed_.notify_all();
  }
  // Waits for the done callback; false when it did not come in time.
  bool wait_done() {
    std::unique_lock held{lock_};
    return changed_.wait_for(held, PATIENCE, [&] { return !codes_.empty(); });
  }
  // Waits for a line equal to `text`.
  bool wait_line(const std::string& text) {
    std::unique_lock held{lock_};
    return changed_.wait_for(held, PATIENCE, [&] {
      for (const auto& line : lines_)
        if (line == text) return true;
      return false;
    });
  }
  std::vector<std::string> lines() const {
    const std::lock_guard guard{lock_};
    return lines_;
  }
  std::vector<int> codes() const {
    const std::lock_guard guard{lock_};
    return codes_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::vector<int> codes_;
};

}  // namespace quembra::testing
