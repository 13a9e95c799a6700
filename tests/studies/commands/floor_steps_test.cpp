// The floor bands' figures: the sheet table's rows and the areas file, byte for byte.
#include <gtest/gtest.h>

#include "studies/drawing/band_styles.hpp"
#include "studies/commands/floor_steps.hpp"

namespace quembra::studies {
namespace {

// Builds a result of three bands from their areas, the total being their sum. The bands need not
// join up: nothing covers 60 to 300 minutes.
core::BandedResult banded(double zero, double some, double lots) {
  core::BandedResult out;
  const double total = zero + some + lots;
  // An empty surface has no total to divide by, so its shares are set to 0.
  auto share = [&](double a) { return total > 0 ? a / total : 0.0; };
  out.bands = {{"0hr", 0.0, 1e-9, zero, share(zero)},
               {"0-1hr", 1e-9, 60.0, some, share(some)},
               {">5hrs", 300.0, std::nullopt, lots, share(lots)}};
  out.total_area_m2 = total;
  // Only the top band counts towards the threshold, which is why the last table row is expected to
  // show 5.0 and not the total of 8.0.
  out.at_or_above_threshold_m2 = lots;
  return out;
}

TEST(FloorBands, TableRowsHeadTheBandsAndEndAtTheThreshold) {
  const auto styles = studies::default_bands();
  // Three bands meet two styles, and pairing stops at the shorter list: ">5hrs" gets no row of its
  // own.
  const auto rows = table_rows("inside (rooms)", banded(1.0, 2.0, 5.0), {styles[0], styles[1]});
  ASSERT_EQ(rows.size(), 4u);  // heading, two bands paired with two styles, threshold
  EXPECT_EQ(rows[0].label(), "INSIDE (ROOMS)");
  EXPECT_TRUE(rows[0].heading());
  EXPECT_DOUBLE_EQ(rows[0].area_m2(), 8.0);
  EXPECT_DOUBLE_EQ(rows[0].share(), 1.0);
  EXPECT_EQ(rows[2].label(), "0-1hr");
  EXPECT_EQ(rows[2].fill_pen(), styles[1].fill_pen());
  EXPECT_EQ(rows[3].label(), ">2hrs");
  EXPECT_DOUBLE_EQ(rows[3].area_m2(), 5.0);
  EXPECT_FALSE(rows[3].fill_pen().has_value());
}

// Inside, 1 of 8 m² is a share of 0.12500. Outside, each band's share is 0, yet the total row
// still reads 1.0, as it is not worked out from the areas.
TEST(FloorBands, TheAreasFileKeepsAnEmptyOutsideWithItsRows) {
  EXPECT_EQ(area_csv(banded(1.0, 2.0, 5.0), banded(0.0, 0.0, 0.0)),
            "surface,band,area_m2,share\r\n"
            "inside (rooms),0hr,1.000,0.12500\r\n"
            "inside (rooms),0-1hr,2.000,0.25000\r\n"
            "inside (rooms),>5hrs,5.000,0.62500\r\n"
            "inside (rooms),total,8.000,1.0\r\n"
            "outside (open space),0hr,0.000,0.00000\r\n"
            "outside (open space),0-1hr,0.000,0.00000\r\n"
            "outside (open space),>5hrs,0.000,0.00000\r\n"
            "outside (open space),total,0.000,1.0\r\n");
}

}  // namespace
}  // namespace quembra::studies
