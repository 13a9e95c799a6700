/*
 * Sends one request up to a set number of times and returns the first 2xx body. Connection
 * failures and transient statuses lead to another attempt after a growing, randomised wait; other
 * statuses throw at once. The stop probe is handed to both the transfer and the wait, so a stop
 * can end either.
 */
#include "site/http/fetch.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>

#include "site/http/fetch_error.hpp"

namespace quembra::site {
namespace {

// One process-wide source, so threads fetching at once scatter their waits.
double jitter_unit() {
  static std::mutex mutex;
  static std::mt19937_64 source{std::random_device{}()};
  static std::uniform_real_distribution<double> unit{0.0, 1.0};
  // The generator changes state on each draw, so unlocked concurrent calls would be a data race.
  const std::lock_guard lock(mutex);
  return unit(source);
}

}  // namespace

bool is_transient(long status) {
  return std::find(std::begin(TRANSIENT), std::end(TRANSIENT), status) != std::end(TRANSIENT);
}

Http::Http(ServiceSettings settings, core::StopProbe stop, Sleeper sleeper)
    : settings_(std::move(settings)), stop_(std::move(stop)), sleeper_(std::move(sleeper)) {}

void Http::pause(double seconds) const {
  if (sleeper_) {
    // An injected sleeper knows nothing of the probe, so it is asked on both sides of the wait.
    core::poll(stop_);
    sleeper_(seconds);
    core::poll(stop_);
  } else {
    core::pause(seconds, stop_);
  }
}

double backoff_delay(double base_delay, int n) {
  // With a base of 1.5 s, n = 1 gives 1.5, n = 5 gives 24, and n = 6 gives 48, cut to 30. The
  // scatter comes after the cut, so a wait can approach 39 s.
  const double nominal = std::min(base_delay * std::pow(2.0, n - 1), BACKOFF_CEILING_S);
  return nominal * (0.7 + 0.6 * jitter_unit());
}

std::string fetch(const Http& http, std::string_view url, const FetchOptions& options) {
  const std::string label = options.label.empty() ? std::string{url} : options.label;
  TransferRequest request{.url = std::string{url}, .body = options.data, .headers = {}, .timeout_s = options.timeout};
  request.headers.emplace_back("User-Agent", http.settings().user_agent());
  if (options.data) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  request.headers.insert(request.headers.end(), options.headers.begin(), options.headers.end());

  // This text survives to the final throw when attempts is 0 or negative, as the loop never runs.
  std::string cause = "no attempt was made (attempts " + std::to_string(options.attempts) + ")";
  for (int n = 0; n < options.attempts; ++n) {
    if (n > 0) http.pause(backoff_delay(options.base_delay, n));
    const TransferResult result = transfer(request, http.stop());
    if (!result.answered) {
      cause = result.failure;
      continue;
    }
    if (result.status >= 200 && result.status < 300) return result.body;
    if (!is_transient(result.status)) throw FetchError(label, fmt::format("HTTP {}", result.status));
    cause = result.reason.empty() ? fmt::format("HTTP {}", result.status)
                                  : fmt::format("HTTP {} {}", result.status, result.reason);
  }
  throw FetchError(label, cause);
}

}  // namespace quembra::site
