#include "net/transfer.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "core/text.hpp"

namespace quembra::net {
namespace {

using Clock = std::chrono::steady_clock;

struct Exchange {
  std::string body;
  std::optional<std::size_t> max_body_bytes;
  bool too_large = false;
  bool out_of_memory = false;
  std::string reason;
  Headers headers;
  // Bytes or a new request count as progress; the idle watchdog measures from
  // the latest.
  Clock::time_point last_progress = Clock::now();
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  if (exchange.max_body_bytes && size * count > *exchange.max_body_bytes - exchange.body.size()) {
    exchange.too_large = true;
    return 0;  // libcurl ends the exchange with a write error
  }
  try {
    exchange.body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    // Never through libcurl's C frames: the exchange ends, and transfer() throws.
    exchange.out_of_memory = true;
    return 0;
  }
  exchange.last_progress = Clock::now();
  return size * count;
}

// Each response of a redirect chain (and an interim "100 Continue") starts with
// its status line; the last one wins.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  exchange.last_progress = Clock::now();
  if (line.starts_with("HTTP/")) {
    exchange.body.clear();
    exchange.reason.clear();
    exchange.headers.clear();
    const auto code = line.find(' ');
    const auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
    if (reason != std::string_view::npos) {
      std::string_view text = line.substr(reason + 1);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
      exchange.reason = text;
    }
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    exchange.headers.emplace_back(core::trimmed_view(line.substr(0, colon)),
                                  core::trimmed_view(line.substr(colon + 1)));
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

long milliseconds(double seconds) { return std::max(1L, std::lround(seconds * 1000.0)); }

Answer failed(Failure failure, std::string error, std::string kind = {}) {
  Answer answer;
  answer.failure = failure;
  answer.error = std::move(error);
  answer.error_kind = std::move(kind);
  return answer;
}

Failure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_OK: return Failure::none;
    case CURLE_OPERATION_TIMEDOUT: return Failure::timed_out;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST: return Failure::unreachable;
    default: return Failure::broken;
  }
}

// Every request header as libcurl takes it; a header libcurl cannot hold is left out.
std::unique_ptr<curl_slist, ListDeleter> header_list_of(const Headers& headers) {
  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const auto& [name, value] : headers) {
    // "Name:" alone keeps libcurl from sending a header of its own by that name.
    const std::string line = value.empty() ? name + ":" : name + ": " + value;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown != nullptr) {
      (void)list.release();
      list.reset(grown);
    }
  }
  return list;
}

// The request's options on the handle. The exchange, the header list and the
// error text must outlive the transfer.
void set_up(CURL* e, const Request& request, Exchange& exchange, curl_slist* header_list, char* error_text) {
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (request.max_redirects > 0) {
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  }
  // A custom Authorization header stays with the host it was meant for.
  curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.use_proxy) curl_easy_setopt(e, CURLOPT_PROXY, "");
  if (request.decompress) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.connect_timeout_s));
  if (request.total_timeout_s) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, milliseconds(*request.total_timeout_s));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, on_request_ready);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &exchange);
  if (request.body) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body->data());
  }
}

bool abandoned(const Request& request) { return request.abort && request.abort(); }

// How a driven exchange ended: libcurl's code, or an answer of ours when it was
// abandoned or went idle before libcurl finished.
struct Driven {
  CURLcode code = CURLE_OK;
  std::optional<Answer> stopped;
};

// Connecting has its own limit; once a request is out, each wait for data does.
bool gone_idle(CURL* e, const Request& request, const Exchange& exchange) {
  if (!request.idle_timeout_s) return false;
  curl_off_t pretransfer = 0;
  curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  return pretransfer > 0 &&
         Clock::now() - exchange.last_progress > std::chrono::duration<double>(*request.idle_timeout_s);
}

Answer idle_answer(const Request& request) {
  Answer answer = failed(Failure::timed_out,
                         fmt::format("timed out: no data for {} s", core::general(*request.idle_timeout_s)),
                         curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
  answer.connected = true;
  answer.idle = true;
  return answer;
}

// Runs the attached handle until libcurl is done with it, asking the abort
// callback and the idle watchdog every ABORT_POLL.
Driven drive(CURLM* multi, CURL* e, const Request& request, const Exchange& exchange) {
  int running = 1;
  while (true) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) return {CURLE_FAILED_INIT, std::nullopt};
    if (running == 0) {
      CURLcode outcome = CURLE_OK;
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) outcome = message->data.result;
      return {outcome, std::nullopt};
    }
    if (abandoned(request)) return {CURLE_OK, failed(Failure::aborted, "abandoned")};
    if (gone_idle(e, request, exchange)) return {CURLE_OK, idle_answer(request)};
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(ABORT_POLL.count()), nullptr);
  }
}

// The answer of an exchange libcurl finished with `outcome`; std::bad_alloc when
// its body did not fit in memory.
Answer answer_of(CURL* e, const Request& request, Exchange& exchange, CURLcode outcome, const char* error_text) {
  if (exchange.out_of_memory) {
    exchange.body = std::string();
    throw std::bad_alloc();
  }
  if (exchange.too_large) {
    Answer answer = failed(Failure::too_large, fmt::format("the answer grew past {} bytes", *request.max_body_bytes),
                           "answer too large");
    answer.connected = true;
    return answer;
  }
  if (outcome != CURLE_OK) {
    Answer answer = failed(failure_of(outcome), error_text[0] != '\0' ? error_text : curl_easy_strerror(outcome),
                           curl_easy_strerror(outcome));
    double connect_time = 0.0;
    curl_easy_getinfo(e, CURLINFO_CONNECT_TIME, &connect_time);
    answer.connected = connect_time != 0.0;
    return answer;
  }
  Answer answer;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.reason = std::move(exchange.reason);
  answer.headers = std::move(exchange.headers);
  answer.body = std::move(exchange.body);
  return answer;
}

std::once_flag global_init;

}  // namespace

void init() {
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Answer transfer(const Request& request) {
  init();
  if (abandoned(request)) return failed(Failure::aborted, "abandoned");
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return failed(Failure::not_started, "could not start an HTTP transfer");
  CURL* e = easy.get();

  Exchange exchange;
  exchange.max_body_bytes = request.max_body_bytes;
  char error_text[CURL_ERROR_SIZE] = {};
  const auto header_list = header_list_of(request.headers);
  set_up(e, request, exchange, header_list.get(), error_text);

  curl_multi_add_handle(multi.get(), e);
  struct Detach {
    CURLM* multi;
    CURL* easy;
    ~Detach() { curl_multi_remove_handle(multi, easy); }
  } detach{multi.get(), e};

  Driven driven = drive(multi.get(), e, request, exchange);
  if (driven.stopped) return *std::move(driven.stopped);
  return answer_of(e, request, exchange, driven.code, error_text);
}

}  // namespace quembra::net
