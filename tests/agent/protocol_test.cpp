/*
 * Drives the agent's JSON-RPC server inside the test process: a test wraps a list of tools in a
 * Served, sends lines and compares the replies, mostly character for character. A tool runs on its
 * own thread while the server goes on reading, so the tests about stopping use Gate and wait_for
 * to settle which side acts first instead of trusting to sleeps. Whatever a tool captures by
 * reference is declared ahead of the Served, so it is destroyed after it. The tables at the start
 * cover reading and refusing messages; the later tests cover progress, cancellation, limits and
 * the ways serving ends.
 */
#include "agent/protocol.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "../io/json_generator.hpp"
#include "served.hpp"

namespace quembra::agent {
namespace {

using Clock = std::chrono::steady_clock;
using testing_served::Lines;
using testing_served::PATIENCE;
using testing_served::Served;

// A gate a tool waits at until the test opens it.
class Gate {
 public:
  // Notified under the lock: a waiter that wakes may destroy the gate at once.
  void open() {
    const std::lock_guard guard{lock_};
    open_ = true;
    changed_.notify_all();
  }
  // Returns at once if the gate is already open, because the condition is checked before sleeping;
  // opening and waiting may thus come in either order. False means the patience ran out, so a
  // mistake fails a test instead of hanging it.
  bool wait() {
    std::unique_lock held{lock_};
    return changed_.wait_for(held, PATIENCE, [&] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  // Guarded by `lock_`. It is not set back to false, so one opening lets through whoever waits now
  // or later.
  bool open_ = false;
};

Json schema() { return Json::parse(R"({"type":"object"})"); }

// Gives its arguments back twice, as text and as structured content, so an answer shows what the
// server made of them. The last two values are the title and the read-only mark that tools/list
// turns into hints.
Tool echo_tool() {
  return Tool{"echo",   "Answers its arguments.",
              schema(), [](const Json& arguments, Call&) { return ToolResult{arguments.dump(), arguments}; },
              "Echo",   true};
}

TEST(Protocol, EachMessageGetsItsAnswerOrNone) {
  const std::string not_json = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"not JSON"}})";
  const std::string not_request = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"not a request"}})";
  struct Case {
    const char* name;
    std::string sent;
    Lines answers;
  };
  // The NUL case passes its length because the literal would otherwise end at the NUL: 40 bytes of
  // message, the NUL and 4 of "junk" make 45. The two bracket cases differ in code: unclosed
  // brackets are not JSON, -32700, while closed ones are valid JSON that holds no request, -32600.
  const Case cases[] = {
      {"not JSON", "{nope", {not_json}},
      {"bytes that are not UTF-8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\"}", {not_json}},
      {"100,000 open brackets", std::string(100000, '['), {not_json}},
      {"deeply nested, valid", std::string(100000, '[') + std::string(100000, ']'), {not_request}},
      {"NUL after the message",
       std::string("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\0junk", 45),
       {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"a NUL byte follows the JSON document at line 1; )"
        R"(nothing but whitespace may follow it; send one message a line"}})"}},
      {"two messages on a line",
       R"({"jsonrpc":"2.0","id":1,"method":"ping"}{"jsonrpc":"2.0","id":2,"method":"ping"})",
       {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"a second document follows the JSON document at )"
        R"(line 1; nothing but whitespace may follow it; send one message a line"}})"}},
      {"garbage after the message",
       R"({"jsonrpc":"2.0","id":1,"method":"ping"} x)",
       {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"more text follows the JSON document at line 1; )"
        R"(nothing but whitespace may follow it; send one message a line"}})"}},
      {"blank line", "   \t ", {}},
      {"trimmed",
       "\t {\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"} \r",
       {R"({"jsonrpc":"2.0","id":1,"result":{}})"}},
      {"empty batch", "[]", {}},
      {"batch",
       R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","id":2,"method":"nope"}])",
       {R"({"jsonrpc":"2.0","id":1,"result":{}})",
        R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found: nope"}})"}},
      {"JSON-RPC 1.0", R"({"jsonrpc":"1.0","id":1,"method":"ping"})", {not_request}},
      {"not an object", "5", {not_request}},
      {"array id", R"({"jsonrpc":"2.0","id":[1],"method":"ping"})", {not_request}},
      {"object id", R"({"jsonrpc":"2.0","id":{},"method":"ping"})", {not_request}},
      {"null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", {R"({"jsonrpc":"2.0","id":null,"result":{}})"}},
      {"text id", R"({"jsonrpc":"2.0","id":"a","method":"ping"})", {R"({"jsonrpc":"2.0","id":"a","result":{}})"}},
      {"an answer from the client", R"({"jsonrpc":"2.0","id":3,"result":{}})", {}},
      {"null method", R"({"jsonrpc":"2.0","id":3,"method":null})", {}},
      {"notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", {}},
      {"cancel of nothing", R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":[1]}})", {}},
      {"unknown level",
       R"({"jsonrpc":"2.0","id":4,"method":"logging/setLevel","params":{"level":"loud"}})",
       {R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Unknown log level: 'loud'"}})"}},
      {"level not text",
       R"({"jsonrpc":"2.0","id":4,"method":"logging/setLevel","params":{"level":5}})",
       {R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Unknown log level: '5'"}})"}},
      {"known level",
       R"({"jsonrpc":"2.0","id":4,"method":"logging/setLevel","params":{"level":"debug"}})",
       {R"({"jsonrpc":"2.0","id":4,"result":{}})"}},
      {"unknown tool",
       R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"caf\u00e9"}})",
       {"{\"jsonrpc\":\"2.0\",\"id\":5,\"error\":{\"code\":-32602,\"message\":\"Unknown tool: 'caf\xc3\xa9'\"}}"}},
      {"no tool name",
       R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":[]})",
       {R"({"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"Unknown tool: 'null'"}})"}},
      {"arguments 5",
       R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"echo","arguments":5}})",
       {R"({"jsonrpc":"2.0","id":6,"error":{"code":-32602,"message":"arguments must be an object"}})"}},
      {"arguments text",
       R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"echo","arguments":"x"}})",
       {R"({"jsonrpc":"2.0","id":6,"error":{"code":-32602,"message":"arguments must be an object"}})"}},
  };
  // One server takes all the cases in turn, so each also shows that the refusals before it left
  // the reading intact.
  Served served{{echo_tool()}};
  for (const Case& c : cases) {
    served.send(c.sent);
    // Collects until the output goes quiet instead of reading one line, since several cases expect
    // no answer and a surplus one must fail.
    EXPECT_EQ(served.lines_until_quiet(), c.answers) << c.name;
  }
}

