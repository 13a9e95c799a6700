/*
 * Turns a site request into the shared adapter's exchange, runs it once and moves either the
 * answer or the failure's text into the result.
 */
#include "site/http/transfer.hpp"

namespace quembra::site {

TransferResult transfer(const TransferRequest& request, const core::StopProbe& stop) {
  net::Request exchange{.url = request.url,
                        .body = request.body,
                        .headers = request.headers,
                        .connect_timeout_s = request.timeout_s,
                        .idle_timeout_s = request.timeout_s,
                        .max_redirects = 5,
                        .decompress = true,
                        .abort = [&] {
                          // A stop leaves through poll's exception, not through the return value;
                          // false lets the exchange go on.
                          core::poll(stop);
                          return false;
                        }};
  // A POST waits for no "100 Continue" before sending its body.
  if (request.body) exchange.headers.emplace_back("Expect", "");
  net::Answer answer = net::transfer(exchange);
  TransferResult result;
  if (!answer.answered()) {
    result.failure = std::move(answer.error);
    return result;
  }
  // An error status such as 503 arrives here too, so answered alone does not mean success.
  result.answered = true;
  result.status = answer.status;
  result.reason = std::move(answer.reason);
  result.body = std::move(answer.body);
  return result;
}

}  // namespace quembra::site
