// A single site-data exchange, no retries: the open-data services' terms for
// the shared HTTP adapter. Everything about retrying, labels and messages lives
// in fetch.
#pragma once

#include <optional>
#include <string>

#include "core/stop_probe.hpp"
#include "net/transfer.hpp"

namespace quembra::site {

using Headers = net::Headers;

struct TransferRequest {
  std::string url;
  std::optional<std::string> body{};  // present: a form-encoded POST
  Headers headers{};                  // sent in this order
  double timeout_s = 60.0;            // connecting, and each wait for data
};

struct TransferResult {
  bool answered = false;  // an HTTP status arrived
  long status = 0;
  std::string reason;  // the reason phrase as sent ("Service Unavailable")
  std::string body;
  std::string failure;  // when not answered: the network failure's own words
};

// One exchange, following at most 5 redirects over http and https only, with
// certificate verification on. What the probe throws passes through.
TransferResult transfer(const TransferRequest& request, const core::StopProbe& stop);

}  // namespace quembra::site
