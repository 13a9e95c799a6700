/*
 * Table tests for two rules on street names: how a name is shortened for a label, and when a
 * street counts as a lane.
 */
#include <gtest/gtest.h>

#include <optional>

#include "site/street_names.hpp"

namespace quembra::site {
namespace {

TEST(StreetNames, ShortensTheFirstWholeWordOfEachType) {
  struct Case {
    const char* name;
    const char* label;
  };
  // Labels are upper case. Only the first ROAD of "ROAD STREET ROAD" is shortened, and
  // "Streetside" is untouched because it is not a whole word.
  const Case cases[] = {
      {"King Street", "KING ST"},
      {"ROAD STREET ROAD", "RD ST ROAD"},
      {"Streetside Avenue", "STREETSIDE AVE"},
      {"The Boulevard", "THE BVD"},
      {"Pacific Highway", "PACIFIC HWY"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(short_street_name(c.name), c.label) << c.name;
}

TEST(StreetNames, ALaneIsToldByItsClassAWordOrOneLane) {
  struct Case {
    int hierarchy;
    std::optional<int> lanes;
    const char* name;
    bool lane;
  };
  // Class 7 is a lane even with four lanes. Class 6 needs a telling word or exactly one lane; an
  // unknown count does not pass for one.
  const Case cases[] = {
      {6, 2, "SMITH CLOSE", true},
      {6, 1, "SMITH STREET", true},
      {6, 2, "SMITH STREET", false},
      {6, std::nullopt, "SMITH STREET", false},
      {7, 4, "SMITH STREET", true},
      {3, std::nullopt, "Arcade Lane", true},
      {3, std::nullopt, "Walker Street", false},  // WALK only as a whole word
  };
  for (const Case& c : cases) EXPECT_EQ(is_laneway(c.hierarchy, c.lanes, c.name), c.lane) << c.name;
}

}  // namespace
}  // namespace quembra::site
