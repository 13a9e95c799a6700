// A stand-in for the open-data services on 127.0.0.1: the Overpass interpreters
// and a generic route, each with faults scripted per route, and a log of every
// request. Tests start it in-process; orvant-site-fixture wraps it for shells.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quembra::site_fixture {

// The address of the one lot the fixture's data holds in full.
inline const std::string SAMPLE_ADDRESS = "12-14 Example St, Sampleville NSW 2000";

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FixtureOptions {
  std::filesystem::path data{};  // a data set folder, such as data/sampleville
  std::string expected_key{};    // the key the log and the stop finder check; empty: none expected
  bool tls = false;              // serve HTTPS with a self-signed certificate
  int port = 0;                  // 0: a free port
};

struct LoggedRequest {
  int sequence = 0;
  double arrival_s = 0.0;  // since the fixture started
  double end_s = 0.0;
  std::string method;
  std::string path;
  std::string query;  // raw, as sent
  Pairs params;       // decoded, in order
  std::string body;
  Pairs form;  // the body decoded when form-encoded, in order
  std::string user_agent;
  std::string authorization;  // "matched", "wrong" or "absent"; never the value
  int status = 0;
  std::size_t bytes = 0;

  nlohmann::ordered_json to_json() const;
};

// Where the folder of data sets lives in the source tree.
std::filesystem::path data_set(std::string_view name);

class Fixture {
 public:
  // Listens on 127.0.0.1 (on the port asked for, else a free one) before returning.
  explicit Fixture(FixtureOptions options);
  ~Fixture();
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  int port() const;
  std::string base() const;  // "http://127.0.0.1:PORT" (https with tls)
  std::string url(std::string_view path) const;

  // Faults for the requests under `route` (a path prefix), consumed in order.
  // Each is a JSON object; see faults.hpp for the kinds.
  void script(const std::string& route, const nlohmann::json& faults);
  // A fault applied to every request under `route` once the queue is empty.
  void always(const std::string& route, const nlohmann::json& fault);
  // Answers wait until `count` requests have been in flight at once, or until
  // no request has arrived for three seconds; once `count` is reached, none waits.
  void gather(int count);
  // A wait before every answer under `route`.
  void latency(const std::string& route, double seconds);
  // The imagery export refuses pictures wider than this (below 0: none), with a
  // 400, or with a 200 under 1000 bytes when `small_refusal`.
  void imagery_ceiling(int max_width, bool small_refusal = false);
  // {"routes": {"/m1": {"faults": [...], "always": {...}, "latency": 0.2}},
  //  "imagery": {"ceiling": 2000, "small": false}}
  void load_script(const nlohmann::json& script);

  std::vector<LoggedRequest> requests() const;
  int peak_in_flight() const;
  // Called with each request as it ends (the executable's --log file).
  void on_logged(std::function<void(const LoggedRequest&)> sink);

  // The variables that point every service at this fixture.
  std::map<std::string, std::string> environment() const;

  // Stops serving; held answers are released. Idempotent.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quembra::site_fixture
