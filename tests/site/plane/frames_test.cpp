/*
 * Checks the conversions between longitude and latitude, Mercator metres and the MGA grid, and the
 * map extents built on them. Fixed reference values catch a wrong constant, round trips catch an
 * inverse that does not match its forward formula, and the last tests compare whole grids of
 * points with the PROJ command-line tool cs2cs. Those comparisons need the tool to be installed
 * and fail with a message if it gives no answer.
 */
#include "site/plane/frames.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "proj_check.hpp"

namespace quembra::site {
namespace {

using test_support::cs2cs;
using test_support::LONLAT;

TEST(Mercator, KnownPointAndRoundTrip) {
  const Point2 xy = lonlat_to_mercator(151.2, -33.9);
  EXPECT_NEAR(xy[0], 16831507.007942963, 1e-6);
  EXPECT_NEAR(xy[1], -4015382.36007316, 1e-6);
  const Point2 back = mercator_to_lonlat(xy[0], xy[1]);
  EXPECT_NEAR(back[0], 151.2, 1e-12);
  EXPECT_NEAR(back[1], -33.9, 1e-12);
  // Mercator stretches lengths by 1 / cos(latitude), and the cosine of 60 degrees is one half, so
  // the factor is 2.
  EXPECT_NEAR(scale_factor(60.0), 2.0, 1e-12);
}

TEST(Extent, FieldAtScaleCoversGroundMetres) {
  const Point2 centre = lonlat_to_mercator(151.2, -33.9);
  // A field of 690 by 594 mm at 1:3000 stands for 2070 by 1782 m on the ground. The extent itself
  // is larger by the scale factor, about 1.205 at this latitude, so its width is near 2494
  // Mercator metres and has to be divided by k before comparing.
  const Extent e = extent_for(centre, 690.0, 594.0, 3000.0);
  const double k = scale_factor(-33.9);
  EXPECT_NEAR(e.width() / k, 2070.0, 1e-6);
  EXPECT_NEAR(e.height() / k, 1782.0, 1e-6);
  EXPECT_NEAR(e.centre()[0], centre[0], 1e-6);
  EXPECT_NEAR(e.centre()[1], centre[1], 1e-6);
}

TEST(Extent, BboxIsSouthWestNorthEast) {
  const Point2 sw = lonlat_to_mercator(151.1, -33.95);
  const Point2 ne = lonlat_to_mercator(151.3, -33.85);
  const auto box = Extent(sw[0], sw[1], ne[0], ne[1]).lonlat_bbox();
  // Latitude comes first here: south, west, north, east. That is the reverse of the
  // longitude-first points used elsewhere in these tests.
  EXPECT_NEAR(box[0], -33.95, 1e-9);
  EXPECT_NEAR(box[1], 151.1, 1e-9);
  EXPECT_NEAR(box[2], -33.85, 1e-9);
  EXPECT_NEAR(box[3], 151.3, 1e-9);
}

TEST(Extent, EsriFormAndDictRoundTrip) {
  const Extent e(1.0, 2.5, 3.0, 4.0);
  // The whole text is compared, so the order of the keys and the decimal in 1.0 are part of what
  // is checked.
  EXPECT_EQ(e.esri().dump(), R"({"xmin":1.0,"ymin":2.5,"xmax":3.0,"ymax":4.0,"spatialReference":{"wkid":3857}})");
  EXPECT_EQ(Extent::from_dict(e.to_json()), e);
  nlohmann::ordered_json lacking = e.to_json();
  lacking.erase("ymax");
  // A missing side must be refused by name, so that a damaged record can be traced to the key it
  // lacks.
  try {
    Extent::from_dict(lacking);
    FAIL() << "an extent without ymax was read";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("'ymax'"), std::string::npos) << error.what();
  }
}

TEST(MgaZone, SixDegreeZones) {
  const struct {
    double lon;
    int zone;
  } cases[] = {{150.0, 56}, {151.2, 56}, {149.9, 55}, {144.0, 55}, {141.0, 54}};
  // A zone is six degrees wide and includes its western edge: 150.0 / 6 is 25, and adding 31 gives
  // 56, while 149.9 still falls in zone 55.
  for (const auto& c : cases) EXPECT_EQ(mga_zone(c.lon), c.zone) << c.lon;
}

TEST(Mga, ReferenceValues) {
  const struct {
    double lon, lat;
    int zone;
    double easting, northing;
  } cases[] = {
      {151.2, -33.9, 56, 333568.9410, 6247473.3369},
      {153.0, -33.0, 56, 500000.0, 6348713.0561},
      // Flinders Peak, the GDA Technical Manual's worked example.
      {144.0 + 25.0 / 60 + 29.5244 / 3600, -(37.0 + 57.0 / 60 + 3.7203 / 3600), 55, 273741.2966, 5796489.7768},
  };
  for (const auto& c : cases) {
    const Point2 en = lonlat_to_mga(c.lon, c.lat, c.zone);
    EXPECT_NEAR(en[0], c.easting, 0.001) << c.lon;
    EXPECT_NEAR(en[1], c.northing, 0.001) << c.lon;
  }
  // On the central meridian the distance east is zero, so the easting must be the false easting of
  // 500000 exactly, without rounding noise.
  EXPECT_EQ(lonlat_to_mga(153.0, -33.0, 56)[0], 500000.0);
}

TEST(Mga, InverseLandsWithinATenthOfAMillimetreAcrossAZone) {
  for (double de = -300000.0; de <= 300000.0; de += 50000.0) {
    for (double n = 5800000.0; n <= 6900000.0; n += 100000.0) {
      // Starts from grid coordinates, goes to degrees and back, and compares metres with metres.
      // The offsets reach 300 km to either side of the central meridian, where the series terms
      // weigh most.
      const Point2 ll = mga_to_lonlat(500000.0 + de, n, 56);
      const Point2 again = lonlat_to_mga(ll[0], ll[1], 56);
      EXPECT_NEAR(again[0], 500000.0 + de, 0.00001) << de << " " << n;
      EXPECT_NEAR(again[1], n, 0.00001) << de << " " << n;
    }
  }
}

TEST(Mga, AgreesWithProjOverZones54To56) {
  for (int zone = 54; zone <= 56; ++zone) {
    // Gives the central meridian of each zone: 141 for zone 54, 147 for 55 and 153 for 56.
    const double meridian = 6.0 * zone - 183.0;
    std::vector<Point2> grid;
    // The steps of half a degree are exact in binary, so both ends of each range are reached: 13
    // longitudes by 20 latitudes, or 260 points for each zone.
    for (double dlon = -3.0; dlon <= 3.0; dlon += 0.5) {
      for (double lat = -28.0; lat >= -37.5; lat -= 0.5) grid.push_back({meridian + dlon, lat});
    }
    const auto reference = cs2cs(LONLAT,
                                 "+proj=tmerc +lon_0=" + std::to_string(static_cast<int>(meridian)) +
                                     " +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=GRS80",
                                 grid);
    // This has to be an ASSERT: with a short or empty answer, the loop below would read past the
    // end of reference.
    ASSERT_EQ(reference.size(), grid.size()) << "cs2cs (Debian proj-bin) did not answer";
    for (std::size_t i = 0; i < grid.size(); ++i) {
      const Point2 en = lonlat_to_mga(grid[i][0], grid[i][1], zone);
      EXPECT_NEAR(en[0], reference[i][0], 0.001) << zone << " " << grid[i][0] << " " << grid[i][1];
      EXPECT_NEAR(en[1], reference[i][1], 0.001) << zone << " " << grid[i][0] << " " << grid[i][1];
    }
  }
}

TEST(Mercator, AgreesWithProj) {
  std::vector<Point2> grid;
  for (double lon = 140.0; lon <= 154.0; lon += 1.75) {
    for (double lat = -28.0; lat >= -37.5; lat -= 1.25) grid.push_back({lon, lat});
  }
  // Equal axes of 6378137 m make PROJ use a sphere. With the true ellipsoid the northings would
  // differ by kilometres, far beyond the tolerance.
  const auto reference = cs2cs(LONLAT, "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1", grid);
  ASSERT_EQ(reference.size(), grid.size()) << "cs2cs (Debian proj-bin) did not answer";
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const Point2 xy = lonlat_to_mercator(grid[i][0], grid[i][1]);
    EXPECT_NEAR(xy[0], reference[i][0], 1e-6);
    EXPECT_NEAR(xy[1], reference[i][1], 1e-6);
  }
}

}  // namespace
}  // namespace quembra::site
