// Archicad's habits the link relies on, one case each.
#include <gtest/gtest.h>

#include <fstream>

#include "sim_support.hpp"

namespace quembra::testing {
namespace {

// Puts requests to the Archicad simulator and checks that it shows the habits the link has to work
// around, such as answers of success where nothing was done. State carries over from one request
// to the next within a test: the current database, the layer settings and whether the project was
// saved decide what a later request sees, so the order of the calls is part of each case. For that
// reason most tests read the project back instead of relying on the answer to a write.
Json attr(const std::string& g) { return {{"attributeId", id(g)}}; }

// The list has to be in the answer, because a lookup on a const Json cannot add a missing key.
std::size_t count(const Json& response, const char* key) { return response[key].size(); }

TEST_F(SimTest, ChangeWindowMovesTheCurrentDatabaseAndAWorksheetComesForwardForGood) {
  EXPECT_EQ(response("ChangeWindow", {{"databaseId", id(LAYOUT)}, {"windowType", "Layout"}}),
            (Json{{"success", true}}));
  // The layout is now the current database, but the window in front is still the floor plan. Code
  // that asks only for the window type would take the two for the same.
  EXPECT_EQ(response("GetCurrentWindowType")["currentWindowType"], "FloorPlan");
  EXPECT_EQ(quembra("GetCurrentDatabase")["windowType"], "Layout");
  EXPECT_EQ(response("ChangeWindow", {{"databaseId", id(WORKSHEET)}, {"windowType", "Worksheet"}}),
            (Json{{"success", true}}));
  EXPECT_EQ(response("GetCurrentWindowType")["currentWindowType"], "Worksheet");
  // Reads and creation follow the database: a worksheet holds no Zones or walls.
  EXPECT_EQ(count(response("GetElementsByType", {{"elementType", "Zone"}}), "elements"), 0u);
  EXPECT_EQ(count(response("GetElementsByType", {{"elementType", "Wall"}}), "elements"), 0u);
  response("ChangeWindow", {{"databaseId", id(LEVEL_1)}, {"windowType", "FloorPlan"}});
  // The switch back did change the database: the Zones that the worksheet lacked are found again.
  EXPECT_EQ(count(response("GetElementsByType", {{"elementType", "Zone"}}), "elements"), 12u);
  // The floor plan is current, but the worksheet stays in front.
  EXPECT_EQ(response("GetCurrentWindowType")["currentWindowType"], "Worksheet");
}

TEST_F(SimTest, AWorksheetNoPersonOpenedRefusesChangeWindowUntilOpened) {
  const Json made = response("CreateWorksheets",
                             {{"worksheetsData", {{{"name", "14 | Series"}, {"referenceId", "S1"}}}}});
  // The worksheet exists and has a GUID from here on, but that alone does not let ChangeWindow
  // reach it.
  const std::string db = made["databases"][0]["databaseId"]["guid"].get<std::string>();
  const Json refused = response("ChangeWindow", {{"databaseId", id(db)}, {"windowType", "Worksheet"}});
  EXPECT_EQ(refused["success"], false);
  // A refused switch leaves the current database where it was, so later writes would still go to
  // the floor plan.
  EXPECT_EQ(quembra("GetCurrentDatabase")["windowType"], "FloorPlan");
  act({{"act", "open"}, {"database", db}});
  // The floor plan is brought forward again, so the switch below has to move to the worksheet and
  // does not find itself there already.
  act({{"act", "front"}, {"database", LEVEL_1}});
  EXPECT_EQ(response("ChangeWindow", {{"databaseId", id(db)}, {"windowType", "Worksheet"}})["success"], true);
}

TEST_F(SimTest, ALayoutAnswersItsOwnCombinationAndDropsLayerWritesAtTheNextSwitch) {
  // The same layer is asked for throughout; only the current database changes between the answers.
  const Json ids = {{"attributeIds", {attr(layer_guid(CONTEXT))}}};
  EXPECT_EQ(response("GetLayers", ids)["layers"][0]["isHidden"], false);
  act({{"act", "save"}});
  response("ChangeWindow", {{"databaseId", id(LAYOUT)}, {"windowType", "Layout"}});
  EXPECT_EQ(response("GetLayers", ids)["layers"][0]["isHidden"], true);  // the layout's "Presentation"
  response("CreateLayers", {{"layerDataArray", {{{"name", "Context"}, {"isHidden", false}, {"isLocked", true}}}},
                            {"overwriteExisting", true}});
  // While the layout is current the write seems to have worked, so reading it back at once does
  // not show that it will last.
  EXPECT_EQ(response("GetLayers", ids)["layers"][0]["isLocked"], true);
  response("ChangeWindow", {{"databaseId", id(LEVEL_1)}, {"windowType", "FloorPlan"}});
  const Json back = response("GetLayers", ids)["layers"][0];
  // The floor plan has its own settings back: the layer is visible again, and the lock written on
  // the layout is gone.
  EXPECT_EQ(back["isHidden"], false);
  EXPECT_EQ(back["isLocked"], false);
}

TEST_F(SimTest, OverwritingALayerRewritesItWholeAndMatchesItsNameExactly) {
  const Json walls = {{"attributeIds", {attr(layer_guid(WALLS))}}};
  response("CreateLayers", {{"layerDataArray", {{{"name", "A-Walls"}, {"isHidden", true}, {"isLocked", true}}}},
                            {"overwriteExisting", true}});
  // This second write leaves out isLocked. Overwriting does not merge with the earlier settings,
  // so whoever changes one of them has to send the others too.
  response("CreateLayers",
           {{"layerDataArray", {{{"name", "A-Walls"}, {"isHidden", true}}}}, {"overwriteExisting", true}});
  const Json layer = response("GetLayers", walls)["layers"][0];
  EXPECT_EQ(layer["isHidden"], true);
  EXPECT_EQ(layer["isLocked"], false);  // not sent, so reset
  // "Notes " keeps its trailing blank: "Notes" is another layer.
  const Json made = response("CreateLayers", {{"layerDataArray", {{{"name", "Notes"}}}}, {"overwriteExisting", true}});
  // A different GUID shows that a new layer was made, even with overwriting on, so names must not
  // be trimmed before they are compared.
  EXPECT_NE(made["attributeIds"][0]["attributeId"]["guid"], layer_guid(8));
}

TEST_F(SimTest, LayerCombinationsCannotBeDeleted) {
  // Counted before and after, so the refusal is checked against the project and not just against
  // the answer.
  const auto held = count(response("GetAttributesByType", {{"attributeType", "LayerCombination"}}), "attributes");
  const Json answer = response(
      "DeleteAttributes",
      {{"attributesToDelete", {{{"attributeType", "LayerCombination"}, {"attributeId", attr(fixture_guid(2, 1))}}}}});
  // The refusal is given per attribute in the results.
  EXPECT_EQ(answer["executionResults"][0]["success"], false);
  EXPECT_EQ(count(response("GetAttributesByType", {{"attributeType", "LayerCombination"}}), "attributes"), held);
}

TEST_F(SimTest, CreationOnAHiddenOrLockedLayerAnswersSuccessAndCreatesNothing) {
  const Json square = {{{"x", 0}, {"y", 0}}, {{"x", 1}, {"y", 0}}, {{"x", 1}, {"y", 1}}};
  // Each state names only one of the two settings. As overwriting resets what is not sent, the
  // second round tests a layer that is locked but visible.
  for (const Json& state :
       {Json{{"name", "Context"}, {"isHidden", true}}, Json{{"name", "Context"}, {"isLocked", true}}}) {
    response("CreateLayers", {{"layerDataArray", {state}}, {"overwriteExisting", true}});
    const Json made = response("CreateHatches",
                               {{"hatchesData", {{{"layerIndex", CONTEXT}, {"coordinates", square}}}}});
    // The answer lists an element although none was made, so a caller has to check the layer
    // beforehand or count afterwards.
    ASSERT_EQ(made["elements"].size(), 1u);
    EXPECT_EQ(count(response("GetElementsByType", {{"elementType", "Hatch"}}), "elements"), 0u) << state.dump();
  }
  // Sending the name alone clears both hiding and locking, and the same request then makes its
  // hatch. That rules out the request itself as the cause.
  response("CreateLayers", {{"layerDataArray", {{{"name", "Context"}}}}, {"overwriteExisting", true}});
  response("CreateHatches", {{"hatchesData", {{{"layerIndex", CONTEXT}, {"coordinates", square}}}}});
  EXPECT_EQ(count(response("GetElementsByType", {{"elementType", "Hatch"}}), "elements"), 1u);
}

TEST_F(SimTest, PropertyWritesFailPerElementAsArchicadDoes) {
  const std::string zone_d = element_guid(16);
  const Json group = response("CreatePropertyGroups",
                              {{"propertyGroups", {{{"propertyGroup", {{"name", "Solar Analysis"}}}}}}});
  const Json group_id = group["propertyGroupIds"][0]["propertyGroupId"];
  // Defines an editable text property in the new group and returns its GUID. The availability list
  // names the classification items whose elements may hold the property, and an empty list means
  // no element can.
  auto define = [&](const char* name, const Json& availability) {
    const Json made = response(
        "CreatePropertyDefinitions",
        {{"propertyDefinitions",
          {{{"propertyDefinition",
             {{"name", name},
              {"description", "x"},
              {"type", "string"},
              {"isEditable", true},
              {"defaultValue", {{"basicDefaultValue", {{"type", "string"}, {"status", "normal"}, {"value", ""}}}}},
              {"availability", availability},
              {"group", {{"propertyGroupId", group_id}}}}}}}}});
    return made["propertyIds"][0]["propertyId"]["guid"].get<std::string>();
  };
  const std::string apartments = define("Meets Minimum", {{{"classificationItemId", id(APARTMENT_ITEM)}}});
  const std::string nothing = define("Unavailable", Json::array());
  // Zone D moves onto a layer that is then locked.
  response("SetDetailsOfElements",
           {{"elementsWithDetails", {{{"elementId", id(zone_d)}, {"details", {{"layerIndex", 7}}}}}}});
  response("CreateLayers",
           {{"layerDataArray", {{{"name", "Context"}, {"isLocked", true}}}}, {"overwriteExisting", true}});
  // One value to write. All four go out in a single request, and the results come back in the same
  // order.
  auto value = [&](const std::string& zone, const std::string& prop) {
    return Json{{"elementId", id(zone)}, {"propertyId", id(prop)}, {"propertyValue", {{"value", "Yes"}}}};
  };
  const Json results = response("SetPropertyValuesOfElements",
                                {{"elementPropertyValues",
                                  {value(ZONE_A101, apartments), value(ZONE_A101, nothing), value(zone_d, apartments),
                                   value(zone_d, nothing)}}})["executionResults"];
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0], (Json{{"success", true}}));
  // An empty object holds neither success nor an error, so a caller that looks only for an error
  // would count this value as written.
  EXPECT_EQ(results[1], Json::object());  // not available for the zone's classification
  // The property suits the zone, so this error comes from the locked layer alone.
  EXPECT_EQ(results[2]["error"]["code"], -2130312909LL);
  // On a visible, unlocked layer this property gave an empty object. Here the lock's error takes
  // its place, so the result no longer tells that the property is unavailable.
  EXPECT_EQ(results[3], results[2]);  // the element's first failure repeats for its later values
}

