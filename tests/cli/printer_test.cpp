/*
 * Checks what Printer writes to its two streams and how printable() replaces bytes that are not
 * UTF-8, using string streams so that the output can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "captured_printer.hpp"
#include "cli/printer.hpp"

namespace quembra::cli {
namespace {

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
  // Styling is set for each stream on its own: out is styled and err is not. An empty line gets no
  // codes even on the styled stream.
  Printer coloured{out, err, true, false};
  coloured.notice("heads up");
  coloured.error("failed");
  coloured.line("");
  EXPECT_EQ(out.str(), "\x1b[1m\x1b[33mheads up\x1b[0m\n\n");
  EXPECT_EQ(err.str(), "failed\n");
}

TEST(Printer, ReplacesWhatIsNotUtf8) {
  EXPECT_EQ(printable("Caf\xc3\xa9"), "Caf\xc3\xa9");
  // Each bad byte becomes one question mark, so two stray bytes give two and a surrogate's three
  // bytes give three.
  EXPECT_EQ(printable("Caf\xe9 K\xfc"), "Caf? K?");
  EXPECT_EQ(printable("\xe2\x82"), "??");       // cut short
  EXPECT_EQ(printable("\xc0\xaf"), "??");       // overlong
  EXPECT_EQ(printable("\xed\xa0\x80"), "???");  // a surrogate
  EXPECT_EQ(printable("\xf0\x9f\x8c\x9e"), "\xf0\x9f\x8c\x9e");
}

}  // namespace
}  // namespace quembra::cli
