// What the site tests share: a fixture and an Http pointed at it, with the
// waits recorded instead of slept.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "site/http/fetch.hpp"
#include "site/plane/frames.hpp"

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

// The Web Mercator extent of a square of half_deg degrees about a point.
inline Extent around(double lon, double lat, double half_deg) {
  const Point2 sw = lonlat_to_mercator(lon - half_deg, lat - half_deg);
  const Point2 ne = lonlat_to_mercator(lon + half_deg, lat + half_deg);
  return Extent(sw[0], sw[1], ne[0], ne[1]);
}

// A request's parameter, none when it was not sent.
inline std::optional<std::string> param(const site_fixture::LoggedRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.params)
    if (key == name) return value;
  return std::nullopt;
}

}  // namespace quembra::site::test_support
