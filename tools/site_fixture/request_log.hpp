// The fixture's record of every request, shared by its server threads.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "fixture.hpp"

namespace quembra::site_fixture {

class RequestLog {
 public:
  // Opens an entry at arrival and counts it in flight; returns its index.
  std::size_t arrive(LoggedRequest request);
  // Closes the entry: end time, status, bytes; hands it to the sink.
  void end(std::size_t index, int status, std::size_t bytes);

  double now_s() const;
  std::vector<LoggedRequest> entries() const;
  int peak_in_flight() const;
  void on_logged(std::function<void(const LoggedRequest&)> sink);

 private:
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
  std::vector<LoggedRequest> entries_;
  int in_flight_ = 0;
  int peak_ = 0;
  std::function<void(const LoggedRequest&)> sink_;
};

}  // namespace quembra::site_fixture
