// A step's last word reaches the streams as the step used to print it: a
// failure alone and red on standard error, else the description and then the
// warnings in yellow.
#include <gtest/gtest.h>

#include <sstream>

#include "studies/commands/step_report.hpp"

namespace quembra::cli {
namespace {

TEST(StepReport, SaysTheFailureAloneElseTheDescriptionThenTheWarnings) {
  struct Case {
    const char* name;
    studies::StepReport report;
    bool complete;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"failure", studies::StepReport::failure_of("  no floor patch"), false, "", "\x1b[31m  no floor patch\x1b[0m\n"},
      {"silent failure", studies::StepReport(false), false, "", ""},
      {"drawn in part", studies::StepReport(false, "  2 of 3 drawn\n    zone A"), false, "  2 of 3 drawn\n    zone A\n",
       ""},
      {"drawn, with warnings", studies::StepReport(true, "  drawn", {"  left on the worksheet", "  open a plan"}), true,
       "  drawn\n\x1b[33m  left on the worksheet\x1b[0m\n\x1b[33m  open a plan\x1b[0m\n", ""},
      {"nothing to add", studies::StepReport(true), true, "", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    Printer printer{out, err, true, true};
    say(c.report, printer);
    EXPECT_EQ(c.report.complete(), c.complete) << c.name;
    EXPECT_EQ(out.str(), c.out) << c.name;
    EXPECT_EQ(err.str(), c.err) << c.name;
  }
}

}  // namespace
}  // namespace quembra::cli
