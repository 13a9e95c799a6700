// What the site tests share: a fixture and an Http pointed at it, with the
// waits recorded instead of slept.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "site/http/fetch.hpp"

namespace quembra::site::test_support {

using site_fixture::Fixture;
using site_fixture::FixtureOptions;

struct RecordedWaits {
  std::mutex mutex;
  std::vector<double> seconds;

  Sleeper sleeper() {
    return [this](double s) {
      const std::lock_guard lock(mutex);
      seconds.push_back(s);
    };
  }
  std::vector<double> taken() {
    const std::lock_guard lock(mutex);
    return seconds;
  }
};

// A sleeper that returns at once, for tests that do not look at the waits.
inline Sleeper skip_waits() {
  return [](double) {};
}

inline ServiceSettings settings_for(const Fixture& fixture) {
  return ServiceSettings::from_variables(fixture.environment());
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Polls `condition` until it holds or a generous deadline passes.
template <typename Condition>
bool eventually(Condition condition, double deadline_s = 30.0) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (seconds_since(start) > deadline_s) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A path in the test folder that no other test of any process uses.
inline std::filesystem::path scratch_path(const std::string& prefix) {
  static std::atomic<int> counter{0};
  return std::filesystem::path(::testing::TempDir()) /
         (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

}  // namespace quembra::site::test_support
