// What the run tests share: a scratch HOME, APPDATA and TMPDIR per test, so no
// test touches a user's folder or sees another test's temporary folders, and a
// collector that waits on what a run's callbacks said.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/line_splitter.hpp"

namespace quembra::testing {

inline const std::filesystem::path SCRIPTED_CHILD{QUEMBRA_SCRIPTED_CHILD};
inline const std::filesystem::path ORVANT{QUEMBRA_ORVANT};
inline const std::filesystem::path SOURCE{QUEMBRA_SOURCE_DIR};

// Generous: the suite runs in parallel on a loaded machine.
inline constexpr std::chrono::seconds PATIENCE{120};

inline std::vector<std::string> lines_of_text(const std::string& text) {
  std::vector<std::string> lines;
  app::LineSplitter splitter;
  const app::LineSplitter::Emit emit = [&](const std::string& line) { lines.push_back(line); };
  splitter.feed(text, emit);
  splitter.finish(emit);
  return lines;
}

inline std::string text_of(const std::filesystem::path& path) {
  std::ifstream file{path, std::ios::binary};
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines orvant prints into a pipe with colour off.
inline std::vector<std::string> orvant_lines(const std::string& command) {
  const std::string shell = "ORVANT_RUN_CLI=1 NO_COLOR=1 " + ORVANT.string() + " " + command + " 2>&1";
  std::FILE* pipe = ::popen(shell.c_str(), "r");
  std::string text;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
  ::pclose(pipe);
  return lines_of_text(text);
}

// The processes whose parent is this one, each as its id and its state letter
// ("Z" for an exited child nobody reaped).
inline std::vector<std::pair<std::string, std::string>> children_of_this_process() {
  std::vector<std::pair<std::string, std::string>> children;
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator{"/proc"}) {
    std::ifstream stat{entry.path() / "stat"};
    std::string text;
    if (!std::getline(stat, text)) continue;
    // pid (name) state ppid ...: the name may hold blanks, so read after its ')'.
    std::istringstream rest{text.substr(text.rfind(')') + 1)};
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == parent) children.emplace_back(entry.path().filename().string(), state);
  }
  return children;
}

// An xdg-open in `bin` that writes the path it was given to `said`, whole.
inline void fake_opener(const std::filesystem::path& bin, const std::filesystem::path& said) {
  std::filesystem::create_directories(bin);
  std::ofstream{bin / "xdg-open"} << "#!/bin/sh\nprintf '%s' \"$1\" > '" << said.string() << ".part'\nmv '"
                                  << said.string() << ".part' '" << said.string() << "'\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
}

// Waits for a file to appear.
inline bool wait_for_file(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return std::filesystem::exists(path);
}

// Sets environment variables for one test and puts them back after it.
class ScratchEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("quembra-app-test-" + std::to_string(::getpid()) + "-" +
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
