/*
 * Checks the room index against a plain scan of the same rooms, over many points and limits. The
 * elements are built first, then the vector of pointers to them, then the index, so the elements
 * must stay where they are once the pointers are taken. Each query goes down both paths: within
 * must agree on rooms, order and exact distances, and nearest on the room it picks.
 */
#include "ingest/room_index.hpp"

#include <random>

#include <gtest/gtest.h>

#include "ingest/selection.hpp"
#include "scene_fixture.hpp"

namespace quembra::ingest {
namespace {

using testing::box_mesh;

// Every room, in order, measured one by one: what the index must answer.
std::vector<RoomIndex::Near> measured(const std::vector<const IfcElement*>& rooms, const core::Point3& point,
                                      double limit) {
  std::vector<RoomIndex::Near> out;
  for (const IfcElement* room : rooms)
    if (const auto box = room->bounds(); box) {
      const double distance = distance_to_box(point, box->lo, box->hi);
      // The limit is inclusive, so limit 0 still returns the rooms at distance 0.
      if (distance <= limit) out.push_back({room, distance, *box});
    }
  return out;
}

// Flats on a city grid with repeats (ties), a site-wide Zone, one far out, one
// without geometry; queries near, on edges, far away and at any distance.
TEST(RoomIndex, AnswersWhatMeasuringEveryRoomAnswers) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> across(-300.0, 300.0), size(0.5, 14.0), height(0.0, 60.0);
  std::vector<IfcElement> elements;
  elements.reserve(603);
  for (int i = 0; i < 600; ++i) {
    // First true at i = 1, so back() has an element to copy. Room 1 repeats the box of room 0 and
    // room 51 that of room 50, which makes each pair equally distant from any point.
    if (i % 50 == 1) {
      const core::TriangleMesh twin = elements.back().mesh();
      elements.emplace_back("R" + std::to_string(i), "IfcSpace", "", "", "", std::nullopt, twin, "Zones");
      continue;
    }
    const double x = across(random), y = across(random), z = height(random);
    elements.emplace_back("R" + std::to_string(i), "IfcSpace", "", "", "", std::nullopt,
                          box_mesh({x, y, z}, {x + size(random), y + size(random), z + 3.0}), "Zones");
  }
  elements.emplace_back("site", "IfcSpace", "", "", "", std::nullopt, box_mesh({-2000, -2000, 0}, {2000, 2000, 1}),
                        "Zones");
  elements.emplace_back("far", "IfcSpace", "", "", "", std::nullopt, box_mesh({4e12, 0, 0}, {4e12 + 5, 5, 3}), "Zones");
  elements.emplace_back("empty", "IfcSpace", "", "", "", std::nullopt, core::TriangleMesh{}, "Zones");
  std::vector<const IfcElement*> rooms;
  for (const IfcElement& element : elements) rooms.push_back(&element);
  const RoomIndex index(rooms);

  std::uniform_real_distribution<double> near(-320.0, 320.0);
  for (int q = 0; q < 2000; ++q) {
    // q = 0 is a multiple of both 97 and 13 and takes the far point. The index q % 600 stays below
    // the three special rooms, so bounds() is never asked of the one with an empty mesh.
    const core::Point3 point = q % 97 == 0   ? core::Point3{4e12 + 1, 1, 1}
                               : q % 13 == 0 ? rooms[q % 600]->bounds()->lo
                                             : core::Point3{near(random), near(random), height(random)};
    for (const double limit : {0.0, 0.5, 2.0, 3.0, 25.0, 1e15, std::numeric_limits<double>::infinity()}) {
      const auto expected = measured(rooms, point, limit);
      const auto found = index.within(point, limit);
      ASSERT_EQ(found.size(), expected.size()) << q << " at " << limit;
      for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].room, expected[i].room);
        EXPECT_EQ(found[i].distance, expected[i].distance);
      }
      RoomIndex::Near first;
      // The strict comparison keeps the earliest room on a tie, so nearest must do the same with
      // twins. With nothing in reach, first stays as constructed and nearest must return that same
      // room value.
      for (const auto& e : expected)
        if (e.distance < first.distance) first = e;
      EXPECT_EQ(index.nearest(point, limit).room, first.room) << q << " at " << limit;
    }
  }
}

}  // namespace
}  // namespace quembra::ingest
