// A sink for one line of progress text, shared by the threads of a site run.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quembra::site {

// Empty by default: every operation that takes a Log accepts its absence. Copies
// share one lock, so lines written from several threads never interleave.
class Log {
 public:
  using Sink = std::function<void(const std::string& line)>;

  Log() = default;
  explicit Log(Sink sink) : shared_(std::make_shared<Shared>(std::move(sink))) {}

  void operator()(const std::string& line) const {
    if (!shared_) return;
    const std::lock_guard lock(shared_->mutex);
    shared_->sink(line);
  }
  explicit operator bool() const { return shared_ != nullptr; }

 private:
  struct Shared {
    explicit Shared(Sink s) : sink(std::move(s)) {}
    std::mutex mutex;
    Sink sink;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace quembra::site
