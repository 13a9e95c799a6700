/*
 * Tests how an Overpass query gets its answer: from a fresh cache entry if there is one, otherwise
 * from seven endpoints asked in turn over several passes. The first complete answer wins and is
 * cached; if none comes, an old cache entry is used, then the fullest cut-short answer, and
 * finally a FetchError is thrown. The fixture server plays all the endpoints under separate
 * routes, and cache entries are written straight to disk so their content and age can be chosen.
 * Waits are recorded or skipped, so pauses between passes cost no real time. The last tests cover
 * the cache alone: entry names, folder choice, and writes that fail or are killed.
 */
#include "site/services/overpass.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "site/http/fetch_error.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The cache file name is a hash of this text, so changing even one character also changes the name
// expected in the AnswerCache test.
const std::string BUS_QUERY =
    "[out:json][timeout:25];\nnode[\"highway\"=\"bus_stop\"](-33.90,151.19,-33.88,151.21);\nout body;";
// Listed in the order in which overpass asks them. Several tests rely on it: /m2 comes before /m5,
// and /m6 is the last to fail.
const std::vector<std::string> ENDPOINT_ROUTES = {"/local", "/m1", "/m2", "/m3", "/m4", "/m5", "/m6"};

// Builds a fault for an answer that holds some elements but carries a remark. The default remark
// is one that cut_short recognises, so the answer counts as partial.
nlohmann::json cut(int elements, const std::string& remark = "runtime error: Query timed out in \"query\" at line 2") {
  return {{"cut_short", {{"remark", remark}, {"elements", elements}}}};
}

class Overpass : public ::testing::Test {
 protected:
  Fixture fixture{{.data = site_fixture::data_set("sampleville"), .expected_key = {}, .tls = false}};
  RecordedWaits waits;
  Http http{settings_for(fixture), {}, waits.sleeper()};
  std::filesystem::path cache = scratch();
  std::vector<std::string> lines;
  std::mutex lines_mutex;

  static std::filesystem::path scratch() {
    // mkdtemp writes the unique name over the six X's in place, so it needs a writable string and
    // not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "overpass-cache-XXXXXX").string();
    return mkdtemp(pattern.data());
  }
  ~Overpass() override { std::filesystem::remove_all(cache); }

  OverpassOptions options(int rounds = 2) {
    return {.rounds = rounds,
            .timeout = 40.0,
            .cache_dir = cache,
            .max_age_s = CACHE_MAX_AGE_S,
            .log = Log([this](const std::string& line) {
              const std::lock_guard lock(lines_mutex);
              lines.push_back(line);
            })};
  }
  void fail_everywhere(const nlohmann::json& fault = {{"status", 504}}) {
    for (const auto& route : ENDPOINT_ROUTES) fixture.always(route, fault);
  }
  // Plants an entry under the name overpass will look up, without going through write_cache_entry,
  // so that incomplete or old content can be set up too.
  void put_entry(const nlohmann::json& answer, std::chrono::hours age) {
    // The temporary stream is closed at the end of this statement. That has to happen before the
    // time is set back, since a later flush would make the file look new again.
    std::ofstream(cache / cache_entry_name(BUS_QUERY)) << answer.dump();
    std::filesystem::last_write_time(cache / cache_entry_name(BUS_QUERY),
                                     std::filesystem::file_time_type::clock::now() - age);
  }
  std::size_t requests() const { return fixture.requests().size(); }
};

TEST_F(Overpass, FirstCompleteAnswerIsReturnedAndCached) {
  // The first two endpoints fail in different ways, by status and by a body that isn't JSON, so
  // the third request, to /m2, is the first that can succeed.
  fixture.script("/local", nlohmann::json::array({{{"status", 503}}}));
  fixture.script("/m1", nlohmann::json::array({{{"body", "<html>busy</html>"}}}));
  const auto answer = overpass(http, BUS_QUERY, options());
  EXPECT_EQ(answer.at("elements").size(), 2u);
  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].path, "/local/api/interpreter");
  EXPECT_EQ(log[2].path, "/m2/api/interpreter");
  EXPECT_EQ(log[2].method, "POST");
  ASSERT_EQ(log[2].form.size(), 1u);
  EXPECT_EQ(log[2].form[0], (std::pair<std::string, std::string>{"data", BUS_QUERY}));
  EXPECT_EQ(read_cache_entry(cache, BUS_QUERY, CACHE_MAX_AGE_S), answer);
  // Moving on to the next endpoint within a pass involves no wait; pauses belong between passes
  // only.
  EXPECT_TRUE(waits.taken().empty());
}

