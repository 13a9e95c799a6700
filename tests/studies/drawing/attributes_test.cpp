// Attributes found by name in order of preference, and pens by colour.
#include <gtest/gtest.h>

#include "studies/drawing/attributes.hpp"
#include "scripted.hpp"

namespace quembra::testing {
namespace {

using archicad::Json;

// Checks how an attribute index is chosen from a list of names and a pen from a colour, without a
// simulator. listing() builds an answer, lookup() scripts it as the only reply on a fresh
// connection, and the table compares the index that comes back.
Json listing(std::initializer_list<std::pair<int, const char*>> entries) {
  Json attributes = Json::array();
  for (const auto& [index, name] : entries) attributes.push_back({{"index", index}, {"name", name}});
  return answered({{"attributes", attributes}});
}

std::optional<int> lookup(const Json& answer, const std::vector<std::string>& wanted) {
  auto transport = std::make_shared<Scripted>(std::deque<Json>{answer});
  archicad::ArchicadConnection connection(transport);
  return studies::attribute_index(connection, studies::FILL_KIND, wanted);
}

// Whole-name matches, ignoring case, are tried for all wanted names before partial ones: "Solid
// 50%" at 3 loses to "Foreground" at 7. Among equals the first listed wins, so "Solid" at 4 beats
// "solid" at 9. An error or an answer without a list gives no index and does not throw.
TEST(AttributeIndex, AnExactLaterNameBeatsAPartialEarlierOne) {
  const struct {
    Json answer;
    std::vector<std::string> wanted;
    std::optional<int> found;
  } cases[] = {
      {listing({{3, "Solid 50%"}, {7, "Foreground"}}), {"Solid", "Foreground"}, 7},
      {listing({{2, "SOLID FILL"}, {5, "Solid"}}), studies::SOLID_FILL_NAMES, 2},
      {listing({{2, "Solid 25%"}, {5, "Solid 75%"}}), studies::SOLID_FILL_NAMES, 2},
      {listing({{4, "Solid"}, {9, "solid"}}), {"Solid"}, 4},
      {listing({{4, "Solid"}}), {}, std::nullopt},
      {listing({{1, "Empty"}}), studies::SOLID_FILL_NAMES, std::nullopt},
      {answered({{"nothing", true}}), studies::SOLID_FILL_NAMES, std::nullopt},
      {answered({{"error", {{"code", 1}, {"message", "no"}}}}), studies::SOLID_FILL_NAMES, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(c.answer, c.wanted), c.found) << c.answer.dump();
}

// White matches pen 8 exactly, ahead of the grey pen 3.
TEST(AttributePen, TheLikestPenWinsAndNoTableGivesNone) {
  const studies::Attributes with({}, {}, {studies::Pen(3, {200, 200, 200}), studies::Pen(8, {255, 255, 255})});
  EXPECT_EQ(with.pen("#ffffff"), 8);
  EXPECT_FALSE(studies::Attributes({}, {}, {}).pen("#ffffff"));
}

}  // namespace
}  // namespace quembra::testing
