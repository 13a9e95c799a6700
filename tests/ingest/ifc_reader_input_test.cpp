// The reader's refusals, each raised by a shared sample with one line changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "ifc_fixtures.hpp"
#include "ingest/errors.hpp"
#include "ingest/ifc_reader.hpp"
#include "native_writer.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

using testing::HOUSE;

using quembra::testing::ifc_sample;
using quembra::testing::replaced;
using quembra::testing::ScratchDir;
using quembra::testing::slurp;
using quembra::testing::write_copy;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string MODEL_CONTEXT = "#62= IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.00000000000E-5,#59,#60);";
const std::string PLAN_CONTEXT = "#374= IFCGEOMETRICREPRESENTATIONCONTEXT($,'Plan',3,1.00000000000E-5,#371,#372);";
// The ratios are the cosine and sine of 40 degrees, so north lies 40 degrees anticlockwise of
// model +X, which is 50 degrees clockwise of +Y. Seen from north, +Y therefore has the bearing
// -50, or 310.
const std::string NORTH = "#60= IFCDIRECTION((0.766044443119,0.642787609687));";
const std::string SITE =
    "#389= IFCSITE('0KMpiAlnb52RgQuM1CwVfd',#12,'Gelaende','Ebenes Gelaende','LandUse',#115,#383,$,.ELEMENT.,(49,6,1,"
    "566000),(8,26,11,540400),110.,$,$);";

const std::string POINT = "#120= IFCCARTESIANPOINT((-3.,13.,0.));";
const std::string SLAB =
    "#34509= IFCSLAB('1pPHnf7cXCpPsNEnQf8_6B',#12,'Bodenplatte',$,$,#34464,#34505,'E4D9CD4B-CA43-4735-94-BD-"
    "1FD4376BD455',.BASESLAB.);";

// GoogleTest builds a new fixture object for each test, so the scratch directory and the counter
// start afresh and no variant is shared between tests.
class EditedHouse : public ::testing::Test {
 protected:
  void SetUp() override { QUEMBRA_NEED_SAMPLE(ifc_sample(HOUSE)); }
  std::filesystem::path edited(const std::vector<std::pair<std::string, std::string>>& edits) {
    // The sample is read again on each call, so a variant carries just the edits passed in and
    // none from earlier calls. The counter is raised before use, giving house-1.ifc, house-2.ifc
    // and so on, which keeps a later variant of the same test from overwriting an earlier one.
    return write_copy(dir_, "house-" + std::to_string(++count_) + ".ifc", replaced(slurp(ifc_sample(HOUSE)), edits));
  }
  ScratchDir dir_;
  int count_ = 0;
};

