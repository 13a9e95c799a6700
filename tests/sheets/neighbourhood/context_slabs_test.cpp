/*
 * Tests the steps that turn footprints into slabs, mostly without a project. slab_outline tidies a
 * ring, Slab::simpler offers plainer forms of a slab, and create_slabs sends batches through a
 * sender passed in, halving a refused batch until the bad slab is alone and then trying its
 * simpler forms. Because the sender is a parameter, the tests can count requests and choose what
 * is refused. The last tests use a loaded project to check which elements clear_previous removes
 * and which sets grouped puts together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sheets/neighbourhood/context_slabs.hpp"
#include "archicad/errors.hpp"
#include "sim_project.hpp"
#include "support/shapes.hpp"

namespace quembra::sheets {
namespace {

using archicad::Json;
using test_support::square;

// The expected rings also fix which node stays: of two close nodes the earlier one is kept, and
// the ring still starts at its first point. Three points are the least a slab can have, so the
// triangle with 1 cm sides is left alone although its edges are short.
TEST(SlabOutline, TidiesWhatArchicadRefusesAndKeepsTheBuilding) {
  struct Case {
    const char* what;
    Ring given;
    Ring expected;
  } cases[] = {
      {"a 1 mm edge loses one of its nodes",
       {{0, 0}, {10, 0}, {10.001, 0.0005}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"a vertex in the middle of a side goes",
       {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"a closing point and a repeat go",
       {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      // The tip goes first; then the doubled node, then the node left on the straight run.
      {"a needle pulled out and returned goes",
       {{0, 0}, {5, 0}, {5, -3}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"a last point on top of the first goes",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.003, 0}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"a tiny triangle is never thinned", {{0, 0}, {0.01, 0}, {0, 0.01}}, {{0, 0}, {0.01, 0}, {0, 0.01}}},
      {"non-finite points are dropped",
       {{0, 0}, {NAN, 1}, {10, 0}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"two points stay two", {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
  };
  // Rings are compared exactly, point by point. A NaN left in the result would fail too, as it is
  // not equal even to itself.
  for (const Case& c : cases) EXPECT_EQ(slab_outline(c.given), c.expected) << c.what;
}

// The forms come in order of how little they change the building, since create_slabs tries them in
// turn: first without holes, then the hull.
TEST(SlabForms, HolesGoFirstThenTheHullWhenItDiffers) {
  const Ring l_shape = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
  const Slab with_hole(l_shape, {square(1, 1, 1)}, 2.0, 9.3, "SA NEIGHBOUR 3 STOREY (OSM)");
  const std::vector<Slab> forms = with_hole.simpler();
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_TRUE(forms[0].holes().empty());
  EXPECT_EQ(forms[0].outline(), l_shape);
  // The hull drops the inner corner (4, 4) and joins (10, 4) straight to (4, 10). That fills in 18
  // m2 of the notch, so 64 m2 becomes 82 m2.
  EXPECT_EQ(forms[1].outline(), (Ring{{0, 0}, {10, 0}, {10, 4}, {4, 10}, {0, 10}}));
  // A simpler form keeps the identifier and the level, so it still stands in the same place and is
  // found again by the next clearing.
  EXPECT_EQ(forms[1].identifier(), "SA NEIGHBOUR 3 STOREY (OSM)");
  EXPECT_DOUBLE_EQ(forms[1].level(), 2.0);

  // A convex outline is its own hull from the same first point: nothing simpler.
  EXPECT_TRUE(Slab(square(0, 0), {}, 0, 3, "x").simpler().empty());
  // The same hull from another first point is another request, and is offered.
  const Ring turned = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
  ASSERT_EQ(Slab(turned, {}, 0, 3, "x").simpler().size(), 1u);
}

// A sender that refuses any request holding a bad slab, as Archicad's one undo step does.
struct Refusing {
  // Identifiers of the slabs to refuse.
  std::vector<std::string> bad;
  // When false, a bad slab is refused only while its outline has more than four points, so its
  // four-cornered hull gets through. When true, no form of it is taken and the slab is lost.
  bool refuse_hull = false;
  int requests = 0;
  Json operator()(std::span<const Slab> slabs) {
    // Counted before the checks, so refused requests count as well.
    ++requests;
    // The whole request is checked before anything is made, so a refusal leaves nothing behind
    // from the good slabs in it.
    for (const Slab& s : slabs) {
      const bool is_bad = std::find(bad.begin(), bad.end(), s.identifier()) != bad.end();
      if (is_bad && (refuse_hull || s.outline().size() > 4))
        throw archicad::ArchicadError("Slab " + s.identifier() + " refused.");
    }
    Json made = Json::array();
    // The identifier comes back as the guid, which lets the tests read the order of the made
    // slabs.
    for (const Slab& s : slabs) made.push_back({{"elementId", {{"guid", s.identifier()}}}});
    return made;
  }
};

// A row of squares 20 m apart, named N0, N1 and so on. A bad_at of -1 matches no index and gives a
// row with nothing wrong in it.
std::vector<Slab> street(int count, int bad_at) {
  std::vector<Slab> slabs;
  for (int i = 0; i < count; ++i) {
    Ring outline = square(i * 20.0, 0);
    if (i == bad_at) outline.insert(outline.begin() + 1, {i * 20.0 + 5.0, 0.0});  // a collinear node
    slabs.emplace_back(outline, std::vector<Ring>{}, 0.0, 6.2, "N" + std::to_string(i));
  }
  return slabs;
}

TEST(CreateSlabs, HalvesARefusedBatchDownToTheBadSlabThenSimplifiesIt) {
  for (const bool hull_refused : {false, true}) {
    Refusing sender{{"N137"}, hull_refused};
    const std::vector<Slab> slabs = street(200, 137);
    // The lambda refers to sender, so the count read below is the one that was raised; a copy
    // would keep a count of its own.
    const auto created = create_slabs([&](std::span<const Slab> s) { return sender(s); }, slabs);
    ASSERT_TRUE(created);
    // For N137 the failing requests hold 200, 100, 50, 25, 13, 6, 3 and 1 slabs. Those 8, the 7
    // other halves and 1 for the hull make 16.
    EXPECT_LE(sender.requests, 17);
    EXPECT_EQ(created->made.size(), hull_refused ? 199u : 200u);
    EXPECT_EQ(created->simplified, hull_refused ? 0 : 1);
    EXPECT_EQ(created->lost.size(), hull_refused ? 1u : 0u);
    // Request order is kept through the halves.
    for (std::size_t i = 1; i < created->made.size(); ++i)
      EXPECT_LT(std::stoi(created->made[i - 1].second.substr(1)), std::stoi(created->made[i].second.substr(1)));
    const std::vector<std::string> notes = created->describe();
    // A slab is counted as simplified or as lost, not both, so one bad slab gives one note.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], hull_refused
                            ? "1 footprints were refused even simplified and are missing, e.g. Slab N137 refused."
                            : "1 footprints Archicad would not take as drawn were stood up simplified -- holes "
                              "filled, or as their convex hull.");
  }
}

// Depth first: 5 is refused, N0 and N1 pass as 2, the other 3 are refused, N2 fails alone and
// again as its hull, then N3 and N4 pass as 2. Finishing one half before starting the next keeps
// the made slabs in request order.
TEST(CreateSlabs, HalvesWithTheShorterHalfFirstAndBatchesByTwoHundred) {
  std::vector<std::size_t> sizes;
  Refusing refusing{{"N2"}, true};
  const std::vector<Slab> slabs = street(5, 2);
  create_slabs(
      [&](std::span<const Slab> s) {
        sizes.push_back(s.size());
        return refusing(s);
      },
      slabs);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 2, 3, 1, 1, 2}));

  sizes.clear();
  Refusing clean{{}};
  const auto created = create_slabs(
      [&](std::span<const Slab> s) {
        sizes.push_back(s.size());
        return clean(s);
      },
      street(450, -1));
  // A batch holds at most 200 slabs and the last takes what is left: 450 = 200 + 200 + 50.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));
  EXPECT_EQ(created->made.size(), 450u);
}

// A missing command would fail for any number of slabs, so halving is pointless. The empty
// optional sets this apart from a run where slabs were refused, and lets the caller turn to
// another way.
TEST(CreateSlabs, AnAddOnWithoutTheCommandGivesNoneAndNeverHalves) {
  int requests = 0;
  const auto none = create_slabs(
      [&](std::span<const Slab>) -> Json {
        ++requests;
        throw NoSlabCommand{};
      },
      street(200, -1));
  EXPECT_FALSE(none);
  EXPECT_EQ(requests, 1);
}

TEST(CreatedElements, ReadsATapirAnswerOrSaysWhatFailed) {
  const Json made = studies::created_elements(
      {{"elements", {{{"elementId", {{"guid", "A"}}}}, {{"elementId", {{"guid", "B"}}}}}}}, "CreateSlabs");
  EXPECT_EQ(made.size(), 2u);
  // One failed element makes the whole answer throw, even though C was made. The messages are
  // listed in alphabetical order, not in the order received, and an error without a message reads
  // "unknown error".
  try {
    studies::created_elements({{"elements",
                                {{{"error", {{"code", 1}, {"message", "b bad"}}}},
                                 {{"error", {{"code", 2}}}},
                                 {{"error", {{"code", 1}, {"message", "a bad"}}}},
                                 {{"elementId", {{"guid", "C"}}}}}}},
                              "CreateMeshes");
    FAIL();
  } catch (const archicad::ArchicadError& e) {
    EXPECT_STREQ(e.what(), "CreateMeshes failed for some elements:\n  a bad\n  b bad\n  unknown error");
  }
  try {
    studies::created_elements({{"made", 1}}, "CreateSlabs");
    FAIL();
  } catch (const archicad::ArchicadError& e) {
    EXPECT_STREQ(e.what(), "CreateSlabs returned no element list: {'made': 1}");
  }
}

class OwnElements : public testing::SimProject {
 protected:
  // Only slabs and meshes are listed, the two types the neighbourhood is built from.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    const Json now = project();
    for (const auto& e : now["elements"])
      if (e["type"] == "Slab" || e["type"] == "Mesh") out.push_back(e.value("elementId", ""));
    return out;
  }
};

// The four removed are "SA BLOCK 1", "SA BLOCK", the neighbour and "SA TERRAIN". A prefix has to
// be the whole identifier or end where a word ends, and case counts.
TEST_F(OwnElements, ClearingTakesAPrefixOnlyAtAWordBoundary) {
  Json fixture = default_fixture();
  Json like;
  for (const auto& e : fixture["elements"])
    if (e["type"] == "Slab") like = e;
  int n = 0;
  for (const char* id : {"SA BLOCK 1", "SA BLOCK", "SA BLOCKWORK 2", "SA NEIGHBOUR 3 STOREY (OSM)", "sa terrain",
                         "SA TERRAIN", "SA FUTURE 1//DP1 7 STOREY 0-21.7 m"}) {
    Json e = like;
    // Starting from 10 keeps the added number at two digits, so the last part of the guid stays 12
    // characters long.
    e["guid"] = "5A1E0009-0000-4000-8000-0000000001" + std::to_string(10 + n++);
    e["elementId"] = id;
    // Taken out so that the copies do not all share the global id of the slab they were copied
    // from.
    e.erase("globalId");
    fixture["elements"].push_back(e);
  }
  load(fixture);
  EXPECT_EQ(clear_previous(connection()), 4);
  const std::vector<std::string> left = ids();
  for (const char* kept : {"SA BLOCKWORK 2", "sa terrain", "SA FUTURE 1//DP1 7 STOREY 0-21.7 m"})
    EXPECT_NE(std::find(left.begin(), left.end(), kept), left.end()) << kept;
  // Future slabs are not among the default prefixes and have to be asked for by name, so rerunning
  // one model leaves the other standing.
  const std::array<std::string_view, 1> future = {"SA FUTURE"};
  EXPECT_EQ(clear_previous(connection(), future), 1);
  EXPECT_EQ(clear_previous(connection()), 0);
}

// A set with one element is passed over without a note, as there is nothing to group it with.
TEST_F(OwnElements, GroupsTwoOrMoreAndSaysNothingOfOne) {
  const Json two = testing::elements_of({testing::WALL_NORTH, testing::element_guid(3)});
  const Json one = testing::elements_of({testing::element_guid(4)});
  const std::vector<std::pair<Json, std::string>> sets = {{two, "street blocks"}, {one, "neighbouring buildings"}};
  EXPECT_EQ(grouped(connection(), sets), (std::vector<std::string>{"the 2 street blocks are one group."}));
}

}  // namespace
}  // namespace quembra::sheets
