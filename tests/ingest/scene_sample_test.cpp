// The assessment scene on a real Archicad export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <set>

#include "core/occluder.hpp"
#include "ingest/ifc_reader.hpp"
#include "ingest/scene.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

// Builds the scene from a file with real walls and checks two things: that the windows of the one
// living room were assigned through space boundaries, and that their samples start in open air.
TEST(AssessmentSceneOnSample, FindsTheLivingRoomWindowsThroughSpaceBoundaries) {
  const auto path = testing::ifc_sample("AC20-FZK-Haus.ifc");
  QUEMBRA_NEED_SAMPLE(path);
  const IfcModel model = read_model(path);
  const Scene scene = build_scene(
      model,
      SceneConfig{.timezone = "Europe/Berlin", .living_room_space_names = {"Wohnen"}, .floor_patch_spacing_m = 0.5});
  // Finds the room by the long name given to the config, so its id can be compared with the
  // assignments below.
  const auto living = std::find_if(model.elements().begin(), model.elements().end(), [](const IfcElement& e) {
    return e.ifc_class() == "IfcSpace" && e.long_name() == "Wohnen";
  });
  ASSERT_NE(living, model.elements().end());

  // Counts the windows checked, since the loop would also pass if no window belonged to the room.
  std::size_t bounded = 0;
  for (const WindowAssignment& assignment : scene.assignments) {
    if (assignment.space_id != living->global_id()) continue;
    EXPECT_EQ(assignment.method, "space-boundary") << assignment.window_name;
    ++bounded;
  }
  EXPECT_GT(bounded, 0u);
  EXPECT_EQ(find(scene.provenance, "living_rooms_matched")->as<std::int64_t>(), 1);
  EXPECT_GT(find(scene.provenance, "resolved_by_space_boundary")->as<std::int64_t>(), 0);
  ASSERT_GT(scene.window_samples.size(), 0u);
  EXPECT_EQ(scene.window_samples.unique_parents(), std::vector<std::string>{living->global_id()});

  // No glazing sample may start inside a wall: a point inside a solid finds a surface
  // both in front of it and behind it within a wall's thickness, windows and doors
  // being transparent.
  ASSERT_TRUE(scene.glazed_occluders);
  const core::Occluder solids(*scene.glazed_occluders);
  const auto& samples = scene.window_samples;
  // The normals reversed, so that rays can be cast from each sample towards its own glass.
  std::vector<core::Point3> back(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    for (int axis = 0; axis < 3; ++axis) back[i][axis] = -samples.normals()[i][axis];
  // One distance serves all the rays, passed as a span of length 1; hits holds one byte per
  // sample, in sample order.
  const auto cast = [&](const std::vector<core::Point3>& directions, double max_distance) {
    std::vector<std::uint8_t> hits(samples.size());
    solids.any_hit(samples.positions(), directions, std::span(&max_distance, 1), hits);
    return hits;
  };
  // The ray back is only as long as the sample's offset from the glass, so any hit is a surface in
  // between.
  const auto behind = cast(back, samples.surface_offset_m());
  const auto in_front = cast(samples.normals(), 0.6);
  const auto back_far = cast(back, 0.6);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_FALSE(behind[i]) << "a wall lies between sample " << i << " and its glass";
    // A hit on one side alone is allowed, as with a wall standing near the window; only hits
    // within 0.6 m on both sides mean the sample is enclosed.
    EXPECT_FALSE(in_front[i] && back_far[i]) << "sample " << i << " starts inside a solid";
  }
}

}  // namespace
}  // namespace quembra::ingest
