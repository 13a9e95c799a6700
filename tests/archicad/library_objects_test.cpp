// Classification items and placed library objects with their GDL parameters.
#include <gtest/gtest.h>

#include <cstdio>

#include "archicad/classifications.hpp"
#include "archicad/library_objects.hpp"
#include "project_fixture.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadError;

// Checks how classification answers and placed objects are read, first from hand-written answers
// and then from a simulated project. Tests built on keyed() feed one fixed result per command,
// which allows shapes the simulator never gives. The fixture-based tests edit fixture_ first and
// call connect() afterwards, because connect() writes the fixture out as it stands and later edits
// would not be served. Faults and the request log need the simulator that connect() creates, so
// they come after it. Objects get numbered guids from object_guid, which lets a test prove that
// order is kept.
std::string object_guid(int n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "0B1E0000-0000-4000-8000-%012d", n);
  return buffer;
}

// Rows are paired with guids by position: six guids meet five rows. An item id counts whether it
// stands directly in the entry or under "classificationId". The null guid in either shape, an
// error row, entries without an id and a guid past the last row all give nothing.
TEST(ClassificationAnswers, BothEntryShapesNullItemsAndErrorRows) {
  const Json item = {{"classificationItemId", {{"guid", "I1"}}}};
  const Json null_item = {{"classificationItemId", {{"guid", archicad::NULL_GUID}}}};
  auto connection = archicad::ArchicadConnection(
      keyed({{"API.GetAllClassificationSystems",
              {{"classificationSystems",
                Json::array({{{"classificationSystemId", {{"guid", "S1"}}}}, {{"name", "no id"}}})}}},
             {"GetClassificationsOfElements",
              {{"elementClassifications",
                Json::array({{{"classificationIds", Json::array({item})}},
                             {{"classificationIds", Json::array({{{"classificationId", item}}})}},
                             {{"classificationIds", Json::array({null_item, {{"classificationId", null_item}}})}},
                             {{"error", {{"code", 1}}}},
                             {{"classificationIds", Json::array({{{"error", "x"}}, 7})}}})}}}}));
  const std::vector<std::string> guids = {"bare", "wrapped", "null", "failed", "junk", "beyond the rows"};
  const auto items = archicad::classification_items_of(connection, guids);
  // Guids without an item are left out of the map altogether, not stored with an empty set, so
  // callers must look them up with count() or find().
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.at("bare"), std::set<std::string>{"I1"});
  EXPECT_EQ(items.at("wrapped"), std::set<std::string>{"I1"});
  EXPECT_TRUE(archicad::classification_items_of(connection, std::vector<std::string>{}).empty());
}

// The same lack of systems is an error for one caller and normal for another. Reading elements
// throws with advice for the user, while the name lookup returns an empty map.
TEST(ClassificationAnswers, NoSystemsRefusesOnlyTheElementRead) {
  auto connection = archicad::ArchicadConnection(
      keyed({{"API.GetAllClassificationSystems", {{"classificationSystems", Json::array()}}}}));
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::classification_items_of(connection, std::vector<std::string>{"g"}); }),
      "The project has no classification systems, so a custom property cannot be made available to anything. "
      "Load a classification system (Options > Classification Manager) and classify the Zones.");
  EXPECT_TRUE(archicad::classification_item_names(connection).empty());
  // Here the key itself is missing, unlike the empty array above. classification_system_ids throws
  // and quotes the answer, "{}", yet classification_item_names still degrades to an empty map.
  auto unlisted = archicad::ArchicadConnection(keyed({{"API.GetAllClassificationSystems", Json::object()}}));
  EXPECT_TRUE(archicad::classification_item_names(unlisted).empty());
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::classification_system_ids(unlisted); }),
            "GetAllClassificationSystems returned no systems: {}");
}

class Classified : public ProjectFixture {};

TEST_F(Classified, ItemsNamedAtEveryLevelAndZonesMapped) {
  Json unnamed = {{"guid", "5A1E0005-0000-4000-8000-000000000099"}, {"name", ""}, {"children", Json::array()}};
  // Adds the item three levels down (items, children, children), so the test fails if the name
  // lookup stops at a shallower level.
  fixture_["classificationSystems"][0]["items"][0]["children"][0]["children"].push_back(unnamed);
  auto& connection = connect();
  const auto names = archicad::classification_item_names(connection);
  EXPECT_EQ(names.at(APARTMENT_ITEM), "ARCHICAD Classification / Apartment Apartment");
  EXPECT_EQ(names.at("5A1E0005-0000-4000-8000-000000000006"), "ARCHICAD Classification / Spaces Spaces");
  // A blank name with no id still gets a label, so the item stays recognisable in a list.
  EXPECT_EQ(names.at(unnamed["guid"]), "ARCHICAD Classification / (unnamed)");
  const std::vector<std::string> guids = {ZONE_A101, "0B1E0000-0000-4000-8000-000000000404"};
  const auto items = archicad::classification_items_of(connection, guids);
  EXPECT_EQ(items.at(ZONE_A101), std::set<std::string>{APARTMENT_ITEM});
  EXPECT_FALSE(items.count(guids[1]));
}