// Node writes a string cut inside a surrogate pair as a lone escape: the line is
// read with U+FFFD in its place and answered under its own id.
TEST(Protocol, ALoneSurrogateEscapeIsReadAsTheReplacementCharacter) {
  Served served{{echo_tool()}};
  // The three bytes are U+FFFD in UTF-8.
  const std::string replacement = "\xef\xbf\xbd";
  // A high half alone, a low half alone as the id, and a high half after ordinary text. The echoed
  // text is JSON inside JSON, hence its escaped quotes, while the structured content holds the
  // same value plainly.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"\ud800"}})",
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Unknown tool: ')" + replacement + R"('"}})"},
      {R"({"jsonrpc":"2.0","id":"\udc00","method":"ping"})",
       R"({"jsonrpc":"2.0","id":")" + replacement + R"(","result":{}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo","arguments":{"a":"x\uD83C"}}})",
       R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"type":"text","text":"{\"a\":\"x)" + replacement +
           R"(\"}"}],"isError":false,"structuredContent":{"a":"x)" + replacement + R"("}}})"},
  };
  for (const auto& [sent, answer] : cases) {
    served.send(sent);
    EXPECT_EQ(served.line(), answer) << sent;
  }
}

// A member nested past the limit is answered under its request's id, never
// copied or printed (either would recurse once a level), and the next request
// is still served.
TEST(Protocol, ADeepMemberIsAnsweredUnderItsIdAndReadingGoesOn) {
  // Opened and closed 100,000 times, so it is valid JSON; what is out of bounds is its depth, far
  // beyond the 512 levels the refusals name.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const auto refusal = [](int id, int code, const std::string& text) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"error":{"code":)" + std::to_string(code) +
           R"(,"message":")" + text + R"("}})";
  };
  struct Case {
    const char* name;
    std::string sent;
    std::string answer;
  };
  // With the method before the id, the id is reached after the deep value, so an answer under id 1
  // shows that the rest of the line was still read. An empty expected answer marks the one case
  // that is not refused.
  const Case cases[] = {
      {"method", R"({"jsonrpc":"2.0","id":1,"method":)" + deep + "}",
       refusal(1, -32601, "Method not found: a value nested deeper than 512 levels")},
      {"method before the id", R"({"jsonrpc":"2.0","method":)" + deep + R"(,"id":1,"params":{}})",
       refusal(1, -32601, "Method not found: a value nested deeper than 512 levels")},
      {"level", R"({"jsonrpc":"2.0","id":2,"method":"logging/setLevel","params":{"level":)" + deep + "}}",
       refusal(2, -32602, "Unknown log level: a value nested deeper than 512 levels")},
      {"protocol version",
       R"({"jsonrpc":"2.0","id":3,"method":"initialize","params":{"protocolVersion":)" + deep + "}}", ""},
      {"tool name", R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":)" + deep + "}}",
       refusal(4, -32602, "Unknown tool: a value nested deeper than 512 levels")},
      {"progress token",
       R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"echo","_meta":{"progressToken":)" + deep +
           "}}}",
       refusal(5, -32602, "_meta.progressToken nested deeper than 512 levels")},
      {"arguments",
       R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"echo","arguments":{"a":)" + deep + "}}}",
       refusal(6, -32602, "arguments nested deeper than 512 levels")},
  };
  Served served{{echo_tool()}};
  for (const Case& c : cases) {
    served.send(c.sent);
    const auto answer = served.line();
    ASSERT_TRUE(answer) << c.name;
    // A protocol version too deep to read is treated like an unknown one: initialize succeeds and
    // offers 2025-11-25.
    if (c.answer.empty()) {
      const Json read = Json::parse(*answer);
      EXPECT_EQ(read["id"], 3) << c.name;
      EXPECT_EQ(read["result"]["protocolVersion"], "2025-11-25") << c.name;
    } else {
      EXPECT_EQ(*answer, c.answer) << c.name;
    }
    // The ping's answer must be all that follows, which rules out a second reply to the deep
    // request as well as a server that stopped reading.
    served.send(R"({"jsonrpc":"2.0","id":99,"method":"ping"})");
    EXPECT_EQ(served.lines_until_quiet(), Lines{R"({"jsonrpc":"2.0","id":99,"result":{}})"}) << c.name;
  }
}

