// The one door to the open-data services: every request of a site run goes
// through fetch (or get_json and overpass on top of it), which retries
// transient refusals with jittered exponential back-off and fails at once on a
// definite one, naming the service.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/stop_probe.hpp"
#include "site/http/service_settings.hpp"
#include "site/http/transfer.hpp"

namespace quembra::site {

// Status codes worth another attempt; every other error status is a refusal.
inline constexpr int TRANSIENT[] = {408, 425, 429, 500, 502, 503, 504, 522, 524};
inline constexpr double BACKOFF_CEILING_S = 30.0;

bool is_transient(long status);

// Waits the given seconds. The default waits on the stop probe; tests inject one
// that records the waits instead.
using Sleeper = std::function<void(double seconds)>;

// What every request of a run shares: the service addresses, the stop probe and
// how to wait. Cheap to copy. The probe is asked from fetch workers too.
class Http {
 public:
  explicit Http(ServiceSettings settings, core::StopProbe stop = {}, Sleeper sleeper = {});

  const ServiceSettings& settings() const { return settings_; }
  const core::StopProbe& stop() const { return stop_; }
  // Waits through the sleeper, asking the probe before and after.
  void pause(double seconds) const;

 private:
  ServiceSettings settings_;
  core::StopProbe stop_;
  Sleeper sleeper_;
};

struct FetchOptions {
  std::optional<std::string> data{};  // present: a POST of this form-encoded body
  Headers headers{};                  // sent after User-Agent
  int attempts = 5;
  double timeout = 60.0;    // seconds, for connecting and each wait for data
  double base_delay = 1.5;  // seconds before the second attempt
  std::string label{};      // names the service in messages; the URL when empty
};

// The wait before attempt `n` (0-based, n >= 1): min(base x 2^(n-1), 30 s)
// scattered by the factor (0.7 + 0.6u), u uniform in [0, 1) from one
// process-wide source.
double backoff_delay(double base_delay, int n);

// The response body. Throws FetchError "<label> -> <cause>", or what the
// stop probe throws.
std::string fetch(const Http& http, std::string_view url, const FetchOptions& options = {});

}  // namespace quembra::site
