/*
 * Builds small models in memory, runs build_scene on them and checks the resulting samples,
 * assignments, occluders, provenance and summary text. Nearly all the tests start from the same
 * two flats and add the elements or settings that their case needs, so a change to that base model
 * shifts counts and messages throughout. The expected numbers follow from the box sizes, the
 * default spacings and twelve triangles per box. The last test covers settings that leave nothing
 * to assess, where the exact error text is part of what is checked.
 */
#include "ingest/scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/primitives.hpp"
#include "ingest/native_model.hpp"
#include "scene_fixture.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

using core::box;
using testing::ModelBuilder;

const std::string SCENE_TZ = "Australia/Sydney";

// Two flats on one floor behind a facade wall along y = 0: A01 (a living room) and
// A02 (a bedroom), a window in front of each, and a balcony slab flush with A01's floor.
ModelBuilder two_flats() {
  // The move is needed because add returns a reference to the temporary builder, which would
  // otherwise be copied. The tests rely on the details here: seven elements, four distinct layers
  // (the opening has none), both flats on L1, and an extent of 10 m.
  return std::move(ModelBuilder()
                       .add({"A", "IfcSpace", box({0, 0, 0}, {5, 8, 3}), "A01", "Living Room", "Zones | Units", "L1"})
                       .add({"B", "IfcSpace", box({5, 0, 0}, {10, 8, 3}), "A02", "Bedroom", "Zones | Units", "L1"})
                       .add({"wall", "IfcWallStandardCase", box({0, -0.2, 0}, {10, 0, 3}), "WA-01", "", "Walls"})
                       .add({"wA", "IfcWindow", box({1, -0.2, 1}, {2, 0, 2}), "W1", "", "Windows"})
                       .add({"wB", "IfcWindowStandardCase", box({6, -0.2, 1}, {7, 0, 2}), "W2", "", "Windows"})
                       .add({"bal", "IfcSlab", box({0, -2, -0.2}, {5, -0.2, 0}), "Balcony 1", "", "Slabs"})
                       .add({"hole", "IfcOpeningStandardCase", box({1, -0.2, 1}, {2, 0, 2})}));
}

// Reads a whole-number entry. The key must be present, as the result of find is dereferenced at
// once; entries of other types are read through find directly.
std::int64_t count_of(const Scene& scene, const char* key) { return find(scene.provenance, key)->as<std::int64_t>(); }