// Generated depths about the limit, in members before and after the id: each
// request is answered under its id, deep or not, and a long batch of them too.
TEST(Protocol, GeneratedDepthsAreEachAnsweredUnderTheirId) {
  quembra::testing_json::JsonGenerator generate{quembra::testing_json::FUZZ_SEED};
  Served served{{echo_tool()}};
  // Odd rounds place the generated member before the id and even rounds after the method, so round
  // 3 sends "x" ahead of "id":3. The extra member does not change the ping's empty result, however
  // deep it is.
  for (int round = 0; round < 16; ++round) {
    const std::size_t levels = generate.depth();
    const std::string id = std::to_string(round);
    const std::string extra = R"("x":)" + generate.nested(levels);
    served.send(round % 2 ? R"({"jsonrpc":"2.0",)" + extra + R"(,"id":)" + id + R"(,"method":"ping"})"
                          : R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping",)" + extra + "}");
    EXPECT_EQ(served.line(), R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{}})") << levels;
  }
  served.send(generate.wide(2000));  // a batch of values that are not requests
  // One answer for each of the 2000 values: a batch is not cut short at the first refusal.
  EXPECT_EQ(served.lines_until_quiet().size(), 2000u);
}

TEST(Protocol, InitializeAnswersTheClientsVersionWhenItIsKnown) {
  // A known version is repeated even when it is an older one. An unknown date, a number in place
  // of text and a missing member all fall back to 2025-11-25.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"1999-01-01"})", "2025-11-25"},
      {R"({"protocolVersion":20250618})", "2025-11-25"},
      {R"({})", "2025-11-25"},
  };
  // Without a single tool the answer still announces the tools capability, as the expected text
  // shows.
  Served served{{}};
  for (const auto& [params, version] : cases) {
    served.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)" + params + "}");
    EXPECT_EQ(served.line(),
              R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":")" + version +
                  R"(","capabilities":{"tools":{"listChanged":false},"logging":{}},)"
                  R"("serverInfo":{"name":"Quembra","version":"0.0.1"},"instructions":"Use the tools."}})");
  }
}

