// The agent server as a client meets it: the built orvant mcp on three pipes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// POSIX leaves this declaration to the program. The constructor below walks the list to build the
// child's environment.
extern char** environ;

namespace quembra::agent {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;
// Bounds a single wait, not a whole test: read_into spends up to this long on one poll, and
// eventually on one condition. McpProcess::wait has no such bound.
constexpr std::chrono::seconds CHILD_PATIENCE{120};

// `orvant mcp` with its three standard streams on pipes.
class McpProcess {
 public:
  // Set-up failures are reported with EXPECT because gtest's fatal assertions return from the
  // function, which a constructor does not allow. The entries of `extra_env` are added last, after
  // the parent's own have been filtered.
  explicit McpProcess(std::vector<std::string> extra_env = {}, bool error_closed = false) {
    int in[2], out[2], err[2];
    // With O_CLOEXEC the child keeps just the copies that dup2 makes, since a copy does not
    // inherit the flag. Were the child to hold in[1] as well, its standard input would not end
    // when close_input closes the parent's copy.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Closing 2 leaves the child with no such descriptor at all, unlike a redirection to
    // /dev/null. The error pipe is still made, so errors() stays callable and meets an immediate
    // end, its write end being closed in the parent below.
    if (error_closed) posix_spawn_file_actions_addclose(&actions, 2);
    else posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // HOME points into the scratch directory, so what the child looks up under it does not come
    // from the account running the tests.
    std::vector<std::string> env{"ORVANT_TEST_TIME_SCALE=0.05", "HOME=" + scratch_.string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text{*entry};
      // Settings exported in the shell that runs the tests must not reach the child. An
      // ORVANT_STOP_FILE found there is dropped here, while one passed in `extra_env` arrives
      // because it is appended after this filter.
      if (!text.starts_with("ORVANT_") && !text.starts_with("HOME=")) env.push_back(text);
    }
    for (std::string& entry : extra_env) env.push_back(std::move(entry));
    std::vector<char*> envp;
    // The pointers lead into the strings of `env`, so that vector must be complete by now: a later
    // push_back could move the strings and leave the pointers dangling.
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // argv takes pointers to non-const char, so both words live in strings of their own instead of
    // being literals.
    std::string program{QUEMBRA_ORVANT}, word{"mcp"};
    char* argv[] = {program.data(), word.data(), nullptr};
    // posix_spawn returns the error number itself, so 0 means success and errno plays no part.
    EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    // The child has its own copies from here on, and the parent gives up the child's ends. If it
    // kept out[1] or err[1] open, reading the other end would wait for more instead of reporting
    // the end when the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    to_ = in[1];
    from_ = out[0];
    errors_ = err[0];
  }
  // The order matters: closing the input lets the server finish, waiting reaps it, and the scratch
  // directory goes last because the child has its HOME there. A test that already called wait()
  // has set `code_`, and a reaped process must not be waited for again.
  ~McpProcess() {
    close_input();
    if (pid_ > 0 && !code_) wait();
    ::close(from_);
    ::close(errors_);
    std::filesystem::remove_all(scratch_);
  }

  // Adds the line end that completes a message; send_raw leaves that to its caller.
  void send(const std::string& line) { send_raw(line + "\n"); }
  void send_raw(const std::string& text) {
    std::string_view rest{text};
    // A pipe may take part of a long text, so the loop goes on from what was written. Working by
    // size instead of by terminator lets a message with a NUL inside go out whole.
    while (!rest.empty()) {
      const ssize_t written = ::write(to_, rest.data(), rest.size());
      ASSERT_GT(written, 0);
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  // May be called twice, by a test and then by the destructor. The -1 keeps the second call from
  // closing a number that has since been given to another file.
  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }

  // The next protocol line; nothing once standard output has ended.
  std::optional<std::string> line() {
    for (;;) {
      // A read can bring several lines or half of one, and what is not returned stays in `out_`.
      // After reading "a\nb\nc", two calls return "a" and "b", and the third waits for the line
      // end after "c".
      if (const auto end = out_.find('\n'); end != std::string::npos) {
        std::string line = out_.substr(0, end);
        out_.erase(0, end + 1);
        return line;
      }
      // Nothing is also returned on a read error or when the poll runs out of time, and a last
      // piece without a line end is not handed out.
      if (!read_into(from_, out_)) return std::nullopt;
    }
  }
  // The answer to request `id`, skipping notifications.
  Json answer(const Json& id) {
    // Messages passed over on the way are consumed. A test that needs an earlier answer has to ask
    // for it first, or read with line().
    while (auto next = line()) {
      Json message = Json::parse(*next);
      if (message.contains("id") && message["id"] == id) return message;
    }
    // The failure is recorded without stopping the test, and the caller gets a null value to go on
    // with.
    ADD_FAILURE() << "no answer for " << id.dump();
    return Json{};
  }

  // Reaps the child, so it works once per process. It blocks until the child exits; the caller
  // must first have given it a reason to, such as the end of its input.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal is reported as a negative number to keep it apart from an exit code: leaving with 1
    // gives 1, while being killed by SIGTERM, signal 15, gives -15.
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return *code_;
  }
  // Standard error, to its end.
  std::string errors() {
    // Reads on until the pipe ends, so it belongs after wait(): with the server still running it
    // would sit out the whole patience. The text gathers in `err_`, and a second call returns it
    // again.
    while (read_into(errors_, err_)) {
    }
    return err_;
  }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& scratch() const { return scratch_; }