// The base case, with default settings: which window belongs to which flat, where the samples lie,
// what occludes, and what is reported.
TEST(AssessmentScene, LivingRoomGlazingAndBalcony) {
  const Scene scene = build_scene(two_flats().build(), SceneConfig{.timezone = SCENE_TZ});
  // Two and not three: the opening shares the box of window wA but is not a window itself.
  ASSERT_EQ(scene.assignments.size(), 2u);
  EXPECT_EQ(scene.assignments[0], (WindowAssignment{"wA", "W1", "A", "A01", "geometric"}));
  EXPECT_EQ(scene.assignments[1].space_id, "B");

  // Only the living room's window is gridded, on its outer face, away from the room.
  ASSERT_EQ(scene.window_samples.size(), 25u);
  // The 25 samples are 5 by 5 on a 1 m square window at the default spacing of 0.2 m.
  for (std::size_t i = 0; i < scene.window_samples.size(); ++i) {
    EXPECT_EQ(scene.window_samples.parent_ids()[i], "A");
    // The outer face is at y = -0.2 and the default offset of 0.05 m moves the samples outwards to
    // -0.25.
    EXPECT_NEAR(scene.window_samples.positions()[i][1], -0.25, 1e-12);
  }
  // The balcony is A01's (level with its floor), sampled 1 m above its top.
  ASSERT_EQ(scene.open_space_samples.size(), 25u * 9u);
  // The slab's top is at z = 0, so the samples lie at z = 1. There are 225 because its 5 m by 1.8
  // m top gives 25 by 9 at 0.2 m.
  EXPECT_DOUBLE_EQ(scene.open_space_samples.positions()[0][2], 1.0);
  EXPECT_EQ(scene.open_space_owners, (std::vector<std::pair<std::string, std::string>>{{"bal", "A"}}));

  // The wall, both windows and the slab occlude; the Zones and the opening do not.
  EXPECT_EQ(scene.occluders.triangle_count(), 4u * 12u);
  // No floor spacing was set, so neither the floor samples nor the second set of occluders, the
  // one without windows, is made.
  EXPECT_FALSE(scene.floor_samples);
  EXPECT_FALSE(scene.glazed_occluders);

  // Compares the order of the keys as well as their names, so a new entry must be added here in
  // its place. The triangle count and the two heights read in the next test are absent, since
  // nothing lies above this building.
  EXPECT_EQ(keys_of(scene.provenance), (std::vector<std::string>{"source",
                                                                 "schema",
                                                                 "length_unit_scale",
                                                                 "site_elevation_m",
                                                                 "true_north_bearing_deg",
                                                                 "windows_total",
                                                                 "windows_assessed",
                                                                 "windows_skipped",
                                                                 "spaces_total",
                                                                 "elements_above_cut",
                                                                 "floor_samples",
                                                                 "living_rooms_matched",
                                                                 "openings_per_apartment",
                                                                 "balconies_matched",
                                                                 "open_space_unattached",
                                                                 "open_space_resolution",
                                                                 "resolved_by_space_boundary",
                                                                 "resolved_geometrically",
                                                                 "unresolved",
                                                                 "occluder_triangles",
                                                                 "vegetation_included",
                                                                 "geometry_above_building"}));
  EXPECT_EQ(find(scene.provenance, "source")->as<std::string>(), "fixture.qmb");
  EXPECT_EQ(count_of(scene, "windows_total"), 2);
  EXPECT_EQ(count_of(scene, "windows_assessed"), 1);
  EXPECT_EQ(count_of(scene, "windows_skipped"), 1);
  EXPECT_EQ(count_of(scene, "living_rooms_matched"), 1);
  // Maps a number of openings to the number of apartments that have it: here one apartment with
  // one opening.
  EXPECT_EQ(find(scene.provenance, "openings_per_apartment")->as<Provenance>(), (Provenance{{"1", 1}}));
  EXPECT_EQ(find(scene.provenance, "open_space_resolution")->as<Provenance>(), (Provenance{{"level-matched", 1}}));
  EXPECT_EQ(count_of(scene, "geometry_above_building"), 0);

  // The settings line comes from SceneConfig itself, so only the scene's own wording is fixed
  // here. 48 triangles are four boxes of 12, and the mean is one opening over one apartment.
  EXPECT_EQ(scene.describe(),
            "lat 33.900000S lon 151.100000E tz Australia/Sydney true north bearing of model +Y 0.000 deg (southern "
            "hemisphere)\n"
            "  " +
                SceneConfig{.timezone = SCENE_TZ}.describe() +
                "\n"
                "  occluders 48 triangles | 25 window samples | 225 open space samples\n"
                "  window to space resolution: geometric 2\n"
                "  openings per apartment: 1x1 (mean 1.00 across 1 apartments)");
}

// Runs the same builder twice, first with the stray copy left in, which must produce a warning,
// then with a height cut, which must remove it and the warning too.
TEST(AssessmentScene, ParkedCopyOverheadIsReportedOrCut) {
  // Geometry alone: a parked copy's Zones would count as apartments and raise their top.
  auto builder = two_flats();
  builder.add({"parked", "IfcWall", box({0, 0, 103}, {10, 8, 106.04}), "WA-01"});
  // The copy starts at 103 m, far above the apartments' top of 3 m, so it counts as lying entirely
  // above them. Its top of 106.04 m is reported as 106.0, to one decimal.
  const Scene left_in = build_scene(builder.build(), SceneConfig{.timezone = SCENE_TZ});
  EXPECT_EQ(count_of(left_in, "geometry_above_building"), 1);
  EXPECT_EQ(count_of(left_in, "geometry_above_building_triangles"), 12);
  EXPECT_DOUBLE_EQ(find(left_in.provenance, "geometry_above_building_top_m")->as<double>(), 106.0);
  EXPECT_DOUBLE_EQ(find(left_in.provenance, "top_of_apartments_m")->as<double>(), 3.0);
  const std::string summary = left_in.describe();
  EXPECT_NE(summary.find("\n  WARNING: 1 elements (12 triangles) sit entirely above the apartments -- up to 106.0 m "
                         "against a top-of-apartments of 3.0 m.\n    Geometry above a building can only shade it."),
            std::string::npos)
      << summary;

  builder.add({"parked-zone", "IfcSpace", box({0, 0, 103}, {5, 8, 106}), "A01", "Living Room"});
  // The cut at 50 m drops both the parked wall and the parked zone. It takes effect before zones
  // are counted, so spaces_total stays at 2 although the parked zone is also named A01.
  const Scene cut = build_scene(builder.build(), SceneConfig{.timezone = SCENE_TZ, .exclude_above_m = 50.0});
  EXPECT_EQ(count_of(cut, "elements_above_cut"), 2);
  EXPECT_EQ(count_of(cut, "spaces_total"), 2);
  EXPECT_EQ(count_of(cut, "geometry_above_building"), 0);
  EXPECT_EQ(cut.describe().find("WARNING"), std::string::npos);
}

