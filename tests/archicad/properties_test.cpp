// The result properties: creation against the stand-in (read back from its
// project), and the answers Archicad can give that the stand-in does not.
#include <gtest/gtest.h>

#include <memory>

#include "cli/naming.hpp"
#include "archicad/properties.hpp"
#include "archicad_failure.hpp"
#include "keyed_transport.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using archicad::APARTMENT_PROPERTIES;
using archicad::ArchicadConnection;
using archicad::ArchicadError;
using archicad::ElementItems;
using archicad::PropertyDetail;

// Checks how the result properties are created, listed, described and deleted, and how odd answers
// are turned into error messages. Tests on Properties run the real calls against a simulated
// project, then read its JSON back or count the requests it received. Tests on Scripted instead
// queue an answer under each command name, which lets them feed in error rows, reordered rows and
// missing lists. The PropertyValues tests need no connection. The day tag is shared by the whole
// process and picks the group that creation, lookup and deletion work on, so it has to be reset
// after use.
const std::string WALL = fixture_guid(5, 3);
const std::string NULL_ITEM = archicad::NULL_GUID;

// The day tag is process-wide: every test leaves it as it found it.
struct DayTag {
  // Holding the tag in an object means the reset also happens when a failed ASSERT leaves the test
  // early. The destructor sets an empty tag, not the previous one, so these guards do not nest.
  explicit DayTag(const std::string& tag) { cli::set_day(tag); }
  ~DayTag() { cli::set_day(std::string()); }
};

class Properties : public SimProject {
 protected:
  // Two zones share one classification item and the third carries only the null item, so a correct
  // availability list comes out with exactly one entry: the shared item deduplicated, the null one
  // dropped.
  ElementItems zones_ = {
      {element_guid(9), {apartment_guid()}}, {element_guid(10), {apartment_guid()}}, {element_guid(11), {NULL_ITEM}}};

  // Finds the group's guid by name first, because properties refer to their group by guid. The
  // result keeps the project's own order, which the first test relies on when it compares by
  // index.
  std::vector<Json> custom_properties_in(const std::string& group_name) {
    // One snapshot serves both loops, so the guid and the properties come from the same state.
    const Json now = project();
    std::string group;
    for (const auto& g : now["propertyGroups"])
      if (g["name"] == group_name) group = g["guid"];
    std::vector<Json> out;
    for (const auto& p : now["properties"])
      if (p["group"] == group) out.push_back(p);
    return out;
  }
  // Counts instead of searching, since a second group of the same name would go unnoticed in a
  // lookup by name.
  int groups_named(const std::string& name) {
    const Json now = project();
    int n = 0;
    for (const auto& g : now["propertyGroups"]) n += g["name"] == name;
    return n;
  }
};

TEST_F(Properties, AFreshProjectGetsTheGroupAndTheNineDefinitionsOnce) {
  const auto made = archicad::init_properties(connection(), zones_);
  EXPECT_EQ(made.size(), 9u);
  ASSERT_EQ(groups_named("Solar Analysis"), 1);
  const Json now = project();
  for (const auto& g : now["propertyGroups"]) {
    if (g["name"] == "Solar Analysis") {
      EXPECT_EQ(g["description"],
                "Direct sunlight hours and ADG assessment written by orvant. Values are only as current as the run "
                "that wrote them -- see Solar Analysis Run.");
    }
  }
  const auto props = custom_properties_in("Solar Analysis");
  // Fatal on purpose: the loop below indexes APARTMENT_PROPERTIES with the same i, so a surplus
  // property must stop the test first.
  ASSERT_EQ(props.size(), 9u);
  for (std::size_t i = 0; i < props.size(); ++i) {
    const auto& spec = APARTMENT_PROPERTIES[i];
    EXPECT_EQ(props[i]["name"], spec.name());
    EXPECT_EQ(props[i]["dataType"], spec.data_type());
    EXPECT_EQ(props[i]["description"], spec.description());
    EXPECT_EQ(props[i]["defaultValue"], archicad::default_property_value(spec.data_type()));
    EXPECT_EQ(props[i]["availability"], Json::array({apartment_guid()}));  // once, and never the null item
    // The returned map goes from property name to the guid the project assigned; at() throws if a
    // name is absent.
    EXPECT_EQ(made.at(spec.name()), props[i]["guid"]);
  }
  // Drops the first run's requests, so the zero counts below speak for the second run alone. That
  // run must return the same map by finding what is already there.
  clear_log();
  EXPECT_EQ(archicad::init_properties(connection(), zones_), made);
  EXPECT_EQ(sent("CreatePropertyDefinitions"), 0);
  EXPECT_EQ(sent("CreatePropertyGroups"), 0);
}

