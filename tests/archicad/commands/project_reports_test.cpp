// The numeric test, the apartment-layer heuristic and character-counted columns.
#include <gtest/gtest.h>

#include "archicad/commands/project_reports.hpp"

namespace quembra::cli::commands {
namespace {

TEST(ReportText, WhatReadsAsANumber) {
  struct Case {
    const char* value;
    bool numeric;
  };
  // Accepted forms are trimmed decimals with an optional sign and exponent, the words inf,
  // infinity and nan in any case, and the array placeholder. A decimal comma, hex, or an exponent
  // without digits on both sides of the e counts as text.
  for (const Case& c : std::vector<Case>{{"3", true},
                                         {" -2.5 ", true},
                                         {"+1e-3", true},
                                         {".5", true},
                                         {"5.", true},
                                         {"INF", true},
                                         {"-Infinity", true},
                                         {"nan", true},
                                         {"<array of 4>", true},
                                         {"", false},
                                         {"1,5", false},
                                         {"0x10", false},
                                         {"e5", false},
                                         {"1e", false},
                                         {"infinit", false},
                                         {"L/D", false}}) {
    EXPECT_EQ(looks_numeric(c.value), c.numeric) << c.value;
  }
}

TEST(ReportText, CandidateLayersAndCharacterColumns) {
  // Case and the spaces around the bar don't matter, but the dot straight after Zone does, which
  // is why Zones fails.
  EXPECT_TRUE(is_candidate_layer("06 | Zone.Units"));
  EXPECT_TRUE(is_candidate_layer(" 06|ZONE. A"));
  EXPECT_FALSE(is_candidate_layer("06 | Zones"));
  EXPECT_FALSE(is_candidate_layer("16 | Zone.A"));
  // The accented letter is two bytes but one character: four characters padded to six need two
  // spaces, where a byte count would add one.
  EXPECT_EQ(left("Caf\xc3\xa9", 6), "Caf\xc3\xa9  ");
  EXPECT_EQ(right("42", 5), "   42");
  // Text wider than the column comes back whole rather than cut.
  EXPECT_EQ(right("123456", 5), "123456");
}

}  // namespace
}  // namespace quembra::cli::commands
