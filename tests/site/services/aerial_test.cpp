/*
 * Checks the way from a map extent to aerial pictures on disk. plan_aerial turns an extent and a
 * target width into a pixel size and a grid of tiles; aerial asks the imagery service for them and
 * writes each picture with a world file beside it. The fetching tests run against a fixture whose
 * request log shows which sizes were asked and in what order. World files are checked against
 * cs2cs in one test and against the project's own projections in another.
 */
#include "site/services/aerial.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "core/text.hpp"
#include "proj_check.hpp"
#include "site/http/fetch_error.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;

// An extent of the given Web Mercator size around a sampleville point.
Extent sized(double width, double height) {
  // Sizes are Mercator metres, not ground metres: at this latitude 1000 of them are about 830 m on
  // the ground.
  const Point2 c = lonlat_to_mercator(151.205, -33.892);
  return Extent(c[0] - width / 2.0, c[1] - height / 2.0, c[0] + width / 2.0, c[1] + height / 2.0);
}

// Binary mode keeps the picture's bytes as they are for comparison. A file that cannot be opened
// reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The sizes come in the order of the request log, one for each "size" parameter, so a repeated try
// shows up as a further entry.
std::vector<std::string> sizes_asked(const Fixture& fixture) {
  std::vector<std::string> sizes;
  for (const auto& request : fixture.requests())
    for (const auto& [name, value] : request.params)
      if (name == "size") sizes.push_back(value);
  return sizes;
}

// The height follows the extent's shape: 3200 * 860 / 1000 = 2752. A picture too wide for one
// request is split evenly, as 5000 into two columns of 2500, and 9000 by 8100 into nine tiles of
// 3000 by 2700.
TEST(AerialPlan, WidthHeightAndTiles) {
  struct Case {
    double width, height;
    int target;
    AerialPlan plan;
  } cases[] = {
      // 300 m allows no more than 3333 pixels at 0.09 m whatever the target.
      {300.0, 300.0, 5000, {3333, 3333, 1, 1, 3333, 3333, 56}},
      {1000.0, 860.0, 3200, {3200, 2752, 1, 1, 3200, 2752, 56}},
      {1000.0, 300.0, 5000, {5000, 1500, 2, 1, 2500, 1500, 56}},
      {2000.0, 1800.0, 9000, {9000, 8100, 3, 3, 3000, 2700, 56}},
  };
  for (const Case& c : cases) {
    const AerialPlan p = plan_aerial(sized(c.width, c.height), c.target);
    // Comparing the fields as one array makes a mismatch print the whole plan.
    EXPECT_EQ((std::array{p.width, p.height, p.columns, p.rows, p.tile_width, p.tile_height, p.zone}),
              (std::array{c.plan.width, c.plan.height, c.plan.columns, c.plan.rows, c.plan.tile_width,
                          c.plan.tile_height, c.plan.zone}))
        << c.width << " x " << c.height << " at " << c.target;
  }
  // This extent is 0 wide and 1 high, and a zero width must be refused.
  EXPECT_THROW(plan_aerial(Extent(1.0, 1.0, 1.0, 2.0), 3200), std::invalid_argument);
}

class AerialFetch : public ::testing::Test {
 protected:
  AerialFetch() { folder = scratch_path("aerial") / "data" / "aerial-context"; }
  // The folder lies two levels below the scratch path, so two parents up is the whole of what the
  // test made.
  void TearDown() override { std::filesystem::remove_all(folder.parent_path().parent_path()); }

  // Must stay above http, which takes its settings from the running fixture and is destroyed
  // before it.
  Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  Http http{settings_for(fixture), {}, skip_waits()};
  std::filesystem::path folder;
};

