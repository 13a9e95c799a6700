// The fixture executable as a shell would start it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "site/http/fetch_error.hpp"
#include "support.hpp"

// POSIX has the program declare this itself, at global scope; start() passes it on so the child
// inherits the environment.
extern char** environ;

namespace quembra::site {
namespace {

using namespace test_support;

// Holds a running fixture and the reading end of its output. There is no destructor, so whoever
// starts one has to call terminate() once to stop it, reap it and close the pipe.
struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;

  // Blocks until a line or the end of the output. The end gets a text of its own because an empty
  // line is meaningful: it closes the printed environment.
  std::string line() {
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, out) == nullptr) return "(end of output)";
    std::string text = buffer;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  int terminate() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(out);
    // -1 stands for a child that a signal killed, so a 0 in the tests means the fixture caught
    // SIGTERM and exited by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

Child start(std::vector<std::string> args) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  // The path goes in before any pointer is taken: inserting moves the strings, and argv points
  // into them until the spawn.
  args.insert(args.begin(), QUEMBRA_SITE_FIXTURE);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end open, reading would never reach the end of the output after the
  // child had gone.
  close(pipe_fds[1]);
  child.out = fdopen(pipe_fds[0], "r");
  return child;
}

// The local address of the socket listening on `port`, from /proc/net/tcp
// (and tcp6, where a listener on every address would show).
std::vector<std::string> listeners_on(int port) {
  std::vector<std::string> found;
  char wanted[8];
  // The kernel tables give the port as upper-case hex of four digits, so 8080 is looked for as
  // ":1F90".
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // 0A is the kernel's code for a listening socket.
      if (state == "0A" && local.ends_with(wanted)) found.push_back(local.substr(0, local.find(':')));
    }
  }
  return found;
}

// The ORVANT_ and OVERPASS_ variables a POSIX shell holds after sourcing `file` with set -a.
std::map<std::string, std::string> sourced(const std::filesystem::path& file) {
  const std::string command = "env -i sh -c 'set -a; . \"" + file.string() + "\" && env'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::map<std::string, std::string> out;
  char buffer[8192];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // The shell adds variables such as PWD, which are left out. Splitting at the first = keeps any
    // later ones in the value.
    if (line.starts_with("ORVANT_") || line.starts_with("OVERPASS_"))
      out[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  }
  return out;
}

TEST(FixtureProcess, ListensOnThePortAskedFor) {
  Child first = start({"--data", site_fixture::data_set("sampleville").string()});
  const std::string banner = first.line();
  // Without --port the fixture picks one and prints it last; it must be stopped before the second
  // start can bind the same port.
  const std::string port = banner.substr(banner.rfind(':') + 1);
  EXPECT_EQ(first.terminate(), 0);
  Child again = start({"--data", site_fixture::data_set("sampleville").string(), "--port", port});
  EXPECT_EQ(again.line(), "listening on http://127.0.0.1:" + port);
  EXPECT_EQ(again.terminate(), 0);
}

TEST(FixtureProcess, ServesAScriptedSequenceOnLoopbackOnly) {
  const auto folder = std::filesystem::temp_directory_path() / ("site-fixture-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto script = folder / "script.json";
  const auto log = folder / "log.jsonl";
  std::ofstream(script) << R"({"routes": {"/t/": {"faults": [{"status": 503}, {"status": 404, "body": "html"}]}}})";

  Child child = start({"--data", site_fixture::data_set("sampleville").string(), "--script", script.string(), "--log",
                       log.string(), "--print-env"});
  const std::string banner = child.line();
  ASSERT_THAT(banner, ::testing::MatchesRegex("listening on http://127\\.0\\.0\\.1:[0-9]+"));
  const int port = std::stoi(banner.substr(banner.rfind(':') + 1));
  // The lines are read back as a shell reads them: sourced by sh, in an otherwise empty environment.
  const auto env_file = folder / "fixture.env";
  {
    std::ofstream lines(env_file);
    for (std::string line = child.line(); !line.empty() && line != "(end of output)"; line = child.line())
      lines << line << "\n";
  }
  const std::map<std::string, std::string> environment = sourced(env_file);
  EXPECT_EQ(environment.size(), 9u);
  EXPECT_EQ(environment.at("ORVANT_OVERPASS_MIRRORS")
                .rfind("http://127.0.0.1:" + std::to_string(port) + "/m1/api/interpreter http://127.0.0.1:", 0),
            0u);

  const auto settings = ServiceSettings::from_variables(environment);
  const Http http(settings, {}, skip_waits());
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // The 503 is tried again and takes the second scripted answer, the 404, which ends the call at
  // once.
  try {
    fetch(http, base + "/t/sequence", {.label = "scripted"});
    ADD_FAILURE() << "the scripted 404 did not arrive";
  } catch (const FetchError& error) {
    EXPECT_STREQ(error.what(), "scripted -> HTTP 404");
  }
  // Both faults are used up, so the third request gets the ordinary reply.
  EXPECT_EQ(nlohmann::json::parse(fetch(http, base + "/t/sequence")).at("path"), "/t/sequence");

  EXPECT_EQ(listeners_on(port), std::vector<std::string>{"0100007F"});
  // Stopped before the log is read, so that the file is complete.
  EXPECT_EQ(child.terminate(), 0);

  std::ifstream lines(log);
  std::vector<int> statuses;
  for (std::string line; std::getline(lines, line);) statuses.push_back(nlohmann::json::parse(line).at("status"));
  EXPECT_EQ(statuses, (std::vector<int>{503, 404, 200}));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quembra::site
