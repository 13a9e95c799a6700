/*
 * Keeps one entry per request in arrival order, along with the number in flight and its peak. A
 * request calls arrive first and passes the index it gets to end; entries are only appended, so
 * that index stays good. One mutex guards the entries, the counts and the sink.
 */
#include "request_log.hpp"

namespace quembra::site_fixture {

// Each name and value pair becomes a two-item array, so repeated names and their order survive.
nlohmann::ordered_json LoggedRequest::to_json() const {
  return {{"sequence", sequence},
          {"arrival", arrival_s},
          {"end", end_s},
          {"method", method},
          {"path", path},
          {"query", query},
          {"params", params},
          {"body", body},
          {"form", form},
          {"user_agent", user_agent},
          {"authorization", authorization},
          {"status", status},
          {"bytes", bytes}};
}

double RequestLog::now_s() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

std::size_t RequestLog::arrive(LoggedRequest request) {
  const std::lock_guard lock(mutex_);
  request.sequence = static_cast<int>(entries_.size()) + 1;
  request.arrival_s = now_s();
  entries_.push_back(std::move(request));
  // Counts this request before comparing: with two already in flight, a third lifts a peak of 2 to
  // 3, and later falls leave it there.
  peak_ = std::max(peak_, ++in_flight_);
  return entries_.size() - 1;
}

// Call it once per index, since each call lowers the in-flight count. The entry is copied under
// the lock because another arrival may move the vector's storage, and the sink runs after the
// unlock so that it can't hold up other requests or deadlock by reading the log.
void RequestLog::end(std::size_t index, int status, std::size_t bytes) {
  LoggedRequest ended;
  std::function<void(const LoggedRequest&)> sink;
  {
    const std::lock_guard lock(mutex_);
    auto& entry = entries_.at(index);
    entry.end_s = now_s();
    entry.status = status;
    entry.bytes = bytes;
    --in_flight_;
    ended = entry;
    sink = sink_;
  }
  if (sink) sink(ended);
}

std::vector<LoggedRequest> RequestLog::entries() const {
  const std::lock_guard lock(mutex_);
  return entries_;
}

int RequestLog::peak_in_flight() const {
  const std::lock_guard lock(mutex_);
  return peak_;
}

void RequestLog::on_logged(std::function<void(const LoggedRequest&)> sink) {
  const std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

}  // namespace quembra::site_fixture
