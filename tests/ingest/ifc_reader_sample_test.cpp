/*
 * Reads two real exports and checks the resulting models against known figures: location, units,
 * names, storeys, layers, element counts and wall openings. Tests on the house share one model,
 * loaded once before the first of them and handed out as const, so they must not depend on
 * changing it. The remaining tests read their own models, one of them from a copy of the house
 * with its length unit altered. The opening check works on the meshes themselves, sending short
 * segments out from the window centres and requiring that no wall triangle is met.
 */
#include "ingest/ifc_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ifc_fixtures.hpp"
#include "ingest/errors.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

using testing::HOUSE;

using quembra::testing::ifc_sample;
using quembra::testing::replaced;
using quembra::testing::ScratchDir;
using quembra::testing::slurp;
using quembra::testing::write_copy;

class ArchicadHouse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // When the sample is absent the pointer stays null, and house() dereferences it unchecked. The
    // tests therefore rely on SetUp, which looks for the same path before a test body runs.
    if (std::filesystem::exists(ifc_sample(HOUSE))) house_ = new IfcModel(read_ifc(ifc_sample(HOUSE)));
  }
  static void TearDownTestSuite() {
    delete house_;
    house_ = nullptr;
  }
  void SetUp() override { QUEMBRA_NEED_SAMPLE(ifc_sample(HOUSE)); }
  static const IfcModel& house() { return *house_; }

 private:
  static inline IfcModel* house_ = nullptr;
};

TEST_F(ArchicadHouse, DescribesSiteUnitsAndBodiesPerClass) {
  EXPECT_EQ(house().describe(),
            "AC20-FZK-Haus.ifc [IFC4] unit scale 1 -> m, site elevation 110.000 m\n"
            "  lat 49.100435 lon 8.436539 true north bearing of model +Y 310.000 deg (timezone not yet supplied)\n"
            "  IfcBeam 4, IfcDoor 5, IfcMember 42, IfcOpeningElement 17, IfcRailing 2, IfcSite 1, IfcSlab 4, "
            "IfcSpace 7, IfcStair 1, IfcWallStandardCase 13, IfcWindow 11");
  EXPECT_TRUE(house().warnings().empty());
  EXPECT_NEAR(house().latitude_deg(), 49 + 6 / 60.0 + 1 / 3600.0 + 566000 / 3.6e9, 1e-12);
  // describe() prints this bearing folded to 310.000, while the accessor keeps the sign, so code
  // that compares bearings has to fold them first.
  EXPECT_NEAR(house().true_north_bearing_deg(), -50.0, 1e-6);  // not folded
  EXPECT_EQ(house().site_rotation_deg(), 0.0);
}

TEST_F(ArchicadHouse, CarriesNamesStoreysLayersAndPredefinedTypes) {
  const IfcElement* site = house().by_id("0KMpiAlnb52RgQuM1CwVfd");
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->layer(),
            "Grundst\xC3\xBC"
            "ck & Umgebung");  // \X2\00FC\X0\ decoded
  EXPECT_EQ(site->storey(), std::nullopt);

  const IfcElement* kitchen = house().by_id("17JZcMFrf5tOftUTidA0d3");
  ASSERT_NE(kitchen, nullptr);
  EXPECT_EQ(kitchen->name(), "6");
  EXPECT_EQ(kitchen->long_name(),
            "K\xC3\xBC"
            "che");
  EXPECT_EQ(kitchen->storey(), "Erdgeschoss");  // aggregated into its storey, not contained
  EXPECT_EQ(kitchen->layer(),
            "R\xC3\xA4"
            "ume");

  const IfcElement* roof = house().by_id("07Enbsqm9C7AQC9iyBwfSD");
  ASSERT_NE(roof, nullptr);
  EXPECT_EQ(roof->predefined_type(), "ROOF");
  EXPECT_EQ(roof->storey(), "Dachgeschoss");
  for (const IfcElement* opening : house().of_class({"IfcOpeningElement"})) {
    EXPECT_GT(opening->mesh().triangle_count(), 0u) << opening->name();
  }
  // Every window bounds a space; the doors of the export also do.
  const IfcElement* window = house().by_id("1srAI$R4T8ihLXSNHmUSET");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(house().space_boundaries().count(window->global_id()), 1u);
  // The map runs from an opening's GlobalId to a space's. Both lookups matter: an id that names no
  // element, or one of another class, would be a broken link.
  for (const auto& [opening, space] : house().space_boundaries()) {
    ASSERT_NE(house().by_id(space), nullptr);
    EXPECT_EQ(house().by_id(space)->ifc_class(), "IfcSpace");
  }
}