TEST_F(SimTest, LockedAndHotlinkedElementsRefuseWrites) {
  Json fixture = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
  // Elements are counted from 0 here but from 1 in their GUIDs: index 8 is ZONE_A101, and index 10
  // is element_guid(11) in the request below.
  fixture["elements"][8]["locked"] = true;
  fixture["elements"][10]["hotlinked"] = true;
  const auto path = sandbox_ / "fixture.json";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // new simulator reads it.
  std::ofstream(path) << fixture.dump();
  archicad_sim::SimulatorOptions options;
  options.fixture = path;
  options.sandbox = sandbox_;
  // Replaces the simulator the fixture started with, so it has to come before the first request of
  // the test.
  sim_ = std::make_unique<archicad_sim::Simulator>(options);
  const Json results = response(
      "SetPropertyValuesOfElements",
      {{"elementPropertyValues",
        {{{"elementId", id(ZONE_A101)}, {"propertyId", id(fixture_guid(6, 2))}, {"propertyValue", {{"value", "X"}}}},
         {{"elementId", id(element_guid(11))},
          {"propertyId", id(fixture_guid(6, 2))},
          {"propertyValue", {{"value", "X"}}}},
         {{"elementId", id(element_guid(14))},
          {"propertyId", id(fixture_guid(6, 2))},
          {"propertyValue", {{"value", "X"}}}}}}})["executionResults"];
  EXPECT_EQ(results[0]["error"]["code"], -2130312909LL);
  // A hotlinked element gives the same code as a locked one, so the code alone does not tell the
  // two apart.
  EXPECT_EQ(results[1]["error"]["code"], -2130312909LL);
  // An element with neither mark takes the value, so a refusal for one does not hold back the rest
  // of the request.
  EXPECT_EQ(results[2]["success"], true);
}

