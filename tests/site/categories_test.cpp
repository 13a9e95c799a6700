/*
 * Pins down the pure rules that sort zones, building names and streets into map categories and
 * labels. The tests share no state: they call the functions with literal inputs, often as tables
 * of input and expected result, where an empty optional stands for no category or label.
 */
#include "site/categories.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quembra::site {
namespace {

using Opt = std::optional<std::string>;

TEST(Categories, EighteenInLegendOrderWithDistinctIds) {
  std::set<std::string_view> ids;
  for (const Category& c : CATEGORIES) ids.insert(c.id());
  EXPECT_EQ(ids.size(), 18u);
  EXPECT_EQ(CATEGORIES.front().id(), "site");
  EXPECT_EQ(CATEGORIES.back(), Category("heritage", "GENERAL HERITAGE SITE", "#c8a165"));
  EXPECT_EQ(category("railway").stroke(), "#ef8b1d");
  EXPECT_EQ(category("r2").stroke(), std::nullopt);
  EXPECT_THROW(category("parking"), std::invalid_argument);
}

TEST(Categories, ChannelsOfAColour) {
  const auto c = rgb("#ff8000");
  EXPECT_EQ(c[0], 1.0);
  EXPECT_NEAR(c[1], 0.502, 5e-4);
  // 0x80 is 128, so the channel is exactly 128 / 255, about 0.50196.
  EXPECT_EQ(c[1], 128.0 / 255.0);
  EXPECT_EQ(c[2], 0.0);
  // Extra leading hashes are stripped; after that there must be exactly six hex digits.
  EXPECT_EQ(rgb("##0000FF")[2], 1.0);
  for (const char* bad : {"#ff80", "#gg8000", "", "#ff800000"}) EXPECT_THROW(rgb(bad), std::invalid_argument) << bad;
}

// Category and label are settled separately: R5 shares R2's category but keeps its own code as
// label, and B2 is labelled as E1. A suffix does not count alike for each code: R2A is still r2,
// while B1A gets no category although B1 does.
TEST(Categories, ZonesToCategoriesAndLabels) {
  const std::tuple<std::optional<std::string_view>, Opt, Opt> cases[] = {
      {"R2", "r2", "R2 LOW DENSITY RESIDENTIAL"},
      {"R2A", "r2", "R2 LOW DENSITY RESIDENTIAL"},
      {"r2", "r2", "R2 LOW DENSITY RESIDENTIAL"},
      {"R5", "r2", "R5"},
      {"RU1", "r2", "RU1"},
      {"R1", "r3", "R1 GENERAL RESIDENTIAL"},
      {"RE1", "openSpace", "RE1 PUBLIC RECREATION"},
      {"C2", "openSpace", "C2"},
      {"C12", std::nullopt, "C12"},
      {"B1", "localCentre", "B1"},
      {"B1A", std::nullopt, "B1A"},
      {"B2", "localCentre", "E1 LOCAL CENTRE"},
      {"MU1", "mixedUse", "MU1 MIXED USE"},
      {"B", "mixedUse", "B"},
      {"SP1", "infrastructure", "SP2 INFRASTRUCTURE"},
      {"SP2", "infrastructure", "SP2 INFRASTRUCTURE"},
      {"W1", "water", "W1"},
      {"E4", "industrial", "E4 GENERAL INDUSTRIAL"},
      {"IN1", "industrial", "E4 GENERAL INDUSTRIAL"},
      {"E3", "commercial", "E3"},
      {"", std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& [code, id, label] : cases) {
    EXPECT_EQ(zone_to_category(code), id) << code.value_or("<none>");
    EXPECT_EQ(zone_label(code), label) << code.value_or("<none>");
  }
}

TEST(Categories, ComplexesByTheWordsOfTheirNames) {
  // Whole words decide, so the letters of "mall" inside Smallville do not make the hall a shop.
  const std::pair<const char*, Opt> cases[] = {
      {"St Mary's Nursing Home", "childCare"},    {"Northside Community Health Centre", "medical"},
      {"Sampleville Pre-School", "childCare"},    {"Metro Plaza", "retail"},
      {"Metropolitan Tower", std::nullopt},       {"Westfield Mall", "retail"},
      {"Smallville Hall", std::nullopt},          {"Sampleville RSL Club", "community"},
      {"Sampleville Public School", "education"}, {"Glasses Depot", std::nullopt},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(keyword_category(name), id) << name;
}

TEST(Categories, StreetLabelsAndLaneways) {
  EXPECT_EQ(short_street_name("King Street"), "KING ST");
  // A kind of word is shortened once, so the second ROAD stays.
  EXPECT_EQ(short_street_name("ROAD STREET ROAD"), "RD ST ROAD");
  EXPECT_EQ(short_street_name("Streeton Avenue"), "STREETON AVE");
  EXPECT_EQ(short_street_name("Sample Lane"), "SAMPLE LN");

  // Columns are hierarchy, lanes, name and result. At hierarchy 6 a single lane is enough; with
  // two lanes the name must end in a lane word, which Laneway Street does not. An unknown lane
  // count is not taken as one, and 7 qualifies even with four lanes.
  const std::tuple<int, std::optional<int>, const char*, bool> cases[] = {
      {6, 2, "SMITH CLOSE", true},   {6, 1, "SMITH STREET", true},
      {6, 2, "SMITH STREET", false}, {6, std::nullopt, "SMITH STREET", false},
      {7, 4, "SMITH STREET", true},  {6, 2, "Laneway Street", false},
      {6, 2, "Ficus ln", true},
  };
  for (const auto& [hierarchy, lanes, name, lane] : cases)
    EXPECT_EQ(is_laneway(hierarchy, lanes, name), lane) << name << " " << hierarchy;
}

}  // namespace
}  // namespace quembra::site
