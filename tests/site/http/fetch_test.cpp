/*
 * Runs real transfers against a local fixture server and judges them from both ends: the error
 * text or body the caller gets, and the request log the server keeps. Most retry tests hand Http a
 * sleeper that records or skips the waits, so the backoff is checked as numbers without time
 * passing; a few use real waits to check arrival times. The stop tests pass a probe that throws,
 * and set its flag only after the log shows the first request has arrived. Expected request counts
 * rely on each test having its own fixture, whose log starts empty.
 */
#include "site/http/fetch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "core/stop_probe.hpp"
#include "site/http/fetch_error.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Turns the expected failure into its text so that tests can compare whole messages. Any other
// exception type passes through and fails the test, and a call that succeeds gives a marker that
// matches none of the expected messages.
std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const FetchError& error) {
    return error.what();
  }
  return "(no FetchError)";
}

// A 404 is final: one request, no wait. The label stands in the message where the URL would
// otherwise be.
TEST(Fetch, DefinitiveRefusalFailsAtOnceNamingTheStatus) {
  Fixture fixture({});
  fixture.always("/t/", {{"status", 404}, {"body", "html"}});
  RecordedWaits waits;
  const Http http(settings_for(fixture), {}, waits.sleeper());
  EXPECT_EQ(failure_of([&] { fetch(http, fixture.url("/t/layer"), {.label = "cadastre"}); }), "cadastre -> HTTP 404");
  EXPECT_EQ(fixture.requests().size(), 1u);
  EXPECT_TRUE(waits.taken().empty());
}

// Five attempts by default leave four waits, as nothing is waited for after the last failure. The
// base of 1.5 s doubles each time, and jitter scales it by 0.7 up to but not including 1.3, so the
// first wait lies from 1.05 s to below 1.95 s and the last from 8.4 s to below 15.6 s.
TEST(Fetch, TransientRefusalsAreRetriedWithJitteredDoublingWaits) {
  Fixture fixture({});
  fixture.always("/t/", {{"status", 503}});
  RecordedWaits waits;
  const Http http(settings_for(fixture), {}, waits.sleeper());
  const std::string url = fixture.url("/t/busy");
  EXPECT_EQ(failure_of([&] { fetch(http, url); }), url + " -> HTTP 503 Service Unavailable");
  EXPECT_EQ(fixture.requests().size(), 5u);
  const auto taken = waits.taken();
  ASSERT_EQ(taken.size(), 4u);
  const double nominal[] = {1.5, 3.0, 6.0, 12.0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_GE(taken[i], 0.7 * nominal[i]) << i;
    EXPECT_LT(taken[i], 1.3 * nominal[i]) << i;
  }
}

// By these attempt numbers the doubling has passed the ceiling, so the wait stays level. The
// bounds are set around the ceiling itself: jitter may still carry a wait up to 1.3 times above
// it.
TEST(Fetch, BackoffHasACeiling) {
  for (int n = 6; n <= 9; ++n) {
    const double wait = backoff_delay(1.5, n);
    EXPECT_GE(wait, 0.7 * BACKOFF_CEILING_S);
    EXPECT_LT(wait, 1.3 * BACKOFF_CEILING_S);
  }
}

TEST(Fetch, RealWaitsGrowBetweenArrivals) {
  Fixture fixture({});
  fixture.always("/t/", {{"status", 502}});
  const Http http(settings_for(fixture));
  EXPECT_THAT(failure_of([&] { fetch(http, fixture.url("/t/x"), {.base_delay = 0.05}); }), HasSubstr("HTTP 502"));
  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 5u);
  std::vector<double> gaps;
  for (std::size_t i = 1; i < log.size(); ++i) gaps.push_back(log[i].arrival_s - log[i - 1].arrival_s);
  // Each gap is at least its shortest jittered wait; scheduling only adds.
  for (std::size_t i = 0; i < gaps.size(); ++i) EXPECT_GE(gaps[i], 0.7 * 0.05 * (1 << i)) << i;
  // The nominal waits are 0.05, 0.1, 0.2 and 0.4 s. The last is at least 0.28 s after jitter while
  // the first is below 0.065 s, which leaves ample room for scheduling delay.
  EXPECT_GT(gaps[3], gaps[0]);
}

TEST(Fetch, NetworkFaultsAndTransientStatusesAreRetriedUntilAnAnswer) {
  const nlohmann::json faults[] = {
      {{"status", 429}},    {{"status", 500}, {"body", "xml"}}, {{"status", 524}, {"body", "html"}}, {{"reset", true}},
      {{"truncate", true}},
  };
  for (const auto& fault : faults) {
    // A new fixture for each fault keeps the log and the fault queue separate. The one scripted
    // fault meets the first request, the second gets the echo, hence two requests and one wait.
    Fixture fixture({});
    fixture.script("/t/", nlohmann::json::array({fault}));
    RecordedWaits waits;
    const Http http(settings_for(fixture), {}, waits.sleeper());
    const std::string body = fetch(http, fixture.url("/t/retry"));
    EXPECT_EQ(nlohmann::json::parse(body).at("path"), "/t/retry") << fault;
    EXPECT_EQ(fixture.requests().size(), 2u) << fault;
    EXPECT_EQ(waits.taken().size(), 1u) << fault;
  }
}

// When a connection is reset there is no status to report, so the message must carry the network
// error after the label and not mention HTTP.
TEST(Fetch, SpentAttemptsNameTheLastNetworkFailure) {
  Fixture fixture({});
  fixture.always("/t/", {{"reset", true}});
  const Http http(settings_for(fixture), {}, skip_waits());
  const std::string message = failure_of(
      [&] { fetch(http, fixture.url("/t/r"), {.attempts = 2, .label = "isochrones"}); });
  EXPECT_THAT(message, StartsWith("isochrones -> "));
  EXPECT_THAT(message, Not(HasSubstr("HTTP")));
}

