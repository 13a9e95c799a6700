/*
 * Checks that decoding damaged UTF-8 and encoding code points both fall back to U+FFFD, the bytes
 * EF BF BD, instead of failing or dropping input.
 */
#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace quembra::core {
namespace {

TEST(Utf8Replacing, KeepsValidTextAndReplacesEachBadRunOnce) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // Some literals are split because a hex escape takes in every hex digit after it, so a following
  // b or c would become part of the byte.
  const Case cases[] = {
      {"Gr\xC3\xBCndst\xC3\xBC"
       "ck",
       "Gr\xC3\xBCndst\xC3\xBC"
       "ck"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},  // cut inside a sequence
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},                                                     // truncated three-byte form: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: both bytes bad
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_replacing(c.bytes), c.expected);
}

TEST(AppendUtf8, EncodesEveryLengthAndRefusesSurrogates) {
  std::string out;
  for (const char32_t cp : {U'A', U'\u00FC', U'\u20AC', U'\U0001F600'}) append_utf8(out, cp);
  // A surrogate has no valid encoding, so it adds a replacement character after the one to four
  // byte forms.
  append_utf8(out, 0xD800);
  EXPECT_EQ(out, "A\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quembra::core
