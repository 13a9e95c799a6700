// Geometry named more than once: a repeat is meshed once, two placements of one
// map are both meshed, maps placed in maps past the cap are refused, a wall
// cut like one below it is cut in its own place, and a cut leaves the shape it
// shares with an uncut wall whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "ifc_fixtures.hpp"
#include "ingest/errors.hpp"
#include "ingest/ifc_reader.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

using quembra::testing::area_of;
using quembra::testing::EXAMPLE_IFC;
using quembra::testing::replaced;
using quembra::testing::ScratchDir;
using quembra::testing::slurp;
using quembra::testing::write_copy;
using ::testing::HasSubstr;

const std::string FLOOR_ID = "2QuembraExample0000007";
const std::string FLOOR_SHAPE = "#36=IFCPRODUCTDEFINITIONSHAPE($,$,(#35));";
const std::string FLOOR_BODY = "#35=IFCSHAPEREPRESENTATION(#7,'Body','SweptSolid',(#34));";

std::string repeated(const std::string& head, const std::string& entry, int times, const std::string& tail) {
  std::string out = head + entry;
  for (int i = 1; i < times; ++i) out += "," + entry;
  return out + tail;
}

// The floor's body as `levels` maps, each placing the next twice (the second
// 30 m up), so the floor is meshed 2^levels times.
std::string nested_maps(int levels) {
  std::string lines;
  const auto id = [](int level, int k) { return "#" + std::to_string(900000 + 10 * level + k); };
  for (int level = 0; level < levels; ++level) {
    lines += id(level, 0) + "=IFCSHAPEREPRESENTATION(#7,'Body','MappedRepresentation',(" + id(level, 1) + "," +
             id(level, 2) + "));\n";
    lines += id(level, 1) + "=IFCMAPPEDITEM(" + id(level, 3) + "," + id(level, 4) + ");\n";
    lines += id(level, 2) + "=IFCMAPPEDITEM(" + id(level, 3) + "," + id(level, 5) + ");\n";
    lines += id(level, 3) + "=IFCREPRESENTATIONMAP(#4," + id(level + 1, 0) + ");\n";
    lines += id(level, 4) + "=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#1,$,$);\n";
    lines += id(level, 5) + "=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$," + id(level, 6) + ",$,$);\n";
    lines += id(level, 6) + "=IFCCARTESIANPOINT((0.,0.,30.));\n";
  }
  lines += id(levels, 0) + "=IFCSHAPEREPRESENTATION(#7,'Body','SweptSolid',(#34));\n";
  return lines;
}

std::string with_nested_floor(const std::string& text, int levels) {
  std::string edited = replaced(text, {{FLOOR_SHAPE, "#36=IFCPRODUCTDEFINITIONSHAPE($,$,(#900000));"}});
  edited.insert(edited.rfind("ENDSEC;"), nested_maps(levels));
  return edited;
}

const core::TriangleMesh& floor_of(const IfcModel& model) {
  const IfcElement* floor = model.by_id(FLOOR_ID);
  EXPECT_NE(floor, nullptr);
  static const core::TriangleMesh none;
  return floor ? floor->mesh() : none;
}

