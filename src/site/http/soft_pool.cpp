/*
 * Worker threads take jobs off one queue, first in first out; the mutex guards the queue and the
 * closing flag and is released before a job runs.
 */
#include "site/http/soft_pool.hpp"

namespace quembra::site {

SoftPool::SoftPool(Log log, int workers) : log_(std::move(log)) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

SoftPool::~SoftPool() { close(); }

void SoftPool::enqueue(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SoftPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      // Closing still runs what was submitted: its results are awaited.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();  // a packaged task keeps its own exception
  }
}

void SoftPool::close() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex: a worker that has just found nothing to do would otherwise miss the
    // wake-up and sleep on, leaving join waiting.
    closing_ = true;
  }
  wake_.notify_all();
  // A joined thread is no longer joinable, so a second close passes over it.
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
}

void SoftPool::warn(const std::string& line) {
  warnings_.push_back(line);
  log_("  WARN " + line);
}

}  // namespace quembra::site
