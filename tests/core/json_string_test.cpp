#include "core/json_string.hpp"

#include <gtest/gtest.h>

namespace quembra::core {
namespace {

TEST(LoneSurrogates, AreReadAsTheReplacementCharacterAndNothingElseChanges) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"\ud800"})", R"({"name":"\ufffd"})"},
      {R"(["\uDFFF", "a\udbffb"])", R"(["\ufffd", "a\ufffdb"])"},
      {R"("\ud83c\udf1e")", R"("\ud83c\udf1e")"},              // a pair stays
      {R"("\ud800\ud83c\udf1e")", R"("\ufffd\ud83c\udf1e")"},  // a high before a pair
      {R"("\udf1e\ud83c")", R"("\ufffd\ufffd")"},              // the wrong way round
      {R"("\\ud800")", R"("\\ud800")"},                        // an escaped backslash, then text
      {R"("\u00e9\n\"\ud8")", R"("\u00e9\n\"\ud8")"},          // other escapes, a cut one
      {"plain text, no escapes", "plain text, no escapes"},
      {"ends in \\", "ends in \\"},
  };
  for (const auto& [text, read] : cases) EXPECT_EQ(lone_surrogates_replaced(text), read) << text;
}

}  // namespace
}  // namespace quembra::core
