/*
 * Checks the nesting limit of 512 at three points: the scan of raw text, the walk of a parsed
 * value, and the cut that trims text so it can still be parsed. Generated documents hold the scan
 * and the walk to the depth they were built with. The last two tests drive read_json, which joins
 * the depth check with refusals for broken text and for anything after the document.
 */
#include "io/json_depth.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json_generator.hpp"

namespace quembra::io {
namespace {

using testing_json::FUZZ_SEED;
using testing_json::JsonGenerator;

TEST(JsonDepth, BracketsCountOnlyOutsideStrings) {
  const std::string at_limit = std::string(JSON_DEPTH_LIMIT, '[') + std::string(JSON_DEPTH_LIMIT, ']');
  // One level short of the limit, since the case that uses it adds an outer array: 1 + 511 = 512,
  // still allowed.
  const std::string inner = std::string(JSON_DEPTH_LIMIT - 1, '[') + std::string(JSON_DEPTH_LIMIT - 1, ']');
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> too_deep_at;
  };
  // The expected value is the offset of the first bracket too many. In "one past it" the brackets
  // open at offsets 0 to 512, and the one at 512 is the 513th. Surplus closing brackets must not
  // upset the count for the openers that follow them.
  const Case cases[] = {
      {"scalar", "5", std::nullopt},
      {"at the limit", at_limit, std::nullopt},
      {"one past it", "[" + at_limit + "]", JSON_DEPTH_LIMIT},
      {"brackets in a string", "[\"" + std::string(1000, '[') + "\"]", std::nullopt},
      {"an escaped quote keeps the string open", R"(["\"[[[[",)" + inner + "]", std::nullopt},
      {"closing brackets first", std::string(1000, ']') + at_limit, std::nullopt},
      {"not JSON at all, but deep", std::string(100000, '{'), JSON_DEPTH_LIMIT},
  };
  for (const Case& c : cases) EXPECT_EQ(json_too_deep_at(c.text), c.too_deep_at) << c.name;
  EXPECT_EQ(json_depth_refusal(), "nested deeper than 512 levels");
}

// The text's scan and the parsed value's walk agree on every generated document,
// and a document past the limit parses and is destroyed without recursion.
TEST(JsonDepth, TheTextAndTheValueAgreeOnGeneratedDocuments) {
  // One generator feeds both loops and the wide document, so changing a round count changes what
  // later steps draw.
  JsonGenerator generate{FUZZ_SEED};
  for (int round = 0; round < 60; ++round) {
    const std::size_t levels = generate.depth();
    const std::string text = generate.nested(levels);
    const auto value = nlohmann::json::parse(text);
    const bool deep = levels > JSON_DEPTH_LIMIT;
    EXPECT_EQ(json_too_deep_at(text).has_value(), deep) << levels;
    EXPECT_EQ(json_too_deep(value), deep) << levels;
  }
  // Cut at the limit, a document reads whatever its depth, and only what was
  // too deep is marked.
  for (int round = 0; round < 30; ++round) {
    const std::size_t levels = generate.depth();
    const auto value = nlohmann::ordered_json::parse(json_cut_to_depth("[1," + generate.nested(levels) + ",2]"));
    ASSERT_EQ(value.size(), 3u) << levels;
    EXPECT_EQ(value[2], 2) << levels;
    // The outer array adds a level, so 512 generated levels already make 513. What was cut no
    // longer has that depth, so the answer has to come from the mark left in its place.
    EXPECT_EQ(json_too_deep(value[1]), levels + 1 > JSON_DEPTH_LIMIT) << levels;
  }
  // 513 arrays go in and 512 come out, the innermost one, with its 1, replaced by the marker
  // string.
  EXPECT_EQ(
      json_cut_to_depth("[" + std::string(JSON_DEPTH_LIMIT, '[') + "1" + std::string(JSON_DEPTH_LIMIT, ']') + "]"),
      "[" + std::string(JSON_DEPTH_LIMIT - 1, '[') + R"("\u0001nested too deep")" +
          std::string(JSON_DEPTH_LIMIT - 1, ']') + "]");
  // Members are at most three deep inside one array, so the depth never passes 4 however many
  // brackets the text holds.
  const std::string wide = generate.wide(20000);
  EXPECT_FALSE(json_too_deep_at(wide));
  EXPECT_FALSE(json_too_deep(nlohmann::json::parse(wide)));
}

