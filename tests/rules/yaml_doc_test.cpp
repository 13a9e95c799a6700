/*
 * Fixes what yaml::parse makes of a text: the type and value of each scalar under the YAML 1.1
 * rules, the handling of merge keys and aliases, and the errors with their positions. The result
 * is a tree of nodes in which a mapping keeps its entries as an ordered list of key and value
 * pairs. Limits on expansion and depth are tested as well, and so is the null result for a stream
 * with no document.
 */
#include "rules/yaml_doc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quembra::rules::yaml {
namespace {

// The value of `v` in the document "v: {scalar}".
NodePtr scalar_of(const std::string& scalar) {
  const NodePtr root = parse("v: " + scalar + "\n");
  // The first entry's value is returned by itself and stays usable after the root is gone.
  return root->entries.at(0).second;
}

// Colons make base-60 numbers: 190:20:30 is 190 * 3600 + 20 * 60 + 30 = 685230, and 1:30.5 is 60 +
// 30.5 = 90.5. A leading 0 means octal, so 017 is 1 * 8 + 7 = 15.
TEST(YamlTyping, PlainScalarsFollowYaml11) {
  // Near misses stay text: 08 has a digit octal lacks, 1e5 has no decimal point, and 2024-5-1
  // lacks the two-digit month and day. Quotes, !!str and a lone ! also keep a value as text, while
  // an explicit !!int or !!bool converts even a quoted one.
  const struct {
    const char* text;
    Type type;
    double number;  // INT and FLOAT values; BOOL as 0 or 1
  } cases[] = {
      {"15:00", Type::INT, 900},
      {"190:20:30", Type::INT, 685230},
      {"09:00", Type::STR, 0},
      {"1:30.5", Type::FLOAT, 90.5},
      {"10", Type::INT, 10},
      {"-17", Type::INT, -17},
      {"1_000", Type::INT, 1000},
      {"017", Type::INT, 15},
      {"0x1F", Type::INT, 31},
      {"0b101", Type::INT, 5},
      {"08", Type::STR, 0},
      {"10.0", Type::FLOAT, 10},
      {"1.0e+5", Type::FLOAT, 1e5},
      {"1e5", Type::STR, 0},
      {".5", Type::FLOAT, 0.5},
      {"-.inf", Type::FLOAT, -INFINITY},
      {".NaN", Type::FLOAT, NAN},
      {"yes", Type::BOOL, 1},
      {"No", Type::BOOL, 0},
      {"ON", Type::BOOL, 1},
      {"off", Type::BOOL, 0},
      {"True", Type::BOOL, 1},
      {"y", Type::STR, 0},
      {"~", Type::NUL, 0},
      {"null", Type::NUL, 0},
      {"", Type::NUL, 0},
      {"2024-05-01", Type::TIMESTAMP, 0},
      {"2001-12-14t21:59:43.10-05:00", Type::TIMESTAMP, 0},
      {"2001-12-14 21:59:43.10 Z", Type::TIMESTAMP, 0},
      {"2024-5-1", Type::STR, 0},
      {"'15:00'", Type::STR, 0},
      {"\"yes\"", Type::STR, 0},
      {"!!str 15:00", Type::STR, 0},
      {"! 15:00", Type::STR, 0},
      {"!!int '42'", Type::INT, 42},
      {"!!float 10", Type::FLOAT, 10},
      {"!!bool 'off'", Type::BOOL, 0},
  };
  for (const auto& c : cases) {
    const NodePtr node = scalar_of(c.text);
    EXPECT_EQ(node->type, c.type) << c.text << " read as " << type_name(node->type);
    // Whole numbers carry their value in real as well as in integer, so both types are checked
    // here. For text, null and timestamps only the type is compared, and the 0 in the table is a
    // filler.
    if (c.type == Type::INT || c.type == Type::FLOAT) {
      // NaN is unequal even to itself, so EXPECT_EQ could not succeed for it.
      if (std::isnan(c.number)) {
        EXPECT_TRUE(std::isnan(node->real)) << c.text;
      } else {
        EXPECT_EQ(node->real, c.number) << c.text;
      }
    }
    if (c.type == Type::INT) {
      EXPECT_EQ(node->integer, static_cast<std::int64_t>(c.number)) << c.text;
    }
    if (c.type == Type::BOOL) {
      EXPECT_EQ(node->boolean, c.number == 1) << c.text;
    }
  }
}

TEST(YamlTyping, WholeNumbersBeyond64Bits) {
  // Twenty digits exceed a signed 64-bit integer. The node is still a whole number, but int_fits
  // is false and only real, an approximation, carries the value. Code that reads integer has to
  // look at int_fits first.
  const NodePtr big = scalar_of("99999999999999999999");
  EXPECT_EQ(big->type, Type::INT);
  EXPECT_FALSE(big->int_fits);
  EXPECT_DOUBLE_EQ(big->real, 1e20);
  // The lowest value is the edge case: its magnitude, 2^63, does not fit a signed 64-bit integer,
  // so it cannot be read as a positive number and negated afterwards.
  const NodePtr lowest = scalar_of("-9223372036854775808");
  EXPECT_TRUE(lowest->int_fits);
  EXPECT_EQ(lowest->integer, INT64_MIN);
}

TEST(YamlDocument, RefusalsNameTheFault) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a: 1\na: 2\n", "found duplicate key 'a' at line 2, column 1 (first at line 1, column 1)"},
      {"1: x\n1.0: y\n", "found duplicate key '1.0' at line 2, column 1 (first at line 1, column 1)"},
      {"a: *nowhere\n", "found undefined alias 'nowhere' at line 1, column 4"},
      {"a: &x 1\nb: &x 2\n", "found duplicate anchor 'x' at line 2, column 4"},
      {"a: !!bool maybe\n", "cannot read 'maybe' as a boolean at line 1, column 4"},
      {"a: !!int 12x\n", "cannot read '12x' as a whole number at line 1, column 4"},
      {"a: !shell rm\n", "could not determine a constructor for the tag '!shell' at line 1, column 4"},
      {"? [a, b]\n: c\n", "found a sequence as a mapping key at line 1, column 3; keys must be plain values"},
      {"a: 1\n---\nb: 2\n", "expected a single document in the stream, but found another document at line 2, column 1"},
      {"x:\n  <<: 1\n",
       "expected a mapping or a list of mappings for merging at line 2, column 7, but found a whole number"},
      {"base: &b [1]\nx:\n  <<: *b\n",
       "expected a mapping or a list of mappings for merging at line 1, column 7, but found a whole number"},
  };
  for (const auto& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const YamlError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

TEST(YamlDocument, MergeKeysAndSharedAliases) {
  const NodePtr root = parse(
      "base: &b {a: 1, b: 2}\n"
      "more: &m {c: 3}\n"
      "x:\n  <<: [*b, *m]\n  b: 20\n");
  const Node& x = *root->entries.at(2).second;
  ASSERT_EQ(x.entries.size(), 3u);
  std::string keys;
  for (const auto& [k, v] : x.entries) keys += k->source + "=" + v->source + " ";
  // Merged entries come first, in the order of the merge list, and the mapping's own keys follow.
  // The own b replaces the merged one, so there is one b, with 20, at the end.
  EXPECT_EQ(keys, "a=1 c=3 b=20 ");
  // An alias shares the anchored node rather than copying it.
  EXPECT_EQ(x.entries.at(0).second.get(), root->entries.at(0).second->entries.at(0).second.get());
}

TEST(YamlDocument, BoundsAliasExpansionAndNesting) {
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  // Each of the lists b to i names the one before it ten times. List a holds 10 scalars and b
  // stands for 100, so i stands for 10^9, out of a text of a few hundred bytes.
  for (char c = 'b'; c <= 'i'; ++c) {
    const char p = static_cast<char>(c - 1);
    bomb += std::string(1, c) + ": &" + c + " [";
    for (int k = 0; k < 10; ++k) bomb += std::string(k ? ", *" : "*") + p;
    bomb += "]\n";
  }
  EXPECT_THROW(parse(bomb), YamlError);
  // The brackets are balanced, so depth is the one thing that can be refused. One level beyond the
  // limit must fail and one below it must pass.
  const std::string deep = std::string(MAX_DEPTH + 1, '[') + std::string(MAX_DEPTH + 1, ']');
  EXPECT_THROW(parse(deep), YamlError);
  EXPECT_NO_THROW(parse(std::string(MAX_DEPTH - 1, '[') + std::string(MAX_DEPTH - 1, ']')));
}

TEST(YamlDocument, EmptyStreamHasNoDocument) {
  // A null pointer means there was no document at all, whereas a bare "---" opens a document whose
  // content is a null node. Callers must test the pointer before they read the type.
  EXPECT_EQ(parse(""), nullptr);
  EXPECT_EQ(parse("# only a comment\n"), nullptr);
  EXPECT_EQ(parse("---\n")->type, Type::NUL);
  // A byte-order mark is no content; CR LF line ends are line ends.
  EXPECT_EQ(parse("\xEF\xBB\xBF"
                  "a: 1\r\nb: 2\r\n")
                ->entries.size(),
            2u);
}

}  // namespace
}  // namespace quembra::rules::yaml
