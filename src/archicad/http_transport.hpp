// Archicad's JSON interface over HTTP on the loopback address.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "archicad/transport.hpp"

namespace quembra::archicad {

inline constexpr const char* DEFAULT_HOST = "127.0.0.1";
inline constexpr int DEFAULT_PORT = 19723;
inline constexpr double DEFAULT_TIMEOUT_SECONDS = 1800.0;
// Far past any answer a project gives; an answer that never ends stops here
// rather than at the time-out, having taken all the memory.
inline constexpr std::size_t MAX_ANSWER_BYTES = std::size_t{256} << 20;

// The answer of a command that answers a fixed handful of members; past it the
// answer is refused as it arrives, never read whole.
inline constexpr std::size_t SMALL_ANSWER_BYTES = std::size_t{4} << 20;
// Each wait for data has the time-out; the whole answer has this many of it.
inline constexpr double WHOLE_ANSWER_TIMEOUTS = 4.0;

// The command a payload runs: the add-on command's own name inside
// "API.ExecuteAddOnCommand", else the payload's "command"; empty when neither.
std::string command_of(const Json& payload);

// What the answer to `payload` may grow to: SMALL_ANSWER_BYTES for a command
// with a fixed answer, else the ceiling (element lists, their details and
// properties, the navigator tree, one answer per element made or set).
std::size_t answer_need(const Json& payload, std::size_t ceiling = MAX_ANSWER_BYTES);

// While one is alive on a thread, that thread's requests are not cut short by a
// stop request: the requests of a restore (layers, the current database) must
// land, and the run ends after they return.
class StopShield {
 public:
  StopShield();
  ~StopShield();
  StopShield(const StopShield&) = delete;
  StopShield& operator=(const StopShield&) = delete;
  static bool active();
};

class HttpTransport : public Transport {
 public:
  // `stop_requested`, when given, is polled while an answer is awaited; a true
  // ends the wait within a second by throwing what `on_stop` throws.
  HttpTransport(std::string host = DEFAULT_HOST, int port = DEFAULT_PORT,
                double timeout_seconds = DEFAULT_TIMEOUT_SECONDS, std::size_t max_answer_bytes = MAX_ANSWER_BYTES);

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  double timeout_seconds() const { return timeout_seconds_; }
  std::string url() const;

  // Polled while waiting; when it returns true the request is abandoned and
  // `on_stop` runs (it is expected to throw).
  void watch_stop(std::function<bool()> stop_requested, std::function<void()> on_stop);

  Json send(const Json& payload) override;

 private:
  std::string host_;
  int port_;
  double timeout_seconds_;
  std::size_t max_answer_bytes_;
  std::function<bool()> stop_requested_;
  std::function<void()> on_stop_;
};

}  // namespace quembra::archicad
