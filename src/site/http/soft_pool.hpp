// The fetches of one site run on a pool of workers, each failing softly: a
// failure becomes the warning "{name} failed: {error}" and the fetch's fallback
// stands in. A stop and running out of memory are never soft: they reach the
// caller. The pool is closed on every way out, so when a run fails, every other
// fetch of it has ended first.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/stop_probe.hpp"
#include "site/http/log.hpp"

namespace quembra::site {

inline constexpr int FETCH_WORKERS = 8;

// A submitted fetch: its name, its result to come and what stands in for it.
template <typename T>
struct SoftFetch {
  std::string name;
  std::future<T> result;
  T fallback;
};

class SoftPool {
 public:
  explicit SoftPool(Log log = {}, int workers = FETCH_WORKERS);
  ~SoftPool();
  SoftPool(const SoftPool&) = delete;
  SoftPool& operator=(const SoftPool&) = delete;

  template <typename F, typename T = std::invoke_result_t<F>>
  SoftFetch<T> submit(std::string name, F fetch, T fallback) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(fetch));
    std::future<T> result = task->get_future();
    enqueue([task] { (*task)(); });
    return {std::move(name), std::move(result), std::move(fallback)};
  }

  // The fetch's result, or its fallback with the warning recorded and logged
  // after "  WARN ".
  template <typename T>
  T take(SoftFetch<T>& fetch) {
    try {
      return fetch.result.get();
    } catch (const core::Stopped&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      warn(fetch.name + " failed: " + error.what());
    } catch (...) {
      warn(fetch.name + " failed: unknown error");
    }
    return std::move(fetch.fallback);
  }

  // Waits until every fetch submitted has ended. Idempotent.
  void close();

  // In the order the results were taken.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  void enqueue(std::function<void()> job);
  void warn(const std::string& line);
  void work();

  Log log_;
  std::vector<std::string> warnings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quembra::site
