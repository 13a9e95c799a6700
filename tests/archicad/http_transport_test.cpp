// The HTTP carrier against archicad-sim processes: time-outs, HTTP errors, dead
// ports and bodies that are not JSON, as the person reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <httplib.h>

#include "archicad/connection.hpp"
#include "archicad/http_transport.hpp"
#include "core/text.hpp"
#include "child_process.hpp"
#include "dead_port.hpp"
#include "../io/json_generator.hpp"
#include "sim_support.hpp"

namespace quembra::testing {
namespace {

using archicad::HttpTransport;

// Sends one fixed request and returns the error's text, or "no error" when an answer came back, so
// a test can compare success and failure alike. Only ArchicadError is caught; another exception
// type escapes to gtest and fails the test.
std::string failure(HttpTransport& transport) {
  try {
    transport.send({{"command", "API.IsAlive"}, {"parameters", Json::object()}});
  } catch (const archicad::ArchicadError& e) {
    return e.what();
  }
  return "no error";
}

// Begins with the bracket that closes the cause, so it is appended straight after text such as "
// (HTTP Error 500".
const std::string ENABLE_ADVICE =
    "). Check that Archicad is running with a project open, and that the JSON interface is enabled in Options > Work "
    "Environment > Model Compare and JSON Interface.";

TEST(HttpToArchicad, ASlowAnswerIsATimeOutNamingTheWait) {
  SimProcess sim;
  // Two seconds is four times the transport's wait of 0.5, so the time-out is reached well before
  // the answer.
  sim.post(R"({"delay": {"seconds": 2}})", "/__sim/faults");
  HttpTransport transport("127.0.0.1", sim.port(), 0.5);
  // rfind with position 0 can match only at the very start, which makes this a starts-with check.
  // The streamed failure(transport) runs only when the check fails, and then sends a second
  // request.
  EXPECT_EQ(failure(transport).rfind(
                "Archicad did not answer within 0.5s. A large IFC export can legitimately take longer", 0),
            0u)
      << failure(transport);
}

// An answer sent a piece at a time: `pieces` pieces `gap` apart, then a stall of `stall` before the last.
class Trickle {
 public:
  Trickle(int pieces, std::chrono::milliseconds gap, std::chrono::milliseconds stall) {
    // The handler runs after the constructor has returned, so the three numbers are captured by
    // copy; `this` is captured for quit_, which ties the handler to the object's lifetime.
    server_.Post("/", [=, this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [=, this](std::size_t, httplib::DataSink& sink) {
        // The head leaves a JSON string open and only the last write closes it, so the body cannot
        // be parsed until everything has arrived.
        const std::string head = R"({"succeeded": true, "result": {"padding": ")";
        sink.write(head.data(), head.size());
        // quit_ is looked at between pieces, so a destructor waits for about one gap and not for
        // the pieces still to come.
        for (int i = 0; i < pieces && !quit_; ++i) {
          std::this_thread::sleep_for(gap);
          sink.write("..........", 10);
        }
        // The stall is slept in slices of 20 ms so that a stall of 30 seconds does not hold up the
        // destructor.
        for (auto until = std::chrono::steady_clock::now() + stall; !quit_ && std::chrono::steady_clock::now() < until;)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sink.write("\"}}", 3);
        sink.done();
        return true;
      });
    });
    // Binding happens here and not in the thread, so port() is right as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // The order matters: quit_ releases a handler that is still sending, stop() makes the listening
  // call return, and only then can join() finish. Destroying a thread that was not joined would
  // end the process.
  ~Trickle() {
    quit_ = true;
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  // Set by the thread that destroys the object while a server thread reads it, hence atomic.
  std::atomic<bool> quit_ = false;
  int port_ = 0;
  std::thread thread_;
};

TEST(HttpToArchicad, TheWaitIsForEachPieceOfDataNotTheWholeAnswer) {
  using std::chrono::milliseconds;
  // Twenty pieces a tenth of a second apart: twice the wait, half the whole answer's ceiling.
  Trickle steady(20, milliseconds(100), milliseconds(0));
  HttpTransport patient("127.0.0.1", steady.port(), 1.0);
  const Json answer = patient.send({{"command", "API.IsAlive"}, {"parameters", Json::object()}});
  // Twenty pieces of ten dots make 200 characters, so no piece was lost on the way.
  EXPECT_EQ(answer["result"]["padding"].get<std::string>().size(), 200u);
  // Both pieces are in after about 0.2 seconds; the silence of 30 seconds that follows is what
  // exceeds the wait of one second.
  Trickle stalled(2, milliseconds(100), milliseconds(30000));
  HttpTransport transport("127.0.0.1", stalled.port(), 1.0);
  EXPECT_EQ(failure(transport).rfind("Archicad did not answer within 1s. A large IFC export", 0), 0u)
      << failure(transport);
}

// An answer that keeps arriving, each piece within the wait, ends at the ceiling
// on the whole answer with the time-out's words and the ceiling's seconds.
TEST(HttpToArchicad, AnAnswerThatNeverEndsStopsAtTheCeilingOnTheWhole) {
  using std::chrono::milliseconds;
  // A million gaps of 0.1 seconds would last more than a day. Each gap is inside the 0.5 second
  // wait, so the wait for a single piece cannot be what ends this answer.
  Trickle endless(1'000'000, milliseconds(100), milliseconds(0));
  HttpTransport transport("127.0.0.1", endless.port(), 0.5);
  // Kept in a variable because each call to failure() here lasts as long as the whole ceiling.
  const std::string said = failure(transport);
  // The expected seconds are computed from the constant and formatted with core::general, so the
  // check follows a change of the ceiling.
  EXPECT_EQ(said.rfind("Archicad did not answer within " + core::general(0.5 * archicad::WHOLE_ANSWER_TIMEOUTS) +
                           "s. A large IFC export can legitimately take longer",
                       0),
            0u)
      << said;
}

// An answer of any size past what its command can need is refused as it
// arrives, naming the command and the size; a list that grows with the
// project may take the whole ceiling.
TEST(HttpToArchicad, EachCommandsAnswerIsCappedAtWhatItCanNeed) {
  // The padding alone is 1000 bytes past the small cap, before the JSON around it is counted.
  const std::size_t big = archicad::SMALL_ANSWER_BYTES + 1000;
  httplib::Server server;
  // Each command gets the same oversized body, so a difference in outcome can come only from the
  // cap the transport picks for the command. The handler refers to `big`, which must live until
  // the server has been joined.
  server.Post("/", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"succeeded": true, "result": {"padding": ")" + std::string(big, '.') + "\"}}",
                    "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  // Builds an add-on request. The outer command is the same for all of them, so the cap and the
  // error text have to come from the commandName inside.
  const auto add_on = [](const char* command) {
    return Json{{"command", "API.ExecuteAddOnCommand"},
                {"parameters",
                 {{"addOnCommandId", {{"commandNamespace", "QuembraTapir"}, {"commandName", command}}},
                  {"addOnCommandParameters", Json::object()}}}};
  };
  HttpTransport transport("127.0.0.1", port, 30);
  for (const char* small : {"GetAddOnVersion", "GetProjectInfo"}) {
    try {
      transport.send(add_on(small));
      // Reached only if send() returned. ADD_FAILURE records the failure and carries on, so the
      // server below is still stopped and joined.
      ADD_FAILURE() << small << " read whole";
    } catch (const archicad::ArchicadError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Archicad's answer to ") + small + " from 127.0.0.1:" +
                                               std::to_string(port) + " grew past 4.0 MB, more than " + small +
                                               " ever needs, so it was abandoned and nothing of it was used. "
                                               "Restart Archicad if it keeps answering this way.");
    }
  }
  // The very body refused twice above is read whole for a command that lists elements.
  EXPECT_EQ(transport.send(add_on("GetElementsByType"))["result"]["padding"].get<std::string>().size(), big);
  EXPECT_EQ(archicad::answer_need({{"command", "API.IsAlive"}}), archicad::SMALL_ANSWER_BYTES);
  EXPECT_EQ(archicad::answer_need(add_on("GetDetailsOfElements")), archicad::MAX_ANSWER_BYTES);
  // A request that is not an object names no command, and gets the large cap instead of an error.
  EXPECT_EQ(archicad::answer_need(Json::array()), archicad::MAX_ANSWER_BYTES);
  // stop() has to come before join(), since the thread is inside listen_after_bind until the
  // server is stopped.
  server.stop();
  serving.join();
}

// A hostile Archicad whose every list is a 200 MB array: the command that asks
// for one ends with code 2 and a red line naming the command and the size, never
// an abort, when the answer cannot be read in the memory there is.
TEST(HttpToArchicad, AnAnswerTooBigForMemoryEndsTheCommandWithCodeTwo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space cap leaves no room for the sanitizer's shadow memory";
#endif
  // 100 << 20 is 104,857,600 zeros. Each is sent as "0,", two bytes, which gives the 200 MB of the
  // expected message, counted in units of 1 << 20 bytes.
  constexpr std::size_t ZEROS = std::size_t{100} << 20;
  httplib::Server server;
  server.Post("/", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string command = archicad::command_of(Json::parse(req.body));
    // Wraps a response in the two layers an add-on command's answer has: the result, and
    // addOnCommandResponse within it.
    const auto small = [&](const Json& response) {
      res.set_content(Json{{"succeeded", true}, {"result", {{"addOnCommandResponse", response}}}}.dump(),
                      "application/json");
    };
    // This command and the two after it get ordinary short answers so that the run gets as far as
    // asking for a list.
    if (command == "API.IsAlive")
      return res.set_content(R"({"succeeded": true, "result": {"isAlive": true}})", "application/json");
    if (command == "GetAddOnVersion") return small({{"version", "1.5.8"}});
    if (command == "GetProjectInfo") return small({{"projectName", "Hostile"}, {"isUntitled", false}});
    // The list is streamed, so the test process never holds 200 MB itself. The provider is called
    // again and again, and `sent` keeps the count of zeros between calls, which is why the lambda
    // is mutable.
    res.set_chunked_content_provider("application/json",
                                     [sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                                       // Built once and reused: 32,768 times "0," is 65,536 bytes.
                                       static const std::string piece = [] {
                                         std::string zeros;
                                         for (int i = 0; i < 1 << 15; ++i) zeros += "0,";
                                         return zeros;
                                       }();
                                       if (sent == 0) sink.write("[", 1);
                                       if (sent < ZEROS) {
                                         // Half the bytes are zeros, so each call adds 32,768 and
                                         // the total is reached after exactly 3200 calls.
                                         sent += piece.size() / 2;
                                         // Passing on the result of write() ends the stream when
                                         // the client has gone away.
                                         return sink.write(piece.data(), piece.size());
                                       }
                                       // The last piece ended in a comma, so one more zero is
                                       // needed before the bracket. The body is then well-formed
                                       // JSON, and its size is the only obstacle to reading it.
                                       sink.write("0]", 2);
                                       sink.done();
                                       return true;
                                     });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  // The command runs as a process of its own, so the limit of 1 << 30 bytes does not touch the
  // test. Shared among the zeros that is about ten bytes each: the text can fit while its parsed
  // values do not.
  const Finished done = run_orvant_limited({"yield", "--port", std::to_string(port)}, std::uint64_t{1} << 30);
  server.stop();
  serving.join();
  EXPECT_EQ(done.code, 2) << done.out << done.err;
  EXPECT_NE(done.err.find("Out of memory: Archicad's answer to GetElementsByType from 127.0.0.1:" +
                          std::to_string(port) + ", 200 MB, did not fit in memory to be read; nothing of it was used."),
            std::string::npos)
      << done.err;
}

TEST(HttpToArchicad, HttpErrorsAndDeadPortsAreNotReachable) {
  SimProcess sim;
  sim.post(R"({"http500": {}})", "/__sim/faults");
  HttpTransport broken("127.0.0.1", sim.port(), 5);
  // A server that answers with status 500 is reported in the same words as one that cannot be
  // reached, with the status as the cause.
  EXPECT_EQ(failure(broken), "Could not reach Archicad's JSON API at 127.0.0.1:" + std::to_string(sim.port()) +
                                 " (HTTP Error 500" + ENABLE_ADVICE);
  const int port = dead_port();
  HttpTransport dead("127.0.0.1", port, 5);
  const std::string text = failure(dead);
  // Only the start and the advice are compared here; the cause between them is left open, since
  // the system's wording for a failed connection can differ.
  EXPECT_EQ(text.rfind("Could not reach Archicad's JSON API at 127.0.0.1:" + std::to_string(port) + " (", 0), 0u)
      << text;
  EXPECT_NE(text.find(ENABLE_ADVICE), std::string::npos) << text;
}

TEST(HttpToArchicad, ABodyThatIsNotJsonIsShownAsBytes) {
  SimProcess sim;
  sim.post(R"({"notJson": {}})", "/__sim/faults");
  HttpTransport transport("127.0.0.1", sim.port(), 5);
  // The raw string holds the backslashes literally: a tab is shown as \t, a single quote as \' and
  // the byte 0xff as \xff, while double quotes stay as they are.
  EXPECT_EQ(
      failure(transport),
      R"(Archicad returned something that is not JSON: b'<html>\tArchicad\'s \'server\' said "no"\n\xff</html>')");
}

// An answer nested past the limit is the connection's error before anything
// copies it; one within the limit is read.
TEST(HttpToArchicad, AnAnswerNestedPastTheLimitIsRefused) {
  SimProcess sim;
  HttpTransport transport("127.0.0.1", sim.port(), 30);
  quembra::testing_json::JsonGenerator generate{quembra::testing_json::FUZZ_SEED};
  for (int round = 0; round < 12; ++round) {
    const std::size_t levels = generate.depth();
    // The fault is posted anew in each round because the depth is part of it.
    sim.post(R"({"deepAnswer": {"command": "API.IsAlive", "levels": )" + std::to_string(levels) + "}}",
             "/__sim/faults");
    // The answer counts as one level deeper than the number asked for. With a limit of 512, 511
    // levels are read and 512 are refused.
    EXPECT_EQ(failure(transport), levels + 1 > io::JSON_DEPTH_LIMIT
                                      ? "Archicad returned an answer nested deeper than 512 levels; nothing of it "
                                        "was used."
                                      : "no error")
        << levels;
  }
}

TEST(HttpToArchicad, AnAnswerPastTheCapIsAbandoned) {
  SimProcess sim;
  sim.post(R"({"deepAnswer": {"command": "API.IsAlive", "levels": 100}})", "/__sim/faults");
  // The fourth argument caps the answer in bytes. Each of the 100 levels needs at least an opening
  // and a closing character, so the body must pass 100 bytes; the cap of 1000 below lets the same
  // body through.
  HttpTransport capped("127.0.0.1", sim.port(), 30, 100);
  EXPECT_EQ(failure(capped), "Archicad's answer to API.IsAlive from 127.0.0.1:" + std::to_string(sim.port()) +
                                 " grew past 100 bytes without ending, so it was abandoned and nothing of it was "
                                 "used. Restart Archicad if it keeps answering this way.");
  HttpTransport roomy("127.0.0.1", sim.port(), 30, 1000);
  EXPECT_EQ(failure(roomy), "no error");
}

TEST(HttpToArchicad, AStopEndsALongWait) {
  SimProcess sim;
  sim.post(R"({"delay": {"seconds": 30}})", "/__sim/faults");
  // The wait of 60 seconds is longer than the delay of 30, so without the stop send() would return
  // an answer and the expected exception would be missing.
  HttpTransport transport("127.0.0.1", sim.port(), 60);
  std::atomic<bool> stop = false;
  // The first callback is asked whether to stop and the second one throws; its exception comes out
  // of send() unchanged in type.
  transport.watch_stop([&] { return stop.load(); }, [] { throw std::runtime_error("stopped"); });
  // Stop once the request is in the simulator's hands, i.e. while its answer is awaited.
  std::thread later([&] {
    // The deadline keeps the loop from running for ever if the request is never logged; the stop
    // is then set all the same.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Json::parse(sim.get("/__sim/log").second)["entries"].empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    stop = true;
  });
  EXPECT_THROW(transport.send({{"command", "API.IsAlive"}, {"parameters", Json::object()}}), std::runtime_error);
  // The thread uses `stop` and `sim` by reference, so it must be joined before they go out of
  // scope.
  later.join();
}

TEST(HttpToArchicad, AShieldedRequestLandsDespiteAPendingStop) {
  SimProcess sim;
  // The delay of one second gives the pending stop time to be noticed during the wait, so a
  // success shows that it was held back.
  sim.post(R"({"delay": {"seconds": 1}})", "/__sim/faults");
  HttpTransport transport("127.0.0.1", sim.port(), 60);
  transport.watch_stop([] { return true; }, [] { throw std::runtime_error("stopped"); });
  {
    // The shield works for as long as the object lives, and the braces end it before the last
    // request.
    const archicad::StopShield shield;
    EXPECT_EQ(transport.send({{"command", "API.IsAlive"}, {"parameters", Json::object()}})["succeeded"], true);
  }
  // The same transport with the same pending stop now throws, so the shield only postponed the
  // stop.
  EXPECT_THROW(transport.send({{"command", "API.IsAlive"}, {"parameters", Json::object()}}), std::runtime_error);
}

TEST(HttpToArchicad, TheScanFindsOnlyLiveInstancesWithTheirProjects) {
  SimProcess sim;
  std::vector<int> ports;
  for (int i = 0; i < 20; ++i) ports.push_back(dead_port());
  // Dead ports give an empty list and not an error.
  EXPECT_TRUE(archicad::find_instances("127.0.0.1", ports).empty());
  ports.push_back(sim.port());
  const auto found = archicad::find_instances("127.0.0.1", ports);
  // ASSERT and not EXPECT, because the next line reads found[0].
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].describe(), "port " + std::to_string(sim.port()) + " -- Harbour Apartments");
}

}  // namespace
}  // namespace quembra::testing