TEST(IfcReaderRepeats, ARepeatedRepresentationOrItemIsMeshedOnce) {
  const std::string text = slurp(EXAMPLE_IFC);
  const IfcModel plain = read_ifc(EXAMPLE_IFC);
  ASSERT_GT(floor_of(plain).faces().size(), 0u);
  const struct {
    const char* name;
    std::string from, to;
  } cases[] = {
      {"representations", FLOOR_SHAPE, repeated("#36=IFCPRODUCTDEFINITIONSHAPE($,$,(", "#35", 20'000, "));")},
      {"items", FLOOR_BODY, repeated("#35=IFCSHAPEREPRESENTATION(#7,'Body','SweptSolid',(", "#34", 20'000, "));")},
  };
  const ScratchDir dir;
  for (const auto& c : cases) {
    const IfcModel model = read_ifc(write_copy(dir, std::string(c.name) + ".ifc", replaced(text, {{c.from, c.to}})));
    EXPECT_EQ(floor_of(model).faces(), floor_of(plain).faces()) << c.name;
    EXPECT_EQ(floor_of(model).vertices(), floor_of(plain).vertices()) << c.name;
    EXPECT_EQ(model.elements().size(), plain.elements().size()) << c.name;
  }
}

TEST(IfcReaderRepeats, EachPlacementOfAMapIsMeshedAndMapsPastTheCapAreRefused) {
  const std::string text = slurp(EXAMPLE_IFC);
  const ScratchDir dir;
  const std::size_t single = floor_of(read_ifc(EXAMPLE_IFC)).faces().size();

  // Two levels: the floor four times, at 0, 30, 30 and 60 m.
  const IfcModel four = read_ifc(write_copy(dir, "four.ifc", with_nested_floor(text, 2)));
  EXPECT_EQ(floor_of(four).faces().size(), 4 * single);
  ASSERT_TRUE(four.by_id(FLOOR_ID)->bounds());
  EXPECT_NEAR(four.by_id(FLOOR_ID)->bounds()->hi[2] - four.by_id(FLOOR_ID)->bounds()->lo[2], 60.3, 1e-9);

  // Twenty levels would be a million meshes of a file of 140 lines.
  const auto path = write_copy(dir, "million.ifc", with_nested_floor(text, 20));
  try {
    read_ifc(path);
    ADD_FAILURE() << "a million mapped copies were read";
  } catch (const IfcFileError& e) {
    EXPECT_THAT(e.what(), HasSubstr(path.string() +
                                    " cannot be read safely: #37 (IFCSLAB, line 44) is built of more than 100,000 "
                                    "geometry items once its mapped items are expanded"));
  }
}

// The plate's storeys are alike, so the upper walls take the cut of the first:
// each must stand in its own storey with its own holes.
TEST(IfcReaderRepeats, AWallCutLikeTheOneBelowIsCutInItsOwnPlace) {
  const IfcModel model = read_ifc(EXAMPLE_IFC);
  int compared = 0;
  for (const char* wall : {"north wall", "south wall", "east wall"}) {
    const auto named = [&](int level) -> const IfcElement* {
      for (const IfcElement* e : model.of_class({"IfcWall"})) {
        if (e->name() == "Level " + std::to_string(level) + " " + wall) return e;
      }
      return nullptr;
    };
    const IfcElement* first = named(1);
    ASSERT_NE(first, nullptr) << wall;
    for (int level = 2; level <= 3; ++level) {
      const IfcElement* upper = named(level);
      ASSERT_NE(upper, nullptr) << wall << " " << level;
      // Holes cut: more triangles than the plain box's twelve.
      EXPECT_GT(upper->mesh().faces().size(), 12u) << wall;
      ASSERT_EQ(upper->mesh().faces().size(), first->mesh().faces().size()) << wall << " " << level;
      EXPECT_NEAR(area_of(upper->mesh()), area_of(first->mesh()), 1e-6) << wall << " " << level;
      const double rise = upper->bounds()->lo[2] - first->bounds()->lo[2];
      EXPECT_GT(rise, 2.0) << wall << " " << level;
      for (int axis = 0; axis < 3; ++axis) {
        const double shift = axis == 2 ? rise : 0.0;
        EXPECT_NEAR(upper->bounds()->lo[axis], first->bounds()->lo[axis] + shift, 1e-9) << wall;
        EXPECT_NEAR(upper->bounds()->hi[axis], first->bounds()->hi[axis] + shift, 1e-9) << wall;
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 6);
}

// A wall written like the cut north wall but with no openings, after it in the file.
std::string with_uncut_twin(const std::string& text) {
  std::string edited = text;
  edited.insert(edited.rfind("ENDSEC;"),
                "#990001=IFCSHAPEREPRESENTATION(#7,'Body','SweptSolid',(#45));\n"
                "#990002=IFCPRODUCTDEFINITIONSHAPE($,$,(#990001));\n"
                "#990003=IFCWALL('2QuembraTwinWall000001',$,'Twin wall',$,$,#40,#990002,$,.STANDARD.);\n");
  return edited;
}

TEST(IfcReaderRepeats, ACutLeavesTheShapeItSharesWithAnUncutWallWhole) {
  const ScratchDir dir;
  const std::string text = with_uncut_twin(slurp(EXAMPLE_IFC));
  const IfcModel shared = read_ifc(write_copy(dir, "shared.ifc", text));
  // The same file with the north wall's openings taken off it: nothing is cut
  // before the twin is meshed.
  const IfcModel alone = read_ifc(
      write_copy(dir, "alone.ifc",
                 replaced(text, {{"#137=IFCRELVOIDSELEMENT('2QuembraExample000000H',$,$,$,#48,#136);", ""},
                                 {"#173=IFCRELVOIDSELEMENT('2QuembraExample000000N',$,$,$,#48,#172);", ""}})));
  const IfcElement* cut = shared.by_id("2QuembraExample0000008");
  const IfcElement* twin = shared.by_id("2QuembraTwinWall000001");
  const IfcElement* plain = alone.by_id("2QuembraTwinWall000001");
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(twin, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_GT(cut->mesh().faces().size(), 12u);
  EXPECT_EQ(twin->mesh().vertices(), plain->mesh().vertices());
  EXPECT_EQ(twin->mesh().faces(), plain->mesh().faces());
}

}  // namespace
}  // namespace quembra::ingest