// Setting a floor spacing adds three things to the scene: patches on floors and balconies, a flag
// for each patch, and a set of occluders that leaves the windows out.
TEST(AssessmentScene, FloorPatchesMarkOpenSpace) {
  const IfcModel model = two_flats().build();
  const Scene scene = build_scene(model, SceneConfig{.timezone = SCENE_TZ, .floor_patch_spacing_m = 0.5});
  ASSERT_TRUE(scene.floor_samples && scene.floor_is_open_space);
  // Each 5 m by 8 m room gives 10 by 16 patches at 0.5 m, which is 160. The balcony, 5 m by 1.8 m,
  // gives 10 by 4, which is 40.
  ASSERT_EQ(scene.floor_samples->size(), 160u + 160u + 40u);
  const auto& open = *scene.floor_is_open_space;
  ASSERT_EQ(open.size(), scene.floor_samples->size());
  // The flags run parallel to the samples, rooms first and open space last. That is why the first
  // flag is false, the last is true, and the last patch has the balcony's owner, A, as its parent.
  EXPECT_EQ(std::count(open.begin(), open.end(), true), 40);
  EXPECT_TRUE(open.back());
  EXPECT_FALSE(open.front());
  EXPECT_EQ(scene.floor_samples->parent_ids().back(), "A");
  // The patches are lifted 0.05 m off the floor at z = 0.
  EXPECT_DOUBLE_EQ(scene.floor_samples->positions().front()[2], 0.05);
  // The windows let the sun through onto the floors.
  ASSERT_TRUE(scene.glazed_occluders);
  // Only the wall and the balcony slab remain, 24 triangles against 48 in the ordinary occluders.
  EXPECT_EQ(scene.glazed_occluders->triangle_count(), 2u * 12u);
  EXPECT_EQ(count_of(scene, "floor_samples"), 360);

  // A spacing of 0 turns the floor patches off, and the occluders without windows go with them.
  const Scene off = build_scene(model, SceneConfig{.timezone = SCENE_TZ, .floor_patch_spacing_m = 0.0});
  EXPECT_FALSE(off.floor_samples);
  EXPECT_FALSE(off.glazed_occluders);
}

// With a suffix set, the element's name decides which openings are assessed, and doors can qualify
// as well as windows.
TEST(AssessmentScene, OpeningsChosenBySuffix) {
  auto builder = two_flats();
  // Of the four, d1 and d2 qualify, d2 showing that case is ignored. D06L lacks the underscore,
  // and P1_L has the suffix but is a plate, neither a window nor a door.
  builder.add({"d1", "IfcDoor", box({3, -0.2, 0}, {4, 0, 2}), "W12_L"})
      .add({"d2", "IfcDoorStandardCase", box({3.5, -0.2, 0}, {4, 0, 2}), "d13_l"})
      .add({"d3", "IfcDoor", box({6, -0.2, 0}, {7, 0, 2}), "D06L"})
      .add({"p1", "IfcPlate", box({8, -0.2, 0}, {9, 0, 2}), "P1_L"});
  const Scene scene = build_scene(builder.build(), SceneConfig{.timezone = SCENE_TZ, .livable_opening_suffix = "_L"});
  ASSERT_EQ(scene.assignments.size(), 2u);
  EXPECT_EQ(scene.assignments[0].window_id, "d1");
  EXPECT_EQ(scene.assignments[1].window_id, "d2");
  // W1 and W2 do not end in the suffix, so they are missing even from the total.
  EXPECT_EQ(count_of(scene, "windows_total"), 2);
  EXPECT_EQ(count_of(scene, "living_rooms_matched"), 1);  // A01 received them; names play no part
  // Both chosen doors stand in front of A01, so one apartment has two openings.
  EXPECT_EQ(find(scene.provenance, "openings_per_apartment")->as<Provenance>(), (Provenance{{"2", 1}}));
}

