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
  const std::string inner = std::string(JSON_DEPTH_LIMIT - 1, '[') + std::string(JSON_DEPTH_LIMIT - 1, ']');
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> too_deep_at;
  };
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
    EXPECT_EQ(json_too_deep(value[1]), levels + 1 > JSON_DEPTH_LIMIT) << levels;
  }
  EXPECT_EQ(
      json_cut_to_depth("[" + std::string(JSON_DEPTH_LIMIT, '[') + "1" + std::string(JSON_DEPTH_LIMIT, ']') + "]"),
      "[" + std::string(JSON_DEPTH_LIMIT - 1, '[') + R"("\u0001nested too deep")" +
          std::string(JSON_DEPTH_LIMIT - 1, ']') + "]");
  const std::string wide = generate.wide(20000);
  EXPECT_FALSE(json_too_deep_at(wide));
  EXPECT_FALSE(json_too_deep(nlohmann::json::parse(wide)));
}

}  // namespace
}  // namespace quembra::io
