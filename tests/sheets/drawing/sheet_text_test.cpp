/*
 * Checks how label text is sized and broken for a drawing: measured in ground metres, wrapped to a
 * short line, and split to fit a credit field. Widths and heights are estimates from character and
 * line counts, so the expected values are plain products. Each test calls free functions on
 * literal strings and needs no project.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheets/drawing/sheet_text.hpp"

namespace quembra::sheets {
namespace {

TEST(SheetText, WidthsCountCharactersOfTheLongestLine) {
  const Drawing d(1000, std::string{SITE_WORD});  // a paper millimetre is a ground metre
  EXPECT_DOUBLE_EQ(text_width_m(d, "KING ST", 3.0), 7 * 3.0 * 0.6);
  EXPECT_DOUBLE_EQ(text_width_m(d, "ÉCOLE", 3.0), text_width_m(d, "ECOLE", 3.0));  // code points, not bytes
  // Only the longest line sets the width: ABCD gives 4 x 2.0 x 0.6 = 4.8 m, while the height
  // counts all three lines, 9 m.
  EXPECT_DOUBLE_EQ(text_width_m(d, "AB\nABCD\nA", 2.0), 4 * 2.0 * 0.6);
  EXPECT_DOUBLE_EQ(text_height_m(d, "AB\nABCD\nA", 2.0), 3 * 2.0 * 1.5);
  // Empty text still stands one line high.
  EXPECT_DOUBLE_EQ(text_height_m(d, "", 2.0), 2.0 * 1.5);
}

TEST(SheetText, WrappedKeepsLinesWithinFourteenCharacters) {
  struct Case {
    const char* label;
    const char* lines;
  };
  // A line may be exactly 14 long, as Conservatorium is; "St Marys Public" would be 15, so Public
  // moves down.
  const Case cases[] = {
      {"Westmead Hospital", "Westmead\nHospital"},
      {"St Marys Public School", "St Marys\nPublic School"},
      {"Parramatta", "Parramatta"},
      {"A Conservatorium Of Music", "A\nConservatorium\nOf Music"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapped(c.label), c.lines) << c.label;
}

TEST(SheetText, CreditLinesBreakAtBlanksToTheFieldsWidth) {
  std::string credit;
  for (int i = 0; i < 200; ++i) credit += (i ? " " : "") + std::string("word") + std::to_string(i % 10);
  const std::vector<std::string> wide = credit_lines(credit, 690.0);  // 627 characters a line
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_LE(wide[0].size(), 627u);
  // One more word with its blank takes 6 characters, so the first line is as full as it can be:
  // 104 words make 623.
  EXPECT_GT(wide[0].size() + 6, 627u);
  EXPECT_EQ(wide[0] + " " + wide[1], credit);
  for (const std::string& line : credit_lines(credit, 10.0)) EXPECT_LE(line.size(), 40u);  // at least 40
  // A word longer than the line is cut at the width, 90 into 40, 40 and 10.
  EXPECT_EQ(credit_lines(std::string(90, 'x'), 10.0),
            (std::vector<std::string>{std::string(40, 'x'), std::string(40, 'x'), std::string(10, 'x')}));
  EXPECT_TRUE(credit_lines("", 690.0).empty());
}

}  // namespace
}  // namespace quembra::sheets
