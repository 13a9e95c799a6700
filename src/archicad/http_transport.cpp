#include "archicad/http_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "archicad/answer_text.hpp"
#include "archicad/errors.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct Progress {
  const std::function<bool()>* stop;
  bool stopped = false;
};

thread_local int shields = 0;

int on_progress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* progress = static_cast<Progress*>(p);
  if (!StopShield::active() && progress->stop && *progress->stop && (*progress->stop)()) {
    progress->stopped = true;
    return 1;  // abort the transfer
  }
  return 0;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

StopShield::StopShield() { ++shields; }
StopShield::~StopShield() { --shields; }
bool StopShield::active() { return shields > 0; }

HttpTransport::HttpTransport(std::string host, int port, double timeout_seconds)
    : host_(std::move(host)), port_(port), timeout_seconds_(timeout_seconds) {}

std::string HttpTransport::url() const { return host_ + ":" + std::to_string(port_); }

void HttpTransport::watch_stop(std::function<bool()> stop_requested, std::function<void()> on_stop) {
  stop_requested_ = std::move(stop_requested);
  on_stop_ = std::move(on_stop);
}

Json HttpTransport::send(const Json& payload) {
  global_init();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw ArchicadError("Could not start an HTTP request to Archicad.");
  const std::string body = payload.dump(-1, ' ', true);  // non-ASCII escaped
  const std::string address = "http://" + url() + "/";
  std::string received;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> header_list(headers, curl_slist_free_all);
  Progress progress{&stop_requested_};
  const auto timeout_ms = static_cast<long>(timeout_seconds_ * 1000.0);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // loopback: never through a proxy
  // The wait covers connecting and every wait for data.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0, timeout_seconds_ + 0.999)));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
  const CURLcode code = curl_easy_perform(c);
  if (progress.stopped) {
    if (on_stop_) on_stop_();
    throw ArchicadError("The request to Archicad was abandoned on a stop request.");
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  const auto unreachable = [&](const std::string& reason) {
    return ArchicadNotRunningError("Could not reach Archicad's JSON API at " + url() + " (" + reason +
                                   "). Check that Archicad is running with a project open, and that the JSON interface "
                                   "is enabled in Options > Work Environment > Model Compare and JSON Interface.");
  };
  if (code == CURLE_OPERATION_TIMEDOUT) {
    double connect_time = 0.0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME, &connect_time);
    if (connect_time == 0.0) throw unreachable("timed out while connecting");
    throw ArchicadError("Archicad did not answer within " + core::general(timeout_seconds_) +
                        "s. A large IFC export can legitimately take longer, so this is not proof that the export "
                        "failed: give it longer with --timeout, in seconds -- or, in the window, 'Archicad wait (min)' "
                        "under Advanced. If it stops at double the wait too, the thing to look at is Archicad itself: "
                        "a dialog waiting to be clicked stops it answering at any timeout.");
  }
  if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST) throw unreachable(curl_easy_strerror(code));
  if (code != CURLE_OK) {
    throw ArchicadError("The connection to Archicad at " + url() + " broke while its answer was awaited (" +
                        curl_easy_strerror(code) + ").");
  }
  if (status >= 400) throw unreachable("HTTP Error " + std::to_string(status));
  try {
    return Json::parse(received);
  } catch (const Json::parse_error&) {
    throw ArchicadError("Archicad returned something that is not JSON: " + byte_literal(std::string_view(received).substr(0, 200)));
  }
}

}  // namespace quembra::archicad
