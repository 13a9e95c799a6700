/*
 * Runs an HTTP or HTTPS server on the loopback address inside the calling process and answers from
 * a data set, with scripted faults in between. The constructor binds the port and starts the
 * listener thread; from then on, server threads run State::handle while the owner scripts faults
 * and reads the log. A request is logged, perhaps held to gather others, given the next fault of
 * its route, and then answered or broken off. State's mutex guards the scripts and the stop flag.
 * Each open log entry is closed by the fault that breaks the connection or by the wrapper in the
 * constructor, with current_entry telling which.
 */
#include "fixture.hpp"

#include <dirent.h>
#include <fmt/format.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>

#include "faults.hpp"
#include "request_log.hpp"
#include "routes.hpp"
#include "self_signed.hpp"

namespace quembra::site_fixture {
namespace {

// Enough threads that answers held by hang faults never starve the others.
constexpr std::size_t SERVER_THREADS = 64;
// The largest size_t, used to say that this thread has no open entry.
constexpr std::size_t NOT_LOGGED = static_cast<std::size_t>(-1);

// The log entry of the request this server thread is answering, until a fault
// or the handler's wrapper closes it.
thread_local std::size_t current_entry = NOT_LOGGED;

// Queued faults are used once each, in order; after them `always` applies to each request. The
// latency comes on top of either, and of a normal answer.
struct Route {
  std::deque<Fault> queue;
  std::optional<Fault> always;
  double latency = 0.0;
};

// Ports are stored in network byte order, hence ntohs. Other address families give -1, which
// equals no real port.
int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The descriptor of the accepted connection a request came on; httplib does
// not hand it to handlers, and faults that break the connection need it.
int socket_of(int local_port, int remote_port) {
  // Linux lists the process's open descriptors here. Each socket is asked for both its ports; a
  // client in the same process holds the same pair the other way round, so checking each end
  // separately finds the server's side.
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int found = -1;
  while (dirent* item = readdir(folder)) {
    // The entries "." and ".." turn into 0 and are skipped along with the standard streams.
    const int fd = std::atoi(item->d_name);
    struct stat info {};
    if (fd <= 2 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    sockaddr_storage local{}, peer{};
    socklen_t local_size = sizeof local, peer_size = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
    // Fails for the listening socket, which has no peer, and so leaves it out.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
    if (port_of(local) == local_port && port_of(peer) == remote_port) {
      found = fd;
      break;
    }
  }
  closedir(folder);
  return found;
}

// Ends the connection under httplib's feet: a reset sends RST at once, else
// queued bytes go out with a FIN. httplib keeps writing to a harmless socket.
void break_connection(int fd, bool reset) {
  if (fd < 0) return;
  if (reset) {
    // Lingering for zero seconds makes the close send RST and drop unsent data. The close itself
    // happens in dup2 below.
    const linger abrupt{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
  } else {
    shutdown(fd, SHUT_WR);
  }
  // dup2 closes the connection and puts an unconnected socket under the same number in one step.
  // Were fd simply closed, a new connection could get that number, and httplib's later write and
  // close would hit it.
  const int dummy = socket(AF_INET, SOCK_STREAM, 0);
  if (dummy >= 0) {
    dup2(dummy, fd);
    close(dummy);
  }
}

// Looks without waiting. An unknown descriptor counts as still connected, so a hang then lasts
// until the fixture stops.
bool client_left(int fd) {
  if (fd < 0) return false;
  pollfd watched{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&watched, 1, 0) <= 0) return false;
  if (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
  char byte = 0;
  // Zero bytes means the client closed its side. Peeking leaves any real data in place for
  // httplib.
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::string media_type(const std::string& header) { return header.substr(0, header.find(';')); }

}  // namespace

struct Fixture::State {
  FixtureOptions options;
  DataSet data;
  // Declared before the server, so it is destroyed after it; the server is built from its
  // pointers.
  std::optional<SelfSigned> certificate;
  std::unique_ptr<httplib::Server> server;
  std::thread listener;
  int port = 0;
  RequestLog log;

  // Guards stopping, gather, last_arrival, routes and services.
  mutable std::mutex mutex;
  std::condition_variable woken;
  bool stopping = false;
  int gather = 0;
  std::chrono::steady_clock::time_point last_arrival;
  static constexpr std::chrono::seconds GATHER_IDLE{3};
  std::map<std::string, Route> routes;
  ServiceScript services;

  // Hands out a copy, so the answer is built without holding the lock.
  ServiceScript scripted_services() const {
    const std::lock_guard lock(mutex);
    return services;
  }

  // Waits, cut short by stop(); answers whether the fixture is stopping.
  bool wait(double seconds) {
    std::unique_lock lock(mutex);
    // The predicate matters because hold_until_gathered wakes all waiters on the same condition;
    // without it, each new arrival would cut delays short.
    return woken.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
  }

  // Holds an answer until `gather` requests have been in flight at once, so a
  // test of concurrency does not hang on how fast a loaded machine sends them.
  // A request that waits while no other arrives for GATHER_IDLE is let go: the
  // client's requests before its parallel ones come one at a time.
  void hold_until_gathered() {
    std::unique_lock lock(mutex);
    if (gather <= 0) return;
    // Shared by all held requests, so a newcomer restarts the idle time for those already waiting.
    // With gather at 4 and just two requests sent, both go on three seconds after the second.
    last_arrival = std::chrono::steady_clock::now();
    woken.notify_all();
    // Nothing signals the end of the idle time, so the loop looks again every 50 ms.
    while (!stopping && log.peak_in_flight() < gather && std::chrono::steady_clock::now() - last_arrival < GATHER_IDLE)
      woken.wait_for(lock, std::chrono::milliseconds(50));
  }

  bool is_stopping() const {
    const std::lock_guard lock(mutex);
    return stopping;
  }

  // The route a path falls under: the longest scripted prefix ending at a "/".
  Route* route_for(const std::string& path) {
    // The caller must hold the mutex for as long as it uses the pointer.
    Route* best = nullptr;
    std::size_t best_size = 0;
    for (auto& [prefix, route] : routes) {
      // "/council" covers "/council/a" but not "/councillor". Once equality is ruled out, a path
      // starting with the prefix is longer than it, so the index is in range.
      const bool under = path == prefix ||
                         (path.starts_with(prefix) && (prefix.ends_with('/') || path[prefix.size()] == '/'));
      if (under && prefix.size() >= best_size) {
        best = &route;
        best_size = prefix.size();
      }
    }
    return best;
  }

  // The fault for this request, and the route's latency.
  std::pair<std::optional<Fault>, double> take_fault(const std::string& path) {
    // One lock covers both the lookup and the removal, so parallel requests cannot take the same
    // queued fault.
    const std::lock_guard lock(mutex);
    Route* route = route_for(path);
    if (route == nullptr) return {std::nullopt, 0.0};
    if (!route->queue.empty()) {
      Fault fault = route->queue.front();
      route->queue.pop_front();
      return {fault, route->latency};
    }
    return {route->always, route->latency};
  }

  void handle(const httplib::Request& req, httplib::Response& res);
  void answer_normally(const Incoming& incoming, const httplib::Request& req, httplib::Response& res, bool truncate);
};

void Fixture::State::answer_normally(const Incoming& incoming, const httplib::Request& req, httplib::Response& res,
                                     bool truncate) {
  const Answer normal = answer(incoming, data, scripted_services());
  if (!truncate) {
    res.status = normal.status;
    res.set_content(normal.body, normal.content_type);
    return;
  }
  // Promise the whole body, send half of it, close.
  const int fd = socket_of(req.local_port, req.remote_port);
  // Written by hand, as the header has to promise more than is sent: for a body of 1000 bytes it
  // says 1000 and 500 follow.
  const std::string head = fmt::format(
      "HTTP/1.1 {} OK\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n", normal.status,
      normal.content_type, normal.body.size());
  const std::string sent = head + normal.body.substr(0, normal.body.size() / 2);
  if (fd >= 0) (void)!::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL);
  // Closed before the connection breaks, so a client that notices the cut finds the entry
  // complete. Clearing current_entry keeps the wrapper from closing it again.
  log.end(current_entry, normal.status, normal.body.size() / 2);
  current_entry = NOT_LOGGED;
  break_connection(fd, false);
}

void Fixture::State::handle(const httplib::Request& req, httplib::Response& res) {
  // Reading the log is not logged itself and so does not alter what it reports. It also skips
  // gathering and faults.
  if (req.path == "/_fixture/log") {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& entry : log.entries()) all.push_back(entry.to_json());
    nlohmann::ordered_json body = {{"requests", all}, {"peak_in_flight", log.peak_in_flight()}};
    res.set_content(body.dump(), "application/json");
    current_entry = NOT_LOGGED;
    return;
  }
  LoggedRequest entry;
  entry.method = req.method;
  entry.path = req.path;
  const auto question = req.target.find('?');
  if (question != std::string::npos) entry.query = req.target.substr(question + 1);
  entry.params = decode_form(entry.query);
  entry.body = req.body;
  if (media_type(req.get_header_value("Content-Type")) == "application/x-www-form-urlencoded")
    entry.form = decode_form(req.body);
  entry.user_agent = req.get_header_value("User-Agent");
  // The key as the header itself, or as the trip planner's "apikey <key>".
  const std::string& key = options.expected_key;
  const std::string sent = req.get_header_value("Authorization");
  // With no expected key, no header matches, and one that is sent is noted as "wrong". The entry's
  // authorization field gets one of three words, not the header's text.
  const bool matched = !key.empty() && (sent == key || sent == "apikey " + key);
  if (!req.has_header("Authorization")) entry.authorization = "absent";
  else entry.authorization = matched ? "matched" : "wrong";
  // Must come before the move below, after which the entry's fields can no longer be relied on.
  const Incoming incoming{entry.method, entry.path, entry.params, entry.form, matched};
  current_entry = log.arrive(std::move(entry));
  // Has to follow log.arrive, so that this request counts among those in flight.
  hold_until_gathered();

  const auto [fault, latency] = take_fault(req.path);
  // Served before the fault is looked at, so it adds to a delay: latency 0.5 and delay 1.5 make
  // two seconds.
  if (latency > 0.0) wait(latency);
  if (!fault) return answer_normally(incoming, req, res, false);

  switch (fault->kind) {
    case FaultKind::status: {
      const auto [body, type] = status_body(fault->status, fault->text);
      res.status = fault->status;
      res.set_content(body, type);
      return;
    }
    case FaultKind::delay: wait(fault->seconds); return answer_normally(incoming, req, res, false);
    case FaultKind::hang: {
      const int fd = socket_of(req.local_port, req.remote_port);
      // wait() returns true only when the fixture is stopping; otherwise the client is checked
      // every 50 ms.
      while (!wait(0.05)) {
        if (client_left(fd)) {
          log.end(current_entry, 0, 0);
          current_entry = NOT_LOGGED;
          break_connection(fd, false);
          return;
        }
      }
      // Reached only on stop(). Answering lets this thread finish, which the join in stop()
      // depends on.
      res.status = 503;
      res.set_content("site fixture stopping", "text/plain");
      return;
    }
    case FaultKind::error_member:
      res.set_content(nlohmann::json{{"error", fault->value}}.dump(), "application/json");
      return;
    case FaultKind::json_value: res.set_content(fault->value.dump(), "application/json"); return;
    case FaultKind::cut_short:
      res.set_content(cut_short_answer(fault->text, fault->elements).dump(), "application/json");
      return;
    case FaultKind::truncate: return answer_normally(incoming, req, res, true);
    case FaultKind::reset: {
      log.end(current_entry, 0, 0);
      current_entry = NOT_LOGGED;
      break_connection(socket_of(req.local_port, req.remote_port), true);
      return;
    }
    case FaultKind::body: res.set_content(fault->text, fault->content_type); return;
    case FaultKind::redirect:
      res.status = 302;
      res.set_header("Location", fault->text);
      return;
  }
}

std::filesystem::path data_set(std::string_view name) { return std::filesystem::path(SITE_FIXTURE_DATA_DIR) / name; }

Fixture::Fixture(FixtureOptions options) : state_(std::make_unique<State>()) {
  // A client that leaves mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  State& s = *state_;
  s.options = std::move(options);
  if (!s.options.data.empty()) s.data = DataSet(s.options.data);
  if (s.options.tls) {
    s.certificate = make_self_signed();
    s.server = std::make_unique<httplib::SSLServer>(s.certificate->certificate.get(), s.certificate->key.get());
  } else {
    s.server = std::make_unique<httplib::Server>();
  }
  // httplib takes ownership of the pool. Its default pool is sized by the processor count, which a
  // few hanging requests could use up.
  s.server->new_task_queue = [] { return new httplib::ThreadPool(SERVER_THREADS); };
  // An idle kept-alive connection occupies a pool thread, so it is let go after a second.
  s.server->set_keep_alive_timeout(1);
  // The entry closes before the answer is written, so a client that has its
  // answer always finds the request logged whole.
  const auto handler = [&s](const httplib::Request& req, httplib::Response& res) {
    // The reference stays valid because State lives on the heap, at an address of its own, until
    // the Fixture is destroyed.
    s.handle(req, res);
    if (current_entry == NOT_LOGGED) return;
    // A status of -1 means the handler set none, which httplib sends as 200 for these answers.
    s.log.end(current_entry, res.status == -1 ? 200 : res.status, res.body.size());
    current_entry = NOT_LOGGED;
  };
  s.server->Get(".*", handler);
  s.server->Post(".*", handler);
  if (s.options.port == 0) s.port = s.server->bind_to_any_port("127.0.0.1");
  else s.port = s.server->bind_to_port("127.0.0.1", s.options.port) ? s.options.port : -1;
  // Covers a failed bind in both branches. Throwing here, before the listener thread exists,
  // leaves nothing to join.
  if (s.port <= 0) {
    throw std::runtime_error(
        "site fixture: cannot listen on 127.0.0.1" +
        (s.options.port == 0 ? std::string() : ":" + std::to_string(s.options.port) + " (is something else there?)"));
  }
  // Binding was done on the calling thread, so the port is known by now. The loop below waits for
  // the server to run, so that callers may connect or stop as soon as the constructor returns.
  s.listener = std::thread([&s] { s.server->listen_after_bind(); });
  while (!s.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

Fixture::~Fixture() { stop(); }

void Fixture::stop() {
  State& s = *state_;
  {
    const std::lock_guard lock(s.mutex);
    // Set under the mutex so that a waiter between its check and its sleep cannot miss the
    // wake-up. Waking must come before the join, or held answers would keep it waiting.
    s.stopping = true;
  }
  s.woken.notify_all();
  s.server->stop();
  // A second call, as from the destructor after an explicit stop(), finds nothing to join.
  if (s.listener.joinable()) s.listener.join();
}

int Fixture::port() const { return state_->port; }

std::string Fixture::base() const {
  return fmt::format("{}://127.0.0.1:{}", state_->options.tls ? "https" : "http", state_->port);
}

std::string Fixture::url(std::string_view path) const { return base() + std::string{path}; }

void Fixture::script(const std::string& route, const nlohmann::json& faults) {
  std::deque<Fault> parsed;
  // The faults are parsed before the queue is touched, so an unreadable one throws and leaves the
  // route as it was. New faults go behind those still queued.
  for (const auto& fault : faults) parsed.push_back(parse_fault(fault));
  const std::lock_guard lock(state_->mutex);
  auto& queue = state_->routes[route].queue;
  queue.insert(queue.end(), parsed.begin(), parsed.end());
}

void Fixture::always(const std::string& route, const nlohmann::json& fault) {
  Fault parsed = parse_fault(fault);
  const std::lock_guard lock(state_->mutex);
  state_->routes[route].always = std::move(parsed);
}

void Fixture::gather(int count) {
  const std::lock_guard lock(state_->mutex);
  state_->gather = count;
}

void Fixture::latency(const std::string& route, double seconds) {
  const std::lock_guard lock(state_->mutex);
  // Creates the route if it is new. As only the longest matching prefix counts, a latency on
  // "/council/a" hides faults scripted for "/council" from that path.
  state_->routes[route].latency = seconds;
}

void Fixture::imagery_ceiling(int max_width, bool small_refusal) {
  const std::lock_guard lock(state_->mutex);
  state_->services.imagery_ceiling = max_width;
  state_->services.small_refusal = small_refusal;
}

void Fixture::load_script(const nlohmann::json& script) {
  if (!script.is_object() || !script.contains("routes") || !script["routes"].is_object())
    throw std::invalid_argument(R"(site fixture: a script is {"routes": {"/path": {"faults": [...]}}})");
  // Routes take effect one by one, so if a later one throws, the earlier ones stay scripted.
  for (const auto& [route, plan] : script["routes"].items()) {
    // `this->` is needed because the parameter has the same name as the method.
    if (plan.contains("faults")) this->script(route, plan["faults"]);
    if (plan.contains("always")) always(route, plan["always"]);
    if (plan.contains("latency")) latency(route, plan["latency"].get<double>());
  }
  if (script.contains("imagery"))
    imagery_ceiling(script["imagery"].value("ceiling", -1), script["imagery"].value("small", false));
}

std::vector<LoggedRequest> Fixture::requests() const { return state_->log.entries(); }

int Fixture::peak_in_flight() const { return state_->log.peak_in_flight(); }

void Fixture::on_logged(std::function<void(const LoggedRequest&)> sink) { state_->log.on_logged(std::move(sink)); }

// Gives each service its own path prefix, so that faults can be scripted for one alone, such as
// "/council". The values contain the port and hold for this fixture only.
std::map<std::string, std::string> Fixture::environment() const {
  const std::string b = base();
  std::string mirrors;
  // Joins six addresses with single spaces, from /m1/api/interpreter to /m6/api/interpreter, so
  // that each mirror can fail on its own.
  for (int i = 1; i <= 6; ++i) mirrors += fmt::format("{}{}/m{}/api/interpreter", i > 1 ? " " : "", b, i);
  return {
      {"ORVANT_NSW_SPATIAL", b + "/spatial"},
      {"ORVANT_NSW_PLANNING", b + "/planning"},
      {"ORVANT_NSW_IMAGERY", b + "/imagery"},
      {"ORVANT_COUNCIL_SYDNEY", b + "/council"},
      {"ORVANT_TFNSW_API", b + "/tfnsw"},
      {"ORVANT_VALHALLA", b + "/valhalla"},
      {"ORVANT_SITE_CONTACT", b + "/contact"},
      {"ORVANT_OVERPASS_MIRRORS", mirrors},
      {"OVERPASS_LOCAL", b + "/local/api/interpreter"},
  };
}

}  // namespace quembra::site_fixture
