// How a caller ends long work early: the work calls the probe between small
// units (a product read, an element sampled, one instant's rays, a transfer's
// wait) on the caller's thread, and the probe stops it by throwing. The
// exception passes through unchanged and nothing is left behind.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <string>

namespace quembra::core {

using StopProbe = std::function<void()>;

// What a stop request throws. Derived from std::exception only, so neither a
// handler of value errors (std::invalid_argument) nor one of I/O errors
// (std::system_error) swallows it; a soft path that turns failures into warnings
// lets it pass. The command line reports it as aborted with exit code 1.
class Stopped : public std::exception {
 public:
  explicit Stopped(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// How often a wait asks its probe.
inline constexpr std::chrono::milliseconds STOP_POLL{50};

inline void poll(const StopProbe& probe) {
  if (probe) probe();
}

// Sleeps `seconds` on the monotonic clock, asking `probe` every `slice` and once
// more at the end.
void pause(double seconds, const StopProbe& probe, std::chrono::milliseconds slice = STOP_POLL);

}  // namespace quembra::core
