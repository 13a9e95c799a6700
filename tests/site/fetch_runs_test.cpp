#include "site/fetch_runs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "proj_check.hpp"
#include "support.hpp"
#include <fstream>

namespace quembra::site {
namespace {

using namespace test_support;
const std::string ADDRESS = "12 Example St, Sampleville NSW 2000";

class SummaryRun : public ::testing::Test {
 protected:
  SummaryRun() {
    folder = scratch_path("summary-run");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  Http http{settings_for(fixture), {}, skip_waits()};
  std::filesystem::path folder;
  std::vector<std::string> lines;
  Log log{[this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(SummaryRun, ReadsTheLotsAndControlsAndSavesTheBundle) {
  const SummaryBundle bundle = run_summary(http, ADDRESS, folder, log);
  EXPECT_EQ(bundle.address, ADDRESS);
  EXPECT_EQ(bundle.site_address, "12 EXAMPLE STREET SAMPLEVILLE");
  EXPECT_EQ(bundle.lot_description, "LOT 1 - DP 123456");
  ASSERT_TRUE(bundle.site_area_m2.has_value());
  // Lot 1's ring turned to MGA zone 56 by PROJ, and its shoelace area.
  std::ifstream data(site_fixture::data_set("sampleville") / "arcgis.json");
  const auto layers = nlohmann::json::parse(data).at("layers");
  std::vector<Point2> ring;
  for (const auto& lot : layers.at("/spatial/server/rest/services/NSW_Land_Parcel_Property_Theme/FeatureServer/8")
                             .at("features"))
    if (lot.at("attributes").at("lotidstring") == "1//DP123456")
      for (const auto& p : lot.at("geometry").at("rings").at(0)) ring.push_back({p[0].get<double>(), p[1].get<double>()});
  const auto grid = cs2cs(LONLAT, "+proj=tmerc +lon_0=153 +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=GRS80", ring);
  ASSERT_EQ(grid.size(), ring.size()) << "cs2cs (Debian proj-bin) did not answer";
  double twice = 0.0;
  for (std::size_t i = 0; i + 1 < grid.size(); ++i)
    twice += (grid[i][0] - grid[0][0]) * (grid[i + 1][1] - grid[0][1]) -
             (grid[i + 1][0] - grid[0][0]) * (grid[i][1] - grid[0][1]);
  EXPECT_NEAR(*bundle.site_area_m2, std::abs(twice) / 2.0, 0.01);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "geocoding \"" + ADDRESS + "\"...");
  EXPECT_EQ(lines[1], "  matched: 12 EXAMPLE STREET SAMPLEVILLE");
  EXPECT_EQ(lines[2], "reading planning controls at the site...");
  EXPECT_EQ(lines[3], "  Sampleville Local Environmental Plan 2012 - R3");
  EXPECT_EQ(bundle.controls.zone_code(), "R3");
  const auto saved = folder / "data" / "summary.json";
  EXPECT_EQ(lines[4], "  saved " + saved.string());
  EXPECT_EQ(load_summary(saved), bundle);
}

TEST_F(SummaryRun, WithoutAFolderNothingIsSavedAndAnUnknownAddressStopsTheRun) {
  run_summary(http, ADDRESS, std::nullopt, log);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_THROW(run_summary(http, "99 Nowhere Road, Sampleville NSW 2000"), std::invalid_argument);
}

}  // namespace
}  // namespace quembra::site