TEST_F(Properties, AnEmptyGroupAlreadyThereIsFilledNotMadeTwice) {
  // Makes the group directly, with no definitions in it, to reach the state between the two
  // creation steps. Initialising must then reuse the group and still send all nine definitions.
  response("CreatePropertyGroups", {{"propertyGroups", {{{"propertyGroup", {{"name", "Solar Analysis"}}}}}}});
  archicad::init_properties(connection(), zones_);
  EXPECT_EQ(groups_named("Solar Analysis"), 1);
  EXPECT_EQ(custom_properties_in("Solar Analysis").size(), 9u);
}

TEST_F(Properties, OnlyMissingDefinitionsAreMadeAndExistingOnesAreNeverWidened) {
  const auto made = archicad::init_properties(connection(), zones_);
  // Removes one of the nine, so the second run finds eight in place and has a single definition to
  // make.
  response("DeletePropertyDefinitions",
           {{"propertyIds", {{{"propertyId", {{"guid", made.at("Solar Analysis Note")}}}}}}});
  ElementItems wider = zones_;
  // An extra element with another classification widens the target set. Only a definition created
  // from now on may pick it up.
  wider[element_guid(2)] = {WALL};
  archicad::init_properties(connection(), wider);
  // The latest request of this kind belongs to the second run; the first run's request held all
  // nine.
  const Json asked = last_request("CreatePropertyDefinitions")["propertyDefinitions"];
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["propertyDefinition"]["name"], "Solar Analysis Note");
  for (const auto& p : custom_properties_in("Solar Analysis")) {
    // The recreated note is available to both items, while the eight untouched properties keep the
    // single item they were created with. The arrays are compared in order, so the apartment item
    // has to come first.
    const Json expected = p["name"] == "Solar Analysis Note" ? Json::array({apartment_guid(), WALL})
                                                             : Json::array({apartment_guid()});
    EXPECT_EQ(p["availability"], expected) << p["name"];
  }
}

TEST_F(Properties, ADayTaggedRunHasAGroupOfItsOwn) {
  archicad::init_properties(connection(), zones_);
  {
    // The inner scope bounds the tag: the checks after the closing brace need it gone again.
    const DayTag summer("21 Dec");
    EXPECT_EQ(archicad::property_group_name(), "Solar Analysis 21 Dec");
    // Nine properties exist already, but in the untagged group. Lookup goes by the current group
    // name, so a tagged run sees none of them and creates its own nine.
    EXPECT_TRUE(archicad::existing_properties(connection()).empty());
    archicad::init_properties(connection(), zones_);
    EXPECT_EQ(archicad::existing_properties(connection()).size(), 9u);
  }
  EXPECT_EQ(archicad::property_group_name(), "Solar Analysis");
  // Both sets exist side by side at the end: the tagged run neither moved nor replaced the
  // untagged one.
  EXPECT_EQ(custom_properties_in("Solar Analysis 21 Dec").size(), 9u);
  EXPECT_EQ(custom_properties_in("Solar Analysis").size(), 9u);
}

TEST_F(Properties, DeletingTakesTheRunsGroupAndNothingElse) {
  archicad::init_properties(connection(), zones_);
  // A bystander group with one property of its own, which deletion has to leave alone. Its guid is
  // taken from the answer because the definition below must name its group by guid.
  const std::string office = response(
      "CreatePropertyGroups",
      {{"propertyGroups",
        {{{"propertyGroup", {{"name", "Office"}}}}}}})["propertyGroupIds"][0]["propertyGroupId"]["guid"];
  response("CreatePropertyDefinitions", {{"propertyDefinitions",
                                          {{{"propertyDefinition",
                                             {{"name", "Fire Rating"},
                                              {"description", ""},
                                              {"type", "string"},
                                              {"isEditable", true},
                                              {"defaultValue", archicad::default_property_value("string")},
                                              {"availability", Json::array()},
                                              {"group", {{"propertyGroupId", {{"guid", office}}}}}}}}}}});
  // Names come back alphabetically, not in creation order: the private open space property is
  // second among the definitions sent but sixth here.
  const std::vector<std::string> expected = {
      "Counted in Compliance", "Governing Sunlight (h)", "Living Room Sunlight (h)",
      "Meets Minimum",         "No Direct Sunlight",     "Private Open Space Sunlight (h)",
      "Solar Analysis Note",   "Solar Analysis Ruleset", "Solar Analysis Run"};
  EXPECT_EQ(archicad::delete_properties(connection()), expected);
  EXPECT_TRUE(custom_properties_in("Solar Analysis").empty());
  EXPECT_EQ(custom_properties_in("Office").size(), 1u);
  clear_log();
  // With nothing left to delete, the result is empty and no delete command is sent at all.
  EXPECT_TRUE(archicad::delete_properties(connection()).empty());
  EXPECT_EQ(sent("DeletePropertyDefinitions"), 0);
}