TEST(Fetch, SendsUserAgentThenExtrasAndPostsFormBodies) {
  Fixture fixture({.data = {}, .expected_key = "k-123", .tls = false});
  const Http http(settings_for(fixture));
  // Giving data turns the request into a POST. The fixture decodes the body for its log: %3B
  // becomes a semicolon and + a space, so the value reads "node; out;".
  fetch(http, fixture.url("/t/post"), {.data = "data=node%3B+out%3B", .headers = {{"Authorization", "k-123"}}});
  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].user_agent, "Quembra site analysis (+" + fixture.base() + "/contact)");
  // The log tells whether the key matched the expected one and does not repeat the key.
  EXPECT_EQ(log[0].authorization, "matched");
  ASSERT_EQ(log[0].form.size(), 1u);
  EXPECT_EQ(log[0].form[0].second, "node; out;");
}

TEST(Fetch, RedirectsKeepAuthorizationOnItsHost) {
  Fixture fixture({.data = {}, .expected_key = "k-123", .tls = false});
  // "localhost" is another host name for the same server.
  const std::string elsewhere = "http://localhost:" + std::to_string(fixture.port()) + "/t/landed";
  // Each fetch uses up one redirect, and each redirect adds a second request. The log therefore
  // runs moved, same, moved, landed, and the redirected requests sit at indexes 1 and 3. The key
  // survives the first redirect, on the same host name, and is dropped on the second.
  fixture.script("/t/moved",
                 nlohmann::json::array({{{"redirect", fixture.url("/t/same")}}, {{"redirect", elsewhere}}}));
  const Http http(settings_for(fixture));
  const Headers key = {{"Authorization", "k-123"}};
  fetch(http, fixture.url("/t/moved"), {.headers = key});
  fetch(http, fixture.url("/t/moved"), {.headers = key});
  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].path, "/t/same");
  EXPECT_EQ(log[1].authorization, "matched");
  EXPECT_EQ(log[3].path, "/t/landed");
  EXPECT_EQ(log[3].authorization, "absent");
}

TEST(Fetch, TimeOutBoundsEachWaitForData) {
  Fixture fixture({});
  fixture.always("/t/", {{"hang", true}});
  const Http http(settings_for(fixture));
  const std::string message = failure_of([&] { fetch(http, fixture.url("/t/h"), {.attempts = 1, .timeout = 0.5}); });
  EXPECT_THAT(message, HasSubstr("timed out"));
  // The fixture saw the client leave and let the held answer go.
  // Under load the client may give up before the fixture has even taken the
  // request off the socket: wait for it to be logged, then for its end.
  EXPECT_TRUE(eventually([&] {
    // One copy of the log serves both checks, so they see the same state. The end time stays at
    // zero until the answer has finished.
    const auto log = fixture.requests();
    return !log.empty() && log.front().end_s > 0.0;
  }));
}

TEST(Fetch, StopEndsAHungTransfer) {
  Fixture fixture({});
  fixture.always("/t/", {{"hang", true}});
  // The flag is set by this thread and read by the probe on the thread that fetches, so it has to
  // be atomic.
  std::atomic<bool> stop = false;
  const Http http(settings_for(fixture), [&] {
    if (stop) throw core::Stopped{"stopped"};
  });
  auto call = std::async(std::launch::async, [&] { fetch(http, fixture.url("/t/h"), {.attempts = 1}); });
  // Waiting for the request to arrive makes sure the stop meets a transfer in progress and not one
  // that has yet to start.
  ASSERT_TRUE(eventually([&] { return fixture.requests().size() == 1; }));
  const auto asked = std::chrono::steady_clock::now();
  stop = true;
  EXPECT_THROW(call.get(), core::Stopped);
  // Far below the 60 s time-out the transfer would otherwise wait.
  EXPECT_LT(seconds_since(asked), 20.0);
}

TEST(Fetch, StopEndsABackoffWait) {
  Fixture fixture({});
  fixture.always("/t/", {{"status", 503}});
  bool outside = false;
  std::mutex mutex;
  const Http http(settings_for(fixture), [&] {
    // The probe may throw while holding the lock; the guard releases it as the exception unwinds,
    // so later probes and the test itself cannot deadlock.
    const std::lock_guard lock(mutex);
    if (outside) throw core::Stopped{"stopped"};
  });
  // The second attempt would come after a wait of at least 42 s.
  auto call = std::async(std::launch::async,
                         [&] { fetch(http, fixture.url("/t/b"), {.attempts = 2, .base_delay = 60.0}); });
  ASSERT_TRUE(eventually([&] { return fixture.requests().size() == 1; }));
  const auto asked = std::chrono::steady_clock::now();
  {
    const std::lock_guard lock(mutex);
    outside = true;
  }
  EXPECT_THROW(call.get(), core::Stopped);
  // The limit is below the shortest possible backoff of 42 s, so passing it proves the wait was
  // cut short and not sat out.
  EXPECT_LT(seconds_since(asked), 30.0);
  EXPECT_EQ(fixture.requests().size(), 1u);
}

// With one attempt, the certificate failure is reported directly, without backoff waits between
// repeats of the same handshake.
TEST(Fetch, SelfSignedCertificateIsRefused) {
  Fixture fixture({.data = {}, .expected_key = {}, .tls = true});
  const Http http(settings_for(fixture));
  const std::string message = failure_of([&] { fetch(http, fixture.url("/t/tls"), {.attempts = 1, .label = "tls"}); });
  EXPECT_THAT(message, StartsWith("tls -> "));
  EXPECT_THAT(message, HasSubstr("certificate"));
}

}  // namespace
}  // namespace quembra::site
