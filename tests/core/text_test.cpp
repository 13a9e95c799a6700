/*
 * Pins the exact text produced for strings, shapes and numbers, character for character. The
 * quoting functions share one rule for choosing quotes, and the number functions differ in how
 * many digits they keep and whether a whole number shows a decimal point. Rounding works on the
 * stored binary value, with ties going to the even digit.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quembra::core {
namespace {

// Double quotes are used only when the text holds a single quote and no double one; with both
// present, single quotes stay and the inner one is escaped. Valid UTF-8 beyond ASCII passes
// unchanged.
TEST(Quoted, PicksTheQuoteAndEscapes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Wohnen", "'Wohnen'"},
      {"it's", "\"it's\""},
      {"both ' and \"", "'both \\' and \"'"},
      {"back\\slash", "'back\\\\slash'"},
      {"line\nbreak\ttab", "'line\\nbreak\\ttab'"},
      {"\x01", "'\\x01'"},
      {"", "''"},
      {"f\xc3\xbcr", "'f\xc3\xbcr'"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted(c.in), c.out) << c.in;
}

TEST(Quoted, BytesShowEverythingOutsidePrintableAscii) {
  EXPECT_EQ(quoted_bytes("<p>\xc3\xa9\r\n\x7f'"), "\"<p>\\xc3\\xa9\\r\\n\\x7f'\"");
  EXPECT_EQ(quoted_bytes("plain"), "'plain'");
}

TEST(Quoted, Lists) {
  EXPECT_EQ(quoted_list({}), "[]");
  EXPECT_EQ(quoted_list({"a", "it's"}), "['a', \"it's\"]");
}

// Without the comma, one dimension would read as a plain number in brackets.
TEST(ShapeText, KeepsTheCommaOfOneDimension) {
  EXPECT_EQ(shape_text({4, 2}), "(4, 2)");
  EXPECT_EQ(shape_text({4}), "(4,)");
  EXPECT_EQ(shape_text({2, 3, 3}), "(2, 3, 3)");
}

// general keeps six significant digits, so 123456789 loses its tail. The other two keep as many
// digits as reading the same double back needs, and real_text adds .0 to whole numbers written
// without an exponent.
TEST(NumberForms, GeneralAndShortestRoundTrip) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* general_form;
    const char* real_form;
    const char* shortest_form;
  } cases[] = {
      {120.0, "120", "120.0", "120"},
      {1.5, "1.5", "1.5", "1.5"},
      {0.25, "0.25", "0.25", "0.25"},
      {-91.0, "-91", "-91.0", "-91"},
      {0.05, "0.05", "0.05", "0.05"},
      {1e-05, "1e-05", "1e-05", "1e-05"},
      {0.0001, "0.0001", "0.0001", "0.0001"},
      {1e16, "1e+16", "1e+16", "1e+16"},
      {9999999999999998.0, "1e+16", "9999999999999998.0", "9999999999999998"},
      {0.1 + 0.2, "0.3", "0.30000000000000004", "0.30000000000000004"},
      {123456789.0, "1.23457e+08", "123456789.0", "123456789"},
      {1234567.0, "1.23457e+06", "1234567.0", "1234567"},
      {0.0, "0", "0.0", "0"},
      {-0.0, "-0", "-0.0", "-0"},
      {inf, "inf", "inf", "inf"},
      {-inf, "-inf", "-inf", "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(general(c.value), c.general_form) << c.real_form;
    EXPECT_EQ(real_text(c.value), c.real_form) << c.real_form;
    EXPECT_EQ(shortest(c.value), c.shortest_form) << c.real_form;
  }
  EXPECT_EQ(real_text(std::nan("")), "nan");
}

// 2.675 is stored slightly below its decimal form. Multiplying by 100 first would round to exactly
// 267.5 and end as 2.68, so scaling before rounding fails this row.
TEST(Rounding, TiesToEvenOnTheExactBinaryValue) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.125, 2, "0.12"},  // exact tie, to even
      {0.375, 2, "0.38"},  // exact tie, to even
      {2.675, 2, "2.67"},  // binary value lies below the tie
      {2.5, 0, "2"},      {3.5, 0, "4"}, {-2.5, 0, "-2"}, {1.0 / 3.0, 3, "0.333"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_DOUBLE_EQ(round_to(c.value, c.decimals), std::strtod(c.text, nullptr)) << c.value;
  }
}

TEST(Rounding, Percent) {
  EXPECT_EQ(percent(0.7, 0), "70%");
  EXPECT_EQ(percent(0.15, 1), "15.0%");
  EXPECT_EQ(percent(0.6667, 1), "66.7%");
  // Half a percent is a tie and goes to the even 0.
  EXPECT_EQ(percent(0.005, 0), "0%");
}

// Rounding comes before grouping: -999.5 becomes -1000 first and only then needs a comma.
TEST(NumberForms, GroupedThousandsAndTuples) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0.0, 0, "0"},
      {999.0, 0, "999"},
      {1536.0, 0, "1,536"},
      {-1234567.25, 2, "-1,234,567.25"},
      {100000.0, 1, "100,000.0"},
      {-999.5, 0, "-1,000"},
  };
  for (const auto& c : cases) EXPECT_EQ(grouped(c.value, c.decimals), c.text) << c.value;
  const double xyz[] = {1.0, 0.0, -2.5};
  EXPECT_EQ(real_tuple(xyz), "(1.0, 0.0, -2.5)");
}

}  // namespace
}  // namespace quembra::core
