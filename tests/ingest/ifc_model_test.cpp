/*
 * Tests the queries, merged mesh and summary text of an IfcModel built in memory, without reading
 * an IFC file. A small model of seven one-triangle elements serves most tests; each triangle is
 * shifted by its position in the list, so a coordinate tells which element it came from. The
 * queries return pointers into the model, which therefore has to outlive their results.
 */
#include "ingest/ifc_model.hpp"

#include <gtest/gtest.h>

namespace quembra::ingest {
namespace {

core::TriangleMesh triangle_at(double x) {
  return core::TriangleMesh({{x, 0, 0}, {x + 1, 0, 0}, {x, 2, 3}}, {{0, 1, 2}});
}

IfcElement element(const std::string& id, const std::string& cls, double x) {
  return IfcElement(id, cls, "N-" + id, "", "", std::nullopt, triangle_at(x));
}

// The id w1 is given to both a wall and a slab, so lookups by id have a duplicate to settle. The
// default bearing is negative so that the summaries must bring it into range.
IfcModel small_model(double bearing = -30.0) {
  std::vector<IfcElement> elements;
  for (const auto& [id, cls] : std::vector<std::pair<std::string, std::string>>{{"w1", "IfcWall"},
                                                                                {"s1", "IfcSpace"},
                                                                                {"win", "IfcWindow"},
                                                                                {"o1", "IfcOpeningElement"},
                                                                                {"d1", "IfcDoor"},
                                                                                {"w2", "IfcWall"},
                                                                                {"w1", "IfcSlab"}}) {
    // The size is read before the element is added, so x runs from 0 for the first wall to 6 for
    // the slab.
    elements.push_back(element(id, cls, static_cast<double>(elements.size())));
  }
  return IfcModel("/data/House One.ifc", "IFC4", -33.9, 151.1, bearing, 12.5, 0.001, std::move(elements));
}

std::vector<std::string> classes_of(const std::vector<const IfcElement*>& elements) {
  std::vector<std::string> out;
  for (const IfcElement* e : elements) out.push_back(e->ifc_class());
  return out;
}

TEST(IfcModelQueries, OfClassAndByIdKeepModelOrder) {
  const IfcModel model = small_model();
  // The door is asked for first but comes back between the walls, because results follow the model
  // and not the request.
  EXPECT_EQ(classes_of(model.of_class({"IfcDoor", "IfcWall"})),
            (std::vector<std::string>{"IfcWall", "IfcDoor", "IfcWall"}));
  EXPECT_TRUE(model.of_class({"IfcRoof"}).empty());
  ASSERT_NE(model.by_id("w1"), nullptr);
  EXPECT_EQ(model.by_id("w1")->ifc_class(), "IfcWall");  // the first of two with that id
  EXPECT_EQ(model.by_id("nope"), nullptr);
  // A copy answers with its own elements, not the original's.
  const IfcModel copy = model;
  // Comparing addresses catches a copied lookup that still points into the source model.
  EXPECT_EQ(copy.by_id("w2"), &copy.elements()[5]);
}

// The first option lets IfcSpace in and the second lists classes to leave out. IfcOpeningElement
// stays out in each case, even with the first option on, so naming it in the last case changes
// nothing.
TEST(IfcModelQueries, OccludersSkipVoidsAndTransparentClasses) {
  const IfcModel model = small_model();
  struct Case {
    OccluderOptions options;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, {"IfcWall", "IfcWindow", "IfcDoor", "IfcWall", "IfcSlab"}},
      {{true, {}}, {"IfcWall", "IfcSpace", "IfcWindow", "IfcDoor", "IfcWall", "IfcSlab"}},
      {{false, {"IfcWindow", "IfcDoor"}}, {"IfcWall", "IfcWall", "IfcSlab"}},
      {{true, {"IfcOpeningElement"}}, {"IfcWall", "IfcSpace", "IfcWindow", "IfcDoor", "IfcWall", "IfcSlab"}},
  };
  for (const Case& c : cases) EXPECT_EQ(classes_of(model.occluders(c.options)), c.expected);
}

// The wall at 5 and the slab at 6 share the corner (6, 0, 0). Welding would leave 8 vertices,
// while plain joining keeps 9 and shifts the slab's indices by the 6 vertices before it.
TEST(IfcModelQueries, OccluderMeshMergesWithoutWelding) {
  const IfcModel model = small_model();
  const core::TriangleMesh mesh = model.occluder_mesh({false, {"IfcWindow", "IfcDoor"}});
  ASSERT_EQ(mesh.triangle_count(), 3u);
  EXPECT_EQ(mesh.vertex_count(), 9u);
  EXPECT_EQ(mesh.faces()[2], (core::Face{6, 7, 8}));
  EXPECT_EQ(mesh.vertices()[6][0], 6.0);  // the slab, seventh in the model
}

// The fourth vertex belongs to no face but still counts: the mean height is 6 / 4 = 1.5, and the
// box reaches up to 6.
TEST(IfcElementGeometry, CentroidIsTheVertexMeanAndBoundsTheBox) {
  const IfcElement e("g", "IfcWall", "", "", "", "L1",
                     core::TriangleMesh({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 6}}, {{0, 1, 2}}));
  EXPECT_EQ(e.centroid(), (core::Point3{2, 1, 1.5}));
  ASSERT_TRUE(e.bounds().has_value());
  EXPECT_EQ(e.bounds()->lo, (core::Point3{0, 0, 0}));
  EXPECT_EQ(e.bounds()->hi, (core::Point3{4, 2, 6}));
}

