/*
 * Tests how a building model is turned into the sample points of a massing study. The first tests
 * take the parts alone: a ground grid laid round the subject with the covered points dropped, and
 * the split of elements into subject and context. The later ones run the whole build on one small
 * site, with facade and ground sampled, then with named Zones in their place, then with zone
 * filters that have to fail.
 */
#include "ingest/massing_scene.hpp"

#include <gtest/gtest.h>

#include "core/primitives.hpp"
#include "ingest/scene_config.hpp"
#include "scene_fixture.hpp"

namespace quembra::ingest {
namespace {

using core::box;
using testing::ModelBuilder;

const std::string TZ = "Australia/Sydney";

TEST(OpenGroundGrid, KeepsOnlyThePointsNotUnderTheBlock) {
  // A 20 m by 10 m block standing on the ground plane, 9 m tall: its underside is
  // exactly where the ground samples lie, and its top is far above the probe.
  const auto model = ModelBuilder().add({"block", "IfcBuildingElementProxy", box({0, 0, 0}, {20, 10, 9})}).build();
  const MassingConfig config{.timezone = TZ};
  const auto subject = model.occluders();
  const core::TriangleMesh mesh = model.occluder_mesh();

  const auto ground = open_ground_grid(subject, mesh, config);
  // The default config gives 1 m spacing and 10 m of margin on each side, so the grid is 20 + 2 x
  // 10 = 40 points by 10 + 2 x 10 = 30. The block covers 200 of those 1200.
  EXPECT_EQ(ground.size(), 40u * 30u - 20u * 10u);
  for (std::size_t i = 0; i < ground.size(); ++i) {
    const auto& p = ground.positions()[i];
    EXPECT_FALSE(p[0] > 0 && p[0] < 20 && p[1] > 0 && p[1] < 10) << p[0] << ", " << p[1];
    EXPECT_DOUBLE_EQ(p[2], 0.0);
    EXPECT_EQ(ground.parent_ids()[i], "ground");
  }
  // Without occluding triangles the grid comes back whole, unprobed.
  EXPECT_EQ(open_ground_grid(subject, core::TriangleMesh(), config).size(), 1200u);
  // With no subject there is no extent to lay a grid round, so the result is empty although the
  // mesh has triangles.
  EXPECT_EQ(open_ground_grid({}, mesh, config).size(), 0u);
}

// The slab spans the whole grid at exactly the height of the samples. If a surface at that height
// counted as cover, no point would be left.
TEST(OpenGroundGrid, AGroundSlabLevelWithTheGridDoesNotHideIt) {
  // A site slab whose top is the ground level, and a canopy 4 m up over part of it.
  const auto model = ModelBuilder()
                         .add({"block", "IfcBuildingElementProxy", box({0, 0, 0}, {20, 10, 9})})
                         .add({"site", "IfcSlab", box({-30, -30, -0.5}, {50, 40, 0}), "Context site"})
                         .add({"low", "IfcSlab", box({-10, -10, 2}, {-5, -5, 2.2}), "Context awning"})
                         .build();
  const MassingConfig config{.timezone = TZ, .ground_level_m = 0.0};
  const MassingSubject subject = massing_subject(model, config);
  // Both slabs have names that start with Context, so the block alone is the subject and the grid
  // keeps the extent it has in the test above.
  ASSERT_EQ(subject.subject.size(), 1u);
  const auto ground = open_ground_grid(subject.subject, model.occluder_mesh(), config);
  // The slab hides nothing. The block takes 20 x 10 = 200 points and the awning, over x and y from
  // -10 to -5, takes 5 x 5 = 25 in the grid's corner, which leaves 975.
  EXPECT_EQ(ground.size(), 1200u - 200u - 25u);
}

TEST(MassingSubject, ContextRule) {
  const auto model = ModelBuilder()
                         .add({"t1", "IfcWall", box({0, 0, 0}, {1, 1, 1}), "CONTEXT-TOWER"})
                         .add({"t2", "IfcWall", box({0, 0, 0}, {1, 1, 1}), "Existing Context"})
                         .add({"n1", "IfcSlab", box({0, 0, 0}, {1, 1, 1}), "S1", "", "Neighbours"})
                         .add({"s1", "IfcWall", box({0, 0, 0}, {1, 1, 1}), "W1", "", "Massing"})
                         .add({"z", "IfcSpace", box({0, 0, 0}, {1, 1, 1}), "Z1", "", "Massing"})
                         .build();
  const auto ids = [](const std::vector<const IfcElement*>& elements) {
    std::vector<std::string> out;
    for (const auto* e : elements) out.push_back(e->global_id());
    return out;
  };
  const MassingSubject plain = massing_subject(model, {.timezone = TZ});
  // By default a name prefix decides, without regard to case: CONTEXT-TOWER matches, while
  // Existing Context has the word at its end and stays in the subject. The Neighbours layer has no
  // say yet, and the IfcSpace lands in neither list.
  EXPECT_EQ(ids(plain.subject), (std::vector<std::string>{"t2", "n1", "s1"}));
  EXPECT_EQ(ids(plain.context), (std::vector<std::string>{"t1"}));
  // Once subject layers are given, an element off those layers is context whatever its name: t2
  // has no layer and moves over. Layers match without regard to case too.
  const MassingSubject layered = massing_subject(
      model, {.timezone = TZ, .subject_layers = {"massing"}, .context_layers = {"Neighbours"}});
  EXPECT_EQ(ids(layered.subject), (std::vector<std::string>{"s1"}));
  EXPECT_EQ(ids(layered.context), (std::vector<std::string>{"t1", "t2", "n1"}));
  EXPECT_EQ(layered.solids.size(), 4u);
  // Every name starts with the empty string, so an empty prefix sends all four solids to context,
  // and the empty subject is no error at this stage.
  const MassingSubject everything = massing_subject(model, {.timezone = TZ, .context_name_prefixes = {""}});
  EXPECT_TRUE(everything.subject.empty());
}

// A podium block, a parked copy far above, and two terrace Zones on the roof: one
// with a floor, one exported as a label only.
ModelBuilder site() {
  return std::move(ModelBuilder()
                       .add({"block", "IfcBuildingElementProxy", box({0, 0, 0}, {20, 10, 9}), "B1", "", "Massing"})
                       .add({"parked", "IfcWall", box({0, 0, 150}, {2, 2, 153}), "Master"})
                       .add({"cos", "IfcSpace", box({2, 2, 9}, {8, 6, 11}), "COS-1", "Roof terrace", "Zones", "Roof"})
                       .add({"label", "IfcSpace", core::TriangleMesh(), "COS-2", "", "Zones", "Roof"}));
}

TEST(MassingScene, FacadeGroundAndProvenance) {
  const auto model = site().build();
  const MassingScene scene = build_massing_scene(model, {.timezone = TZ, .exclude_above_m = 100.0});
  // Four walls of the block, 1 m triangle samples: 2 x (20 x 9) + 2 x (10 x 9) = 540 m2.
  EXPECT_NEAR(scene.facade_samples.total_area_m2(), 540.0, 1e-9);
  EXPECT_EQ(scene.ground_samples.size(), 1000u);
  EXPECT_EQ(scene.zone_samples.size(), 0u);
  // The keys are compared as an ordered list, so adding, removing or moving one in the provenance
  // means changing it here.
  EXPECT_EQ(keys_of(scene.provenance), (std::vector<std::string>{"mode",
                                                                 "source",
                                                                 "schema",
                                                                 "length_unit_scale",
                                                                 "true_north_bearing_deg",
                                                                 "subject_elements",
                                                                 "context_elements",
                                                                 "elements_above_cut",
                                                                 "occluder_triangles",
                                                                 "facade_assessed",
                                                                 "ground_assessed",
                                                                 "facade_samples",
                                                                 "facade_area_m2",
                                                                 "facade_spacing_m",
                                                                 "ground_samples",
                                                                 "ground_area_m2",
                                                                 "ground_spacing_m",
                                                                 "zones_measured",
                                                                 "zone_spacing_m",
                                                                 "zone_samples",
                                                                 "zone_area_m2",
                                                                 "zone_height_m",
                                                                 "vegetation_included"}));
  EXPECT_EQ(find(scene.provenance, "elements_above_cut")->as<std::int64_t>(), 1);
  // One box has six faces of two triangles, so 12 is the block alone: the parked wall is cut away
  // and the terrace space does not occlude.
  EXPECT_EQ(find(scene.provenance, "occluder_triangles")->as<std::int64_t>(), 12);
  EXPECT_EQ(find(scene.provenance, "zones_measured")->as<std::vector<std::string>>(), std::vector<std::string>{});
  EXPECT_DOUBLE_EQ(find(scene.provenance, "ground_area_m2")->as<double>(), 1000.0);
  const std::string summary = scene.describe();
  EXPECT_NE(summary.find("\n  occluders 12 triangles | " + std::to_string(scene.facade_samples.size()) +
                         " facade samples (540.0 m2) | 1000 ground samples (1000.0 m2)"),
            std::string::npos)
      << summary;
}

TEST(MassingScene, NamedZonesReplaceTheSiteSurfaces) {
  const auto model = site().build();
  // Height and spacing are both 0 but are treated differently: the height is used as given, while
  // a spacing of 0 falls back to the ground spacing of 1 m.
  const MassingScene scene = build_massing_scene(model, {.timezone = TZ,
                                                         .zone_layers = {"zones"},
                                                         .zone_storeys = {"roof"},
                                                         .zone_height_m = 0.0,
                                                         .zone_spacing_m = 0.0});
  EXPECT_EQ(scene.facade_samples.size(), 0u);
  EXPECT_EQ(scene.ground_samples.size(), 0u);
  ASSERT_EQ(scene.zone_samples.size(), 24u);  // 6 x 4 at the ground spacing
  // The terrace floor is at 9 m and the height asked for is 0, so the other 0.05 m is a lift the
  // build adds.
  EXPECT_DOUBLE_EQ(scene.zone_samples.positions()[0][2], 9.05);
  // COS-2 is listed because the filters matched it, though its empty mesh gave none of the 24
  // points.
  EXPECT_EQ(find(scene.provenance, "zones_measured")->as<std::vector<std::string>>(),
            (std::vector<std::string>{"COS-1", "COS-2"}));
  EXPECT_DOUBLE_EQ(find(scene.provenance, "zone_spacing_m")->as<double>(), 1.0);
  EXPECT_DOUBLE_EQ(find(scene.provenance, "zone_height_m")->as<double>(), 0.0);
  EXPECT_EQ(find(scene.provenance, "facade_assessed")->as<bool>(), false);
  const std::string summary = scene.describe();
  EXPECT_NE(summary.find("facade not assessed | ground not assessed | 24 zone samples (24.0 m2)"), std::string::npos)
      << summary;
}

// The filters apply together: in the first case both Zones are on the layer, but neither is on
// Level 1. Without a storey filter the message drops its storey part. In the last case COS-2 is
// found but has no floor to grid.
TEST(MassingScene, ZoneFiltersThatSelectNothing) {
  const auto model = site().build();
  const struct {
    MassingConfig config;
    const char* message;
  } cases[] = {
      {{.timezone = TZ, .zone_layers = {"Zones"}, .zone_storeys = {"Level 1"}},
       "No Zone matches layers ['Zones'] named [] on storeys ['Level 1']. Run 'orvant archicad-info' to see the zone "
       "names on each layer."},
      {{.timezone = TZ, .zone_names = {"Courtyard"}},
       "No Zone matches layers [] named ['Courtyard']. Run 'orvant archicad-info' to see the zone names on each "
       "layer."},
      {{.timezone = TZ, .zone_names = {"COS-2"}},
       "1 Zone(s) matched but none could be gridded. A Zone needs a floor face to stand on; check the export carries "
       "Zone geometry and not just the label."},
  };
  for (const auto& c : cases) {
    try {
      build_massing_scene(model, c.config);
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const SceneConfigError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace quembra::ingest
