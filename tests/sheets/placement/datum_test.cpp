/*
 * Checks how parse_datum reads the datum option: no value means the project's own level, the sea
 * names mean 0, and other text has to be a finite number of metres.
 */
#include "sheets/placement/datum.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quembra::sheets {
namespace {

TEST(ParseDatum, ProjectSeaOrMetres) {
  // An empty result and 0.0 are different answers: "project" gives the first, "0" and "sea" the
  // second. Case and extra spaces do not matter.
  const struct {
    std::optional<std::string_view> text;
    std::optional<double> datum;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"project", std::nullopt},
      {"  Project ", std::nullopt},
      {"Sea Level", 0.0},
      {"sea  level", 0.0},
      {"AHD", 0.0},
      {"sealevel", 0.0},
      {"0", 0.0},
      {"12.5", 12.5},
      {"-3", -3.0},
      {"+4", 4.0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_datum(c.text), c.datum) << c.text.value_or("(none)");
}

TEST(ParseDatum, AnythingElseNamesTheText) {
  // "12 m" starts with a number, and "nan" and "inf" are accepted by common number parsers, so
  // these need refusing explicitly.
  for (const char* text : {"twelve", "12 m", "nan", "inf"}) {
    try {
      parse_datum(text);
      FAIL() << text;
    } catch (const std::invalid_argument& refusal) {
      EXPECT_EQ(std::string(refusal.what()),
                std::string("--datum takes 'project', 'sea', or a number of metres. '") + text + "' is none of those.");
    }
  }
}

}  // namespace
}  // namespace quembra::sheets