TEST(Protocol, ToolsAreListedInOrderWithTheirHints) {
  // Leaves out the title and the read-only mark. The listing then has no "title", and the tool is
  // presented as one that may change things: readOnlyHint false, destructiveHint true.
  const Tool plain{"plain", "Does things.", schema(), [](const Json&, Call&) { return ToolResult{""}; }};
  Served served{{echo_tool(), plain}};
  served.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  EXPECT_EQ(served.line(), R"({"jsonrpc":"2.0","id":1,"result":{"tools":[)"
                           R"({"name":"echo","description":"Answers its arguments.","inputSchema":{"type":"object"},)"
                           R"("annotations":{"readOnlyHint":true,"destructiveHint":false},"title":"Echo"},)"
                           R"({"name":"plain","description":"Does things.","inputSchema":{"type":"object"},)"
                           R"("annotations":{"readOnlyHint":false,"destructiveHint":true}}]}})");
}

TEST(Protocol, ACallAnswersItsResultOrItsFailure) {
  // An ordinary exception becomes a result with isError set, its text led by the exception's type,
  // so the caller sees what went wrong inside the tool.
  const Tool fails{"fails", "", schema(),
                   [](const Json&, Call&) -> ToolResult { throw std::runtime_error{"the model is gone"}; }};
  // This exception type is answered as a protocol error with code -32602 instead of a failed
  // result: the fault lies in the call, not in the run.
  const Tool refuses{"refuses", "", schema(), [](const Json&, Call&) -> ToolResult {
                       throw InvalidArgumentsError{"colour: 'red' is not a colour"};
                     }};
  // A tool can also report failure without throwing, through the third value of its result. The
  // structured content is kept in that case.
  const Tool study{"study", "", schema(), [](const Json&, Call&) {
                     return ToolResult{"exit code 2", Json{{"exit_code", 2}}, true};
                   }};
  Served served{{echo_tool(), fails, refuses, study}};
  // null, [], 0, false and a missing member all reach the tool as an empty object. A value such as
  // 5 or "x" is refused instead, as the table in the first test shows.
  const std::pair<std::string, std::string> cases[] = {
      {R"("name":"echo","arguments":{"a":"é"})",
       "{\"content\":[{\"type\":\"text\",\"text\":\"{\\\"a\\\":\\\"\xc3\xa9\\\"}\"}],\"isError\":false,"
       "\"structuredContent\":{\"a\":\"\xc3\xa9\"}}"},
      {R"("name":"echo","arguments":null)",
       R"({"content":[{"type":"text","text":"{}"}],"isError":false,"structuredContent":{}})"},
      {R"("name":"echo","arguments":[])",
       R"({"content":[{"type":"text","text":"{}"}],"isError":false,"structuredContent":{}})"},
      {R"("name":"echo","arguments":0)",
       R"({"content":[{"type":"text","text":"{}"}],"isError":false,"structuredContent":{}})"},
      {R"("name":"echo","arguments":false)",
       R"({"content":[{"type":"text","text":"{}"}],"isError":false,"structuredContent":{}})"},
      {R"("name":"echo")", R"({"content":[{"type":"text","text":"{}"}],"isError":false,"structuredContent":{}})"},
      {R"("name":"fails")",
       R"({"content":[{"type":"text","text":"runtime_error: the model is gone"}],"isError":true})"},
      {R"("name":"study")",
       R"({"content":[{"type":"text","text":"exit code 2"}],"isError":true,"structuredContent":{"exit_code":2}})"},
  };
  for (const auto& [params, result] : cases) {
    served.send(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{)" + params + "}}");
    EXPECT_EQ(served.line(), R"({"jsonrpc":"2.0","id":7,"result":)" + result + "}") << params;
  }
  // Sent outside the loop because its answer carries "error", while the loop wraps what it expects
  // in "result".
  served.send(R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"refuses"}})");
  EXPECT_EQ(served.line(),
            R"({"jsonrpc":"2.0","id":8,"error":{"code":-32602,"message":"colour: 'red' is not a colour"}})");
}

