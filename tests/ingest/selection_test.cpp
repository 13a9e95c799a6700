/*
 * Checks how elements are picked out of a model, first on bare points and meshes and then on whole
 * elements and models. The height band tests build one triangle of known vertical extent, so
 * keeping or dropping it depends on just two numbers. The matching tests compare layers, names and
 * storeys, whose treatment of an empty filter differs. The last two tests run a built model
 * through a cut or a class query and look at which elements survive and in what order.
 */
#include "ingest/selection.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quembra::ingest {
namespace {

using core::Point3;
using core::TriangleMesh;

// Two corners sit at low_z and one at high_z, so with low_z <= high_z the mesh reaches exactly
// from one to the other.
TriangleMesh spanning(double low_z, double high_z) {
  return TriangleMesh({{0, 0, low_z}, {1, 0, low_z}, {0, 1, high_z}}, {{0, 1, 2}});
}

TEST(DistanceToBox, PerAxisOutsideAmounts) {
  const Point3 low{0, 0, 0};
  const Point3 high{2, 4, 3};
  EXPECT_DOUBLE_EQ(distance_to_box({1, 1, 1}, low, high), 0.0);
  EXPECT_DOUBLE_EQ(distance_to_box({2, 4, 3}, low, high), 0.0);
  EXPECT_DOUBLE_EQ(distance_to_box({5, 2, 1}, low, high), 3.0);
  // The excesses are 3 in x and 4 in y, which combine as a straight-line distance: sqrt(9 + 16) =
  // 5.
  EXPECT_DOUBLE_EQ(distance_to_box({5, 8, 1}, low, high), 5.0);
  // Points below the low corner count as well: 1, 2 and 2 past the sides give sqrt(1 + 4 + 4) = 3.
  EXPECT_DOUBLE_EQ(distance_to_box({-1, -2, 5}, low, high), 3.0);
}

TEST(HeightBand, KeepsWholeElementsThatReachIntoTheBand) {
  // The ceiling comes before the floor in the arguments, and an unset limit leaves that side open.
  const std::optional<double> none;
  EXPECT_TRUE(within_band(spanning(25, 35), 30.0, none));     // crosses the ceiling: kept whole
  EXPECT_FALSE(within_band(spanning(150, 153), 30.0, none));  // a copy parked overhead
  EXPECT_TRUE(within_band(spanning(30, 33), 30.0, none));     // lowest point on the ceiling
  EXPECT_TRUE(within_band(TriangleMesh(), 30.0, 40.0));       // no vertices: always kept
  // The floor is compared with the highest point: -12 is below -10, so the mesh goes, while in the
  // next case a top exactly at -10 keeps it.
  EXPECT_FALSE(within_band(spanning(-20, -12), none, -10.0));
  EXPECT_TRUE(within_band(spanning(-20, -10), none, -10.0));
  EXPECT_FALSE(within_band(spanning(0, 3), 30.0, 5.0));
  EXPECT_TRUE(within_band(spanning(150, 153), none, none));
}

TEST(HeightBand, Description) {
  // A band with no limits adds nothing, and the other texts end in their own separator, so the
  // result can be put in front of more settings text unconditionally.
  EXPECT_EQ(describe_band(std::nullopt, std::nullopt), "");
  EXPECT_EQ(describe_band(30.0, std::nullopt), "geometry above 30 m dropped | ");
  EXPECT_EQ(describe_band(std::nullopt, -2.5), "geometry below -2.5 m dropped | ");
  EXPECT_EQ(describe_band(30.25, 0.0), "geometry outside 0..30.25 m dropped | ");
}

}  // namespace
}  // namespace quembra::ingest

#include "ingest/class_family.hpp"
#include "scene_fixture.hpp"

