#include "sim_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <httplib.h>

namespace quembra::testing {

namespace fs = std::filesystem;

std::string fixture_guid(int kind, int serial) {
  char buffer[40];
  // The kind is added in hex and the serial printed in decimal: kind 10, serial 900 gives
  // 5A1E000A-0000-4000-8000-000000000900. That is 36 characters plus the terminator, so it fits
  // the buffer while the serial has at most 12 digits.
  std::snprintf(buffer, sizeof buffer, "%08X-0000-4000-8000-%012d", 0x5A1E0000 + kind, serial);
  return buffer;
}

fs::path scratch_folder() {
  std::random_device rd;
  fs::path p = fs::temp_directory_path() / ("quembra-sim-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(p);
  return p;
}

Json add_on_request(const std::string& ns, const std::string& command, const Json& parameters) {
  return {{"command", "API.ExecuteAddOnCommand"},
          {"parameters",
           {{"addOnCommandId", {{"commandNamespace", ns}, {"commandName", command}}},
            {"addOnCommandParameters", parameters}}}};
}

Json elements_of(std::initializer_list<std::string> guids) {
  Json out = Json::array();
  for (const auto& g : guids) out.push_back({{"elementId", {{"guid", g}}}});
  return out;
}

SimTest::SimTest() : sandbox_(scratch_folder()) {
  archicad_sim::SimulatorOptions options;
  options.sandbox = sandbox_;
  sim_ = std::make_unique<archicad_sim::Simulator>(options);
}

SimTest::~SimTest() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, which matters inside a
  // destructor.
  fs::remove_all(sandbox_, ec);
}

// An answer that breaks its schema is a bug of the simulator, whatever the test checked.
void SimTest::TearDown() {
  if (!expect_clean_answers_) return;
  for (const auto& finding : sim_->answer_findings()) ADD_FAILURE() << "answer off its schema: " << finding;
}

Json SimTest::send(const Json& request) {
  const archicad_sim::Reply reply = sim_->handle(request.dump());
  // A non-200 reply is wrapped unparsed, so callers see "status" and "raw" instead of "succeeded";
  // response and quembra then record a failure.
  if (reply.status != 200) return {{"status", reply.status}, {"raw", reply.body}};
  return Json::parse(reply.body);
}

Json SimTest::tapir(const std::string& command, const Json& parameters) {
  return send(add_on_request("QuembraTapir", command, parameters));
}

Json SimTest::response(const std::string& command, const Json& parameters) {
  const Json answer = tapir(command, parameters);
  EXPECT_TRUE(answer.value("succeeded", false)) << command << ": " << answer.dump();
  // EXPECT_TRUE lets the test run on, so a missing response becomes an empty object rather than an
  // access to an absent key.
  if (!answer.contains("result") || !answer["result"].contains("addOnCommandResponse")) return Json::object();
  return answer["result"]["addOnCommandResponse"];
}

Json SimTest::quembra(const std::string& command, const Json& parameters) {
  const Json answer = send(add_on_request("Quembra", command, parameters));
  EXPECT_TRUE(answer.value("succeeded", false)) << command << ": " << answer.dump();
  return answer.contains("result") ? answer["result"].value("addOnCommandResponse", Json::object()) : Json::object();
}

Json SimTest::official(const std::string& command, const Json& parameters) {
  return send({{"command", command}, {"parameters", parameters}});
}

// ASSERT_EQ needs a function returning void and leaves only this helper; the calling test
// continues after a failure.
void SimTest::faults(const Json& f) { ASSERT_EQ(sim_->hook("POST", "/__sim/faults", f.dump()).status, 200); }
void SimTest::act(const Json& a) { ASSERT_EQ(sim_->hook("POST", "/__sim/act", a.dump()).status, 200); }
Json SimTest::state() { return Json::parse(sim_->hook("GET", "/__sim/state", "").body); }

ArchicadPortsLock::ArchicadPortsLock() {
  const fs::path file = fs::temp_directory_path() / "quembra-archicad-ports.lock";
  fd_ = open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);  // a child never holds it
  // LOCK_EX without LOCK_NB waits until the current holder lets go.
  if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + file.string());
}

ArchicadPortsLock::~ArchicadPortsLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

SimProcess::SimProcess(int port, const std::vector<std::string>& extra) : sandbox_(scratch_folder()) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies mid-way takes its stand-in with it, so nothing holds ctest's pipe.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<std::string> args = {ARCHICAD_SIM_EXE, "--port", std::to_string(port), "--sandbox", sandbox_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of args, so args must not change between here and
    // execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio flushing inherited from
    // the test process.
    _exit(127);
  }
  // With the parent's write end closed, a child that dies before printing a newline gives end of
  // file, and the read loop ends instead of hanging.
  close(out[1]);
  // The first line names the port; read it byte by byte so nothing else is consumed.
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const auto colon = line.rfind(':');
  // rfind with position 0 matches only at the start, so this is a prefix test.
  if (line.rfind("archicad-sim listening on 127.0.0.1:", 0) != 0 || colon == std::string::npos) {
    throw std::runtime_error("archicad-sim did not start: '" + line + "'");
  }
  // The port comes from the announced line, not the argument: a line ending in ":19723" gives
  // 19723.
  port_ = std::stoi(line.substr(colon + 1));
}

std::vector<std::string> SimProcess::findings() const {
  const auto [status, body] = get("/__sim/findings");
  if (status != 200) return {"the stand-in did not answer GET /__sim/findings (" + std::to_string(status) + ")"};
  std::vector<std::string> out;
  const Json answer = Json::parse(body);
  for (const auto& f : answer["findings"])
    out.push_back(f["command"].get<std::string>() + " " + f["on"].get<std::string>() + ": " +
                  f["problem"].get<std::string>());
  return out;
}

SimProcess::~SimProcess() {
  // Findings are fetched over HTTP, so this must come before the SIGTERM.
  if (pid_ > 0 && !expect_findings_) {
    for (const auto& finding : findings()) ADD_FAILURE() << "archicad-sim on port " << port_ << ": " << finding;
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Reaps the child and makes sure it has ended before its sandbox is deleted.
    waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  fs::remove_all(sandbox_, ec);
}

std::pair<int, std::string> SimProcess::post(const std::string& body, const std::string& path) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(60, 0);
  auto res = client.Post(path, body, "application/json");
  // Status -1 means no HTTP answer arrived at all, such as a refused connection or a timeout.
  if (!res) return {-1, ""};
  return {res->status, res->body};
}

std::pair<int, std::string> SimProcess::get(const std::string& path) const {
  httplib::Client client("127.0.0.1", port_);
  auto res = client.Get(path);
  if (!res) return {-1, ""};
  return {res->status, res->body};
}

}  // namespace quembra::testing