TEST_F(SimTest, PropertyDefinitionsAndGroupsAsArchicadMakesThem) {
  const Json group = {{"propertyGroups", {{{"propertyGroup", {{"name", "Solar Analysis"}}}}}}};
  const std::string first = response("CreatePropertyGroups", group)["propertyGroupIds"][0]["propertyGroupId"]["guid"];
  const std::string second = response("CreatePropertyGroups", group)["propertyGroupIds"][0]["propertyGroupId"]["guid"];
  // Asking for a group by name does not reuse an existing one; a caller that wants a single group
  // has to look for it first.
  EXPECT_NE(first, second);  // a second group of the same name
  // Empty groups: listed by Archicad's group ids, missing from GetAllProperties.
  EXPECT_EQ(
      official("API.GetAllPropertyGroupIds", {{"propertyType", "UserDefined"}})["result"]["propertyGroupIds"].size(),
      2u);
  const Json all = response("GetAllProperties");
  // Groups are seen there only through their properties, so a search in that list would miss an
  // empty group and lead to making it again.
  for (const auto& p : all["properties"]) EXPECT_NE(p["propertyGroupName"], "Solar Analysis");
  const Json no_default = response("CreatePropertyDefinitions",
                                   {{"propertyDefinitions",
                                     {{{"propertyDefinition",
                                        {{"name", "OrvantProbeE"},
                                         {"description", "probe"},
                                         {"type", "string"},
                                         {"availability", Json::array()},
                                         {"group", {{"propertyGroupId", id(first)}}}}}}}}});
  // The definition carries no defaultValue and is refused with an error in its own place in the
  // list.
  EXPECT_EQ(no_default["propertyIds"][0]["error"]["code"], -2130313104LL);
  EXPECT_TRUE(sim_->findings().empty()) << "a definition without isEditable is taken";
}

