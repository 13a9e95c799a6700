// The one HTTP exchange against a local server: what arrives, what comes back,
// each kind of time-out, an abort while the answer is awaited, and redirects.
#include "net/transfer.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "dead_port.hpp"

namespace quembra::net {
namespace {

using namespace std::chrono_literals;
using quembra::testing::dead_port;

// A loopback server. "/hold" keeps its answer back until the fixture lets it go
// (or a minute passes); "/trickle" sends 12 bytes, one every 100 ms.
class Server {
 public:
  // The handlers run on httplib's own threads while the test thread reads what they saw, so the
  // fields they share are touched only under mutex_.
  Server() {
    server_.Post("/echo", [this](const httplib::Request& request, httplib::Response& response) {
      {
        const std::lock_guard lock(mutex_);
        seen_body_ = request.body;
        // Joining both headers with a comma lets one comparison catch a missing or swapped value;
        // a header that did not arrive leaves its side empty.
        seen_headers_ = request.get_header_value("X-One") + "," + request.get_header_value("X-Two");
      }
      response.status = 201;
      response.set_header("X-Answer", "yes");
      response.set_content("echo:" + request.body, "text/plain");
    });
    server_.Get("/target", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("landed", "text/plain");
    });
    server_.Get("/moved",
                [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/target"); });
    server_.Get("/hold", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      ++holding_;
      arrived_.notify_all();
      // The wait gives up mutex_ while it sleeps, so holding(), still_holding() and release() can
      // run meanwhile. The predicate also covers a release() that came before the request: such a
      // request is answered at once.
      released_.wait_for(lock, 60s, [this] { return release_; });
      --holding_;
      response.set_content("held", "text/plain");
    });
    server_.Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
      // httplib calls the provider again and again until done(), passing the bytes sent so far.
      // One byte a call after a 100 ms sleep makes twelve bytes in about 1.2 s.
      response.set_chunked_content_provider("text/plain", [](size_t sent, httplib::DataSink& sink) {
        if (sent >= 12) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(100ms);
        return sink.write("x", 1);
      });
    });
    server_.Get("/endless", [](const httplib::Request&, httplib::Response& response) {
      // Never calls done(), so the body has no end of its own. Once the client has hung up the
      // write fails, and returning its result stops the provider.
      response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        const std::string chunk(64 * 1024, 'x');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // Binding here, before the thread starts, means port_ is set by the time the constructor
    // returns and url() can be used.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // The order matters: release() first wakes a held handler, which would otherwise delay the
  // shutdown for up to its minute; stop() then ends the listening loop, and only after that can
  // join() return.
  ~Server() {
    release();
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void release() {
    const std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }
  // Waits until a "/hold" request is being held.
  bool holding() {
    // Gives false when no request turned up within a minute, so a caller must check the result
    // before acting on it.
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 60s, [this] { return holding_ > 0; });
  }
  bool still_holding() {
    const std::lock_guard lock(mutex_);
    // False as soon as the handler has left its wait, whether released or run out of time. True
    // therefore shows that the client came back without an answer.
    return holding_ > 0 && !release_;
  }
  std::string seen_body() {
    const std::lock_guard lock(mutex_);
    return seen_body_;
  }
  std::string seen_headers() {
    const std::lock_guard lock(mutex_);
    return seen_headers_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_, released_;
  int holding_ = 0;
  bool release_ = false;
  std::string seen_body_, seen_headers_;
};

TEST(Transfer, APostArrivesAsSentAndTheAnswerComesBackWhole) {
  Server server;
  // The body ends in a two-byte UTF-8 character, which shows that raw bytes pass both ways
  // unaltered.
  const Answer answer = transfer({.url = server.url("/echo"),
                                  .body = std::string{"a=1&b=\xc3\xa9"},
                                  .headers = {{"X-One", "first"}, {"X-Two", "second"}}});
  ASSERT_TRUE(answer.answered()) << answer.error;
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.reason, "Created");
  EXPECT_EQ(answer.body, "echo:a=1&b=\xc3\xa9");
  // The server adds headers of its own, so the pair is searched for instead of comparing the whole
  // list.
  const auto header = std::find(answer.headers.begin(), answer.headers.end(),
                                std::pair<std::string, std::string>{"X-Answer", "yes"});
  EXPECT_NE(header, answer.headers.end());
  EXPECT_EQ(server.seen_body(), "a=1&b=\xc3\xa9");
  EXPECT_EQ(server.seen_headers(), "first,second");
}

TEST(Transfer, FailuresSayWhichKindAndWhetherAConnectionStood) {
  Server server;
  const std::string dead = "http://127.0.0.1:" + std::to_string(dead_port()) + "/";
  struct Case {
    const char* name;
    Request request;
    Failure failure;
    bool connected;
    std::string error;  // empty: not checked
  };
  // Each limit is set so that only it can fire. The trickle's gaps of 0.1 s are short but its 1.2
  // s in all overruns 0.5 s. Both time-outs strike after the connection stood; the refused port
  // and the foreign scheme fail before one does.
  const Case cases[] = {
      {"refused", {.url = dead}, Failure::unreachable, false, {}},
      {"silent after the request",
       {.url = server.url("/hold"), .idle_timeout_s = 0.3},
       Failure::timed_out,
       true,
       "timed out: no data for 0.3 s"},
      {"steady but too long in all",
       {.url = server.url("/trickle"), .total_timeout_s = 0.5},
       Failure::timed_out,
       true,
       {}},
      {"a scheme other than http(s)", {.url = "ftp://127.0.0.1/"}, Failure::broken, false, {}},
  };
  for (const Case& c : cases) {
    const Answer answer = transfer(c.request);
    EXPECT_EQ(answer.failure, c.failure) << c.name << ": " << answer.error;
    EXPECT_EQ(answer.connected, c.connected) << c.name;
    EXPECT_FALSE(answer.error.empty()) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(answer.error, c.error) << c.name;
    }
  }
  // libcurl's own words, in full and in short.
  const Answer refused = transfer({.url = dead});
  // The wording is libcurl's, so a release that rephrases it will fail this line without any
  // change in transfer().
  EXPECT_EQ(refused.error_kind, "Couldn't connect to server");
  EXPECT_NE(refused.error.find("127.0.0.1"), std::string::npos) << refused.error;
}

TEST(Transfer, AnAnswerThatNeverEndsStopsAtItsCap) {
  Server server;
  // The cap of 1 << 20 is 1048576 bytes, sixteen of the server's 64 KiB chunks. The body handed
  // back must stay within it even though more was on its way.
  const Answer capped = transfer({.url = server.url("/endless"), .max_body_bytes = 1 << 20});
  EXPECT_EQ(capped.failure, Failure::too_large);
  EXPECT_EQ(capped.error, "the answer grew past 1048576 bytes");
  EXPECT_TRUE(capped.connected);
  EXPECT_LE(capped.body.size(), std::size_t{1} << 20);
  // "landed" is exactly six bytes, so the cap is inclusive: reaching it is fine, passing it is
  // not.
  const Answer small = transfer({.url = server.url("/target"), .max_body_bytes = 6});
  EXPECT_EQ(small.failure, Failure::none);
  EXPECT_EQ(small.body, "landed");
}

TEST(Transfer, AnIdleLimitBoundsEachWaitNotTheWhole) {
  Server server;
  // 12 bytes over about 1.2 s, never more than 0.1 s apart.
  const Answer answer = transfer({.url = server.url("/trickle"), .idle_timeout_s = 0.6});
  ASSERT_TRUE(answer.answered()) << answer.error;
  EXPECT_EQ(answer.body, std::string(12, 'x'));
}

TEST(Transfer, AnAbortEndsTheWaitForAnAnswer) {
  Server server;
  std::atomic<bool> stop = false;
  // The flag is raised only once the request is being held, so the abort falls in the wait for the
  // answer and not during the connection. It is atomic because this thread writes it while the
  // callback reads it.
  std::thread later([&] {
    if (server.holding()) stop = true;
  });
  const Answer answer = transfer({.url = server.url("/hold"), .abort = [&] { return stop.load(); }});
  later.join();
  EXPECT_EQ(answer.failure, Failure::aborted);
  // Given up while the server still held its answer back.
  EXPECT_TRUE(server.still_holding());
}

TEST(Transfer, WhatTheAbortThrowsPassesThrough) {
  Server server;
  std::atomic<bool> stop = false;
  std::thread later([&] {
    if (server.holding()) stop = true;
  });
  const auto abort = [&] {
    if (stop) throw std::runtime_error("stop asked");
    return false;
  };
  // The inner catch checks the message, then rethrows so that EXPECT_THROW can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          (void)transfer({.url = server.url("/hold"), .abort = abort});
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "stop asked");
          throw;
        }
      },
      std::runtime_error);
  later.join();
  EXPECT_TRUE(server.still_holding());
}

TEST(Transfer, AnAbortAskedBeforeTheStartSendsNothing) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(dead_port()) + "/";
  // The port refuses connections, so a transfer that connected before asking the callback would
  // end as unreachable and not as aborted.
  EXPECT_EQ(transfer({.url = dead, .abort = [] { return true; }}).failure, Failure::aborted);
}

TEST(Transfer, RedirectsAreFollowedOnlyWhenAsked) {
  Server server;
  // Without max_redirects the 302 is itself the answer and counts as answered, not as a failure.
  const Answer kept = transfer({.url = server.url("/moved")});
  ASSERT_TRUE(kept.answered()) << kept.error;
  EXPECT_EQ(kept.status, 302);
  const Answer followed = transfer({.url = server.url("/moved"), .max_redirects = 5});
  ASSERT_TRUE(followed.answered()) << followed.error;
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "landed");
}

}  // namespace
}  // namespace quembra::net