TEST_F(EditedHouse, EachGeoreferencingFaultStopsTheReadWithItsMessage) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> edits;
    std::string message;
  };
  // With a single ratio in #60 the plan context still has its own #372, yet the read stops. The
  // missing-north case strips both contexts, as its message speaks of any context. The third case
  // changes the site's class but keeps the number #389, so references to it still resolve. In the
  // last, building #434 becomes a second site with the same latitude and longitude as #389: equal
  // coordinates count as ambiguous too.
  const Case cases[] = {
      {{{NORTH, "#60= IFCDIRECTION((0.766044443119));"}},
       "IfcGeometricRepresentationContext TrueNorth has 1 direction ratios; two are needed to define a bearing."},
      {{{MODEL_CONTEXT, "#62= IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.00000000000E-5,#59,$);"},
        {PLAN_CONTEXT, "#374= IFCGEOMETRICREPRESENTATIONCONTEXT($,'Plan',3,1.00000000000E-5,#371,$);"}},
       "No TrueNorth on any IfcGeometricRepresentationContext. Set the North Direction in Archicad (Options > Project "
       "Preferences > Project Location) and re-export. Assuming the project Y axis points north would silently rotate "
       "every result."},
      {{{SITE, "#389= IFCBUILDING('0KMpiAlnb52RgQuM1CwVfd',#12,'Gelaende',$,$,#115,#383,$,.ELEMENT.,$,$,$);"}},
       "No IfcSite in the file, so the project has no location. Set the Project Location in Archicad and re-export."},
      {{{"(49,6,1,566000),(8,26,11,540400)", "$,$"}},
       "IfcSite present (1 of them) but none carries RefLatitude and RefLongitude. Set the Project Location in "
       "Archicad (Options > Project Preferences > Project Location) and re-export. Sun position cannot be computed "
       "without a latitude, and guessing one is not acceptable."},
      {{{"#434= IFCBUILDING('2hQBAVPOr5VxhS3Jl0O47h',#12,'FZK-Haus','FZK-Haus create by KHH / IAI / FZK','Wohnhaus',"
         "#432,$,$,.ELEMENT.,$,$,$);",
         "#434= IFCSITE('2hQBAVPOr5VxhS3Jl0O47h',#12,'FZK-Haus',$,$,#432,$,$,.ELEMENT.,(49,6,1,566000),(8,26,11,"
         "540400),110.,$,$);"}},
       "2 IfcSite entities carry a location. Which one governs is ambiguous, so the run is stopped rather than "
       "picking one."},
  };
  for (const Case& c : cases) {
    const auto path = edited(c.edits);
    try {
      read_ifc(path);
      ADD_FAILURE() << "read: " << c.message;
    } catch (const GeoreferencingError& e) {
      // The whole text is compared, so a change of wording in the reader has to be repeated in the
      // table. An exception of an unrelated type is not caught here; it fails the test and leaves
      // the remaining cases unrun.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST_F(EditedHouse, TrueNorthGivesTheBearingOfModelY) {
  struct Case {
    const char* ratios;
    double bearing;
  };
  // The bearing is that of +Y and not of the direction given, so the two turn opposite ways. With
  // north along +X, written (1.,0.), +Y lies a quarter turn anticlockwise of north and has the
  // bearing 270, not 90.
  const Case cases[] = {{"(0.,1.)", 0.0}, {"(1.,0.)", 270.0}, {"(-1.,0.)", 90.0}, {"(0.,-1.)", 180.0}};
  for (const Case& c : cases) {
    const IfcModel model = read_ifc(edited({{NORTH, std::string("#60= IFCDIRECTION(") + c.ratios + ");"}}),
                                    {"IfcSite"});
    // The model's bearing may be negative, so it is folded before the comparison: -90 + 360 gives
    // 270, and both -180 and 180 come out as 180.
    EXPECT_NEAR(std::fmod(model.true_north_bearing_deg() + 360.0, 360.0), c.bearing, 1e-9) << c.ratios;
  }
}

TEST_F(EditedHouse, SitePlacementDirectionGivesTheSiteRotation) {
  const IfcModel model = read_ifc(edited({{"#108= IFCDIRECTION((1.,0.,0.));", "#108= IFCDIRECTION((0.,1.,0.));"}}),
                                  {"IfcSite"});
  // The edited direction is the X axis of the site's placement. Moving it from model +X to +Y is a
  // quarter turn anticlockwise, so a positive rotation runs anticlockwise, against the sense of a
  // compass bearing.
  EXPECT_NEAR(model.site_rotation_deg(), 90.0, 1e-9);
}

TEST_F(EditedHouse, StoreysLayersAndBoundariesFollowTheRelations) {
  // Ground-floor elements contained in the building itself carry the building's name.
  const IfcModel in_building = read_ifc(
      edited({{",#479);\r\n#14521= IFCMATERIAL(", ",#434);\r\n#14521= IFCMATERIAL("}}), {"IfcWallStandardCase"});
  // The edit repoints one containment relation from #479 to #434, the building. Its search text
  // runs across the line break into #14521, so another line that merely ends in the same reference
  // does not match. The break has to be CRLF, as in the sample.
  ASSERT_NE(in_building.by_id("2XPyKWY018sA1ygZKgQPtU"), nullptr);
  EXPECT_EQ(in_building.by_id("2XPyKWY018sA1ygZKgQPtU")->storey(), "FZK-Haus");

  // Two boundaries for one window: the later one decides.
  const IfcModel bounded = read_ifc(edited({{"'2a',#76214,#60012,#79077", "'2a',#76214,#74280,#79077"},
                                            {"'2a',#76214,#67536,#79106", "'2a',#20909,#74280,#79106"}}),
                                    {"IfcWindow"});
  // After the edits both boundaries name window #74280, the first with space #76214 and the second
  // with #20909. The map is keyed by the window's GlobalId and has room for one space per window,
  // so the id expected is that of #20909.
  EXPECT_EQ(bounded.space_boundaries().at("2ACmFFQhT1Ouf0x4YRUh9m"), "347jFE2yX7IhCEIALmupEH");

  // Every STEP string escape reaches the name decoded.
  const IfcModel escaped = read_ifc(
      edited({{"#20362= IFCPRESENTATIONLAYERASSIGNMENT('Unterzuege'",
               "#20362= IFCPRESENTATIONLAYERASSIGNMENT('Unterz\\X\\FCge \\S\\d it''s \\X2\\D83DDE00\\X0\\ "
               "\\X4\\0001F600\\X0\\'"}}),
      {"IfcBeam"});
  ASSERT_NE(escaped.by_id("3tCgZT92j6fw8fXgwCL3Jm"), nullptr);
  EXPECT_EQ(escaped.by_id("3tCgZT92j6fw8fXgwCL3Jm")->layer(),
            "Unterz\xC3\xBCge \xC3\xA4 it's \xF0\x9F\x98\x80 \xF0\x9F\x98\x80");

  // Assignments without a name map nothing, so no element has a layer.
  const std::string unnamed = std::regex_replace(slurp(ifc_sample(HOUSE)),
                                                 std::regex("IFCPRESENTATIONLAYERASSIGNMENT\\('[^']*'"),
                                                 "IFCPRESENTATIONLAYERASSIGNMENT(''");
  const IfcModel no_layers = read_ifc(write_copy(dir_, "unnamed.ifc", unnamed), {"IfcWallStandardCase", "IfcSpace"});
  // Without this check an empty element list would let the loop below pass with nothing compared.
  // A missing layer is expected as an empty string, unlike a missing storey, which is a null
  // optional.
  ASSERT_FALSE(no_layers.elements().empty());
  for (const IfcElement& e : no_layers.elements()) EXPECT_EQ(e.layer(), "") << e.name();
}

// The faults fall into text that is no complete STEP file, content that breaks the syntax, the
// references or the schema, and content that is well formed but too large. The last sort is worded
// "cannot be read safely" and the damage "cannot be read whole", except that lists nested too deep
// are reported as damage.
TEST_F(EditedHouse, DamagedFilesAreRefusedNamingTheFault) {
  const std::string text = slurp(ifc_sample(HOUSE));
  // A hundred levels lie well past the limit of 64. The parentheses balance, so depth is the fault
  // and not an unclosed list.
  const std::string deep = "#999999= IFCCARTESIANPOINTLIST3D(" + std::string(100, '(') + std::string(100, ')') +
                           ");\r\n";
  // 600 placements, each relative to the one before and the first relative to none: there is no
  // loop, just a depth beyond 500. The ids run from 900000 to 900599, so the expected text stops
  // at #900, the prefix they share.
  std::string chain = "#900000= IFCLOCALPLACEMENT($,#114);\r\n";
  for (int i = 1; i < 600; ++i) {
    chain.append("#").append(std::to_string(900000 + i)).append("= IFCLOCALPLACEMENT(#");
    chain.append(std::to_string(900000 + i - 1)).append(",#114);\r\n");
  }
  // The opening string already holds one item, so the loop starts at 1 and adds 100,000: 100,001
  // in all, one over the limit. The schema list below is counted the same way.
  std::string long_list = "#383= IFCPRODUCTDEFINITIONSHAPE($,$,(#355";
  for (int i = 1; i < 100'001; ++i) long_list += ",#380";
  long_list += "));";
  std::string long_schema = "FILE_SCHEMA(('IFC4'";
  for (int i = 1; i < 100'001; ++i) long_schema += ",'IFC4'";
  long_schema += "));";
  // One point in the opening string, 9,999 from the loop and the closing #122 make 10,001, one
  // more than the limit allows.
  std::string long_loop = "#126= IFCPOLYLOOP((#120";
  for (int i = 1; i < 10'000; ++i) long_loop += ",#120";
  long_loop += ",#122));";
  // A line added before the closing ENDSEC of the data.
  const auto with_line = [&](const std::string& line) {
    std::string edited = text;
    // The header of a STEP file closes with ENDSEC; too, so the search runs from the end to reach
    // the data section's. Inserting there also leaves the line numbers of the existing instances
    // unchanged.
    edited.insert(edited.rfind("ENDSEC;"), line);
    return edited;
  };
  struct Case {
    std::string name;
    std::string contents;
    std::string message;  // after the path
    // Text expected anywhere in the message, for faults where a varying part such as a line number
    // comes before the telling words. Left out, it is empty and matches whatever the message says.
    std::string detail = {};
  };
  // "loop" places #115 relative to #432, whose own parent is #115. "wrong-kind" swaps the slab's
  // placement and shape, so of #12, #34505 and #34464 just #12 still fits its attribute: 1 of 3.
  // "arguments" leaves three of a slab's nine values. 1.E400 exceeds the largest double, about
  // 1.8E308. "unknown" adds one instance to the sample's 44249, and the library's count falls
  // short by that one.
  const Case cases[] = {
      {"empty", "", " is empty. Export the model again."},
      {"not-step", "\x89PNG\r\n\x1a\n", " is not an IFC file: a STEP file starts with ISO-10303-21;"},
      {"half", text.substr(0, text.size() / 2), " is cut short: it does not end with END-ISO-10303-21;"},
      {"open-string", replaced(text, {{"'Gelaende','Ebenes Gelaende'", "'Gelaende,'Ebenes Gelaende'"}}),
       " cannot be read whole: line "},
      {"dangling", replaced(text, {{"'LandUse',#115,#383", "'LandUse',#999999,#383"}}),
       " cannot be read whole: #389 (line 213) refers to #999999, which is not in the file."},
      {"twice", replaced(text, {{"#114= IFCAXIS2PLACEMENT3D(", "#112= IFCAXIS2PLACEMENT3D("}}),
       " cannot be read whole: #112 is defined twice (lines 64 and 65)."},
      {"loop", replaced(text, {{"#115= IFCLOCALPLACEMENT($,#114);", "#115= IFCLOCALPLACEMENT(#432,#114);"}}),
       " cannot be read whole: the placement chain loops: #115 -> #432 -> #115."},
      {"nested", with_line(deep), " cannot be read whole: line ", "lists are nested more than 64 levels deep."},
      {"chain", with_line(chain), " cannot be read safely: references from #900", "nest more than 500 levels deep."},
      {"arguments", replaced(text, {{SLAB, "#34509= IFCSLAB('1pPHnf7cXCpPsNEnQf8_6B',#12,'Bodenplatte');"}}),
       " cannot be read whole: the IFC library reports ", "expecting 9, having 3"},
      {"wrong-kind", replaced(text, {{"'Bodenplatte',$,$,#34464,#34505,", "'Bodenplatte',$,$,#34505,#34464,"}}),
       " cannot be read whole: references of the wrong kind were left out: #34509 (line 19656) keeps 1 of its 3."},
      {"nan", replaced(text, {{POINT, "#120= IFCCARTESIANPOINT((-3.,NAN,0.));"}}),
       " cannot be read whole: line 68: the real NAN is not a finite number."},
      {"inf", replaced(text, {{POINT, "#120= IFCCARTESIANPOINT((-3.,13.,-INF));"}}),
       " cannot be read whole: line 68: the real -INF is not a finite number."},
      {"overflow", replaced(text, {{POINT, "#120= IFCCARTESIANPOINT((-3.,1.E400,0.));"}}),
       " cannot be read whole: line 68: the real 1.E400 is beyond the range of a real number."},
      {"not-a-number", replaced(text, {{POINT, "#120= IFCCARTESIANPOINT((-3.,1.5.2,0.));"}}),
       " cannot be read whole: line 68: '1.5.2' is not a number."},
      {"bare-word", replaced(text, {{POINT, "#120= IFCCARTESIANPOINT((-3.,TRUE,0.));"}}),
       " cannot be read whole: line 68: 'TRUE' is not a value"},
      {"open-enumeration",
       replaced(text, {{SLAB,
                        "#34509= IFCSLAB('1pPHnf7cXCpPsNEnQf8_6B',#12,'Bodenplatte',$,$,"
                        "#34464,#34505,'E4D9CD4B-CA43-4735-94-BD-1FD4376BD455',.BASESLAB);"}}),
       " cannot be read whole: line ", "an enumeration such as .ELEMENT. is not closed with '.'"},
      {"long-outline", replaced(text, {{"#126= IFCPOLYLOOP((#120,#122,#124));", long_loop}}),
       " cannot be read safely: #126 (line 71) is an outline of 10,001 points, and outlines of more than 10,000 "
       "points take the geometry kernel too long to triangulate."},
      {"long-list", replaced(text, {{"#383= IFCPRODUCTDEFINITIONSHAPE($,$,(#355,#380));", long_list}}),
       " cannot be read safely: #383 (line 212, IFCPRODUCTDEFINITIONSHAPE) holds a list of 100,001 items, and lists "
       "of more than 100,000 items cost the IFC library minutes and gigabytes."},
      {"long-header", replaced(text, {{"FILE_SCHEMA(('IFC4'));", long_schema}}),
       " cannot be read safely: the header's FILE_SCHEMA (line 4) holds a list of 100,001 items"},
      {"unknown", with_line("#999999= IFCNOSUCHTHING(1.);\r\n"),
       " cannot be read whole: the IFC library read 44249 of its 44250 instances; not read: #999999 "
       "(IFCNOSUCHTHING)."},
  };
  for (const Case& c : cases) {
    const auto path = write_copy(dir_, c.name + ".ifc", c.contents);
    try {
      read_ifc(path);
      ADD_FAILURE() << c.name << " was read";
    } catch (const IfcFileError& e) {
      EXPECT_THAT(e.what(), StartsWith(path.string() + c.message)) << c.name;
      EXPECT_THAT(e.what(), HasSubstr(c.detail)) << c.name;
    }
  }
}

// The IFC library reads an unknown prefix as EXA and any unit under LENGTHUNIT
// as metres: each is refused naming the unit, and so is a valid unit that makes
// the house wider than any site.
TEST_F(EditedHouse, ALengthUnitThatIsNoLengthOrTooLargeIsRefused) {
  const std::string UNIT = "#13= IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);";
  const std::string advice = " Re-export the IFC from Archicad with its own units.";
  // The exametre message is cut off before the size, which is a figure measured from the geometry.
  // The separate read after the loop checks the words that follow it.
  const struct {
    const char* name;
    std::string unit;
    std::string message;  // after the path
  } cases[] = {
      {"an unknown prefix", "#13= IFCSIUNIT(*,.LENGTHUNIT.,.BOGUS.,.METRE.);",
       ": the length unit #13 IFCSIUNIT (line 14) has the prefix .BOGUS., which is no SI prefix, so the model's size "
       "is unknown." +
           advice},
      {"a unit of time", "#13= IFCSIUNIT(*,.LENGTHUNIT.,$,.SECOND.);",
       ": the length unit #13 IFCSIUNIT (line 14) is .SECOND., which is not a length, so the model's size is "
       "unknown." +
           advice},
      {"exametres", "#13= IFCSIUNIT(*,.LENGTHUNIT.,.EXA.,.METRE.);", ": the model is "},
  };
  for (const auto& c : cases) {
    const auto path = edited({{UNIT, c.unit}});
    try {
      read_ifc(path);
      ADD_FAILURE() << c.name << " was read";
    } catch (const IfcFileError& e) {
      EXPECT_THAT(e.what(), StartsWith(path.string() + c.message)) << c.name;
    }
  }
  try {
    // At 1e+18 m per unit a house some ten units across measures about 1e+19 m, far over 1e+06 m.
    // This block does not itself fail if the file is read, because the exametre case in the loop
    // already demands the refusal.
    read_ifc(edited({{UNIT, "#13= IFCSIUNIT(*,.LENGTHUNIT.,.EXA.,.METRE.);"}}));
  } catch (const IfcFileError& e) {
    EXPECT_THAT(e.what(), HasSubstr(" m across at the length unit's scale of 1e+18 m (#13 IFCSIUNIT(.EXA. .METRE.)); "
                                    "no site is wider than 1e+06 m, so the unit is wrong."));
  }
}

TEST(IfcReaderSchemas, Ifc2x3KindsWithoutGeometryAreLeftOutWithAWarningAndOnlyThere) {
  const auto path = ifc_sample("tested_sample_project.ifc");
  QUEMBRA_NEED_SAMPLE(path);
  ScratchDir dir;
  // The same line goes into both files. IFC2X3 defines this kind and IFC4 does not, so the schema
  // the file declares decides between a model with a warning and a refusal.
  const std::string line = "#999999= IFCTHERMALMATERIALPROPERTIES(#195,$,$,$,$);\r\n";
  std::string text = slurp(path);
  text.insert(text.rfind("ENDSEC;"), line);
  const IfcModel model = read_ifc(write_copy(dir, "thermal.ifc", text), {"IfcWindow"});
  ASSERT_EQ(model.warnings().size(), 1u);
  EXPECT_EQ(model.warnings()[0],
            "1 IFC2X3 instances of kinds without geometry that this reader does not hold were left out: "
            "IFCTHERMALMATERIALPROPERTIES 1");
  // The line break and two spaces in the pattern check that describe() gives the warning an
  // indented line of its own.
  EXPECT_THAT(model.describe(), HasSubstr("\n  1 IFC2X3 instances"));

  // The same kind in an IFC4 file is not IFC4, so the file is not read.
  const auto house = ifc_sample(HOUSE);
  QUEMBRA_NEED_SAMPLE(house);
  std::string house_text = slurp(house);
  house_text.insert(house_text.rfind("ENDSEC;"), line);
  EXPECT_THROW(read_ifc(write_copy(dir, "thermal4.ifc", house_text)), IfcFileError);
}

TEST_F(EditedHouse, AStudiedProductWithoutABodyIsNamedInTheWarnings) {
  // The window's only 3D representation, its identifier misspelt.
  const IfcModel model = read_ifc(
      edited({{"#23012= IFCSHAPEREPRESENTATION(#118,'Body',", "#23012= IFCSHAPEREPRESENTATION(#118,'Bod',"},
              {"#355= IFCSHAPEREPRESENTATION(#118,'Body',", "#355= IFCSHAPEREPRESENTATION(#118,'Terrain',"}}),
      {"IfcWindow", "IfcSite"});
  // The unedited house has eleven windows, so losing one shows that the rest are still read: a
  // product without a body is dropped, and the file is not refused for it.
  EXPECT_EQ(model.of_class({"IfcWindow"}).size(), 10u);
  // The site's terrain is no studied class: it drops out without a warning.
  EXPECT_TRUE(model.of_class({"IfcSite"}).empty());
  ASSERT_EQ(model.warnings().size(), 1u);
  // The warning names the product #23024 and not the edited representation #23012, so a reader can
  // find the window concerned.
  EXPECT_EQ(model.warnings()[0],
            "1 product has representations but none named Body in the Model context and is left out: "
            "IfcWindow #23024");
  // An opening whose body's name is misspelt is noted the same way.
  const IfcModel opened = read_ifc(
      edited({{"#17095= IFCSHAPEREPRESENTATION(#118,'Body',", "#17095= IFCSHAPEREPRESENTATION(#118,'Bdy',"}}),
      {"IfcOpeningElement"});
  ASSERT_EQ(opened.warnings().size(), 1u);
  EXPECT_EQ(opened.warnings()[0],
            "1 product has representations but none named Body in the Model context and is left out: "
            "IfcOpeningElement #17106");
}

TEST(IfcReaderSchemas, Ifc2x3InstancesAreHeldToTheirArgumentCounts) {
  const auto path = ifc_sample("tested_sample_project.ifc");
  QUEMBRA_NEED_SAMPLE(path);
  ScratchDir dir;
  const std::string text = slurp(path);
  // A nested list counts as one argument: $, $ and (#161,#179) make three. Changing the number of
  // items inside the list would therefore not alter the count; the cases drop or add a whole
  // argument.
  const std::string SHAPE = "#182= IFCPRODUCTDEFINITIONSHAPE($,$,(#161,#179));";
  struct Case {
    std::string name;
    std::string from;
    std::string to;
    std::string message;  // after the path
  };
  const Case cases[] = {
      {"short", SHAPE, "#182= IFCPRODUCTDEFINITIONSHAPE($,$);",
       " cannot be read whole: #182 (line 141): Wrong parameter count for entity IfcProductDefinitionShape, "
       "expecting 3, having 2. The file is damaged; export the model again."},
      {"long", SHAPE, "#182= IFCPRODUCTDEFINITIONSHAPE($,$,(#161,#179),$);",
       " cannot be read whole: #182 (line 141): Wrong parameter count for entity IfcProductDefinitionShape, "
       "expecting 3, having 4. The file is damaged; export the model again."},
      // A window written with IFC4's three attributes more.
      {"ifc4-window", "#24880,#6512,'164008',2.3,1.);", "#24880,#6512,'164008',2.3,1.,.WINDOW.,$,$);",
       " cannot be read whole: #6518 (line 3793): Wrong parameter count for entity IfcWindow, expecting 10, "
       "having 13. The file is damaged; export the model again."},
  };
  for (const Case& c : cases) {
    const auto copy = write_copy(dir, c.name + ".ifc", replaced(text, {{c.from, c.to}}));
    try {
      // Walls alone are asked for, yet the altered window #6518 stops the read. The class list
      // narrows what the model holds, not which instances have their counts checked.
      read_ifc(copy, {"IfcWallStandardCase"});
      ADD_FAILURE() << c.name << " was read";
    } catch (const IfcFileError& e) {
      EXPECT_EQ(e.what(), copy.string() + c.message) << c.name;
    }
  }
  // The sample itself, every instance at its IFC2X3 count, reads whole.
  EXPECT_EQ(read_ifc(path, {"IfcWallStandardCase"}).of_class({"IfcWallStandardCase"}).size(), 3u);
}

TEST(ReadModel, FirstEightBytesChooseTheReader) {
  ScratchDir dir;
  const auto native = dir / "looks-like.ifc";
  // Name and contents disagree in both halves of the test: a native model is called .ifc here, and
  // an IFC file .qm below. A choice made by extension would send both to the wrong reader.
  quembra::testing::write_native_model(native, {}, {});
  EXPECT_EQ(read_model(native).schema(), "QUEMBRA");

  const auto house = ifc_sample(HOUSE);
  // Without the sample just this block is passed over, and the missing-file checks below still
  // run.
  if (std::filesystem::exists(house)) {
    const auto renamed = dir / "export.qm";
    std::filesystem::copy_file(house, renamed);
    EXPECT_EQ(read_model(renamed).schema(), "IFC4");
  }
  EXPECT_THROW(read_model(dir / "missing.ifc"), ModelFileNotFound);
  try {
    read_ifc(dir / "missing.ifc");
    ADD_FAILURE();
  } catch (const ModelFileNotFound& e) {
    EXPECT_EQ(e.what(), "No IFC file at " + (dir / "missing.ifc").string());
  }
}

}  // namespace
}  // namespace quembra::ingest