TEST_F(SimTest, DeletingNavigatorItems) {
  // The View shown by a Drawing on the layout survives, though the answer says success.
  const Json kept = response("DeleteNavigatorItems",
                             {{"navigatorItemIds", {{{"navigatorItemId", id(item_guid(42))}}}}});
  // Whether a View is really gone can only be told by reading the tree again, as the next check
  // does.
  EXPECT_EQ(kept["executionResults"][0], (Json{{"success", true}}));
  EXPECT_NE(response("GetNavigatorItemTree", {{"navigatorMapId", "PublicViewMap"}}).dump().find(item_guid(42)),
            std::string::npos);
  // Deleting the current database's item would take Archicad down: refused whole, recorded, and answered.
  const Json fatal = tapir("DeleteNavigatorItems", {{"navigatorItemIds",
                                                     {{{"navigatorItemId", id(item_guid(42))}},
                                                      {{"navigatorItemId", id(item_guid(64))}},
                                                      {{"navigatorItemId", id(item_guid(10))}}}}});
  EXPECT_EQ(fatal["succeeded"], false);
  EXPECT_EQ(fatal["error"]["code"], archicad_sim::FATAL_REQUEST_CODE);
  EXPECT_EQ(fatal["error"]["message"].get<std::string>().rfind(
                "DeleteNavigatorItems refused by archicad-sim: it deletes Level 1, the StoryItem of the current "
                "database, which closes Archicad with the project unsaved.",
                0),
            0u)
      << fatal.dump();
  // The session counts as ended, yet requests are still answered, so a test can look at what was
  // left behind.
  EXPECT_TRUE(sim_->ended());
  const Json recorded = state()["fatal"];
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0]["command"], "DeleteNavigatorItems");
  // The whole request is recorded, not just the item that caused the refusal.
  EXPECT_EQ(recorded[0]["request"]["parameters"]["addOnCommandParameters"]["navigatorItemIds"].size(), 3u);
  // Nothing of it was done, and the next request is answered.
  EXPECT_NE(response("GetNavigatorItemTree", {{"navigatorMapId", "LayoutBook"}}).dump().find(item_guid(64)),
            std::string::npos);
  EXPECT_EQ(official("API.IsAlive")["succeeded"], true);
}