// The tool thread carries the tool's name, cut to what the system keeps.
TEST(Protocol, AToolRunsOnAThreadNamedAfterIt) {
  // The tool reports the name it finds on its own thread. Linux keeps 15 characters and a
  // terminator, so the 23 of this name are cut to "a_tool_with_a_l".
  const Tool named{"a_tool_with_a_long_name", "", schema(), [](const Json&, Call&) {
                     char name[32] = {};
                     pthread_getname_np(pthread_self(), name, sizeof name);
                     return ToolResult{name};
                   }};
  Served served{{named}};
  served.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"a_tool_with_a_long_name"}})");
  EXPECT_EQ(
      served.line(),
      R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"a_tool_with_a_l"}],"isError":false}})");
}

TEST(Protocol, SayLogsAndReportsProgressAndTheLevelSilencesOnlyTheLog) {
  // One say can produce two messages: a log entry, and a progress notification if the call brought
  // a token.
  const Tool talks{"talks", "", schema(), [](const Json&, Call& call) {
                     call.say("one");
                     call.say("two");
                     return ToolResult{"said"};
                   }};
  Served served{{talks}};
  const std::string with_token =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"talks","_meta":{"progressToken":"t"}}})";
  const std::string answer =
      R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"said"}],"isError":false}})";
  const auto log = [](const std::string& text) {
    return R"({"jsonrpc":"2.0","method":"notifications/message","params":{"level":"info","logger":"Quembra","data":")" +
           text + R"("}})";
  };
  const auto progress = [](int step, const std::string& text) {
    return R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"progressToken":"t","progress":)" +
           std::to_string(step) + R"(,"message":")" + text + R"("}})";
  };
  served.send(with_token);
  // Inside braces the reads are evaluated from left to right, which the comparison relies on; as
  // function arguments their order would be open.
  EXPECT_EQ((Lines{*served.line(), *served.line(), *served.line(), *served.line(), *served.line()}),
            (Lines{log("one"), progress(1, "one"), log("two"), progress(2, "two"), answer}));

  served.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"talks"}})");
  // Without a token there is nothing to report progress to, so the same tool produces its two log
  // entries and the answer.
  EXPECT_EQ((Lines{*served.line(), *served.line(), *served.line()}), (Lines{log("one"), log("two"), answer}));

  served.send(R"({"jsonrpc":"2.0","id":2,"method":"logging/setLevel","params":{"level":"error"}})");
  EXPECT_EQ(served.line(), R"({"jsonrpc":"2.0","id":2,"result":{}})");
  // At level "error" the tool's "info" entries disappear while progress goes on. Its steps start
  // again at 1, so the count belongs to the call and not to the token.
  served.send(with_token);
  EXPECT_EQ((Lines{*served.line(), *served.line(), *served.line()}),
            (Lines{progress(1, "one"), progress(2, "two"), answer}));
  // An entry of the set level itself still goes out, so the level is the lowest one let through.
  served.server().log("error", "loud enough");
  EXPECT_EQ(
      served.line(),
      R"({"jsonrpc":"2.0","method":"notifications/message","params":{"level":"error","logger":"Quembra","data":"loud enough"}})");
}

// A tool that holds until it is stopped, as a study does.
struct Holding {
  // Opened once the hook is in place and "holding" has been said. A test that waits for it knows
  // that a cancellation will find a hook to run.
  Gate registered;
  // Waited at when `register_at_once` is false; it lets a test get its cancellation in ahead of
  // the hook.
  Gate may_register;
  // Atomic because the tool's thread raises it while the test's thread polls it.
  std::atomic<int> returned{0};
  bool register_at_once = true;

  // The function keeps `this`, so the Holding must stay in place for as long as the tool may run.
  Tool tool() {
    return Tool{"hold", "", schema(), [this](const Json&, Call& call) {
                  if (!register_at_once) may_register.wait();
                  // The hook may still be running when the tool returns.
                  const auto stopped = std::make_shared<Gate>();
                  call.when_stopped([stopped] { stopped->open(); });
                  // One line is said before the stop and one after it, so a test can check how
                  // each is delivered.
                  call.say("holding");
                  registered.open();
                  stopped->wait();
                  call.say("let go");
                  // Raised after the last line is said, so a test that sees 1 knows that "let go"
                  // has already been passed on.
                  ++returned;
                  return ToolResult{"stopped"};
                }};
  }
};

