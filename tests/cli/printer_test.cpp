#include <gtest/gtest.h>

#include <sstream>

#include "cli/frame.hpp"
#include "cli/printer.hpp"

namespace quembra::cli {
namespace {

struct Captured {
  std::ostringstream out;
  std::ostringstream err;
  Printer printer{out, err, false, false};
};

TEST(SayOnce, ARepeatedRefusalCostsOneFixedLineEachTime) {
  Captured run;
  run.printer.say_once("  Archicad refused the 9AM drawing.");
  run.printer.say_once("  Archicad refused the 9AM drawing.");
  run.printer.say_once("  Archicad refused the 9AM drawing.");
  run.printer.say_once("  Archicad refused the legend.");
  EXPECT_EQ(run.err.str(),
            "  Archicad refused the 9AM drawing.\n"
            "  the same disagreement refused this drawing too\n"
            "  the same disagreement refused this drawing too\n"
            "  Archicad refused the legend.\n");
  EXPECT_EQ(run.out.str(), "");
}

TEST(Printer, StylesOnlyWhereColourIsWanted) {
  std::ostringstream out;
  std::ostringstream err;
  Printer coloured{out, err, true, false};
  coloured.notice("heads up");
  coloured.error("failed");
  coloured.line("");
  EXPECT_EQ(out.str(), "\x1b[1m\x1b[33mheads up\x1b[0m\n\n");
  EXPECT_EQ(err.str(), "failed\n");
}

TEST(Printer, ReplacesWhatIsNotUtf8) {
  EXPECT_EQ(printable("Caf\xc3\xa9"), "Caf\xc3\xa9");
  EXPECT_EQ(printable("Caf\xe9 K\xfc"), "Caf? K?");
  EXPECT_EQ(printable("\xe2\x82"), "??");          // cut short
  EXPECT_EQ(printable("\xc0\xaf"), "??");          // overlong
  EXPECT_EQ(printable("\xed\xa0\x80"), "???");     // a surrogate
  EXPECT_EQ(printable("\xf0\x9f\x8c\x9e"), "\xf0\x9f\x8c\x9e");
}

TEST(Frame, ClockTimes) {
  EXPECT_TRUE(contains_clock_time("14 | Solar Analysis.09:00 sun"));
  EXPECT_TRUE(contains_clock_time("at 9:30"));
  EXPECT_FALSE(contains_clock_time("Level 9: 3 units"));
  EXPECT_TRUE(is_clock_time("9:30"));
  EXPECT_TRUE(is_clock_time("12:00"));
  EXPECT_FALSE(is_clock_time("12:00 PM"));
  EXPECT_FALSE(is_clock_time("123:00"));
}

}  // namespace
}  // namespace quembra::cli
