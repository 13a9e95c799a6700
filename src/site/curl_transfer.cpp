/*
 * Runs one HTTP exchange on a libcurl multi handle, so that the calling thread can look for a stop
 * request between short waits. The callbacks gather the body, the reason phrase and the time of
 * the last progress in one Exchange on the stack of transfer, whose loop reads that time to give
 * up on a silent server. A network failure comes back as a result with words in it, while a stop
 * leaves as an exception.
 */
#include "site/curl_transfer.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/text.hpp"
#include "site/fetch_error.hpp"

namespace quembra::site {
namespace {

using Clock = std::chrono::steady_clock;

struct Exchange {
  std::string body;
  std::string reason;
  // Bytes or a new request count as progress; the no-data watchdog measures
  // from the latest.
  Clock::time_point last_progress = Clock::now();
};

// Curl aborts the transfer when a write callback reports fewer bytes than it was handed, so the
// full count is returned.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.body.append(data, size * count);
  exchange.last_progress = Clock::now();
  return size * count;
}

// Each response of a redirect chain starts with its status line; the last one wins.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  exchange.last_progress = Clock::now();
  if (line.starts_with("HTTP/")) {
    // Drops the page that came with a redirect, so that only the last response's body is kept.
    exchange.body.clear();
    exchange.reason.clear();
    const auto code = line.find(' ');
    // In "HTTP/1.1 503 Service Unavailable" the first space precedes 503 and the second precedes
    // the phrase. A line without a second space leaves the reason empty.
    const auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
    if (reason != std::string_view::npos) {
      std::string_view text = line.substr(reason + 1);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
      exchange.reason = text;
    }
  }
  return size * count;
}

// Called once a connection is ready and the request is about to go out, for
// every request of a redirect chain.
int on_request_ready(void* user, char*, char*, int, int) {
  static_cast<Exchange*>(user)->last_progress = Clock::now();
  return CURL_PREREQFUNC_OK;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::once_flag global_init;

TransferResult failed(std::string words) {
  TransferResult result;
  result.failure = std::move(words);
  return result;
}

}  // namespace

void init_network() {
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TransferResult transfer(const TransferRequest& request, const StopProbe& stop) {
  init_network();
  // Checked before any handle exists, so a run already stopped sends nothing.
  stop.check();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return failed("could not start an HTTP transfer");
  CURL* e = easy.get();

  Exchange exchange;
  char error_text[CURL_ERROR_SIZE] = {};
  const auto timeout = std::chrono::duration<double>(request.timeout_s);
  // At least 1 ms, because curl reads 0 as its own default connect limit: 0.0002 s would round to
  // 0 and becomes 1.
  const long timeout_ms = std::max(1L, std::lround(request.timeout_s * 1000.0));

  std::unique_ptr<curl_slist, ListDeleter> header_list;
  const auto add_header = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
    // Append returns the head of the list, usually the pointer already owned, so ownership is
    // released first; a plain reset would free the list just grown. On null the old list stays
    // owned.
    if (grown != nullptr) {
      (void)header_list.release();
      header_list.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
  // A POST waits for no "100 Continue" before sending its body.
  if (request.body) add_header("Expect:");

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals for timeouts, which is needed when transfers run on several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
  // Curl keeps this pointer and copies nothing, so header_list must live until the transfer ends.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  // A custom Authorization header stays with the host it was meant for.
  curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, on_request_ready);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &exchange);
  if (request.body) {
    // The explicit size lets the body hold zero bytes. Curl does not copy the data, so
    // request.body must stay unchanged throughout.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body->data());
  }

  curl_multi_add_handle(multi.get(), e);
  // Declared last and so destroyed first: the easy handle leaves the multi handle before either is
  // cleaned up, also when stop.check throws.
  struct Detach {
    CURLM* multi;
    CURL* easy;
    ~Detach() { curl_multi_remove_handle(multi, easy); }
  } detach{multi.get(), e};

  CURLcode outcome = CURLE_OK;
  bool watchdog_fired = false;
  int running = 1;
  while (true) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      outcome = CURLE_FAILED_INIT;
      break;
    }
    // The only transfer has ended, and its result can be had only from the message queue.
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE) outcome = message->data.result;
      break;
    }
    stop.check();
    // Connecting has its own limit; once a request is out, each wait for data does.
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    // With a limit of 60 s and the last byte at 10 s, this fires just after 70 s; a slow body that
    // keeps sending something never trips it.
    if (pretransfer > 0 && Clock::now() - exchange.last_progress > timeout) {
      watchdog_fired = true;
      break;
    }
    // Returns early on socket activity; otherwise STOP_POLL bounds how late a stop or a timeout is
    // noticed.
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(STOP_POLL.count()), nullptr);
  }

  if (watchdog_fired)
    return failed(fmt::format("timed out: no data for {} s", core::general(request.timeout_s)));
  if (outcome != CURLE_OK) {
    // The buffer holds the more detailed message, but curl may leave it empty.
    std::string words = error_text[0] != '\0' ? error_text : curl_easy_strerror(outcome);
    return failed(std::move(words));
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  TransferResult result;
  // Any HTTP status counts as an answer, so a 404 or 503 also ends here and the caller must look
  // at status.
  result.answered = true;
  result.status = status;
  result.reason = std::move(exchange.reason);
  result.body = std::move(exchange.body);
  return result;
}

}  // namespace quembra::site