// Polls from the calling thread, so what the condition reads must be atomic or otherwise shared
// properly. It yields instead of sleeping because these conditions are cheap to check. False means
// the patience ran out.
bool wait_for(const std::function<bool()>& ready) {
  const auto deadline = Clock::now() + PATIENCE;
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(Protocol, ACancelledCallIsStoppedAndNeverAnswered) {
  Holding holding;
  Served served{{holding.tool()}};
  served.send(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"hold","_meta":{"progressToken":7}}})");
  // The cancellation must meet a tool that is already holding; the opposite order has a test of
  // its own.
  ASSERT_TRUE(holding.registered.wait());
  served.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  served.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})");
  // The tool cannot get here without its hook, since it holds until the hook opens the gate.
  // Waiting for it also gives a wrong late answer the chance to be among the lines read next.
  ASSERT_TRUE(wait_for([&] { return holding.returned == 1; }));
  const Lines lines = served.lines_until_quiet();
  for (const std::string& line : lines) EXPECT_EQ(line.find(R"("id":7)"), std::string::npos) << line;
  // The ping was sent while the tool was holding, so its answer shows that a running tool does not
  // block the reading.
  EXPECT_NE(std::find(lines.begin(), lines.end(), R"({"jsonrpc":"2.0","id":1,"result":{}})"), lines.end());
  // Lines said after the cancellation are logged, never sent as progress of a forgotten token.
  const auto said = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(said(R"({"jsonrpc":"2.0","method":"notifications/message","params":{"level":"info",)"
                   R"("logger":"Quembra","data":"let go"}})"));
  for (const std::string& line : lines)
    EXPECT_FALSE(line.find("notifications/progress") != std::string::npos && line.find("let go") != std::string::npos)
        << line;
}

// An id goes back as it came, digit for digit, from the reading thread and from
// a tool's, alone and in a batch; a cancellation finds the call by it.
TEST(Protocol, AnIdComesBackExactlyAsItWasSent) {
  Served served{{echo_tool()}};
  // Values that a trip through a number type would alter: the long ones do not fit 64 bits, and
  // 1.50 would come back as 1.5. 18446744073709551615 is the largest unsigned 64-bit value.
  for (const std::string id : {"123456789012345678901234567890", "-98765432109876543210987", "1.50", "1e3", "2.5E-7",
                               "18446744073709551615", "0.1"}) {
    served.send(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})");
    // The second request has another "id" inside its params. It must not be mistaken for the
    // request's own, so 4.25 may not appear in an answer.
    served.send(R"([{"jsonrpc":"2.0","id":"a","method":"ping"},{"jsonrpc":"2.0","id":)" + id +
                R"(,"method":"nope","params":{"id":4.25}}])");
    EXPECT_EQ(
        served.lines_until_quiet(),
        (Lines{R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{}})", R"({"jsonrpc":"2.0","id":"a","result":{}})",
               R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":-32601,"message":"Method not found: nope"}})"}))
        << id;
    // The answer of a tool, written on its own thread.
    served.send(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":"echo"}})");
    // Checked apart from the pings because this answer is written by the tool's thread, which has
    // to have kept the exact digits with the call.
    EXPECT_EQ(served.line(), R"({"jsonrpc":"2.0","id":)" + id +
                                 R"(,"result":{"content":[{"type":"text","text":"{}"}],"isError":false,)"
                                 R"("structuredContent":{}}})")
        << id;
  }
  Holding holding;
  Served holds{{holding.tool()}};
  const std::string id = "123456789012345678901234567890";
  holds.send(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":"hold"}})");
  ASSERT_TRUE(holding.registered.wait());
  // The tool returns only if the cancellation is matched to the call, so the 30 digits have to
  // compare equal without being rounded.
  holds.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + id + "}}");
  EXPECT_TRUE(wait_for([&] { return holding.returned == 1; }));
}

