// What the read leaves to the library's parse and what it converts once: property
// sets, quantities, materials and styles change nothing read, even where a kept
// instance names one; an opening converted once for its wall's cut and its own
// mesh keeps its own place; shapes written alike share one conversion, and a
// difference anywhere in what a shape is built from keeps it apart; a fault in
// shapes written alike is named in each of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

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

// What an export adds beside the geometry, hung on the example's products: #48 a
// wall, #37 the floor slab, #34 the floor's solid, #7 the body context. The wall
// type (read) names a property set, and a material's representation (read) names
// the material and a styled item: those must reach the library.
const char* const EXTRAS = R"(#900001=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$);
#900002=IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('W-01'),$);
#900003=IFCPROPERTYSET('2QuembraExtra0000000001',$,'Pset_WallCommon',$,(#900001,#900002));
#900004=IFCRELDEFINESBYPROPERTIES('2QuembraExtra0000000002',$,$,$,(#48,#37),#900003);
#900005=IFCQUANTITYLENGTH('Height',$,$,2.7,$);
#900006=IFCQUANTITYAREA('NetSideArea',$,$,27.,$);
#900007=IFCELEMENTQUANTITY('2QuembraExtra0000000003',$,'Qto_WallBaseQuantities',$,$,(#900005,#900006));
#900008=IFCRELDEFINESBYPROPERTIES('2QuembraExtra0000000004',$,$,$,(#48),#900007);
#900009=IFCMATERIAL('Concrete',$,$);
#900010=IFCRELASSOCIATESMATERIAL('2QuembraExtra0000000005',$,$,$,(#48,#37),#900009);
#900011=IFCCOLOURRGB($,0.5,0.5,0.5);
#900012=IFCSURFACESTYLERENDERING(#900011,0.,$,$,$,$,$,$,.NOTDEFINED.);
#900013=IFCSURFACESTYLE('Grey',.BOTH.,(#900012));
#900014=IFCSTYLEDITEM(#34,(#900013),$);
#900015=IFCSTYLEDITEM($,(#900013),$);
#900016=IFCSTYLEDREPRESENTATION(#7,'Style','Material',(#900015));
#900017=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#900016),#900009);
#900018=IFCWALLTYPE('2QuembraExtra0000000006',$,'Party wall',$,$,(#900003),$,$,$,.STANDARD.);
#900019=IFCRELDEFINESBYTYPE('2QuembraExtra0000000007',$,$,$,(#48),#900018);
)";

// The same products, in the same places with the same shapes.
void expect_same_read(const IfcModel& model, const IfcModel& plain) {
  EXPECT_EQ(model.warnings(), plain.warnings());
  EXPECT_EQ(model.space_boundaries(), plain.space_boundaries());
  EXPECT_EQ(model.describe(), plain.describe());
  ASSERT_EQ(model.elements().size(), plain.elements().size());
  for (std::size_t i = 0; i < plain.elements().size(); ++i) {
    const IfcElement& a = plain.elements()[i];
    const IfcElement& b = model.elements()[i];
    EXPECT_EQ(b.global_id(), a.global_id());
    EXPECT_EQ(b.ifc_class(), a.ifc_class());
    EXPECT_EQ(b.name(), a.name());
    EXPECT_EQ(b.storey(), a.storey());
    EXPECT_EQ(b.layer(), a.layer());
    EXPECT_EQ(b.mesh().triangle_count(), a.mesh().triangle_count()) << a.name();
    EXPECT_NEAR(area_of(b.mesh()), area_of(a.mesh()), 1e-9) << a.name();
    ASSERT_TRUE(a.bounds() && b.bounds()) << a.name();
    EXPECT_EQ(b.bounds()->lo, a.bounds()->lo) << a.name();
    EXPECT_EQ(b.bounds()->hi, a.bounds()->hi) << a.name();
  }
}