class Objects : public ProjectFixture {
 protected:
  // Call before connect(). Each object carries two parameters, and its number shows in its values:
  // object 2 has x = 2.0 and floor 2 % 3 = 2, while object 3 is back on floor 0.
  void add_objects(int n) {
    // Any Objects already in the default fixture would otherwise be counted with the n added here.
    drop_elements("Object");
    for (int i = 1; i <= n; ++i) {
      add_element("Object", object_guid(i),
                  {{"floor", i % 3},
                   {"layer", 7},
                   {"details", object_details("Room Name and Size Label 26", 1.0 * i, 2.0, 3.0, 4.0, 5.0, 0.5)},
                   {"gdlParameters", Json::array({gdl_parameter("room_txt", "K"),
                                                  gdl_parameter("sizes", Json::array({1, 2}), "RealNum")})}});
    }
  }
};

// The limit of 5 applies to parameters only. All twelve objects come back with their details, and
// those from the sixth on have an empty parameter list.
TEST_F(Objects, ParametersForTheFirstFiveOfTwelve) {
  add_objects(12);
  auto& connection = connect();
  const auto objects = archicad::library_objects(connection, 5);
  ASSERT_EQ(objects.size(), 12u);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i].guid(), object_guid(static_cast<int>(i) + 1));
    EXPECT_EQ(objects[i].parameters().size(), i < 5 ? 2u : 0u) << i;
  }
  // Parameter names match regardless of case but must match whole: "ROOM_TXT" finds "room_txt",
  // while "room" further down finds nothing.
  EXPECT_EQ(objects[0].parameter("ROOM_TXT"), "K");
  EXPECT_EQ(objects[0].parameter("sizes"), "<array of 2>");
  EXPECT_FALSE(objects[0].parameter("room"));
  EXPECT_EQ(objects[0].library_part(), "Room Name and Size Label 26");
  EXPECT_EQ(objects[1].origin(), (archicad::Point3{2.0, 2.0, 3.0}));
  EXPECT_EQ(objects[1].dimensions(), (archicad::Point3{4.0, 5.0, 0.0}));
  EXPECT_DOUBLE_EQ(objects[1].angle(), 0.5);
  EXPECT_EQ(objects[1].storey_index(), 2);
  EXPECT_EQ(objects[1].layer_index(), 7);
  const auto asked = requests("GetGDLParametersOfElements");
  ASSERT_EQ(asked.size(), 1u);
  // The limit shrinks the request itself; parameters are not fetched for all twelve and then
  // thrown away.
  EXPECT_EQ(asked[0]["parameters"]["addOnCommandParameters"]["elements"].size(), 5u);
  // Completes the list in a second step. The last object, empty until now, gets its two
  // parameters, and the count below shows that details are not requested again for it.
  const auto all = archicad::gdl_parameters(connection, objects);
  EXPECT_EQ(all.back().parameters().size(), 2u);
  EXPECT_EQ(requests("GetDetailsOfElements").size(), 1u) << "one details request for every object";
}

// Details carry no guid and are matched by position, so with 11 rows for 12 objects every object
// after the gap could get its neighbour's details. The read throws instead of guessing.
TEST_F(Objects, ADetailsAnswerOneRowShortRaises) {
  add_objects(12);
  auto& connection = connect();
  faults({{"dropRow", {{"command", "GetDetailsOfElements"}}}});
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::library_objects(connection); }),
            "GetDetailsOfElements returned 11 rows for 12 objects; the lists must be parallel.");
}

// An error row removes object A, but B survives with defaults: no library part gives an empty
// name, no origin gives zeros, and a floorIndex that is text gives no storey. A parameter answer
// with no rows is tolerated too, unlike a details answer that is too short.
TEST(ObjectAnswers, ErrorRowsDropAndMissingParametersDegrade) {
  auto connection = archicad::ArchicadConnection(
      keyed({{"GetElementsByType",
              {{"elements", Json::array({{{"elementId", {{"guid", "A"}}}}, {{"elementId", {{"guid", "B"}}}}})}}},
             {"GetDetailsOfElements",
              {{"detailsOfElements", Json::array({{{"error", {{"code", 1}}}}, {{"floorIndex", "x"}}})}}},
             {"GetGDLParametersOfElements", {{"gdlParameters", Json::array()}}}}));
  const auto objects = archicad::library_objects(connection, 10);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].guid(), "B");
  EXPECT_EQ(objects[0].library_part(), "");
  EXPECT_EQ(objects[0].origin(), (archicad::Point3{0.0, 0.0, 0.0}));
  EXPECT_FALSE(objects[0].storey_index());
  EXPECT_TRUE(objects[0].parameters().empty());
}

// The limit counts characters, with the dots included: 60 pass unchanged, while 61 become 57 plus
// "...", again 60. Arrays show only their length, and other values are written the Python way,
// such as True, None and 'a' in single quotes.
TEST(ShownValues, ArraysTextsAndAnswersCutAtSixtyCharacters) {
  struct Case {
    Json value;
    std::string shown;
  };
  const std::string sixty(60, 'a'), sixty_one(61, 'b');
  std::string accented;
  // 61 characters take 122 bytes here. The expected cut keeps 57 characters, which is 114 bytes; a
  // cut counted in bytes would give a different text.
  for (int i = 0; i < 61; ++i) accented += "\xc3\xa9";  // é, two bytes each
  const std::vector<Case> cases = {
      {Json(std::vector<int>(1000, 7)), "<array of 1000>"},
      {sixty, sixty},
      {sixty_one, std::string(57, 'b') + "..."},
      {accented, accented.substr(0, 114) + "..."},
      {2.0, "2.0"},
      {3, "3"},
      {true, "True"},
      {nullptr, "None"},
      {{{"a", "b"}}, "{'a': 'b'}"},
  };
  for (const Case& c : cases) EXPECT_EQ(archicad::shown_value(c.value), c.shown) << c.value.dump();
}

}  // namespace
}  // namespace quembra::testing
