// The one adapter to libcurl: a single HTTP exchange, no retries, and the
// process-wide set-up it needs. Callers shape their own messages from the answer.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quembra::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

// How often a running exchange asks its abort callback.
inline constexpr std::chrono::milliseconds ABORT_POLL{50};

struct Request {
  std::string url;
  std::optional<std::string> body{};  // present: a POST of these bytes
  Headers headers{};                  // sent in this order
  double connect_timeout_s = 60.0;
  std::optional<double> idle_timeout_s{};       // once the request is out, each wait for data
  std::optional<double> total_timeout_s{};      // the whole exchange
  int max_redirects = 0;                        // followed over http and https only
  bool use_proxy = true;                        // false: straight to the host, whatever the environment says
  bool decompress = false;                      // accept and unpack every encoding libcurl knows
  std::optional<std::size_t> max_body_bytes{};  // an answer body growing past this ends the exchange
  // Asked before the exchange and every ABORT_POLL during it; true abandons it.
  // An exception it throws ends the exchange too and passes through unchanged.
  std::function<bool()> abort{};
};

enum class Failure {
  none,
  not_started,  // libcurl could not set the exchange up
  aborted,      // the abort callback answered true
  timed_out,    // connecting, a wait for data or the whole exchange took too long
  unreachable,  // no connection: refused, or the host name did not resolve
  too_large,    // the answer's body grew past max_body_bytes
  broken,       // any other transport failure
};

struct Answer {
  Failure failure = Failure::none;
  std::string error;       // the failure in full ("Failed to connect to ... : Couldn't connect to server")
  std::string error_kind;  // libcurl's short text for the failure ("Couldn't connect to server")
  bool connected = false;  // a connection stood before the failure
  bool idle = false;       // timed out on one wait for data, not on the whole exchange
  long status = 0;
  std::string reason;  // the reason phrase as sent ("Service Unavailable")
  Headers headers{};   // of the last response of a redirect chain
  std::string body;

  bool answered() const { return failure == Failure::none; }
};

// Sets libcurl up; call once on the main thread before any worker starts. Later
// calls do nothing, and transfer() calls it itself for programs that forget.
void init();

// One exchange, with certificate verification on. std::bad_alloc when the
// answer's body does not fit in memory.
Answer transfer(const Request& request);

}  // namespace quembra::net
