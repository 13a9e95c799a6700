#include "ingest/window_assignment.hpp"

#include <gtest/gtest.h>

#include "ingest/open_space.hpp"
#include "scene_fixture.hpp"

namespace quembra::ingest {
namespace {

using testing::box_mesh;
using testing::ModelBuilder;

std::vector<const IfcElement*> pick(const IfcModel& model, std::initializer_list<std::string_view> ids) {
  std::vector<const IfcElement*> out;
  for (const auto id : ids) out.push_back(model.by_id(id));
  return out;
}

// Two flats side by side along x (0..5 and 5..10), a corridor Zone beyond y = 8.
ModelBuilder two_flats_and_corridor() {
  return std::move(ModelBuilder()
                       .add({"A", "IfcSpace", box_mesh({0, 0, 0}, {5, 8, 3}), "A"})
                       .add({"B", "IfcSpace", box_mesh({5, 0, 0}, {10, 8, 3}), "B"})
                       .add({"C", "IfcSpace", box_mesh({0, 8.2, 0}, {10, 10, 3}), "Corridor"}));
}

TEST(WindowAssignment, SpaceBoundariesFirstThenDistance) {
  const auto model = two_flats_and_corridor()
                         .add({"w-bound", "IfcWindow", box_mesh({1, -0.1, 1}, {2, 0, 2}), "W1"})
                         .add({"w-near", "IfcWindow", box_mesh({6, -1.6, 1}, {7, -1.5, 2}), "W2"})
                         .add({"w-far", "IfcWindow", box_mesh({6, -2.6, 1}, {7, -2.5, 2}), "W3"})
                         .add({"w-tie", "IfcWindow", box_mesh({4.9, -0.1, 1}, {5.1, 0, 2}), "W4"})
                         .add({"w-other", "IfcWindow", box_mesh({3, 9, 1}, {4, 9.1, 2}), "W5"})
                         .boundary("w-bound", "B")
                         .boundary("w-other", "C")
                         .build();
  const auto apartments = pick(model, {"A", "B"});
  const auto candidates = pick(model, {"w-bound", "w-near", "w-far", "w-tie", "w-other"});
  const auto assigned = assign_windows(candidates, apartments, model.space_boundaries());
  ASSERT_EQ(assigned.size(), 5u);
  EXPECT_EQ(assigned[0], (WindowAssignment{"w-bound", "W1", "B", "B", "space-boundary"}));
  EXPECT_EQ(assigned[1], (WindowAssignment{"w-near", "W2", "B", "B", "geometric"}));
  EXPECT_EQ(assigned[2], (WindowAssignment{"w-far", "W3", std::nullopt, std::nullopt, "unresolved"}));
  EXPECT_EQ(assigned[3].space_id, "A");  // equidistant: the first apartment
  // Its boundary names the corridor, which is not an apartment: resolved by distance...
  EXPECT_EQ(assigned[4], (WindowAssignment{"w-other", "W5", "A", "A", "geometric"}));
  // ...then dropped, the corridor being an unassessed room.
  const auto kept = drop_other_rooms_windows(assigned, model, apartments, pick(model, {"C"}));
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept.back().window_id, "w-tie");

  EXPECT_EQ(assign_windows(candidates, {}, model.space_boundaries())[0].method, "unresolved");
}

TEST(WindowAssignment, NarrowingARunKeepsTheNeighboursGlazing) {
  // Run restricted to flat A: B is an unassessed room. B's window lies 1.5 m from A's box
  // but inside B's, so it is dropped; A's slider is 0.3 m nearer B than A: not clearly nearer.
  const auto model = two_flats_and_corridor()
                         .add({"wB", "IfcWindow", box_mesh({6.4, -0.1, 1}, {7, 0, 2})})
                         .add({"slider", "IfcDoor", box_mesh({4.8, -0.1, 0}, {5.1, 0, 2})})
                         .build();
  const auto apartments = pick(model, {"A"});
  const auto assigned = assign_windows(pick(model, {"wB", "slider"}), apartments, {});
  ASSERT_EQ(assigned[0].space_id, "A");
  const auto kept = drop_other_rooms_windows(assigned, model, apartments, pick(model, {"B", "C"}));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].window_id, "slider");
}

TEST(OpenSpaceOwner, LevelDecidesBeforeDistance) {
  // A balcony slab whose top is level with the upper flat's floor, flush under it and
  // over the flat below: the same box distance from both.
  const auto model = ModelBuilder()
                         .add({"lower", "IfcSpace", box_mesh({0, 0, 0}, {5, 5, 3}), "Lower"})
                         .add({"upper", "IfcSpace", box_mesh({0, 0, 3.2}, {5, 5, 6.2}), "Upper"})
                         .add({"balcony", "IfcSlab", box_mesh({0, -2, 3.0}, {5, 0, 3.2}), "Balcony 1"})
                         .add({"mid", "IfcSlab", box_mesh({0, -2, 2.9}, {5, 0, 3.1}), "Balcony 3"})
                         .add({"far", "IfcSlab", box_mesh({0, -9, 3.0}, {5, -7, 3.2}), "Balcony 2"})
                         .add({"terrace", "IfcSpace", box_mesh({0, -2, 3.25}, {5, 0, 5}), "T"})
                         .build();
  const auto rooms = pick(model, {"lower", "upper"});
  const auto balcony = open_space_owner(*model.by_id("balcony"), rooms, 3.0, 0.5);
  ASSERT_NE(balcony.owner, nullptr);
  EXPECT_EQ(balcony.owner->global_id(), "upper");
  EXPECT_EQ(balcony.route, "level-matched");

  // A Zone stands on its lowest point.
  EXPECT_EQ(open_space_owner(*model.by_id("terrace"), rooms, 3.0, 0.5).owner->global_id(), "upper");
  // Out of level everywhere: the nearest reachable room.
  const auto fallback = open_space_owner(*model.by_id("mid"), rooms, 3.0, 0.05);
  EXPECT_EQ(fallback.route, "nearest-fallback");
  EXPECT_EQ(fallback.owner->global_id(), "lower");

  const auto far = open_space_owner(*model.by_id("far"), rooms, 3.0, 0.5);
  EXPECT_EQ(far.owner, nullptr);
  EXPECT_EQ(far.route, "unresolved");
  EXPECT_EQ(open_space_owner(*model.by_id("balcony"), {}, 3.0, 0.5).route, "unresolved");
}

}  // namespace
}  // namespace quembra::ingest
