#include "site/bundles/lots.hpp"

#include <gtest/gtest.h>

#include "site/plane/frames.hpp"

namespace quembra::site {
namespace {

using ojson = nlohmann::ordered_json;

Feature lot(const char* id) {
  return {{"type", "Feature"}, {"geometry", nullptr}, {"properties", {{"lotidstring", id}}}};
}

// A square of `side` metres on the MGA grid of zone 56, as longitude and latitude.
ojson square(double e, double n, double side) {
  ojson ring = ojson::array();
  for (const auto& [de, dn] : {std::pair{0.0, 0.0}, {side, 0.0}, {side, side}, {0.0, side}, {0.0, 0.0}}) {
    const Point2 p = mga_to_lonlat(e + de, n + dn, 56);
    ring.push_back({p[0], p[1]});
  }
  return ring;
}

Feature polygon(ojson rings) {
  return {{"type", "Feature"},
          {"geometry", {{"type", "Polygon"}, {"coordinates", rings}}},
          {"properties", ojson::object()}};
}

TEST(Lots, Described) {
  const std::pair<std::vector<Feature>, const char*> cases[] = {
      {{lot("1//DP123456"), lot("2//DP123456")}, "LOT 1&2 - DP 123456"},
      {{lot("1/A/SP12345"), lot("3//DP7654")}, "LOT 1/A - SP 12345; LOT 3 - DP 7654"},
      {{lot("1//DP1"), lot("4//SP9"), lot("2//DP1")}, "LOT 1&2 - DP 1; LOT 4 - SP 9"},
      {{lot("DP123456"), lot("1/2/3/4"), lot("//DP5")}, "-"},
      {{}, "-"},
  };
  for (const auto& [lots, text] : cases) EXPECT_EQ(describe_lots(lots), text);
}

TEST(Lots, AreaCountsEveryPartAndTakesHolesOff) {
  const double e = 334000.0, n = 6250000.0;
  // Two parts in one "Polygon", as the ArcGIS client stores them.
  const auto two = lots_area_m2(std::vector{polygon({square(e, n, 10.0), square(e + 50.0, n, 10.0)})}, 56);
  ASSERT_TRUE(two.has_value());
  EXPECT_NEAR(*two, 200.0, 1e-3);
  const auto holed = lots_area_m2(std::vector{polygon({square(e, n, 10.0), square(e + 3.0, n + 3.0, 4.0)})}, 56);
  ASSERT_TRUE(holed.has_value());
  EXPECT_NEAR(*holed, 84.0, 1e-3);
  // A part with a hole, and an island inside the hole, which adds again.
  const auto island = lots_area_m2(
      std::vector{polygon({square(e, n, 10.0), square(e + 2.0, n + 2.0, 6.0), square(e + 4.0, n + 4.0, 2.0)})}, 56);
  EXPECT_NEAR(island.value_or(0.0), 100.0 - 36.0 + 4.0, 1e-3);
  EXPECT_EQ(lots_area_m2(std::vector{lot("1//DP1")}, 56), std::nullopt);
  EXPECT_EQ(lots_area_m2(std::vector<Feature>{}, 56), std::nullopt);
}

}  // namespace
}  // namespace quembra::site