TEST_F(Overpass, FreshCompleteEntryAnswersWithoutARequest) {
  // At 29 days the entry still counts as fresh, while the 40-day entries in the tests below count
  // as stale.
  put_entry({{"elements", {{{"id", 7}}}}}, std::chrono::hours(24 * 29));
  EXPECT_EQ(overpass(http, BUS_QUERY, options()).at("elements").at(0).at("id"), 7);
  EXPECT_EQ(requests(), 0u);
}

TEST_F(Overpass, FreshCutShortOrUnreadableEntryIsIgnored) {
  // Three reasons to ignore an entry of the right age: a remark that says it was cut short, torn
  // JSON, and 600 nested arrays, which exceed the limit of 512 levels.
  for (const std::string& entry : {std::string{R"({"elements": [{"id": 3}], "remark": "runtime error: timed out"})"},
                                   std::string{"{\"elements\": [tor"},
                                   "{\"elements\": [" + std::string(600, '[') + std::string(600, ']') + "]}"}) {
    // Opening the stream truncates the file, so this also replaces the complete answer that the
    // previous round's call has just cached.
    std::ofstream(cache / cache_entry_name(BUS_QUERY)) << entry;
    const std::size_t before = requests();
    EXPECT_EQ(overpass(http, BUS_QUERY, options()).at("elements").size(), 2u) << entry;
    EXPECT_EQ(requests(), before + 1) << entry;
  }
}