 private:
  // One poll and at most one read. False stands for a timeout, an error or the end of the stream
  // alike, and callers do not tell them apart.
  static bool read_into(int fd, std::string& into) {
    pollfd watched{fd, POLLIN, 0};
    // poll also wakes when the other side hangs up. The read then returns 0, which is how the end
    // of the stream is recognised.
    if (::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(CHILD_PATIENCE).count())) <= 0) return false;
    char chunk[65536];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) return false;
    into.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  // mkdtemp writes the chosen name over the X's, hence a string of our own to modify. As a member
  // initializer this runs before the constructor's body, which needs the path for HOME.
  std::filesystem::path scratch_ = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvant-mcp-test-XXXXXX").string();
    return std::filesystem::path{::mkdtemp(pattern.data())};
  }();
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1, errors_ = -1;
  std::string out_, err_;
  // Empty until the child has been reaped; the destructor goes by this to decide whether to wait.
  std::optional<int> code_;
};

// Both parts are pasted in as raw JSON: "6" becomes the number 6, and a text id would have to
// bring its own quotes.
std::string call(const std::string& id, const std::string& params) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":)" + params + "}";
}

TEST(McpProcess, AnswersEachMessageAndNothingButProtocolReachesStandardOutput) {
  McpProcess mcp;
  // Pairs of a line to send and the line expected back. An empty first half sends nothing and
  // reads one more line, which is how the batch of ids 4 and 5 gets its two answers checked.
  const std::pair<std::string, std::string> cases[] = {
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\"}",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"not JSON"}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"ping"})", R"({"jsonrpc":"2.0","id":2,"result":{}})"},
      {std::string(R"({"jsonrpc":"2.0","id":2,"method":"ping"})") + '\0' + "junk",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"a NUL byte follows the JSON document at line 1; )"
       R"(nothing but whitespace may follow it; send one message a line"}})"},
      {std::string(100000, '['), R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"not JSON"}})"},
      {R"({"jsonrpc":"1.0","id":3,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"not a request"}})"},
      {R"([{"jsonrpc":"2.0","id":4,"method":"ping"},{"jsonrpc":"2.0","id":5,"method":"resources/list"}])",
       R"({"jsonrpc":"2.0","id":4,"result":{}})"},
      {"", R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"Method not found: resources/list"}})"},
      {call("6", R"({"name":"caf\u00e9"})"),
       "{\"jsonrpc\":\"2.0\",\"id\":6,\"error\":{\"code\":-32602,\"message\":\"Unknown tool: 'caf\xc3\xa9'\"}}"},
      {call("7", R"({"name":"run_quembra","arguments":{"args":["mcp"]}})"),
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"run_quembra cannot start another agent server"}})"},
      {call("8", R"({"name":"shadow_diagrams","arguments":{"colour":"red"}})"),
       R"({"jsonrpc":"2.0","id":8,"error":{"code":-32602,"message":"colour: not an argument of this tool; it takes )"
       R"(port, timeout_seconds, layer_prefix, master_layout, sheets, year, dates, hours, sources, scenarios, )"
       R"(terrain_layers, terrain_floor_m, storey, all_hours, subset"}})"},
      {call("9", R"({"name":"sun_views","arguments":{"day":"someday"}})"),
       R"x({"jsonrpc":"2.0","id":9,"error":{"code":-32602,"message":"not a day: 'someday' (winter, equinox, )x"
       R"x(summer, or MM-DD)"}})x"},
      {R"({"jsonrpc":"2.0","id":10,"method":"logging/setLevel","params":{"level":"loud"}})",
       R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"Unknown log level: 'loud'"}})"},
  };
  for (const auto& [sent, expected] : cases) {
    if (!sent.empty()) mcp.send(sent);
    // The text shown on failure is cut to 80 characters because one case is 100,000 brackets long.
    EXPECT_EQ(mcp.line(), expected) << sent.substr(0, 80);
  }
  mcp.send(R"({"jsonrpc":"2.0","id":11,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
  const Json init = mcp.answer(11);
  EXPECT_EQ(init["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(init["result"]["serverInfo"].dump(), R"({"name":"Quembra","version":"0.0.1"})");
  EXPECT_TRUE(init["result"]["instructions"].get<std::string>().starts_with("Quembra "));

  mcp.send(R"({"jsonrpc":"2.0","id":12,"method":"tools/list"})");
  std::vector<std::string> names;
  const Json listed = mcp.answer(12);
  for (const Json& tool : listed["result"]["tools"]) names.push_back(tool["name"]);
  // The vectors are compared whole, so the order of the listing is part of what is checked, as is
  // the absence of further tools.
  EXPECT_EQ(names, (std::vector<std::string>{"archicad_instances", "project_options", "quembra_help", "run_quembra",
                                             "site_analysis", "shadow_diagrams", "shadow_plans", "sun_views"}));
  mcp.close_input();
  // Finding no line here also shows that nothing was written after the last answer.
  EXPECT_EQ(mcp.line(), std::nullopt);
  EXPECT_EQ(mcp.wait(), 0);
}

// `orvant mcp 2>&-`: served all the same, its own logging going nowhere.
TEST(McpProcess, ServesWithStandardErrorClosed) {
  McpProcess mcp{{}, true};
  mcp.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  EXPECT_EQ(mcp.line(), R"({"jsonrpc":"2.0","id":1,"result":{}})");
  // A ping involves the server alone. This call makes it start a child as well, which has to work
  // without descriptor 2 too.
  mcp.send(call("2", R"({"name":"run_quembra","arguments":{"args":["rulesets"]}})"));
  const Json ran = mcp.answer(2);
  EXPECT_EQ(ran["result"]["structuredContent"]["exit_code"], 0) << ran.dump();
  mcp.close_input();
  EXPECT_EQ(mcp.line(), std::nullopt);
  EXPECT_EQ(mcp.wait(), 0);
}

// An option-like value reaches the child as the tool's value: the child runs the
// study (and, with nothing on the port, fails to reach Archicad) instead of
// printing its help or taking the value for a flag. The child scans the fixed
// Archicad ports for another Archicad, so it runs under their lock (SimPorts):
// a stand-in another test keeps there is never taken for one.
TEST(SimPortsMcpProcess, OptionLikeValuesReachTheChildAsValues) {
  McpProcess mcp;
  struct Case {
    const char* arguments;
    const char* line;
  };
  // The expected line is the command the tool reports. "--help" is joined to its option as
  // --label=--help, and "--keep-location" stands after a bare --, so neither can be parsed as a
  // flag.
  const Case cases[] = {
      {R"({"label":"--help","port":9,"timeout_seconds":5})",
       "orvant shadow-plans --timezone Australia/Sydney --port 9 --timeout 5 --shadow-date 06-21 --label=--help"},
      {R"({"address":"--keep-location","port":9,"timeout_seconds":5})",
       "orvant site --port 9 --timeout 5 --context --site --summary -- --keep-location"},
  };
  const char* tools[] = {"shadow_plans", "site_analysis"};
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    // `k` picks the same row from both tables and ids count from 1, so id 1 is shadow_plans with
    // the label and id 2 is site_analysis with the address.
    mcp.send(call(std::to_string(k + 1),
                  std::string{R"({"name":")"} + tools[k] + R"(","arguments":)" + cases[k].arguments + "}"));
    const Json answer = mcp.answer(static_cast<int>(k + 1));
    const std::string text = answer["result"]["content"][0]["text"];
    EXPECT_EQ(text.substr(0, text.find('\n')), cases[k].line);
    // Exit code 2 comes from the failed attempt to reach Archicad. Printed help would show up in
    // the check for "Usage:" below.
    EXPECT_EQ(answer["result"]["structuredContent"]["exit_code"], 2) << text;
    // Port 9 answers nothing; a stand-in another test runs may be found instead.
    EXPECT_TRUE(text.find("Could not reach Archicad's JSON API at 127.0.0.1:9") != std::string::npos ||
                text.find("nothing on port 9; using the one Archicad that is running") != std::string::npos)
        << text;
    EXPECT_EQ(text.find("Usage:"), std::string::npos) << text;
  }
}

// Every line the child prints reaches the client as progress, then the answer.
TEST(McpProcess, ARunStreamsItsLinesAndAnswersItsTail) {
  McpProcess mcp;
  mcp.send(call("1", R"({"name":"run_quembra","arguments":{"args":["rulesets"]},"_meta":{"progressToken":"p"}})"));
  std::vector<std::string> progress;
  Json answer;
  // Reads with line() instead of answer(), which would throw away the notifications this test is
  // about. The first message with an id is the answer and ends the loop.
  while (auto next = mcp.line()) {
    Json message = Json::parse(*next);
    if (message.value("method", "") == "notifications/progress") {
      // Steps count from 1 without gaps: when the first arrives the vector is empty, so 0 + 1 is
      // expected.
      EXPECT_EQ(message["params"]["progress"], progress.size() + 1);
      progress.push_back(message["params"]["message"]);
    }
    if (message.contains("id")) {
      answer = std::move(message);
      break;
    }
  }
  ASSERT_FALSE(progress.empty());
  const Json& result = answer["result"];
  EXPECT_EQ(result["structuredContent"].dump(),
            R"({"exit_code":0,"lines":)" + std::to_string(progress.size()) + R"(,"stopped":false})");
  EXPECT_EQ(result["isError"], false);
  std::string expected = "orvant rulesets\nexit code 0, " + std::to_string(progress.size()) + " lines\n";
  // For two lines "a" and "b" the text ends in "2 lines\n\na\nb": a blank line after the heading,
  // then the output with no line end after the last.
  for (const std::string& line : progress) expected += "\n" + line;
  EXPECT_EQ(result["content"][0]["text"], expected);

  mcp.send(call("2", R"({"name":"quembra_help"})"));
  const std::string help = mcp.answer(2)["result"]["content"][0]["text"];
  EXPECT_TRUE(help.starts_with("orvant --help\nexit code 0, ")) << help.substr(0, 200);
}

// Two calls under one id, one cancellation: the server goes on answering and
// ends cleanly, leaving no child behind.
TEST(McpProcess, TwoCallsUnderOneIdThenACancel) {
  McpProcess mcp;
  mcp.send(call("9", R"({"name":"quembra_help","arguments":{"command":"shadows"}})"));
  mcp.send(call("9", R"({"name":"quembra_help","arguments":{"command":"site"}})"));
  mcp.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":9}})");
  mcp.send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
  EXPECT_EQ(mcp.answer("after").dump(), R"({"jsonrpc":"2.0","id":"after","result":{}})");
  mcp.close_input();
  // Counts what arrives after the ping's answer; answers that came earlier were skipped by
  // answer(). One is allowed, since a call may have finished before its cancellation was read.
  int answers = 0;
  while (auto next = mcp.line()) answers += Json::parse(*next).contains("id") ? 1 : 0;
  EXPECT_LE(answers, 1);
  EXPECT_EQ(mcp.wait(), 0);
}

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator{"/proc"}) {
    const std::string name = entry.path().filename().string();
    // In /proc the directories with all-digit names are the processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends while its stat is read fails the read: it is no child then.
    std::string text;
    try {
      std::ifstream stat{entry.path() / "stat"};
      // The iterators read the stream's buffer directly, so an exception it throws for a failed
      // read is not absorbed by the stream and has to be caught here.
      text.assign(std::istreambuf_iterator<char>{stat}, {});
    } catch (const std::ios_base::failure&) {
      continue;
    }
    // The program name stands in parentheses and may itself contain spaces or parentheses, so
    // parsing starts after the last one. From "41 (a) b) S 7" this reads state S and parent 7.
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    // A zombie has already ended and merely waits to be reaped, so it does not count as a running
    // child.
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
      children.push_back(std::stoi(name));
  }
  return children;
}

