// Massing slabs: rings from Tapir's polygons, the reading with its filters and
// skips, and floors by layer use.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <stdexcept>

#include "archicad/massing_slabs.hpp"
#include "project_fixture.hpp"

namespace quembra::testing {
namespace {

using archicad::MassingSlab;
using archicad::Ring;
using archicad::ring_from;

// Follows massing slabs from raw polygon to floor area by use. ring_from turns corners and arcs
// into a ring or refuses them, read_slabs applies it to outlines and holes from the simulated
// project, and floors_from sorts the resulting slabs by layer name. The ring and floor tests need
// no connection, whereas the reading tests must finish changing the fixture before connect()
// serves it. points() writes corners as the x and y objects that the polygon answers use.
Json points(std::initializer_list<std::pair<double, double>> corners) {
  Json out = Json::array();
  for (const auto& [x, y] : corners) out.push_back({{"x", x}, {"y", y}});
  return out;
}

// The arguments are Json and not numbers so that a test can pass a wrong type, such as a text
// angle.
Json arc(Json beg, Json end, Json angle) { return {{"begIndex", beg}, {"endIndex", end}, {"arcAngle", angle}}; }

// Five corners with the last repeating the first become four. The arc from 3 to 4 must then be
// renumbered, since corner 4 is gone, and ends at 0. The arc with a text angle and the bare 7 are
// dropped without spoiling the ring.
TEST(RingFrom, ClosingCornerArcsAndCircles) {
  const Json closed = points({{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}});
  const auto ring = ring_from(closed, Json::array({arc(3, 4, 0.5), arc(1, 2, "x"), 7}));
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->points().size(), 4u);
  ASSERT_EQ(ring->arcs().size(), 1u);
  EXPECT_EQ(ring->arcs()[0].start(), 3);
  EXPECT_EQ(ring->arcs()[0].end(), 0) << "an arc ending on the dropped closing corner points at corner 0";
  // Two corners are enough when arcs give the shape an area: two half turns over a chord of length
  // 2 make a circle of radius 1, hence the area of pi.
  const auto circle = ring_from(points({{-1, 0}, {1, 0}}),
                                Json::array({arc(0, 1, std::numbers::pi), arc(1, 0, std::numbers::pi)}));
  ASSERT_TRUE(circle);
  EXPECT_NEAR(archicad::MassingSlab("g", "", "", "", 0, *circle).area_m2(), std::numbers::pi, 1e-9);
  struct Case {
    Json points;
    Json arcs;
  };
  // None of these is a ring: two corners joined by straight lines, a single corner with an arc
  // onto itself, three corners that shrink to two once the closing one is dropped, a coordinate
  // given as text, and an object where a list belongs.
  for (const Case& c :
       std::vector<Case>{{points({{-1, 0}, {1, 0}}), Json::array()},
                         {points({{0, 0}}), Json::array({arc(0, 0, std::numbers::pi)})},
                         {points({{0, 0}, {1, 0}, {0, 0}}), nullptr},
                         {Json::array({{{"x", 0}, {"y", "1"}}, {{"x", 1}, {"y", 0}}, {{"x", 1}, {"y", 1}}}), nullptr},
                         {Json::object(), nullptr}}) {
    EXPECT_FALSE(ring_from(c.points, c.arcs)) << c.points.dump();
  }
}

class Slabs : public ProjectFixture {
 protected:
  // The level here is 0.0 throughout, so a slab's level_m above zero can only have come from its
  // storey.
  Json slab_details(const Json& outline, const Json& arcs = Json::array(), const Json& holes = Json::array()) {
    return {{"thickness", 0.3},          {"level", 0.0},        {"offsetFromTop", 0.0}, {"zCoordinate", 0.0},
            {"polygonOutline", outline}, {"polygonArcs", arcs}, {"holes", holes}};
  }
  void add_slab(int n, const std::string& id, int floor, int layer, const Json& details) {
    char guid[40];
    std::snprintf(guid, sizeof guid, "0C1E0000-0000-4000-8000-%012d", n);
    add_element("Slab", guid, {{"elementId", id}, {"floor", floor}, {"layer", layer}, {"details", details}});
  }
};

// Each slab takes a different path: S-01 is read with its holes, "sa Neighbour 3" is only counted
// as the tool's own, SAL-01 is read, and S-02, with two corners, goes to the unreadable list.
TEST_F(Slabs, ReadWithHolesSkippingOwnAndListingUnreadable) {
  drop_elements("Slab");
  const Json square = points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  const Json hole = {{"polygonOutline", points({{1, 1}, {3, 1}, {3, 3}, {1, 3}})}, {"polygonArcs", Json::array()}};
  // Loses its closing corner and is left with two, so it is no ring. Only the hole is given up;
  // the slab around it is still read.
  const Json bad_hole = {{"polygonOutline", points({{1, 1}, {2, 2}, {1, 1}})}};
  add_slab(1, "S-01", 1, 3, slab_details(square, Json::array(), Json::array({hole, bad_hole})));
  add_slab(2, "sa Neighbour 3", 0, 3, slab_details(square));
  add_slab(3, "SAL-01", 2, 3, slab_details(square));
  add_slab(4, "S-02", 0, 3, slab_details(points({{0, 0}, {1, 0}})));
  // Runs of spaces and trailing spaces in storey names are tidied, which is why "Level 2" is
  // expected below.
  fixture_["stories"][1]["name"] = "Level   2 ";
  auto& connection = connect();
  const auto reading = archicad::read_slabs(connection, true, true);
  EXPECT_EQ(reading.filters(), (std::vector<std::string>{"IsVisibleByRenovation", "IsVisibleByLayer"}));
  // Looks at the request as sent, to show that Archicad is asked to do the filtering.
  const Json asked = requests("GetElementsByType").at(0)["parameters"]["addOnCommandParameters"];
  EXPECT_EQ(asked["filters"], Json::array({"IsVisibleByRenovation", "IsVisibleByLayer"}));
  EXPECT_EQ(reading.own(), 1);
  ASSERT_EQ(reading.slabs().size(), 2u);
  const MassingSlab& first = reading.slabs()[0];
  EXPECT_EQ(first.element_id(), "S-01");
  EXPECT_EQ(first.layer(), "A-Slabs");
  EXPECT_EQ(first.storey(), "Level 2");
  EXPECT_DOUBLE_EQ(first.level_m(), fixture_["stories"][1]["level"].get<double>());
  EXPECT_EQ(first.holes().size(), 1u) << "a hole that is no ring is dropped";
  // 10 x 10 less the 2 x 2 hole is 96; the dropped hole takes nothing away.
  EXPECT_DOUBLE_EQ(first.area_m2(), 96.0);
  EXPECT_EQ(reading.slabs()[1].element_id(), "SAL-01") << "SA and a letter is not the tool's own";
  EXPECT_EQ(reading.unreadable().size(), 1u);
}

// 301 slabs are one more than a batch holds, so details take two requests, of 300 and 1. When the
// storeys cannot be read, the slabs are still returned, with a name made from the floor index and
// a level of 0.
TEST_F(Slabs, StoreysThatWillNotReadAndBatchesOf300) {
  drop_elements("Slab");
  for (int i = 1; i <= 301; ++i) add_slab(i, "S", 1, 3, slab_details(points({{0, 0}, {1, 0}, {1, 1}})));
  auto& connection = connect();
  faults({{"busy", {{"command", "GetStories"}}}});
  const auto reading = archicad::read_slabs(connection);
  EXPECT_EQ(requests("GetDetailsOfElements").size(), 2u);
  ASSERT_EQ(reading.slabs().size(), 301u);
  EXPECT_EQ(reading.slabs()[0].storey(), "Storey 1");
  EXPECT_EQ(reading.slabs()[0].level_m(), 0.0);
  EXPECT_TRUE(reading.filters().empty());
  // Clears the busy fault before setting the new one. The message speaks of 300 slabs, not 301,
  // because rows are checked against the batch they answer.
  faults({{"clear", true}, {"dropRow", {{"command", "GetDetailsOfElements"}}}});
  EXPECT_EQ(message_of<archicad::ArchicadError>([&] { archicad::read_slabs(connection); }),
            "GetDetailsOfElements returned 299 rows for 300 slabs; the lists must be parallel.");
}

// The area is side squared, so each slab can be recognised by its area in the totals.
MassingSlab slab_on(const std::string& layer, double side, const std::string& storey = "Level 1") {
  return MassingSlab("g-" + layer, "S", layer, storey, 3.0, Ring({{0, 0}, {side, 0}, {side, side}, {0, side}}));
}

// Without layer names every slab counts as residential. Once layers are named, a slab on any other
// layer is passed over and counted under that layer.
TEST(FloorsFrom, UsesByTidiedLayerName) {
  const std::vector<MassingSlab> slabs = {slab_on("10 | Massing  Resi", 2), slab_on("10 | Massing Retail", 3),
                                          slab_on("Other", 1), slab_on("10 | Massing Resi", 4)};
  const auto everything = archicad::floors_from(slabs);
  EXPECT_EQ(everything.floors().size(), 4u);
  EXPECT_TRUE(everything.passed_over().empty());
  for (const auto& f : everything.floors()) EXPECT_EQ(f.use(), rules::Use::RESIDENTIAL);

  // Names are compared after trimming, joining repeated spaces and ignoring case, so the first one
  // matches both Resi spellings. A blank name is ignored, while an unmatched name is reported as
  // often as it was given.
  const auto named = archicad::floors_from(slabs, {"10 | massing resi ", "Nowhere", "Nowhere"},
                                           {"10 | MASSING RETAIL", " "});
  ASSERT_EQ(named.floors().size(), 3u);
  EXPECT_EQ(named.floors()[1].use(), rules::Use::NON_RESIDENTIAL);
  EXPECT_DOUBLE_EQ(named.floors()[1].area_m2(), 9.0);
  EXPECT_EQ(named.floors()[0].storey(), "Level 1");
  EXPECT_DOUBLE_EQ(named.floors()[0].level_m(), 3.0);
  // Totals keep the spelling Archicad reported, so the two Resi layers stay separate although one
  // name selected both. The third entry is the slab of side 4, with 16 square metres.
  ASSERT_EQ(named.by_layer().size(), 3u) << "layers as reported";
  EXPECT_EQ(named.by_layer()[0].first, "10 | Massing  Resi");
  EXPECT_EQ(named.by_layer()[2].second.slabs, 1);
  EXPECT_DOUBLE_EQ(named.by_layer()[2].second.area_m2, 16.0);
  EXPECT_EQ(named.passed_over(), (std::vector<std::pair<std::string, int>>{{"Other", 1}}));
  EXPECT_EQ(named.missing(), (std::vector<std::string>{"Nowhere", "Nowhere"}));

  try {
    // No slab lies on this layer, so the clash is found in the names alone. The two count as the
    // same after tidying, and the message quotes the residential spelling as it was typed.
    archicad::floors_from(slabs, {"Podium "}, {"podium"});
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "'Podium ' is named as both residential and non-residential; a slab on it can only be one.");
  }
}

}  // namespace
}  // namespace quembra::testing