TEST_F(Overpass, WhenEveryEndpointFailsTheOutcomeFallsBackInOrder) {
  const struct {
    const char* name;
    std::optional<int> stale_entry_ids;                    // a complete 40-day entry holding this id
    std::vector<std::pair<std::string, int>> cut_answers;  // route, elements
    const char* expected;                                  // "stale", "partial:<count>" or "error"
    const char* log_line;
  } cases[] = {
      {"stale entry", 41, {}, "stale", "  OSM unavailable -- using cached data from an earlier run"},
      {"stale entry beats a partial",
       41,
       {{"/m2", 5}},
       "stale",
       "  OSM unavailable -- using cached data from an earlier run"},
      {"fullest partial",
       std::nullopt,
       {{"/m1", 80}, {"/m3", 120}, {"/m4", 100}},
       "partial:120",
       "  WARN: no complete OSM answer from any mirror; drawing from a partial one, so some of what OSM holds here is "
       "missing. Run again later."},
      {"first of equal partials", std::nullopt, {{"/m5", 3}, {"/m2", 3}}, "partial:3", nullptr},
      {"nothing", std::nullopt, {}, "error", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server per case keeps faults from carrying over and starts the request log at zero, which
    // the count of 14 below depends on.
    Fixture busy({.data = site_fixture::data_set("sampleville"), .expected_key = {}, .tls = false});
    const Http busy_http(settings_for(busy), {}, skip_waits());
    for (const auto& route : ENDPOINT_ROUTES) busy.always(route, {{"status", 504}});
    // Set after the 504s so that the partial answers take their place on these routes. The remark
    // names the route, which later shows whose answer was chosen.
    for (const auto& [route, count] : c.cut_answers) busy.always(route, cut(count, "timeout at " + route));
    // Without this, the 40-day entry from an earlier case would still be there and would win over
    // the partial answers.
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(cache);
    lines.clear();
    if (c.stale_entry_ids) put_entry({{"elements", {{{"id", *c.stale_entry_ids}}}}}, std::chrono::hours(24 * 40));

    const std::string expected = c.expected;
    if (expected == "error") {
      try {
        overpass(busy_http, BUS_QUERY, options());
        ADD_FAILURE() << "no failure";
      } catch (const FetchError& error) {
        // Only the last failure is reported, hence /m6, the final endpoint of the final pass.
        EXPECT_EQ(std::string{error.what()}, "Overpass unavailable on every mirror: " +
                                                 busy.url("/m6/api/interpreter") + " -> HTTP 504 Gateway Timeout");
      }
    } else {
      const auto answer = overpass(busy_http, BUS_QUERY, options());
      if (expected == "stale") {
        EXPECT_EQ(answer.at("elements").at(0).at("id"), *c.stale_entry_ids);
      } else {
        // Rebuilds the expected label from the count: of 80, 120 and 100 elements the answer with
        // 120 is kept, giving "partial:120".
        EXPECT_EQ("partial:" + std::to_string(answer.at("elements").size()), expected);
        if (c.cut_answers.size() == 2) {
          // Only the case of equal partials has two cut answers. It lists /m5 first, yet /m2 is
          // asked first and must win, so a later answer replaces the kept one only if it holds
          // more elements.
          EXPECT_EQ(answer.at("remark"), "timeout at /m2");  // asked before /m5
        }
      }
      if (c.log_line != nullptr) {
        // Lines about busy passes come earlier in the log, so only the last line tells which
        // fallback was taken.
        EXPECT_EQ(lines.back(), c.log_line);
      }
    }
    // Two passes over seven endpoints, one attempt each.
    EXPECT_EQ(busy.requests().size(), 14u);
    // A cut-short answer is never cached.
    if (!c.stale_entry_ids) {
      // Passing no age limit accepts an entry however old, so this proves that none was written,
      // not merely that none is fresh. Stale cases are skipped because their planted entry is
      // still on disk.
      EXPECT_FALSE(read_cache_entry(cache, BUS_QUERY, std::nullopt).has_value());
    }
  }
}

TEST_F(Overpass, StaleEntryIsReplacedWhenAnEndpointAnswers) {
  put_entry({{"elements", {{{"id", 41}}}}}, std::chrono::hours(24 * 40));
  EXPECT_EQ(overpass(http, BUS_QUERY, options()).at("elements").size(), 2u);
  // A stale entry is only a fallback: the endpoints are asked first, and it is overwritten once
  // one of them answers in full.
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(read_cache_entry(cache, BUS_QUERY, CACHE_MAX_AGE_S)->at("elements").size(), 2u);
}

TEST_F(Overpass, PassesArePausedAndLogged) {
  fail_everywhere();
  EXPECT_THROW(overpass(http, BUS_QUERY, options(3)), FetchError);
  // Three rounds have two gaps between them, and the pause doubles from 8 to 16 seconds. No wait
  // follows the last round, as nothing would come after it.
  EXPECT_THAT(waits.taken(), ElementsAre(8.0, 16.0));
  EXPECT_THAT(lines,
              ElementsAre("  OSM busy, waiting 8s before retry 2/3", "  OSM busy, waiting 16s before retry 3/3"));
  // 3 rounds over 7 endpoints make 21 requests, so a failing endpoint isn't retried within a
  // round.
  EXPECT_EQ(requests(), 21u);
}

TEST_F(Overpass, CutShortAnswerIsLoggedWithItsCountAndRemark) {
  fixture.script("/local", nlohmann::json::array({cut(4, "  runtime error: " + std::string(200, 'r') + "  ")}));
  overpass(http, BUS_QUERY, options());
  ASSERT_FALSE(lines.empty());
  // The remark is trimmed first and then cut to 120 characters. "runtime error: " takes 15 of
  // them, which leaves 105 of the 200 r's.
  EXPECT_EQ(lines.front(), "  OSM answered only in part (4 elements): runtime error: " + std::string(120 - 15, 'r'));
}

TEST_F(Overpass, OddAnswersAreRememberedAndTheNextEndpointAsked) {
  const struct {
    nlohmann::json fault;
    const char* remembered;
  } cases[] = {
      {{{"body", "<?xml version=\"1.0\"?><osm/>"}}, " -> non-JSON response"},
      {{{"body", "  {\"elements\": [1,"}}, " -> unreadable JSON"},
      {{{"body", "{\"elements\": " + std::string(600, '[') + std::string(600, ']') + "}"}},
       " -> an answer nested deeper than 512 levels"},
      {{{"reset", true}}, " -> "},
  };
  for (const auto& c : cases) {
    Fixture odd({.data = site_fixture::data_set("sampleville"), .expected_key = {}, .tls = false});
    const Http odd_http(settings_for(odd), {}, skip_waits());
    for (const auto& route : ENDPOINT_ROUTES) odd.always(route, c.fault);
    try {
      // A single round keeps the count at 7 requests. Sharing the cache folder between cases does
      // no harm, because none of these answers is stored and each case therefore reaches the
      // network.
      overpass(odd_http, BUS_QUERY,
               {.rounds = 1, .timeout = 40.0, .cache_dir = cache, .max_age_s = CACHE_MAX_AGE_S, .log = {}});
      ADD_FAILURE() << c.fault;
    } catch (const FetchError& error) {
      EXPECT_THAT(error.what(), HasSubstr(odd.url("/m6/api/interpreter") + c.remembered)) << c.fault;
    }
    EXPECT_EQ(odd.requests().size(), 7u);
  }
}

TEST(CutShort, RemarksThatMeanTheServerStoppedEarly) {
  const struct {
    nlohmann::json answer;
    std::optional<std::string> remark;
  } cases[] = {
      {{{"remark", "runtime error: Query timed out in \"query\" at line 3 after 26 seconds."}},
       "runtime error: Query timed out in \"query\" at line 3 after 26 seconds."},
      {{{"remark", "  Runtime Error: Query ran OUT OF MEMORY  "}}, "Runtime Error: Query ran OUT OF MEMORY"},
      {{{"remark", "TIMEOUT"}}, "TIMEOUT"},
      {{{"remark", "the answer timed out"}}, "the answer timed out"},
      {{{"remark", "runtime remark: all fine"}}, std::nullopt},
      {{{"remark", 42}}, std::nullopt},
      {{{"elements", nlohmann::json::array()}}, std::nullopt},
      {nlohmann::json::array(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_short(c.answer), c.remark) << c.answer;
}

TEST(AnswerCache, NameIsTheSha1PrefixOfTheQuery) {
  // From Python: hashlib.sha1(q.encode()).hexdigest()[:16]
  EXPECT_EQ(cache_entry_name(BUS_QUERY), "9c1106aa2825cbee.json");
  // The two bytes are the UTF-8 form of ü, so the hash is taken over bytes and not characters. The
  // literal is split because b and e are hex digits and would otherwise be read as part of the
  // \xbc escape.
  EXPECT_EQ(cache_entry_name("\xc3\xbc"
                             "ber"),
            "fcd10c8088744aa9.json");
}

TEST(AnswerCache, FolderFollowsLocalAppDataElseHome) {
  // Both variables must be set before the test runs, because getenv returns null for a missing one
  // and a std::string can't be built from null.
  const std::string local = std::getenv("LOCALAPPDATA");
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(overpass_cache_dir(), std::filesystem::path(local) / "Quembra" / "cache" / "osm");
  // An empty LOCALAPPDATA has to count as unset; taken literally, it would give a path relative to
  // the working directory.
  for (const bool set_empty : {true, false}) {
    if (set_empty) setenv("LOCALAPPDATA", "", 1);
    else unsetenv("LOCALAPPDATA");
    EXPECT_EQ(overpass_cache_dir(), std::filesystem::path(home) / ".quembra" / "Quembra" / "cache" / "osm");
  }
  // The environment belongs to the whole process, so the old value is put back for the tests that
  // run afterwards.
  setenv("LOCALAPPDATA", local.c_str(), 1);
}

TEST(AnswerCache, UnwritableFolderCostsOnlyTheCaching) {
  Fixture fixture({.data = site_fixture::data_set("sampleville"), .expected_key = {}, .tls = false});
  const Http http(settings_for(fixture));
  // A regular file stands where the cache folder's parent should be, so creating the folder fails
  // whatever the user's rights. The process id keeps parallel runs from sharing the name.
  const auto blocker = std::filesystem::temp_directory_path() / ("overpass-blocker-" + std::to_string(getpid()));
  std::ofstream(blocker) << "a file where the folder should be";
  const OverpassOptions options{
      .rounds = 2, .timeout = 40.0, .cache_dir = blocker / "osm", .max_age_s = CACHE_MAX_AGE_S, .log = {}};
  // The answer must arrive even though storing it fails: the cache is a convenience and not a
  // condition for success.
  EXPECT_EQ(overpass(http, BUS_QUERY, options).at("elements").size(), 2u);
  std::filesystem::remove(blocker);
}

TEST(AnswerCache, AWriteKilledBeforeItsRenameLeavesTheOldEntryReadable) {
  std::string pattern = (std::filesystem::temp_directory_path() / "overpass-kill-XXXXXX").string();
  const std::filesystem::path cache = mkdtemp(pattern.data());
  // The old entry is written before the fork, so the child attacks a file that is already
  // complete.
  ASSERT_TRUE(write_cache_entry(cache, BUS_QUERY, R"({"elements": [{"id": 1}]})"));
  const pid_t child = fork();
  if (child == 0) {
    // The file-size limit kills the writer (SIGXFSZ) part-way through the new entry.
    const rlimit limit{4096, 4096};
    // Growing a file beyond 4096 bytes raises SIGXFSZ, whose default action ends the process. The
    // new entry holds 1 << 20 = 1048576 spaces, so the writer dies long before it is finished. The
    // limit applies to the child only.
    setrlimit(RLIMIT_FSIZE, &limit);
    write_cache_entry(cache, BUS_QUERY, "{\"elements\": [" + std::string(1 << 20, ' ') + "]}");
    // Reached only if the limit did not kill the child. _exit leaves without running the parent's
    // exit handlers or the rest of the tests a second time, and the normal exit then fails
    // WIFSIGNALED below.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  // Reading id 1 shows that the new text never went into the entry's own file. Writing in place
  // would have left a torn entry here, so the rename has to remain the last step of
  // write_cache_entry.
  const auto entry = read_cache_entry(cache, BUS_QUERY, CACHE_MAX_AGE_S);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->at("elements").at(0).at("id"), 1);
  std::filesystem::remove_all(cache);
}

}  // namespace
}  // namespace quembra::site
