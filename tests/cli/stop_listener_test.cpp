#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/stop_listener.hpp"

namespace quembra::cli {
namespace {

// The stop state is process-wide and never cleared (a run asked to stop stays
// stopped), so each case runs in a child process of its own: it starts from no
// request, and no later test in this program inherits its stop. The child exits
// 0 when every check held, else names the first that failed on standard error.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "not so: %s\n", what);
  std::_Exit(1);
}

bool interrupts(std::string* message = nullptr) {
  try {
    check_stop();
    return false;
  } catch (const core::Stopped& stop) {
    if (message != nullptr) *message = stop.what();
    return true;
  }
}

class StopListener : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StopListener, EachRequestIsDeliveredOnceSoCleanUpsRunToTheEnd) {
  EXPECT_EXIT(
      {
        require(!stop_requested() && !interrupts(), "no stop before a request");
        request_stop();
        require(stop_requested(), "the request is seen");
        require(interrupts(), "the request is delivered");
        require(!interrupts(), "a clean-up calling in on the way out passes");
        request_stop();
        require(interrupts(), "asked again, it is delivered again");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(StopListener, ASignalBecomesAnInterruptNamingIt) {
  EXPECT_EXIT(
      {
        listen_for_stop();
        std::raise(SIGTERM);
        std::string message;
        require(interrupts(&message), "an interrupt after SIGTERM");
        require(message == "stopped by signal 15", "the interrupt reads \"stopped by signal 15\"");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quembra::cli
