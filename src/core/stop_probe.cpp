/*
 * Waits in short slices towards a deadline fixed once, so time spent in the probe counts as
 * waiting.
 */
#include "core/stop_probe.hpp"

#include <algorithm>
#include <thread>

namespace quembra::core {

void pause(double seconds, const StopProbe& probe, std::chrono::milliseconds slice) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() +
                     std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
  for (auto now = Clock::now(); now < until; now = Clock::now()) {
    poll(probe);
    std::this_thread::sleep_for(std::min<Clock::duration>(until - now, slice));
  }
  // Also reached when seconds is zero or negative.
  poll(probe);
}

}  // namespace quembra::core