// The condition is tried before the clock is looked at, so it is tested at least once. The pause
// between tries matters because a condition may scan all of /proc.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + CHILD_PATIENCE;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Two runs at once would restore each other's layers: the later one waits its
// turn, is answered pings meanwhile, and can be cancelled while it waits.
TEST(McpProcess, RunsTakeTurnsAndEachCanBeCancelled) {
  McpProcess mcp;
  // A model that is a pipe nobody writes: the run waits at opening it until stopped.
  const auto model = mcp.scratch() / "held.ifc";
  ASSERT_EQ(::mkfifo(model.c_str(), 0600), 0);
  // The text stops right after "progressToken": so that each call can add its own token; the "}}"
  // added with it closes _meta and params. Dumping the path as JSON supplies its quotes and
  // escapes.
  const std::string held = R"({"name":"run_quembra","arguments":{"args":["run",)" + Json(model.string()).dump() +
                           R"(,"-z","Australia/Sydney"]},"_meta":{"progressToken":)";
  mcp.send(call("1", held + "1}}"));
  // Until this line arrives the first run may not have its turn yet, and a second call sent too
  // early could take it.
  ASSERT_TRUE(mcp.line().has_value());  // the first run's first line
  mcp.send(call("2", held + "2}}"));
  Json waiting;
  // The first run's output may come in between, so lines are skipped until one carries the second
  // call's token.
  while (auto next = mcp.line()) {
    waiting = Json::parse(*next);
    if (waiting.value("method", "") == "notifications/progress" && waiting["params"]["progressToken"] == 2) break;
  }
  EXPECT_EQ(waiting["params"]["message"], "waiting for the run before this one to end");
  mcp.send(R"({"jsonrpc":"2.0","id":"during","method":"ping"})");
  EXPECT_EQ(mcp.answer("during").dump(), R"({"jsonrpc":"2.0","id":"during","result":{}})");
  // One child for two calls: the waiting run has not started its process.
  ASSERT_EQ(children_of(mcp.pid()).size(), 1U);

  // The waiting run is cancelled first. In the other order, ending run 1 would give run 2 its
  // turn, and it could start a child of its own.
  mcp.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})");
  mcp.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})");
  EXPECT_TRUE(eventually([&] { return children_of(mcp.pid()).empty(); }));
  mcp.send(R"({"jsonrpc":"2.0","id":"after","method":"ping"})");
  const Json after = mcp.answer("after");
  // The ping gets its ordinary empty result, so cancelling both runs has not ended the serving.
  EXPECT_EQ(after["result"], Json::object());
  mcp.close_input();
  while (auto next = mcp.line()) EXPECT_FALSE(Json::parse(*next).contains("id")) << *next;
  EXPECT_EQ(mcp.wait(), 0);
}

