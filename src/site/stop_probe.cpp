/*
 * Copies of a probe share one state block behind a mutex, so request() on one copy stops waits on
 * the others.
 */
#include "site/stop_probe.hpp"

#include <algorithm>

#include "site/fetch_error.hpp"

namespace quembra::site {

StopProbe::StopProbe() : StopProbe(std::function<bool()>{}) {}

StopProbe::StopProbe(std::function<bool()> outside) : shared_(std::make_shared<Shared>(std::move(outside))) {}

bool StopProbe::requested() const {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stop) return true;
  }
  // Asked with the mutex released, so a slow callback holds up no other copy.
  return shared_->outside && shared_->outside();
}

void StopProbe::check() const {
  if (requested()) throw Stopped{};
}

void StopProbe::wait(double seconds) const {
  using Clock = std::chrono::steady_clock;
  // A negative wait counts as zero, yet a stop already asked for still throws, because the loop
  // looks at the stop before the time.
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
  std::unique_lock lock(shared_->mutex);
  while (true) {
    if (shared_->stop) throw Stopped{};
    if (shared_->outside) {
      lock.unlock();
      const bool outside = shared_->outside();
      lock.lock();
      if (outside) throw Stopped{};
    }
    const auto now = Clock::now();
    if (now >= until) return;
    shared_->woken.wait_for(lock, std::min<Clock::duration>(until - now, STOP_POLL));
  }
}

void StopProbe::request() const {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->woken.notify_all();
}

}  // namespace quembra::site
