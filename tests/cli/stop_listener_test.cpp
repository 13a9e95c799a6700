#include <gtest/gtest.h>

#include <csignal>

#include "cli/stop_listener.hpp"

namespace quembra::cli {
namespace {

// The stop state is process-wide and never cleared, so each test first takes
// whatever request an earlier test in the same process left undelivered.
void drain() {
  try {
    check_stop();
  } catch (const Interrupted&) {
  }
}

TEST(StopListener, EachRequestIsDeliveredOnceSoCleanUpsRunToTheEnd) {
  drain();
  EXPECT_NO_THROW(check_stop());
  request_stop();
  EXPECT_TRUE(stop_requested());
  EXPECT_THROW(check_stop(), Interrupted);
  EXPECT_NO_THROW(check_stop());  // a clean-up calling in on the way out
  request_stop();                 // asked again: delivered again
  EXPECT_THROW(check_stop(), Interrupted);
}

TEST(StopListener, ASignalBecomesAnInterruptNamingIt) {
  drain();
  listen_for_stop();
  std::raise(SIGTERM);
  try {
    check_stop();
    FAIL() << "no interrupt after SIGTERM";
  } catch (const Interrupted& stop) {
    EXPECT_STREQ(stop.what(), "stopped by signal 15");
  }
}

}  // namespace
}  // namespace quembra::cli
