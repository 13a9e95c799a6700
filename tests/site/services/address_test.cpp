/*
 * Checks how a typed address is split into numbers, street and locality, and how house numbers are
 * widened and matched against register entries. The functions are called directly on short tables
 * of text, with no server or shared state. Ranges tie the tests together: a typed range must parse
 * to the same list that expand_numbers gives, and covers must accept the numbers in it.
 */
#include "site/services/address.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quembra::site {
namespace {

using Strings = std::vector<std::string>;

TEST(ParseAddress, Quirks) {
  const struct {
    const char* typed;
    Strings numbers;
    const char* street;
    const char* locality;
  } cases[] = {
      {"5/212 Smith St, Sampleville NSW 2000", {"212"}, "SMITH STREET", "SAMPLEVILLE"},
      {"Unit 3, 10 Smith St", {"10"}, "SMITH STREET", ""},
      // The unit's word ends at the "/": a greedy word would swallow the 10.
      {"UNIT 3/10 SMITH ST", {"10"}, "SMITH STREET", ""},
      {"Shop 2/ 14 Example Street Sampleville", {"14"}, "EXAMPLE STREET", "SAMPLEVILLE"},
      {"212-218 Smith Street", {"212", "214", "216", "218", "212-218"}, "SMITH STREET", ""},
      {"10 12", {"10"}, "12", ""},
      {"12 THE BOULEVARDE", {"12"}, "THE BOULEVARDE", ""},
      // Every word is matched, the locality's too: ST ends the street.
      {"3 King Rd St Marys", {"3"}, "KING ROAD STREET", "MARYS"},
      {"134 136 Sample St Otherton Australia", {"134", "136"}, "SAMPLE STREET", "OTHERTON"},
      {"1234 Long Road Otherton 2999", {"1234"}, "LONG ROAD", "OTHERTON"},
      {"12 O'Connell St", {"12"}, "O'CONNELL STREET", ""},
  };
  for (const auto& c : cases) {
    const ParsedAddress parsed = parse_address(c.typed);
    EXPECT_EQ(parsed.numbers(), c.numbers) << c.typed;
    EXPECT_EQ(parsed.street(), c.street) << c.typed;
    EXPECT_EQ(parsed.locality(), c.locality) << c.typed;
  }
}

TEST(ParseAddress, RefusesWithoutNumberOrStreet) {
  // "NSW 2000" has digits, but a postcode does not count as a house number.
  for (const char* typed : {"12", "Smith Street", "", "NSW 2000"}) {
    try {
      parse_address(typed);
      // FAIL returns from the test, so the inputs after the first one that parses are not tried.
      FAIL() << typed << " parsed";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("Cannot parse address: \"") + typed + "\" -- use e.g. \"12 Example St, Sampleville NSW\"");
    }
  }
}

// Ends of equal parity step by 2, mixed ones by 1. A reversed range counts upwards but keeps its
// typed text, the 214 already inside it is not repeated, and the letters of 5A-7B are dropped from
// the single numbers.
TEST(ExpandNumbers, RangesStepByParity) {
  EXPECT_EQ(expand_numbers({"212-218"}), (Strings{"212", "214", "216", "218", "212-218"}));
  EXPECT_EQ(expand_numbers({"1-4"}), (Strings{"1", "2", "3", "4", "1-4"}));
  EXPECT_EQ(expand_numbers({"218-212", "214", "7A"}), (Strings{"212", "214", "216", "218", "218-212", "7A"}));
  EXPECT_EQ(expand_numbers({"5A-7B"}), (Strings{"5", "7", "5A-7B"}));
}

// A lettered entry covers its plain number, but a lettered number is not found inside a list. A
// unit entry such as 3/134 covers nothing here, not even itself.
TEST(Covers, RegisterEntries) {
  const struct {
    const char* entry;
    const char* want;
    bool covered;
  } cases[] = {
      {"134, 136, 136A, 138", "136", true},
      {"134, 136, 136A, 138", "138", true},
      {"134, 136, 136A, 138", "135", false},
      {"134, 136, 136A, 138", "136A", false},
      {"136A", "136A", true},
      {"136A", "136", true},
      {"3/134", "134", false},
      {"3/134", "3/134", false},
      {"212-218", "214", true},
      {"212-218", "215", false},
      {"212-218", "218", true},
      {"212-218", "220", false},
      {"1-4", "3", true},
      {"1-4", "4", true},
      {"212-218", "212-218", true},
      {"12", "1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(covers(c.entry, c.want), c.covered) << c.entry << " / " << c.want;
}

// An open "7%" would also match 70 and 712, so short numbers must be followed by a space or a
// hyphen.
TEST(Anchors, ShortNumbersGetTwoPatterns) {
  EXPECT_EQ(anchors("7"), (Strings{"7 %", "7-%"}));
  EXPECT_EQ(anchors("12"), (Strings{"12 %", "12-%"}));
  EXPECT_EQ(anchors("212"), (Strings{"212%"}));
  EXPECT_EQ(anchors("12A"), (Strings{"12A%"}));
}

}  // namespace
}  // namespace quembra::site
