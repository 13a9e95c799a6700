// The one adapter over libcurl: a single HTTP exchange, no retries. Everything
// about retrying, labels and messages lives in fetch.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "site/stop_probe.hpp"

namespace quembra::site {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct TransferRequest {
  std::string url;
  std::optional<std::string> body{};  // present: a form-encoded POST
  Headers headers{};                // sent in this order
  double timeout_s = 60.0;          // connecting, and each wait for data
};

struct TransferResult {
  bool answered = false;  // an HTTP status arrived
  long status = 0;
  std::string reason;     // the reason phrase as sent ("Service Unavailable")
  std::string body;
  std::string failure;    // when not answered: the network failure's own words
};

// Sets libcurl up; call once on the main thread before any worker starts. Later
// calls do nothing, and transfer() calls it itself for programs that forget.
void init_network();

// One exchange, following at most 5 redirects over http and https only, with
// certificate verification on. Throws Stopped when the probe asks to stop.
TransferResult transfer(const TransferRequest& request, const StopProbe& stop);

}  // namespace quembra::site