TEST_F(SimTest, LayoutsNeedAMasterAndStayUnreadableUntilSaved) {
  const Json no_master = response("CreateLayout", {{"layoutsData", {{{"layoutName", "14 | Plans"}}}}});
  // The error stands in the new layout's place in the list, so a caller has to look there before
  // it reads a databaseId.
  EXPECT_EQ(no_master["databases"][0]["error"]["code"], -2130313112LL);
  const Json data = {{"layoutsData", {{{"layoutName", "A-101 Plans"}, {"masterNavigatorItemId", id(item_guid(62))}}}}};
  const std::string made = response("CreateLayout", data)["databases"][0]["databaseId"]["guid"];
  const std::string again = response("CreateLayout", data)["databases"][0]["databaseId"]["guid"];
  // The same request twice makes two layouts of one name. As with property groups, the name does
  // not identify what was made before.
  EXPECT_NE(made, again);
  int named = 0;
  const std::string book = response("GetNavigatorItemTree", {{"navigatorMapId", "LayoutBook"}}).dump();
  // The quotes are part of the search, so a longer name that merely contains this one is not
  // counted.
  for (auto at = book.find("\"A-101 Plans\""); at != std::string::npos; at = book.find("\"A-101 Plans\"", at + 1))
    ++named;
  // Two were made here and one came with the project.
  EXPECT_EQ(named, 3);
  const Json settings = {{"layoutDatabaseIds", {{{"databaseId", id(made)}}}}};
  // An unsaved layout makes the command itself answer with an error, not with a row for that
  // layout.
  EXPECT_TRUE(tapir("GetLayoutSettings", settings)["result"]["addOnCommandResponse"].contains("error"));
  EXPECT_EQ(response("ChangeWindow", {{"databaseId", id(made)}, {"windowType", "Layout"}})["success"], false);
  // Saving is the one thing that changes between the refused calls above and the accepted ones
  // below.
  response("SaveProject");
  EXPECT_EQ(response("GetLayoutSettings", settings)["layoutSettings"][0]["horizontalSize"], 841.0);
  EXPECT_EQ(response("ChangeWindow", {{"databaseId", id(made)}, {"windowType", "Layout"}})["success"], true);
}

TEST_F(SimTest, IfcIdsMatchAsGivenAndInTheirPlainGuidForm) {
  // 2QuembraExample000000F expands to this GUID.
  const Json rows = response("GetElementsByIFCIds",
                             {{"ifcIds", {"2QuembraExample000000F", "nothing at all"}}})["elementsByIFCIds"];
  // The short form that was asked for leads to the element with the matching plain GUID.
  EXPECT_EQ(rows[0]["elements"][0]["elementId"]["guid"], ZONE_A101);
  // An unknown id still gets its row, with an empty list, so rows and ids stay in step.
  EXPECT_TRUE(rows[1]["elements"].empty());
  const Json zone = response("GetIFCIdsOfElements", {{"elements", elements_of({ZONE_A101})}})["elementIFCIds"][0];
  // The other way round, the element answers the short form and not its GUID.
  EXPECT_EQ(zone["ifcId"], "2QuembraExample000000F");
}

TEST_F(SimTest, ClassificationsComeUnwrappedPerSystemAsked) {
  const Json rows = response(
      "GetClassificationsOfElements",
      {{"elements", elements_of({ZONE_A101, element_guid(53)})},
       {"classificationSystemIds", {{{"classificationSystemId", id(fixture_guid(5, 1))}}}}})["elementClassifications"];
  // The item is found directly in the entry for the system that was asked for, without a further
  // object around it.
  EXPECT_EQ(rows[0]["classificationIds"][0]["classificationItemId"]["guid"], APARTMENT_ITEM);
  // An unclassified element still has an entry for that system, so counting entries would pass it
  // as classified. The key has to be tested.
  EXPECT_FALSE(rows[1]["classificationIds"][0].contains("classificationItemId"));  // the neighbour is unclassified
}

}  // namespace
}  // namespace quembra::testing