// A line past the limit is answered before its end arrives, its rest is skipped,
// and the next line is answered as usual.
TEST(Protocol, ALineLongerThanTheLimitIsAnsweredAtOnceAndReadingGoesOn) {
  const std::string too_long = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"a line longer than )" +
                               std::to_string(LINE_LIMIT_BYTES) +
                               R"( bytes (16 MiB) is not read; send one message a line, each shorter than that"}})";
  // A ping ignores its params, so the pad can make the line any length without changing the
  // answer.
  const std::string head = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")";
  Served served{{}};
  // The head plus a full limit of padding is already too long, and no line end has been sent.
  served.send_raw(head + std::string(LINE_LIMIT_BYTES, 'x'));
  EXPECT_EQ(served.line(), too_long) << "the line is answered before it ends";
  // A further mebibyte and then the line end: all of it belongs to the refused line and must pass
  // without a second answer.
  served.send_raw(std::string(1 << 20, 'x') + "\"}}\n");
  served.send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
  EXPECT_EQ(served.lines_until_quiet(), (Lines{R"({"jsonrpc":"2.0","id":2,"result":{}})"}));
  // One just past the limit whose end comes in the same breath: one answer, then the next line's.
  served.send_raw(head + std::string(LINE_LIMIT_BYTES - head.size() - 8, 'x'));
  // The part already sent is 8 bytes short of the limit and draws no answer yet. These 67 bytes
  // bring the line to the limit plus 59, with its end arriving at the same time.
  served.send(std::string(64, 'x') + "\"}}");
  served.send(R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
  EXPECT_EQ(served.lines_until_quiet(), (Lines{too_long, R"({"jsonrpc":"2.0","id":3,"result":{}})"}));
  // And one just inside it is read.
  served.send(head + std::string(LINE_LIMIT_BYTES - head.size() - 4, 'x') + "\"}}");
  // This line is LINE_LIMIT_BYTES - 1 long before its end: head and pad come to the limit less 4,
  // and the closing characters add 3.
  EXPECT_EQ(served.lines_until_quiet(), (Lines{R"({"jsonrpc":"2.0","id":1,"result":{}})"}));
}

TEST(Protocol, ACancellationBeforeTheHookStopsTheToolWhenItRegisters) {
  Holding holding;
  // Set before the call is sent, because the tool's thread reads it without a lock.
  holding.register_at_once = false;
  Served served{{holding.tool()}};
  served.send(R"({"jsonrpc":"2.0","id":"late","method":"tools/call","params":{"name":"hold"}})");
  served.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"late"}})");
  served.lines_until_quiet();  // the cancellation has been read
  // The tool registers its hook when the call has already been stopped. The hook then has to run
  // straight away, or the tool would hold until its gate ran out of patience.
  holding.may_register.open();
  ASSERT_TRUE(wait_for([&] { return holding.returned == 1; }));
  for (const std::string& line : served.lines_until_quiet())
    EXPECT_EQ(line.find(R"("id":"late")"), std::string::npos) << line;
}

TEST(Protocol, TheLaterOfTwoCallsUnderOneIdTakesItAndTheEndStopsBoth) {
  Holding first, second;
  // Takes over the function of the second Holding under a name of its own, since both tools would
  // otherwise be called "hold". The function refers to `second` itself, so the temporary Tool may
  // go.
  Tool two{"hold2", "", schema(), second.tool().run()};
  Served served{{first.tool(), two}};
  served.send(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"hold"}})");
  // Waiting for each tool in turn makes certain which call is the later one.
  ASSERT_TRUE(first.registered.wait());
  served.send(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"hold2"}})");
  ASSERT_TRUE(second.registered.wait());
  served.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":9}})");
  ASSERT_TRUE(wait_for([&] { return second.returned == 1; }));
  served.lines_until_quiet();
  // The cancellation went to the call that took over the id; the earlier one is still holding.
  EXPECT_EQ(first.returned, 0);
  // Ending the input must stop the first call too, although its id no longer leads to it. Without
  // that the tool would go on holding.
  EXPECT_EQ(served.finish(), Server::Ending::INPUT_ENDED);
  EXPECT_EQ(first.returned, 1);
  // Nothing is written once the input has ended.
  EXPECT_EQ(served.line(), std::nullopt);
}

