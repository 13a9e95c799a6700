// The small rules of the communal plans: which storey the fills may be forced
// onto, and which band is the sun's.
#include <gtest/gtest.h>

#include "studies/drawing/band_styles.hpp"
#include "studies/commands/zone_bands.hpp"

namespace quembra::cli {
namespace {

TEST(ZoneStoreys, ShareOneStoreyOnlyWhenEveryZoneReportsIt) {
  using S = std::vector<std::optional<long long>>;
  struct Case {
    S storeys;
    std::optional<long long> shared;
    std::vector<int> sheets;
  };
  const Case cases[] = {
      {{2, 2, 2}, 2, {2}},
      {{0, 2, 1}, std::nullopt, {0, 1, 2}},
      {{1, std::nullopt}, std::nullopt, {1}},
      {{std::nullopt}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const auto [shared, sheets] = studies::zone_storeys(c.storeys);
    EXPECT_EQ(shared, c.shared);
    EXPECT_EQ(sheets, c.sheets);
  }
}

TEST(SunStyle, IsTheBandNearestTheSunsYellowTheFirstOnATie) {
  EXPECT_EQ(sun_style(studies::default_bands()).label(), "3-4 hrs");
  const std::vector<studies::BandStyle> tied{studies::BandStyle("a", 60, 1, 19, std::nullopt, {255, 213, 80}),
                                             studies::BandStyle("b", 120, 2, 19, std::nullopt, {255, 213, 78})};
  EXPECT_EQ(sun_style(tied).label(), "a");
}

}  // namespace
}  // namespace quembra::cli