TEST(IfcReaderUnread, PropertiesQuantitiesMaterialsAndStylesChangeNothingRead) {
  const std::string text = slurp(EXAMPLE_IFC);
  std::string edited = text;
  edited.insert(edited.rfind("ENDSEC;"), EXTRAS);
  const ScratchDir dir;
  const IfcModel plain = read_ifc(EXAMPLE_IFC);
  const IfcModel model = read_ifc(write_copy(dir, "apartments.ifc", edited));

  expect_same_read(model, plain);
}

// The walls come before their openings in the file, so each opening is first
// converted for its wall's cut, moved into the wall's frame there, and taken
// again for its own mesh: that one must stand in its own place, around its window.
TEST(IfcReaderUnread, AnOpeningCutFromItsWallKeepsItsOwnPlace) {
  const IfcModel model = read_ifc(EXAMPLE_IFC);
  int checked = 0;
  for (const IfcElement* opening : model.of_class({"IfcOpeningElement"})) {
    const std::string suffix = " opening";
    ASSERT_TRUE(opening->name().ends_with(suffix)) << opening->name();
    const std::string window_name = opening->name().substr(0, opening->name().size() - suffix.size());
    const IfcElement* window = nullptr;
    for (const IfcElement* w : model.of_class({"IfcWindow"})) {
      if (w->name() == window_name) window = w;
    }
    ASSERT_NE(window, nullptr) << window_name;
    ASSERT_TRUE(opening->bounds() && window->bounds());
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_LE(opening->bounds()->lo[axis], window->bounds()->lo[axis] + 1e-9) << window_name << " axis " << axis;
      EXPECT_GE(opening->bounds()->hi[axis], window->bounds()->hi[axis] - 1e-9) << window_name << " axis " << axis;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// The example with no two points, directions, profiles or solids written alike:
// each real of the line numbered k is written anew, k % 20 zeros more and an
// exponent of k / 20 % 40 + 1 zeros, a text of its own for the same value.
std::string nothing_alike(const std::string& text) {
  static const std::regex real(R"(\d+\.\d*)");
  std::istringstream lines(text);
  std::string out;
  std::size_t k = 0;
  for (std::string line; std::getline(lines, line); ++k) {
    const bool geometry = line.find("IFCCARTESIANPOINT(") != std::string::npos ||
                          line.find("IFCDIRECTION(") != std::string::npos ||
                          line.find("IFCRECTANGLEPROFILEDEF(") != std::string::npos ||
                          line.find("IFCEXTRUDEDAREASOLID(") != std::string::npos;
    out += geometry ? std::regex_replace(line, real,
                                         "$&" + std::string(k % 20, '0') + "E" + std::string(k / 20 % 40, '0') + "0")
                    : line;
    out += '\n';
  }
  return out;
}

// What is read once for many (shapes, places) puts each element where its own text
// does; also where a wall's own axes are written like its storey's, both of which
// its place goes through.
TEST(IfcReaderUnread, WhatIsWrittenAlikeReadsAsWhenNothingIs) {
  const std::string example = slurp(EXAMPLE_IFC);
  const ScratchDir dir;
  for (const std::string& text :
       {example,
        replaced(example, {{"#350=IFCCARTESIANPOINT((0.2,5.95,0.));", "#350=IFCCARTESIANPOINT((0.,0.,3.));"}})}) {
    const std::string apart = nothing_alike(text);
    ASSERT_NE(apart, text);
    const IfcModel alike = read_ifc(write_copy(dir, "apartments.ifc", text));
    expect_same_read(alike, read_ifc(write_copy(dir, "apartments.ifc", apart)));
  }
}

// The three storeys' party walls 1-4 are written alike, shapes and places; one edit
// changes one of them.
TEST(IfcReaderUnread, ShapesWrittenAlikeShareAConversionAndOnlyThey) {
  const std::string text = slurp(EXAMPLE_IFC);
  const IfcModel plain = read_ifc(EXAMPLE_IFC);
  const auto wall = [](const IfcModel& model, int level) -> const IfcElement* {
    for (const IfcElement* e : model.of_class({"IfcWall"})) {
      if (e->name() == "Level " + std::to_string(level) + " party wall 1-4") return e;
    }
    return nullptr;
  };
  const struct {
    const char* name;
    std::string from, to;
    int level;  // the wall edited
  } cases[] = {
      // The first of the three, in its solid's own line: the later copies must not take it.
      {"depth", "#111=IFCEXTRUDEDAREASOLID(#109,#110,#2,2.7);", "#111=IFCEXTRUDEDAREASOLID(#109,#110,#2,2.9);", 1},
      // A later one, three references down: solid, profile, its placement, the point.
      {"profile centre", "#353=IFCCARTESIANPOINT((7.875,0.05));", "#353=IFCCARTESIANPOINT((7.875,0.25));", 2},
      // The walls' own places, each written alike on its storey: the first, then a later one.
      {"first place", "#104=IFCCARTESIANPOINT((0.2,5.95,0.));", "#104=IFCCARTESIANPOINT((0.2,5.75,0.));", 1},
      {"later place", "#596=IFCCARTESIANPOINT((0.2,5.95,0.));", "#596=IFCCARTESIANPOINT((0.4,5.95,0.));", 3},
  };
  const ScratchDir dir;
  for (const auto& c : cases) {
    const IfcModel model = read_ifc(write_copy(dir, "apartments.ifc", replaced(text, {{c.from, c.to}})));
    for (int level = 1; level <= 3; ++level) {
      const IfcElement* was = wall(plain, level);
      const IfcElement* now = wall(model, level);
      ASSERT_TRUE(was && now && was->bounds() && now->bounds()) << c.name << " " << level;
      double moved = 0.0;
      for (int axis = 0; axis < 3; ++axis) {
        moved = std::max({moved, std::abs(now->bounds()->lo[axis] - was->bounds()->lo[axis]),
                          std::abs(now->bounds()->hi[axis] - was->bounds()->hi[axis])});
      }
      if (level == c.level) {
        EXPECT_GT(moved, 0.1) << c.name << ": the edited wall kept the shape of its twins";
      } else {
        EXPECT_EQ(moved, 0.0) << c.name << ": level " << level << " took the edited wall's shape";
      }
    }
  }
}

// The three party walls 1-4 damaged alike stay written alike: the later two are
// parsed only as the first, yet the refusal names all three as the whole text does.
TEST(IfcReaderUnread, AFaultInShapesWrittenAlikeIsNamedInEachOfThem) {
  const std::string text = slurp(EXAMPLE_IFC);
  const auto each_solid = [&](const std::string& from, const std::string& to) {
    std::vector<std::pair<std::string, std::string>> edits;
    for (const char* solid : {"#111=IFCEXTRUDEDAREASOLID(#109,#110,", "#357=IFCEXTRUDEDAREASOLID(#355,#356,",
                              "#603=IFCEXTRUDEDAREASOLID(#601,#602,"}) {
      edits.emplace_back(solid + from, solid + to);
    }
    return replaced(text, edits);
  };
  const struct {
    const char* name;
    std::string contents;
    std::vector<std::string> said;
  } cases[] = {
      {"a point for a direction",
       each_solid("#2,2.7);", "#1,2.7);"),
       {" cannot be read whole: references of the wrong kind were left out: #111 (line 118) keeps 2 of its 3, "
        "#357 (line 364) keeps 2 of its 3, #603 (line 610) keeps 2 of its 3."}},
      {"an argument short",
       each_solid("#2,2.7);", "#2);"),
       {" cannot be read whole: the IFC library reports #111=IfcExtrudedAreaSolid: Wrong parameter count",
        "Entity ID: 357", "Entity ID: 603. The file is damaged"}},
  };
  const ScratchDir dir;
  for (const auto& c : cases) {
    const auto path = write_copy(dir, "apartments.ifc", c.contents);
    try {
      read_ifc(path);
      ADD_FAILURE() << c.name << " was read";
    } catch (const IfcFileError& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith(path.string() + c.said.front())) << c.name;
      for (const std::string& part : c.said) EXPECT_THAT(e.what(), HasSubstr(part)) << c.name;
    }
  }
}

}  // namespace
}  // namespace quembra::ingest