// Choosing apartments by name narrows the run; a window of a flat left out must disappear, while
// one that belongs to no flat must still be reported.
TEST(AssessmentScene, NarrowedRunKeepsItsOwnGlazingOnly) {
  auto builder = two_flats();
  builder.add({"far", "IfcWindow", box({2, -3.0, 1}, {3, -2.8, 2}), "W9"});
  // The name is given in lower case and still matches A01.
  const Scene scene = build_scene(builder.build(), SceneConfig{.timezone = SCENE_TZ, .apartment_zone_names = {"a01"}});
  // W2 sits in front of the unassessed A02 and is dropped; W9 is 2.8 m off: unresolved.
  ASSERT_EQ(scene.assignments.size(), 2u);
  EXPECT_EQ(scene.assignments[0].window_id, "wA");
  EXPECT_EQ(scene.assignments[1].method, "unresolved");
  // The total counts all three windows of the model, while assessed and skipped together cover
  // only the two that kept an assignment.
  EXPECT_EQ(count_of(scene, "windows_total"), 3);
  EXPECT_EQ(count_of(scene, "windows_assessed") + count_of(scene, "windows_skipped"), 2);
  EXPECT_EQ(count_of(scene, "spaces_total"), 1);
  EXPECT_NE(scene.describe().find("window to space resolution: geometric 1, unresolved 1"), std::string::npos);
}

// Two separate settings in one model: a space boundary that contradicts the geometry, and a tower
// beyond the context radius.
TEST(AssessmentScene, SpaceBoundariesAndContextRadius) {
  auto builder = two_flats();
  // wB stands in front of room B, so only the boundary can assign it to A; the result shows that a
  // boundary takes precedence over position.
  builder.boundary("wB", "A").add({"tower", "IfcWall", box({400, 0, 0}, {410, 10, 60}), "Neighbour"});
  const Scene scene = build_scene(builder.build(), SceneConfig{.timezone = SCENE_TZ, .context_radius_m = 100.0});
  EXPECT_EQ(scene.assignments[1], (WindowAssignment{"wB", "W2", "A", "A01", "space-boundary"}));
  EXPECT_EQ(count_of(scene, "resolved_by_space_boundary"), 1);
  // The tower is about 390 m from the building, so a radius of 100 m drops its 12 triangles: 48
  // remain of 60.
  EXPECT_EQ(scene.occluders.triangle_count(), 48u);
  EXPECT_EQ(build_scene(builder.build(), SceneConfig{.timezone = SCENE_TZ}).occluders.triangle_count(), 60u);
}

// The radius thins the context only: however small, the building's own walls
// and balconies stay, and the far tower goes.
TEST(AssessmentScene, TheContextRadiusNeverDropsTheSubjectBuilding) {
  auto builder = two_flats();
  builder.add({"tower", "IfcWall", box({400, 0, 0}, {410, 10, 60}), "Neighbour"});
  const std::size_t all = build_scene(builder.build(), SceneConfig{.timezone = SCENE_TZ}).occluders.triangle_count();
  // All three radii are smaller than the building, which is 10 m across, so a radius applied to
  // every element alike could drop parts of it. Only the tower's 12 triangles may go.
  for (const double radius : {0.2, 1.0, 5.0}) {
    const Scene scene = build_scene(builder.build(), SceneConfig{.timezone = SCENE_TZ, .context_radius_m = radius});
    EXPECT_EQ(scene.occluders.triangle_count(), all - 12) << radius;
  }
}

TEST(AssessmentScene, OpenSpaceRoutes) {
  // A balcony 4 m from every room, and one at the floor of a room outside the run.
  auto builder = two_flats();
  // BALCONY 2 lies 4.2 m from the nearest room. Balcony 3 touches the side of S01 at x = 15 with
  // its top level with that room's floor, and is 5 m from A02.
  builder.add({"far", "IfcSlab", box({0, -6.2, -0.2}, {5, -4.2, 0}), "BALCONY 2"})
      .add({"store", "IfcSpace", box({12, 0, 0}, {15, 8, 3}), "S01", "Store"})
      .add({"side", "IfcSlab", box({15, 0, -0.2}, {17, 8, 0}), "Balcony 3"});
  // S01 is left out of the names, so it is not assessed, yet it still claims Balcony 3. That slab
  // is therefore counted under another-room and not as unresolved.
  const Scene scene = build_scene(builder.build(),
                                  SceneConfig{.timezone = SCENE_TZ, .apartment_zone_names = {"A01", "A02"}});
  EXPECT_EQ(find(scene.provenance, "open_space_resolution")->as<Provenance>(),
            (Provenance{{"level-matched", 1}, {"unresolved", 1}, {"another-room", 1}}));
  EXPECT_EQ(count_of(scene, "open_space_unattached"), 1);
  EXPECT_EQ(count_of(scene, "balconies_matched"), 1);
  // Only the first balcony gets an owner; neither of the added slabs does.
  EXPECT_EQ(scene.open_space_owners.size(), 1u);
}