TEST(McpProcess, AStopRequestEndsServingAsAborted) {
  struct Case {
    const char* name;
    bool by_file;
  };
  for (const Case c : {Case{"signal", false}, Case{"stop file", true}}) {
    // The test's own process id is in the name, so test processes running at the same time do not
    // stop each other's servers.
    const auto stop_file = std::filesystem::temp_directory_path() / ("orvant-mcp-stop-" + std::to_string(::getpid()));
    // A file left behind under this name would stop the server before the test asks for it.
    std::filesystem::remove(stop_file);
    McpProcess mcp{c.by_file ? std::vector<std::string>{"ORVANT_STOP_FILE=" + stop_file.string()}
                             : std::vector<std::string>{}};
    mcp.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    // The answered ping shows that the server is up before it is told to stop.
    ASSERT_EQ(mcp.line(), R"({"jsonrpc":"2.0","id":1,"result":{}})") << c.name;
    // The temporary stream is closed at the end of the statement, which flushes the text to the
    // file.
    if (c.by_file) std::ofstream{stop_file} << "stop\n";
    else ::kill(mcp.pid(), SIGTERM);
    // The input is still open here, so the end of the output comes from the stop request.
    EXPECT_EQ(mcp.line(), std::nullopt) << c.name;
    // An exit code of 1 in the signal case means the server ended by itself; dying of the signal
    // would give -15.
    EXPECT_EQ(mcp.wait(), 1) << c.name;
    EXPECT_NE(mcp.errors().find("aborted"), std::string::npos) << c.name;
    std::filesystem::remove(stop_file);
  }
}

}  // namespace
}  // namespace quembra::agent
