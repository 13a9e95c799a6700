// The stand-in services themselves: what later site tests rely on them for.
#include "fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "site/http/fetch_error.hpp"
#include "site/http/form.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;

// Forty held requests must not keep the fixture from answering another one. Once the fixture
// stops, each held call has to come back with an HTTP 503 instead of hanging.
TEST(SiteFixture, HeldAnswersNeverStarveTheOthersAndStoppingReleasesThem) {
  Fixture fixture({});
  fixture.always("/t/held", {{"hang", true}});
  const Http http(settings_for(fixture));
  constexpr int HELD = 40;
  std::vector<std::future<std::string>> held;
  for (int i = 0; i < HELD; ++i)
    held.push_back(std::async(std::launch::async, [&] {
      try {
        // A single attempt keeps the request count at exactly HELD and makes the 503 sent on
        // stopping final, since a transient status would otherwise be retried.
        return fetch(http, fixture.url("/t/held"), {.attempts = 1});
      } catch (const FetchError& error) {
        return std::string{error.what()};
      }
    }));
  // The free request is sent only after the forty are logged. Going earlier, it could be answered
  // before they were in flight, and the peak of 41 below would depend on timing.
  ASSERT_TRUE(eventually([&] { return fixture.requests().size() == HELD; }));
  EXPECT_EQ(nlohmann::json::parse(fetch(http, fixture.url("/t/free"))).at("path"), "/t/free");
  EXPECT_EQ(fixture.peak_in_flight(), HELD + 1);
  // Stopping has to come before the futures are read, because the held answers end only then and
  // get() would block.
  fixture.stop();
  for (auto& call : held) EXPECT_THAT(call.get(), ::testing::HasSubstr("HTTP 503"));
}

TEST(SiteFixture, OverpassAnswersByStatementLinesAndLogsTheDecodedForm) {
  Fixture fixture({.data = site_fixture::data_set("otherton"), .expected_key = {}, .tls = false});
  const Http http(settings_for(fixture));
  const auto ask = [&](const std::string& query) {
    return nlohmann::json::parse(
        fetch(http, fixture.url("/m3/api/interpreter"), {.data = form_encode({{"data", query}})}));
  };
  EXPECT_EQ(ask("[out:json];\n  node[\"highway\"=\"bus_stop\"](1,2,3,4);\nout;").at("elements").at(0).at("id"), 2001);
  // A query that matches no stored statement still gets a well-formed answer with an empty element
  // list.
  EXPECT_EQ(ask("[out:json];\nway[\"building\"](1,2,3,4);\nout;").at("elements"), nlohmann::json::array());
  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].form.at(0).second, "[out:json];\nway[\"building\"](1,2,3,4);\nout;");
}

TEST(SiteFixture, ScriptedFaultsAreConsumedInOrderPerRoute) {
  Fixture fixture({});
  fixture.load_script(nlohmann::json::parse(R"({"routes": {
      "/t/a": {"faults": [{"status": 502}, {"cut_short": {"remark": "runtime error: timed out", "elements": 2}}]},
      "/t/a/deeper": {"always": {"json": "text"}},
      "/t/slow": {"latency": 0.2}}})"));
  const Http http(settings_for(fixture));
  // One attempt per call means one scripted fault per call; a retry after the 502 would swallow
  // the cut_short fault meant for the next call.
  const auto get = [&](const std::string& path) { return fetch(http, fixture.url(path), {.attempts = 1}); };
  EXPECT_THROW(get("/t/a"), FetchError);
  // The path /t/a/x falls under the route /t/a and takes the second fault from the same queue.
  // With the queue empty, the next call gets the ordinary echo.
  const auto cut = nlohmann::json::parse(get("/t/a/x"));
  EXPECT_EQ(cut.at("elements").size(), 2u);
  EXPECT_EQ(cut.at("remark"), "runtime error: timed out");
  EXPECT_EQ(nlohmann::json::parse(get("/t/a")).at("path"), "/t/a");
  // The longer route wins over /t/a, and an "always" answer is not used up.
  EXPECT_EQ(get("/t/a/deeper/y"), "\"text\"");
  get("/t/slow");
  const auto log = fixture.requests();
  EXPECT_GE(log.back().end_s - log.back().arrival_s, 0.2);
  const auto served = nlohmann::json::parse(get("/_fixture/log"));
  // The log was copied before this call, so equal sizes show that reading the log over HTTP is not
  // itself logged.
  EXPECT_EQ(served.at("requests").size(), log.size());
  EXPECT_EQ(served.at("requests").at(0).at("status"), 502);
  EXPECT_THROW(fixture.script("/t/a", nlohmann::json::array({{{"nonsense", 1}}})), std::invalid_argument);
}

}  // namespace
}  // namespace quembra::site