// A hook may refer to its tool's frame: it runs once, and not once the tool is done.
TEST(Protocol, AStopHookRunsOnceAndNeverAfterItsToolReturned) {
  // Shared, because the hooks keep copies of the counter on the tool's side as well as the test's.
  auto runs = std::make_shared<std::atomic<int>>(0);
  const auto count = [runs] { ++*runs; };
  // A call made by hand with no server behind it: registering a hook and stopping are all this
  // part uses.
  Call twice{nullptr, RequestId{1}, std::nullopt};
  twice.when_stopped(count);
  twice.stop();
  twice.stop();
  EXPECT_EQ(*runs, 1);

  const Tool quick{"quick", "", schema(), [count](const Json&, Call& call) {
                     call.when_stopped(count);
                     return ToolResult{"done"};
                   }};
  Served served{{quick}};
  served.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"quick"}})");
  // The answer shows that the tool has returned, so the cancellation sent next comes too late for
  // the hook.
  ASSERT_TRUE(served.line().has_value());
  served.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})");
  EXPECT_EQ(served.finish(), Server::Ending::INPUT_ENDED);
  // Still the 1 from the first half: neither the late cancellation nor the end of the input ran
  // the second hook.
  EXPECT_EQ(*runs, 1);
}

TEST(Protocol, AtTheEndAToolThatWillNotStopIsWaitedForOnlyAWhile) {
  // This and `ended` are used by a tool that outlives its server, so they stand outside the block
  // that holds the Served.
  Gate release;
  std::atomic<bool> ended{false};
  const Tool stubborn{"stubborn", "", schema(), [&](const Json&, Call& call) {
                        call.say("started");
                        release.wait();
                        ended = true;
                        return ToolResult{"late"};
                      }};
  {
    // The second value is how long, in seconds, the end waits for tools that are still running.
    Served served{{stubborn}, 0.2};
    served.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"stubborn"}})");
    // Reads the "started" line, so the tool is known to be running before the input ends.
    ASSERT_TRUE(served.line().has_value());
    // Taken before finish(), so the measured time covers the whole wait. Just a lower bound is
    // checked, because a busy machine may take longer.
    const auto closed = Clock::now();
    EXPECT_EQ(served.finish(), Server::Ending::INPUT_ENDED);
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - closed).count(), 0.2);
    EXPECT_FALSE(ended);
    EXPECT_EQ(served.server().left_running(), 1U);
  }
  release.open();  // the tool outlives its server and ends without harm
  // Needed for more than the check: the tool still refers to the gate and the flag, which must not
  // be destroyed before it has used them.
  EXPECT_TRUE(wait_for([&] { return ended.load(); }));
}

TEST(Protocol, AStopRequestEndsServingWhileTheInputIsOpen) {
  std::atomic<bool> stop{false};
  // The third argument is the question the server asks to learn whether it should stop. It is
  // asked on another thread, hence the atomic.
  Served served{{}, 60.0, [&] { return stop.load(); }};
  served.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  EXPECT_EQ(served.line(), R"({"jsonrpc":"2.0","id":1,"result":{}})");
  stop = true;
  // The input is left open, so the serving has to notice the request without a new line arriving.
  // The limited wait makes a missed request fail instead of hang.
  ASSERT_EQ(served.ending().wait_for(PATIENCE), std::future_status::ready);
  EXPECT_EQ(served.ending().get(), Server::Ending::STOP_REQUESTED);
}

TEST(Protocol, AClientGoneMidAnswerEndsTheWritingQuietly) {
  Served served{{echo_tool()}};
  // The reading side is closed before the first request, so the very first answer already has
  // nowhere to go.
  served.close_reader();
  // Many requests, so that the server goes on reading and answering after a write has failed, not
  // just through the first one.
  for (int k = 0; k < 100; ++k) served.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  // The ending is still the end of the input: losing the reader does not count as an ending of its
  // own.
  EXPECT_EQ(served.finish(), Server::Ending::INPUT_ENDED);
}

TEST(Protocol, TheLastLineWithoutALineEndIsRead) {
  Served served{{}};
  // Sent raw so that no line end follows; closing the input is what completes the message.
  served.send_raw(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  served.close_input();
  EXPECT_EQ(served.line(), R"({"jsonrpc":"2.0","id":1,"result":{}})");
  EXPECT_EQ(served.finish(), Server::Ending::INPUT_ENDED);
}

}  // namespace
}  // namespace quembra::agent