namespace quembra::ingest {
namespace {

using testing::box_mesh;
using testing::ModelBuilder;

TEST(ElementMatching, LayersZoneNamesAndStoreys) {
  // The storey holds two spaces on purpose, to show below that runs of white space match a single
  // space.
  const IfcElement zone("Z1", "IfcSpace", "A.01", "Living Room", "", std::string("Level  1"),
                        box_mesh({0, 0, 0}, {1, 1, 1}), "Zones | Units");
  const IfcElement bare("Z2", "IfcSpace", "", "", "", std::nullopt, TriangleMesh(), "");
  const std::vector<std::string> none;
  // White space is folded but not removed, so a bar without spaces around it is a different layer
  // name.
  const std::vector<std::string> layer_typed_tight{"Zones|Units"};
  const std::vector<std::string> layer_loose{"  zones  |  UNITS "};
  EXPECT_FALSE(on_layer(zone, none));  // a layer filter not given selects nothing
  EXPECT_FALSE(on_layer(zone, layer_typed_tight));
  EXPECT_TRUE(on_layer(zone, layer_loose));
  EXPECT_FALSE(on_layer(bare, layer_loose));

  // An empty name list lets the element through, unlike the empty layer list above, so the two
  // filters can't be swapped.
  EXPECT_TRUE(named_one_of(zone, none));
  EXPECT_TRUE(named_one_of(zone, std::vector<std::string>{"living room"}));
  EXPECT_TRUE(named_one_of(zone, std::vector<std::string>{"a.01"}));
  EXPECT_FALSE(named_one_of(zone, std::vector<std::string>{"Living"}));  // whole names only
  EXPECT_FALSE(named_one_of(bare, std::vector<std::string>{""}));        // empty fields are not names

  EXPECT_TRUE(on_storey(zone, none));
  EXPECT_TRUE(on_storey(zone, std::vector<std::string>{"LEVEL 1"}));
  EXPECT_FALSE(on_storey(zone, std::vector<std::string>{"Level 2"}));
  EXPECT_TRUE(on_storey(bare, std::vector<std::string>{""}));  // no storey reads as empty text
}

TEST(HeightBand, CutsTheModelBeforeAnythingIsSelected) {
  const auto model = ModelBuilder()
                         .add({"wall", "IfcWall", box_mesh({0, 0, 25}, {1, 1, 35})})
                         .add({"parked", "IfcWall", box_mesh({0, 0, 150}, {1, 1, 153})})
                         .add({"parked-zone", "IfcSpace", box_mesh({0, 0, 150}, {1, 1, 153})})
                         .add({"empty", "IfcWall", TriangleMesh()})
                         .boundary("w", "parked-zone")
                         .build();
  // Both items parked at 150 m go, the space as well as the wall, which makes the count 2.
  const HeightCut cut = cut_above(model, 30.0, std::nullopt);
  EXPECT_EQ(cut.elements_above_cut, 2u);
  ASSERT_EQ(cut.model.elements().size(), 2u);
  EXPECT_EQ(cut.model.elements()[0].global_id(), "wall");
  EXPECT_EQ(cut.model.elements()[1].global_id(), "empty");
  // The boundary refers to the space that was just cut, yet the boundaries are carried over
  // unchanged, so they may name elements the cut model no longer holds.
  EXPECT_EQ(cut.model.space_boundaries(), model.space_boundaries());
  EXPECT_EQ(cut.model.path(), model.path());

  const HeightCut none = cut_above(model, std::nullopt, std::nullopt);
  EXPECT_EQ(none.elements_above_cut, 0u);
  EXPECT_EQ(none.model.elements().size(), 4u);
}

TEST(ClassFamily, StandardCaseVoidsNeverOcclude) {
  const auto model = ModelBuilder()
                         .add({"o", "IfcOpeningStandardCase", box_mesh({0, 0, 0}, {1, 1, 1})})
                         .add({"w", "IfcWallStandardCase", box_mesh({0, 0, 0}, {1, 1, 1})})
                         .add({"g", "IfcWindowStandardCase", box_mesh({0, 0, 0}, {1, 1, 1})})
                         .build();
  // The opening is left out although its class carries the StandardCase ending, so the wall comes
  // first and the window second.
  const auto occluders = model.occluders();
  ASSERT_EQ(occluders.size(), 2u);
  EXPECT_EQ(occluders[0]->global_id(), "w");
  // Naming the plain class also covers its StandardCase form: the window drops out and the wall
  // alone is left.
  EXPECT_EQ(model.occluders({.transparent = {"IfcWindow"}}).size(), 1u);
  EXPECT_EQ(model.of_class({"IfcWindow"}).size(), 1u);
}

}  // namespace
}  // namespace quembra::ingest