// Writes the model to a file, reads it back and expects the same scene. The file narrows
// coordinates to f32, so the test compares the summary, the assignments and the number of patches,
// not exact positions.
TEST(AssessmentScene, SameSceneFromTheAddOnsModelFile) {
  const IfcModel model = two_flats().build("two-flats.qmb");
  const testing::ScratchDir dir;
  testing::write_as_native(model, dir / "two-flats.qmb");
  const IfcModel read = read_native_model(dir / "two-flats.qmb");
  const SceneConfig config{.timezone = SCENE_TZ, .floor_patch_spacing_m = 0.25};
  const Scene direct = build_scene(model, config);
  const Scene from_file = build_scene(read, config);
  EXPECT_EQ(from_file.describe(), direct.describe());
  EXPECT_EQ(from_file.assignments, direct.assignments);
  EXPECT_EQ(from_file.floor_samples->size(), direct.floor_samples->size());
  EXPECT_EQ(find(from_file.provenance, "schema")->as<std::string>(), "QUEMBRA");
}

// Each case must stop with a SceneConfigError whose full text matches, so any change of wording,
// spacing or quoting in those messages has to be made here too.
TEST(AssessmentScene, SettingsThatSelectNothing) {
  const IfcModel model = two_flats().build();
  // Its one element has no layer, which leads to the message about an export without layers.
  const IfcModel no_layers = ModelBuilder().add({"Z", "IfcSpace", box({0, 0, 0}, {1, 1, 1}), "Z"}).build("bare.ifc");
  const IfcModel no_zones = ModelBuilder().add({"w", "IfcWall", box({0, 0, 0}, {5, 0.2, 3}), "W"}).build();
  const IfcModel no_windows =
      ModelBuilder().add({"A", "IfcSpace", box({0, 0, 0}, {5, 8, 3}), "A01", "Living Room"}).build();
  // The window is 45 m from the room, well beyond the 2 m within which an opening is attached to
  // one.
  const IfcModel far_window = ModelBuilder()
                                  .add({"A", "IfcSpace", box({0, 0, 0}, {5, 8, 3}), "A01", "Living Room"})
                                  .add({"w", "IfcWindow", box({50, 0, 1}, {51, 0.2, 2}), "W1"})
                                  .build();
  // Shared start of the messages for the base model. The models with a single flat spell theirs
  // out, because the wording changes to the singular.
  const std::string no_sample = "None of the 2 apartments has a window sample, so there is nothing to assess: ";
  // Some cases differ only in how far they get. "Zones|Units" without spaces matches no layer,
  // whereas "zones | units" does, so that case fails later, on the zone name. A cut at -1 m lies
  // below the whole model and drops all seven elements. With an extent of 10 m, spacings and
  // offsets over 1000 m are refused.
  const struct {
    // A reference, so the models must be declared before the table and outlive it.
    const IfcModel& model;
    SceneConfig config;
    std::string message;
  } cases[] = {
      {model, SceneConfig{.timezone = SCENE_TZ, .apartment_zone_layers = {"Zones|Units"}},
       "apartment zone layers ['Zones|Units'] matched nothing in fixture.qmb.\n  Layers present:\n    Slabs\n    "
       "Walls\n    Windows\n    Zones | Units"},
      {no_layers, SceneConfig{.timezone = SCENE_TZ, .apartment_zone_layers = {"Units"}},
       "apartment zone layers ['Units'] matched nothing in bare.ifc.\n  Layers present:\n    (the export carried no "
       "layers at all)"},
      {model,
       SceneConfig{.timezone = SCENE_TZ, .apartment_zone_layers = {"zones | units"}, .apartment_zone_names = {"A03"}},
       "No zones are named any of ['A03']. Run 'orvant archicad-info' to see the zone names on each layer."},
      {model, SceneConfig{.timezone = SCENE_TZ, .apartment_storeys = {"L2", "Roof"}},
       "No apartments are on storeys ['L2', 'Roof']. The apartments found are on: ['L1']."},
      {model, SceneConfig{.timezone = SCENE_TZ, .open_space_zone_layers = {"Balconies"}},
       "open space zone layers ['Balconies'] matched nothing in fixture.qmb.\n  Layers present:\n    Slabs\n    "
       "Walls\n    Windows\n    Zones | Units"},
      {model, SceneConfig{.timezone = SCENE_TZ, .open_space_zone_names = {"Terrace"}},
       "No zones on [] are named any of ['Terrace']. Run 'orvant archicad-info' to see the zone names on each "
       "layer."},
      {model,
       SceneConfig{.timezone = SCENE_TZ, .open_space_zone_layers = {"Zones | Units"}, .open_space_zone_names = {"T1"}},
       "No zones on ['Zones | Units'] are named any of ['T1']. Run 'orvant archicad-info' to see the zone names on "
       "each layer."},
      // Whatever the settings, an empty study is never assessed.
      {no_zones, SceneConfig{.timezone = SCENE_TZ},
       "The model holds no zones (IfcSpace), so there is no apartment to assess. Export the model with its Zones "
       "and run again."},
      {model, SceneConfig{.timezone = SCENE_TZ, .exclude_above_m = -1.0},
       "The model holds no zones (IfcSpace) once the height band dropped 7 elements, so there is no apartment to "
       "assess. Export the model with its Zones and run again."},
      {model, SceneConfig{.timezone = SCENE_TZ, .open_space_zone_layers = {"Zones | Units"}},
       "All 2 zones of the model are private open space, so there is no apartment to assess. Check "
       "--open-space-zone-layer and --open-space-zone-name."},
      {model, SceneConfig{.timezone = SCENE_TZ, .living_room_space_names = {"Wohnen"}},
       (no_sample + "no apartment's zone is named any of ['Wohnen']. Pass --living-room with the zone name or "
                    "category the project uses for living rooms.")},
      {model, SceneConfig{.timezone = SCENE_TZ, .livable_opening_suffix = "-L"},
       (no_sample + "no opening's ID ends with '-L' within reach of an apartment. Check --livable-suffix against "
                    "the opening IDs.")},
      {no_windows, SceneConfig{.timezone = SCENE_TZ},
       "None of the 1 apartment has a window sample, so there is nothing to assess: the model holds no windows "
       "(IfcWindow). Export the model with its windows and run again."},
      {far_window, SceneConfig{.timezone = SCENE_TZ},
       "None of the 1 apartment has a window sample, so there is nothing to assess: 1 opening was found, but none "
       "gave samples on the glazing of a living room (none within 2 m of one, or none with a face to sample; see "
       "--grid)."},
      {model, SceneConfig{.timezone = SCENE_TZ, .grid_spacing_m = 1e6},
       "--grid 1e+06 m is more than 100 times the model's extent of 10.0 m, so it cannot be a spacing of samples on "
       "glazing. Give a value of a few centimetres (the default is 0.2)."},
      {model, SceneConfig{.timezone = SCENE_TZ, .surface_offset_m = 1e308},
       "--offset 1e+308 m is more than 100 times the model's extent of 10.0 m, so it cannot be an offset of samples "
       "from their glazing. Give a value of a few centimetres (the default is 0.05)."},
  };
  for (const auto& c : cases) {
    try {
      build_scene(c.model, c.config);
      // Reached only when build_scene returned normally. It records a failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const SceneConfigError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // A Zone without a storey is noted as None.
  const IfcModel unplaced = ModelBuilder().add({"Z", "IfcSpace", box({0, 0, 0}, {1, 1, 1}), "Z"}).build();
  // The inner handler checks the text and then throws again, so that EXPECT_THROW can also check
  // the type.
  EXPECT_THROW(
      {
        try {
          build_scene(unplaced, SceneConfig{.timezone = SCENE_TZ, .apartment_storeys = {"L1"}});
        } catch (const SceneConfigError& error) {
          EXPECT_STREQ(error.what(), "No apartments are on storeys ['L1']. The apartments found are on: [None].");
          throw;
        }
      },
      SceneConfigError);
}

}  // namespace
}  // namespace quembra::ingest