TEST_F(Properties, RefusalsOfTheStandIn) {
  EXPECT_EQ(failure_of([&] {
              // A null item and an empty item list both count as unclassified. With no usable item
              // left over from any element, the call throws, as there is nothing to make a
              // property available to.
              archicad::init_properties(connection(), {{element_guid(9), {NULL_ITEM}}, {element_guid(10), {}}});
            }),
            "None of the target elements carry a classification, so a custom property cannot be made available to "
            "them. Classify the Zones (select them, then Classification and Properties > Classification) and run this "
            "again.");
  // Makes the simulated project leave one row out of its answer. Result rows are paired with
  // definitions by position, so 8 rows for 9 definitions cannot be attributed and the call must
  // fail.
  faults({{"dropRow", {{"command", "CreatePropertyDefinitions"}}}});
  EXPECT_EQ(failure_of([&] { archicad::init_properties(connection(), zones_); }),
            "CreatePropertyDefinitions returned 8 results for 9 definitions; the lists must be parallel.");
}

TEST_F(Properties, TheBuiltInElementIdIsListedWithItsFlags) {
  const auto all = archicad::all_properties(connection());
  // Fatal, because the checks below read element 0.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].name(), "Element ID");
  EXPECT_EQ(all[0].group(), "General Parameters");
  EXPECT_EQ(all[0].kind(), "StaticBuiltIn");
  EXPECT_TRUE(all[0].writable());
  // A writable property shows just its type and measure; the extra flags appear only on properties
  // that cannot be written.
  EXPECT_EQ(all[0].describe(), "Element ID  [String, Single]");
}

// ---- answers the stand-in does not give -------------------------------------

class Scripted : public ::testing::Test {
 protected:
  // Shared with the connection, so a test can add answers and inspect requests while the
  // connection uses it. It must stay declared before connection_, since members are initialised in
  // declaration order.
  std::shared_ptr<KeyedTransport> transport_ = std::make_shared<KeyedTransport>();
  ArchicadConnection connection_{transport_};

  // Finding a group takes two calls, one for the ids and one for the names, so both need an
  // answer. With the group listed, the code under test goes on without creating one.
  void group_listed(const std::string& guid) {
    transport_->answer("API.GetAllPropertyGroupIds", {{"propertyGroupIds", {{{"propertyGroupId", {{"guid", guid}}}}}}});
    transport_->answer("API.GetPropertyGroups",
                       {{"propertyGroups",
                         {{{"propertyGroup", {{"propertyGroupId", {{"guid", guid}}}, {"name", "Solar Analysis"}}}}}}});
  }
};

