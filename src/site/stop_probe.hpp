// How a stop reaches a site-data request: every transfer, back-off and pause
// asks the probe, so a stop from the window or the agent lands within a second.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quembra::site {

// Interval at which waits and transfers look at an outside stop flag (a signal
// handler cannot wake a condition variable, so the flag is polled).
inline constexpr std::chrono::milliseconds STOP_POLL{50};

class StopProbe {
 public:
  // Never stops unless request() is called.
  StopProbe();
  // Also stops once `outside` answers true (the command line's stop flag).
  explicit StopProbe(std::function<bool()> outside);

  bool requested() const;
  // Throws Stopped when a stop was asked for.
  void check() const;
  // Waits `seconds`, woken early by a stop, which then throws Stopped.
  void wait(double seconds) const;
  // Asks every holder of a copy of this probe to stop.
  void request() const;

 private:
  struct Shared {
    explicit Shared(std::function<bool()> f) : outside(std::move(f)) {}
    std::function<bool()> outside;
    mutable std::mutex mutex;
    std::condition_variable woken;
    bool stop = false;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace quembra::site