// One document and whitespace is read; whatever else follows it is refused at
// its line, a NUL byte (where the parser would stop as at the end) included;
// text that holds no document is the parser's error, not a trailing one.
TEST(JsonRead, RefusesAnythingButWhitespaceAfterTheDocument) {
  using Kind = JsonRefusal::Kind;
  struct Case {
    const char* name;
    std::string text;
    std::optional<Kind> refused;  // none: read
    std::size_t line;
    std::string what;
  };
  // Built by count, since "\0" as a C string would be empty.
  const std::string NUL(1, '\0');
  const Case cases[] = {
      {"whitespace after", "{\"a\": 1}\n\t \r\n", std::nullopt, 0, ""},
      {"whitespace around a scalar", "  5 \n", std::nullopt, 0, ""},
      {"NUL after", "{\"a\": 1}\n" + NUL, Kind::trailing, 2,
       "a NUL byte follows the JSON document at line 2; nothing but whitespace may follow it"},
      {"NUL then more", "[1,\n2]" + NUL + "{\"b\": 2}", Kind::trailing, 2,
       "a NUL byte follows the JSON document at line 2; nothing but whitespace may follow it"},
      {"NUL after a scalar", "true" + NUL, Kind::trailing, 1,
       "a NUL byte follows the JSON document at line 1; nothing but whitespace may follow it"},
      {"a second document", "{\"a\": 1}\n{\"a\": 2}", Kind::trailing, 2,
       "a second document follows the JSON document at line 2; nothing but whitespace may follow it"},
      {"a second array", "[] []", Kind::trailing, 1,
       "a second document follows the JSON document at line 1; nothing but whitespace may follow it"},
      {"garbage", "{\"a\": \"}\"} x", Kind::trailing, 1,
       "more text follows the JSON document at line 1; nothing but whitespace may follow it"},
      {"a second number", "1 2", Kind::trailing, 1,
       "more text follows the JSON document at line 1; nothing but whitespace may follow it"},
      {"NUL inside a string", "{\"a\": \"x" + NUL + "\"}", Kind::not_json, 1, ""},
      {"NUL before the document", NUL + "{}", Kind::not_json, 1, ""},
      {"a broken document, then more", "{\"a\": 1]\n}", Kind::not_json, 1, ""},
      {"empty", "", Kind::not_json, 1, ""},
      {"never closed", "{\"a\":\n[1,", Kind::not_json, 2, ""},
  };
  for (const Case& c : cases) {
    try {
      read_json<nlohmann::ordered_json>(c.text);
      EXPECT_FALSE(c.refused) << c.name << " was read";
    } catch (const JsonRefusal& refusal) {
      ASSERT_TRUE(c.refused) << c.name << ": " << refusal.what();
      EXPECT_EQ(refusal.kind(), *c.refused) << c.name << ": " << refusal.what();
      EXPECT_EQ(refusal.line(), c.line) << c.name;
      // An empty text means the wording is left open, as for the parser's own errors.
      if (!c.what.empty()) {
        EXPECT_EQ(refusal.what(), c.what) << c.name;
      }
    }
  }
}

TEST(JsonRead, RefusesOrCutsWhatIsTooDeepBeforeTheRest) {
  const std::string deep = "{\"a\":\n" + std::string(600, '[') + std::string(600, ']') + "}";
  try {
    // The trailing x would be refused by itself; the kind shows that depth is judged first.
    read_json<nlohmann::json>(deep + " x");
    ADD_FAILURE() << "read";
  } catch (const JsonRefusal& refusal) {
    EXPECT_EQ(refusal.kind(), JsonRefusal::Kind::too_deep);
    EXPECT_EQ(refusal.line(), 2u);
    EXPECT_EQ(refusal.what(), json_depth_refusal());
  }
  EXPECT_TRUE(json_too_deep(read_json<nlohmann::ordered_json>(deep, TooDeep::cut)["a"]));
  // Cutting forgives depth alone: the NUL after the document still throws.
  EXPECT_THROW(read_json<nlohmann::ordered_json>(deep + std::string(1, '\0'), TooDeep::cut), JsonRefusal);
}

}  // namespace
}  // namespace quembra::io