TEST_F(Scripted, EveryRefusedDefinitionIsListedWithItsCode) {
  // An empty property list means that none of the nine exists yet, so all nine are requested.
  transport_->answer("GetAllProperties", {{"properties", Json::array()}});
  group_listed("G-1");
  Json ids = Json::array();
  // Starts with nine successful rows, then swaps two for errors. Row 1 has a code and a message;
  // row 3 has an empty error object and must fall back to "unknown error" and "none". The position
  // of each row picks the property named in the message.
  for (int i = 0; i < 9; ++i) ids.push_back({{"propertyId", {{"guid", "P-" + std::to_string(i)}}}});
  ids[1] = {{"error", {{"code", -2130313104LL}, {"message", "Invalid value."}}}};
  ids[3] = {{"error", Json::object()}};
  transport_->answer("CreatePropertyDefinitions", {{"propertyIds", ids}});
  EXPECT_EQ(failure_of([&] {
              archicad::init_properties(connection_, {{"Z", {"B-item", "A-item"}}});
            }),
            "Archicad refused to create 2 of 9 property definitions in group 'Solar Analysis' (id G-1, availability 2 "
            "classification items):\n"
            "  Private Open Space Sunlight (h) (number): Invalid value. [code -2130313104]\n"
            "  Meets Minimum (string): unknown error [code none]");
  const Json asked = transport_->of("CreatePropertyDefinitions").at(0)["propertyDefinitions"][0]["propertyDefinition"];
  // The items were passed in as B then A and are sent as A then B, so the request does not depend
  // on input order.
  EXPECT_EQ(asked["availability"],
            (Json{{{"classificationItemId", {{"guid", "A-item"}}}}, {{"classificationItemId", {{"guid", "B-item"}}}}}));
  EXPECT_EQ(asked["group"], (Json{{"propertyGroupId", {{"guid", "G-1"}}}}));
  EXPECT_EQ(asked["isEditable"], true);
}

TEST_F(Scripted, GroupCreationThatDoesNotLand) {
  struct Case {
    Json made;
    std::string message;
  };
  // The three answers separate a refusal from a silent failure. A row with an error key is a
  // refusal even when its value is null, and the missing parts get fallback texts. A row with no
  // error counts as created, so the group is looked up again, and its absence from that second
  // listing is what raises.
  const Case cases[] = {
      {{{"propertyGroupIds", {{{"error", {{"code", -7}, {"message", "Teamwork reservation needed."}}}}}}},
       "Could not create the 'Solar Analysis' property group: Teamwork reservation needed. (code -7)"},
      {{{"propertyGroupIds", {{{"error", nullptr}}}}},
       "Could not create the 'Solar Analysis' property group: no message (code none)"},
      {{{"propertyGroupIds", {Json::object()}}},
       "Created the 'Solar Analysis' property group but Archicad does not list it, so property definitions have "
       "nowhere to go."},
  };
  for (const Case& c : cases) {
    transport_->answer("API.GetAllPropertyGroupIds", {{"propertyGroupIds", Json::array()}});
    transport_->answer("CreatePropertyGroups", c.made);
    EXPECT_EQ(failure_of([&] { archicad::ensure_property_group(connection_); }), c.message);
  }
  // No id in the answer, but the group is listed afterwards.
  transport_->answers(
      "API.GetAllPropertyGroupIds",
      {{{"propertyGroupIds", Json::array()}}, {{"propertyGroupIds", {{{"propertyGroupId", {{"guid", "G-2"}}}}}}}});
  // Of the two listings queued above, the first is empty and so triggers creation; the second
  // shows G-2. The creation answer is still the empty row from the last case, so the id can come
  // only from the second listing.
  transport_->answer("API.GetPropertyGroups",
                     {{"propertyGroups",
                       {{{"propertyGroup", {{"propertyGroupId", {{"guid", "G-2"}}}, {"name", "Solar Analysis"}}}}}}});
  EXPECT_EQ(archicad::ensure_property_group(connection_), "G-2");
}

TEST_F(Scripted, GroupsAreAskedForWithTheIdsAsReceivedAndALaterNameWins) {
  // The extra field is there to show that id rows are passed on whole, not rebuilt from their
  // guid.
  const Json ids = {
      {"propertyGroupIds",
       {{{"propertyGroupId", {{"guid", "G-1"}}}, {"extra", 1}}, {{"propertyGroupId", {{"guid", "G-2"}}}}}}};
  transport_->answer("API.GetAllPropertyGroupIds", ids);
  // Four rows, of which two count: the error row and the row with an empty name are skipped. G-1
  // and G-2 share a name, so the later row replaces the earlier one in the map.
  transport_->answer("API.GetPropertyGroups",
                     {{"propertyGroups",
                       {{{"propertyGroup", {{"propertyGroupId", {{"guid", "G-1"}}}, {"name", "Solar Analysis"}}}},
                        {{"error", {{"code", 1}}}},
                        {{"propertyGroup", {{"propertyGroupId", {{"guid", "G-3"}}}, {"name", ""}}}},
                        {{"propertyGroup", {{"propertyGroupId", {{"guid", "G-2"}}}, {"name", "Solar Analysis"}}}}}}});
  const auto groups = archicad::property_groups(connection_);
  EXPECT_EQ(groups, (std::map<std::string, std::string>{{"Solar Analysis", "G-2"}}));
  EXPECT_EQ(transport_->of("API.GetPropertyGroups").at(0)["propertyGroupIds"], ids["propertyGroupIds"]);
}

