/*
 * Checks a pool that runs fetches on several threads and hands back each result when it is taken.
 * An ordinary failure becomes a warning and the fallback value given at submission, while a stop
 * or a lack of memory is thrown to the taker. The tests hold fetches on a condition variable or an
 * atomic flag, so what is running at a given moment is set by the test and not by timing.
 */
#include "site/http/soft_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "site/http/fetch_error.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using test_support::eventually;

TEST(SoftPool, EightFetchesRunAtOnceAndNoMore) {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::atomic<int> running{0}, peak{0};
  std::vector<SoftFetch<int>> fetches;
  {
    SoftPool pool;
    for (int i = 0; i < 20; ++i)
      fetches.push_back(pool.submit(
          "fetch " + std::to_string(i),
          [&, i] {
            const int now = ++running;
            // Raises the peak to this count unless another thread has stored a higher one. A
            // failed exchange reloads seen: with now at 5 and seen at 3, a thread that stores 6 in
            // between makes seen 6, and the loop ends without lowering it.
            for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
            }
            std::unique_lock lock(mutex);
            // The predicate guards against spurious wake-ups and also lets the twelve later
            // fetches straight through, since they start after the one notification has been sent.
            released.wait(lock, [&] { return open; });
            --running;
            return i;
          },
          -1));
    ASSERT_TRUE(eventually([&] { return running.load() == 8; }));
    {
      // Setting the flag under the mutex closes the gap between a worker's check and its wait, in
      // which the notification could otherwise be missed.
      const std::lock_guard lock(mutex);
      open = true;
    }
    released.notify_all();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pool.take(fetches[i]), i);
    EXPECT_TRUE(pool.warnings().empty());
  }
  EXPECT_EQ(peak.load(), 8);
}

TEST(SoftPool, FailuresBecomeWarningsInTakeOrderAndFallBack) {
  std::vector<std::string> lines;
  SoftPool pool(Log([&](const std::string& line) { lines.push_back(line); }));
  auto first = pool.submit(
      "heritage", []() -> int { throw FetchError("<EPI>/0", "HTTP 400"); }, 0);
  auto second = pool.submit(
      "roads", []() -> std::vector<int> { throw std::invalid_argument("bad road"); }, std::vector<int>{});
  auto fine = pool.submit(
      "stations", [] { return 3; }, 0);
  // Results are taken out of submission order on purpose: the warnings must follow the order of
  // taking, so roads comes before heritage whichever thread failed first.
  EXPECT_TRUE(pool.take(second).empty());
  EXPECT_EQ(pool.take(fine), 3);
  EXPECT_EQ(pool.take(first), 0);
  EXPECT_EQ(pool.warnings(),
            (std::vector<std::string>{"roads failed: bad road", "heritage failed: <EPI>/0 -> HTTP 400"}));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"  WARN roads failed: bad road", "  WARN heritage failed: <EPI>/0 -> HTTP 400"}));
}

TEST(SoftPool, AStopIsNeverSoftAndClosingWaitsForTheRest) {
  // Both flags are declared outside the try block because the slow fetch uses them until the pool
  // has closed.
  std::atomic<bool> taking{false}, slow_ended{false};
  try {
    SoftPool pool;
    auto slow = pool.submit(
        "contours",
        [&] {
          // Still running when the stop is taken.
          while (!taking) std::this_thread::yield();
          slow_ended = true;
          return 1;
        },
        0);
    auto stopped = pool.submit(
        "zoning", []() -> int { throw core::Stopped("stopped"); }, 0);
    auto memory = pool.submit(
        "aerial", []() -> int { throw std::bad_alloc(); }, 0);
    EXPECT_THROW(pool.take(memory), std::bad_alloc);
    // This must come before the stop is taken. The exception destroys the pool, which waits for
    // the slow fetch, and that fetch spins until this flag is set.
    taking = true;
    pool.take(stopped);
    ADD_FAILURE() << "a stop was taken softly";
  } catch (const core::Stopped&) {
    // The pool closed on the way out: the slow fetch had ended by then.
    EXPECT_TRUE(slow_ended.load());
  }
}

}  // namespace
}  // namespace quembra::site