TEST_F(AerialFetch, OneTileWithItsPictureAsSentAndItsWorldFile) {
  const Extent extent = sized(1000.0, 860.0);
  const Aerial got = aerial(http, extent, 3200, folder);
  // A tile's place is given as fractions of the whole picture: left, top, width and height.
  EXPECT_EQ(got, Aerial({Tile("aerial_0_0.jpg", 0.0, 0.0, 1.0, 1.0)}, 3200, 2752, folder.string()));
  EXPECT_EQ(Aerial::from_dict(got.to_json()), got);
  EXPECT_EQ(read_file(folder / "aerial_0_0.jpg"), read_file(site_fixture::data_set("sampleville") / "aerial.jpg"));

  const auto log = fixture.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/imagery/arcgis/rest/services/public/NSW_Imagery/MapServer/export");
  // The pairs are compared as a list, so their order is checked as well as their values.
  const site_fixture::Pairs expected = {{"bbox", core::real_text(extent.xmin()) + "," + core::real_text(extent.ymin()) +
                                                     "," + core::real_text(extent.xmax()) + "," +
                                                     core::real_text(extent.ymax())},
                                        {"bboxSR", "3857"},
                                        {"imageSR", "3857"},
                                        {"size", "3200,2752"},
                                        {"format", "jpg"},
                                        {"compressionQuality", "70"},
                                        {"f", "image"}};
  EXPECT_EQ(log[0].params, expected);

  // The world file against PROJ: three corners to MGA zone 56.
  const auto ll = cs2cs(
      WEB_MERCATOR, LONLAT,
      {{extent.xmin(), extent.ymin()}, {extent.xmax(), extent.ymin()}, {extent.xmin(), extent.ymax()}});
  // The lines below index three points, so a short answer has to end the test here.
  ASSERT_EQ(ll.size(), 3u) << "cs2cs (Debian proj-bin) did not answer";
  const auto en = cs2cs(LONLAT, "+proj=tmerc +lon_0=153 +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=GRS80", ll);
  ASSERT_EQ(en.size(), 3u);
  // Easting and northing gained per pixel to the right, taken along the bottom edge. About 830 m
  // of ground over 3200 pixels makes a roughly 0.26.
  const double a = (en[1][0] - en[0][0]) / 3200, d = (en[1][1] - en[0][1]) / 3200;
  // The same per pixel downwards, from the top left corner en[2] to the bottom left en[0].
  const double b = (en[0][0] - en[2][0]) / 2752, e = (en[0][1] - en[2][1]) / 2752;
  std::istringstream lines(read_file(folder / "aerial_0_0.jgw"));
  std::vector<double> values;
  for (std::string line; std::getline(lines, line);) values.push_back(std::stod(line));
  ASSERT_EQ(values.size(), 6u);
  const double expected_values[] = {a, d, b, e, en[2][0] + a / 2.0, en[2][1] + e / 2.0};
  // The per-pixel steps need the tighter limit: an error of 1e-6 grows to 3.2 mm over 3200 pixels.
  const double tolerance[] = {1e-6, 1e-6, 1e-6, 1e-6, 2e-3, 2e-3};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(values[i], expected_values[i], tolerance[i]) << "line " << i + 1;
  // Rows run down the picture while northings run up, so a positive value here would turn it
  // upside down.
  EXPECT_LT(values[3], 0.0);
  EXPECT_TRUE(read_file(folder / "aerial_0_0.jgw").ends_with("\n"));
}

TEST_F(AerialFetch, WideExtentsComeInColumnsTopRowFirst) {
  const Aerial got = aerial(http, sized(1000.0, 300.0), 5000, folder);
  // The second number in the name is the column: aerial_0_1 starts halfway across.
  EXPECT_EQ(got.tiles(), (std::vector<Tile>{Tile("aerial_0_0.jpg", 0.0, 0.0, 0.5, 1.0),
                                            Tile("aerial_0_1.jpg", 0.5, 0.0, 0.5, 1.0)}));
  EXPECT_EQ(sizes_asked(fixture), (std::vector<std::string>{"2500,1500", "2500,1500"}));
  EXPECT_TRUE(std::filesystem::exists(folder / "aerial_0_1.jgw"));
}

TEST_F(AerialFetch, ARefusedSizeStepsDownAndTheWorldFileIsForThePictureReceived) {
  fixture.imagery_ceiling(2000);
  const Extent extent = sized(1000.0, 860.0);
  aerial(http, extent, 3200, folder);
  // The refused 3200 by 2752 is divided by 1.6, which gives 2000 by 1720.
  EXPECT_EQ(sizes_asked(fixture), (std::vector<std::string>{"3200,2752", "2000,1720"}));
  std::istringstream lines(read_file(folder / "aerial_0_0.jgw"));
  std::string first;
  std::getline(lines, first);
  const int zone = 56;
  const auto mga = [&](double x, double y) {
    const Point2 p = mercator_to_lonlat(x, y);
    return lonlat_to_mga(p[0], p[1], zone);
  };
  // Divided by 2000, the width received, not the 3200 first asked for; the wrong one would shrink
  // the picture on the map.
  EXPECT_EQ(first,
            core::fixed((mga(extent.xmax(), extent.ymin())[0] - mga(extent.xmin(), extent.ymin())[0]) / 2000, 6));
}

// Widths fall by 1.6 and are rounded: 3200, 2000, 1250, 781. The next would be 488, which is not
// asked, while 549 in the last case still is, so the lower limit lies between them.
TEST_F(AerialFetch, ASmallBodyIsARefusalAndRefusingEverySizeFailsTheWhole) {
  struct Case {
    int target;
    bool small;
    std::vector<std::string> sizes;
  } cases[] = {
      {3200, false, {"3200,2752", "2000,1720", "1250,1075", "781,672"}},
      {3200, true, {"3200,2752", "2000,1720", "1250,1075", "781,672"}},
      {3600, false, {"3600,3096", "2250,1935", "1406,1209", "879,756", "549,472"}},
  };
  for (const Case& c : cases) {
    Fixture refusing({.data = site_fixture::data_set("sampleville")});
    // A ceiling of 100 is below all the sizes tried; `small` picks a tiny body as the refusal in
    // place of a 400.
    refusing.imagery_ceiling(100, c.small);
    const Http to(settings_for(refusing), {}, skip_waits());
    try {
      aerial(to, sized(1000.0, 860.0), c.target, folder);
      // Unlike FAIL this does not return, so the sizes and the remaining cases are still checked.
      ADD_FAILURE() << "a refused aerial came back";
    } catch (const FetchError& error) {
      EXPECT_EQ(std::string(error.what()), "aerial imagery unavailable for this extent");
    }
    EXPECT_EQ(sizes_asked(refusing), c.sizes) << c.target << (c.small ? " small" : " 400");
    EXPECT_FALSE(std::filesystem::exists(folder / "aerial_0_0.jpg"));
  }
}

}  // namespace
}  // namespace quembra::site