TEST_F(Scripted, EnumerationValuesGoByTheIdInEachRow) {
  EXPECT_TRUE(archicad::enum_values(connection_, {}).empty());
  // An empty id list is answered without a request.
  EXPECT_TRUE(transport_->asked.empty());
  auto values = [](std::initializer_list<const char*> shown) {
    Json out = Json::array();
    for (const char* s : shown) out.push_back({{"enumValue", {{"displayValue", s}}}});
    return out;
  };
  // Reordered and one short: nothing lands under the wrong property.
  transport_->answer("API.GetDetailsOfProperties",
                     {{"propertyDefinitions",
                       {{{"propertyDefinition",
                          {{"propertyId", {{"guid", "P-B"}}}, {"possibleEnumValues", values({"Yes", "", "No"})}}}},
                        {{"error", {{"code", 1}}}}}}});
  const std::vector<std::string> ids = {"P-A", "P-B", "P-C"};
  const auto got = archicad::enum_values(connection_, ids);
  // Pairing by position would have filed these values under P-A, the first id asked for. P-A and
  // P-C get no entry at all, not an empty one, and the blank display value is dropped.
  EXPECT_EQ(got, (std::map<std::string, std::vector<std::string>>{{"P-B", {"Yes", "No"}}}));
}

TEST_F(Scripted, AnswersWithoutTheirListRaise) {
  transport_->answer("GetAllProperties", {{"properties", "none"}});
  EXPECT_EQ(failure_of([&] { archicad::all_properties(connection_); }),
            "GetAllProperties returned no property list: {'properties': 'none'}");
  transport_->answer("API.GetDetailsOfProperties", Json::object());
  EXPECT_EQ(failure_of([&] { archicad::enum_values(connection_, std::vector<std::string>{"P"}); }),
            "GetDetailsOfProperties returned no definitions: {}");
  // The ids must be answered properly here, so that the failure comes from the second call, the
  // one for the names.
  transport_->answer("API.GetAllPropertyGroupIds", {{"propertyGroupIds", {{{"propertyGroupId", {{"guid", "G"}}}}}}});
  transport_->answer("API.GetPropertyGroups", Json::object());
  EXPECT_EQ(failure_of([&] { archicad::property_groups(connection_); }), "GetPropertyGroups returned no groups: {}");
}

// ---- values ------------------------------------------------------------------

TEST(PropertyValues, DefaultsByType) {
  const std::pair<const char*, Json> cases[] = {
      {"number", -1.0}, {"area", -1.0},     {"angle", -1.0}, {"length", -1.0},   {"volume", -1.0},
      {"integer", -1},  {"boolean", false}, {"string", ""},  {"singleEnum", ""},
  };
  for (const auto& [type, value] : cases) {
    const Json expected = {{"basicDefaultValue", {{"type", type}, {"status", "normal"}, {"value", value}}}};
    const Json got = archicad::default_property_value(type);
    EXPECT_EQ(got, expected) << type;
    // JSON numbers compare equal across types, so -1 and -1.0 would pass the check above.
    // Comparing the types keeps the integer default an integer and the others floating point.
    EXPECT_EQ(got["basicDefaultValue"]["value"].type(), value.type()) << type;
  }
}

TEST(PropertyValues, WhatADetailSays) {
  struct Case {
    PropertyDetail detail;
    bool writable;
    std::string described;
  };
  // The second case is flagged editable yet is not writable, because its value comes from an
  // expression; it also shows empty type and measure as question marks. The first is unwritable
  // through its flag alone and says read-only.
  const Case cases[] = {
      {PropertyDetail("g", "G", "Area", "StaticBuiltIn", false, "Real", "Single"), false,
       "Area  [Real, Single, read-only]"},
      {PropertyDetail("g", "G", "Sum", "Custom", true, "", "", true), false, "Sum  [?, ?, expression]"},
      {PropertyDetail("g", "G", "Note", "Custom", true, "String", "Single"), true, "Note  [String, Single]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.detail.writable(), c.writable) << c.described;
    EXPECT_EQ(c.detail.describe(), c.described);
  }
}

}  // namespace
}  // namespace quembra::testing