// Segment p + t d (0 <= t <= 1) against a triangle.
bool segment_hits(const core::Point3& p, const core::Point3& d, const std::array<core::Point3, 3>& tri) {
  auto sub = [](const core::Point3& a, const core::Point3& b) {
    return core::Point3{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  };
  auto cross = [](const core::Point3& a, const core::Point3& b) {
    return core::Point3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  auto dot = [](const core::Point3& a, const core::Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const core::Point3 e1 = sub(tri[1], tri[0]);
  const core::Point3 e2 = sub(tri[2], tri[0]);
  const core::Point3 h = cross(d, e2);
  const double a = dot(e1, h);
  // The value a is the determinant of the system solved for u, v and t. Near zero the segment runs
  // parallel to the triangle's plane, so dividing by it would be meaningless; such a segment, even
  // one lying in the plane, counts as a miss. Below, u and v place the hit within the triangle and
  // t within the segment, borders included.
  if (std::abs(a) < 1e-12) return false;
  const core::Point3 s = sub(p, tri[0]);
  const double u = dot(s, h) / a;
  if (u < 0 || u > 1) return false;
  const core::Point3 q = cross(s, e1);
  const double v = dot(d, q) / a;
  if (v < 0 || u + v > 1) return false;
  const double t = dot(e2, q) / a;
  return t >= 0 && t <= 1;
}

TEST_F(ArchicadHouse, WallsHaveTheirWindowHolesCut) {
  const core::TriangleMesh walls = house().occluder_mesh({false, {"IfcWindow", "IfcDoor"}});
  std::vector<std::array<core::Point3, 3>> wall_triangles;
  for (const IfcElement* wall : house().of_class({"IfcWallStandardCase"})) {
    for (const auto& t : wall->mesh().triangles()) wall_triangles.push_back(t);
  }
  ASSERT_FALSE(wall_triangles.empty());
  EXPECT_GT(walls.triangle_count(), wall_triangles.size());
  const auto windows = house().of_class({"IfcWindow"});
  ASSERT_EQ(windows.size(), 11u);
  for (const IfcElement* window : windows) {
    const core::Point3 c = *window->centroid();
    // The wall's normal is the window's thin plan direction: the least spread of its vertices.
    double sxx = 0, syy = 0, sxy = 0;
    for (const core::Point3& v : window->mesh().vertices()) {
      sxx += (v[0] - c[0]) * (v[0] - c[0]);
      syy += (v[1] - c[1]) * (v[1] - c[1]);
      sxy += (v[0] - c[0]) * (v[1] - c[1]);
    }
    // Half the arctangent gives the direction of greatest spread, and a quarter turn more gives
    // the least. For a window 2 m wide along x and thin along y, sxy is 0 and sxx exceeds syy, so
    // the angle is 0 + 90 degrees and the probe runs along y, through the wall.
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy) + M_PI / 2;  // minor axis
    for (const double sign : {1.0, -1.0}) {
      // The probe reaches half a metre from the window's centre to either side, so a wall face
      // left uncut within that distance is hit.
      const core::Point3 d{sign * 0.5 * std::cos(angle), sign * 0.5 * std::sin(angle), 0.0};
      for (const auto& t : wall_triangles) {
        ASSERT_FALSE(segment_hits(c, d, t)) << window->name() << " is still walled in";
      }
    }
  }
}

TEST(IfcReaderSamples, MillimetreFileGivesMetreGeometryAndScaledElevation) {
  const auto path = ifc_sample(HOUSE);
  QUEMBRA_NEED_SAMPLE(path);
  ScratchDir dir;
  const auto mm = write_copy(dir, "mm.ifc",
                             replaced(slurp(path), {{"#13= IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);",
                                                     "#13= IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);"}}));
  const IfcModel metres = read_ifc(path, {"IfcWindow"});
  const IfcModel millimetres = read_ifc(mm, {"IfcWindow"});
  // The edit changes the declared unit and not the numbers, so the same house becomes a thousandth
  // of its size: the elevation 110. now means 0.110 m, and window heights shrink by the same
  // factor.
  EXPECT_EQ(millimetres.length_unit_scale(), 0.001);
  EXPECT_NEAR(millimetres.site_elevation_m(), 0.110, 1e-12);
  ASSERT_EQ(millimetres.elements().size(), 11u);
  ASSERT_EQ(metres.elements().size(), 11u);
  const auto [low_m, high_m] = *metres.elements()[0].bounds();
  const auto [low_mm, high_mm] = *millimetres.elements()[0].bounds();
  EXPECT_NEAR(high_mm[2] - low_mm[2], (high_m[2] - low_m[2]) * 0.001, 1e-6);
}

TEST(IfcReaderSamples, OtherVendorsIfc2x3Export) {
  const auto path = ifc_sample("tested_sample_project.ifc");
  QUEMBRA_NEED_SAMPLE(path);
  const IfcModel model = read_ifc(path);
  EXPECT_EQ(model.schema(), "IFC2X3");
  EXPECT_NEAR(model.true_north_bearing_deg(), 0.0, 1e-9);  // TrueNorth (6.1e-17, 1)
  EXPECT_NEAR(model.latitude_deg(), 40 + 25 / 60.0 + 13 / 3600.0 + 9643 / 3.6e9, 1e-12);
  // The degrees, minutes, seconds and millionths of a second are summed first and then negated
  // together. Negating the degrees alone would put this western longitude too far east.
  EXPECT_NEAR(model.longitude_deg(), -(3 + 42 / 60.0 + 20 / 3600.0 + 772056 / 3.6e9), 1e-12);
  EXPECT_EQ(model.of_class({"IfcWindow"}).size(), 9u);
  EXPECT_EQ(model.of_class({"IfcPlate"}).size(), 12u);
  EXPECT_TRUE(model.warnings().empty()) << model.warnings().front();
}

}  // namespace
}  // namespace quembra::ingest