// Only the file name of the path is shown, classes are sorted by name, and the bearing is wrapped
// into one turn: -30 prints as 330 and 720 as 0.
TEST(IfcModelDescribe, ThreeLinesWithoutATimezone) {
  EXPECT_EQ(small_model().describe(),
            "House One.ifc [IFC4] unit scale 0.001 -> m, site elevation 12.500 m\n"
            "  lat -33.900000 lon 151.100000 true north bearing of model +Y 330.000 deg (timezone not yet supplied)\n"
            "  IfcDoor 1, IfcOpeningElement 1, IfcSlab 1, IfcSpace 1, IfcWall 2, IfcWindow 1");
  EXPECT_NE(small_model(720.0).describe().find("bearing of model +Y 0.000 deg"), std::string::npos);
}

// With a zone, the latitude loses its sign and takes a letter instead, so -33.9 becomes
// 33.900000S.
TEST(IfcModelDescribe, WithATimezoneTheSecondLineIsTheSiteLine) {
  const IfcModel model = small_model();
  EXPECT_EQ(model.orientation("Australia/Sydney").normalised_bearing_deg(), 330.0);
  const std::string text = model.describe("Australia/Sydney");
  EXPECT_NE(
      text.find("\n  lat 33.900000S lon 151.100000E tz Australia/Sydney true north bearing of model +Y 330.000 deg "
                "(southern hemisphere)\n"),
      std::string::npos)
      << text;
}

// A model without elements keeps its class line as two bare spaces, so warnings still begin on the
// fourth line.
TEST(IfcModelDescribe, WarningsFollowTheSummary) {
  const IfcModel model("m.ifc", "IFC2X3", 1, 2, 0, 0, 1, {}, {}, 0, {"2 products could not be tessellated: #5, #9"});
  EXPECT_EQ(model.describe(),
            "m.ifc [IFC2X3] unit scale 1 -> m, site elevation 0.000 m\n"
            "  lat 1.000000 lon 2.000000 true north bearing of model +Y 0.000 deg (timezone not yet supplied)\n"
            "  \n"
            "  2 products could not be tessellated: #5, #9");
}

}  // namespace
}  // namespace quembra::ingest
