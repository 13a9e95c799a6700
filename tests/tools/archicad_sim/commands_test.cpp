// Every command the Archicad link sends gets an answer on its schema from the
// default project, and a request off its schema gets the add-on's refusal.
#include <gtest/gtest.h>

#include "sim_support.hpp"

namespace quembra::testing {
namespace {

// Drives the simulator in-process with command requests and judges the JSON it answers. A table of
// commands and parameters feeds the first test, while the later tests build their own requests to
// probe refusals, pictures, property values and malformed bodies. A refusal can sit at two depths:
// outside, with "succeeded" false, or inside "addOnCommandResponse" while the outer "succeeded"
// stays true. The helpers tapir and official hand back the whole answer, whereas response and
// quembra hand back only the inner part. Requests off their schema also leave a finding in sim_,
// so a test that expects none checks that list as well.
struct CommandCase {
  const char* command;
  // Commands without input carry Json::object() here, because a default-built Json is null and not
  // an empty object.
  Json parameters;
};

// The braces follow nlohmann's rule: a list whose members are all pairs starting with a string
// becomes an object, and other lists become arrays. So {{"databaseId", x}} is one object, and one
// more pair of braces around it makes an array holding that object. Losing or adding a pair
// changes the JSON type and takes the request off its schema.
std::vector<CommandCase> tapir_cases() {
  // One wall and one zone, so the rows that use this list ask about two kinds of element in the
  // same request.
  const Json walls = elements_of({WALL_NORTH, ZONE_A101});
  // The rows run in this order against one simulator, and many of them change its project. Element
  // 53, for instance, is read by GetGDLParametersOfElements before DeleteElements takes it away,
  // so a new row that needs an item belongs above the row that deletes it. The guid ending in 99
  // and the IFC id "nothing" are there to show that an unknown item does not turn the whole answer
  // into an error.
  return {
      {"GetAddOnVersion", Json::object()},
      {"GetProjectInfo", Json::object()},
      {"GetGeoLocation", Json::object()},
      {"GetStories", Json::object()},
      {"GetHotlinks", Json::object()},
      {"GetCurrentWindowType", Json::object()},
      {"GetDatabaseIdFromNavigatorItemId", {{"navigatorItemIds", {{{"navigatorItemId", id(item_guid(10))}}}}}},
      {"GetElementsByType", {{"elementType", "Zone"}}},
      {"GetElementsByType", {{"elementType", "Slab"}, {"filters", {"IsVisibleByRenovation", "IsVisibleByLayer"}}}},
      {"GetDetailsOfElements", {{"elements", walls}}},
      {"GetDetailsOfElements", {{"elements", elements_of({"00000000-0000-4000-8000-000000000099"})}}},
      {"Get3DBoundingBoxes", {{"elements", walls}}},
      {"GetSelectedElements", Json::object()},
      {"GetElementsByIFCIds", {{"ifcIds", {"2QuembraExample000000F", "nothing"}}}},
      {"GetIFCIdsOfElements", {{"elements", walls}}},
      {"GetGDLParametersOfElements", {{"elements", elements_of({element_guid(10), element_guid(53)})}}},
      {"GetClassificationsOfElements",
       {{"elements", walls}, {"classificationSystemIds", {{{"classificationSystemId", id(fixture_guid(5, 1))}}}}}},
      {"GetAttributesByType", {{"attributeType", "Layer"}}},
      {"GetAttributesByType", {{"attributeType", "ZoneCategory"}}},
      {"GetLayers", {{"attributeIds", {{{"attributeId", id(layer_guid(2))}}, {{"attributeId", id(layer_guid(8))}}}}}},
      {"GetLayerCombinations", {{"attributes", {{{"attributeId", id(fixture_guid(2, 2))}}}}}},
      {"GetPenTables", {{"attributeIds", {{{"attributeId", id(fixture_guid(4, 1))}}}}}},
      {"GetFavoritesByType", {{"elementType", "Wall"}}},
      {"GetAllProperties", Json::object()},
      {"GetNavigatorItemTree", {{"navigatorMapId", "ProjectMap"}}},
      {"GetNavigatorItemTree", {{"navigatorMapId", "LayoutBook"}}},
      {"GetLayoutSettings", {{"layoutDatabaseIds", {{{"databaseId", id(LAYOUT)}}}}}},
      {"GetViewSettings", {{"navigatorItemIds", {{{"navigatorItemId", id(item_guid(42))}}}}}},
      {"CreateGroups", {{"elementGroups", {{{"elements", walls}}}}}},
      {"CreateHatches",
       {{"hatchesData",
         {{{"layerIndex", 7}, {"coordinates", {{{"x", 0}, {"y", 0}}, {{"x", 1}, {"y", 0}}, {{"x", 1}, {"y", 1}}}}}}}}},
      {"CreateTexts", {{"textsData", {{{"coordinate", {{"x", 0}, {"y", 0}, {"z", 0}}}, {"text", "North"}}}}}},
      {"CreateWalls",
       {{"wallsData",
         {{{"begCoordinate", {{"x", 0}, {"y", 0}}},
           {"endCoordinate", {{"x", 5}, {"y", 0}}},
           {"height", 3},
           {"thickness", 0.01}}}}}},
      {"CreatePolylines", {{"polylinesData", {{{"coordinates", {{{"x", 0}, {"y", 0}}, {{"x", 1}, {"y", 1}}}}}}}}},
      {"CreateSlabs",
       {{"slabsData",
         {{{"level", 0.0},
           {"thickness", 0.2},
           {"polygonCoordinates", {{{"x", 0}, {"y", 0}}, {{"x", 4}, {"y", 0}}, {{"x", 4}, {"y", 4}}}}}}}}},
      {"CreateWorksheets", {{"worksheetsData", {{{"name", "14 | Solar Analysis"}, {"referenceId", "SA-1"}}}}}},
      {"CreateLayers", {{"layerDataArray", {{{"name", "14 | Solar Analysis"}, {"isHidden", false}}}}}},
      {"CreateLayerCombinations",
       {{"layerCombinationDataArray",
         {{{"name", "14 | Study"},
           {"layers",
            {{{"attributeId", id(layer_guid(2))},
              {"isHidden", false},
              {"isLocked", false},
              {"isWireframe", false},
              {"intersectionGroupNr", 1}}}}}}}}},
      {"CreatePropertyGroups", {{"propertyGroups", {{{"propertyGroup", {{"name", "Solar Analysis"}}}}}}}},
      {"CreateLayout",
       {{"layoutsData", {{{"layoutName", "14 | Plans"}, {"masterNavigatorItemId", id(item_guid(62))}}}}}},
      {"CreateDrawings",
       {{"drawingsData",
         {{{"navigatorItemId", id(item_guid(42))},
           {"layoutDatabaseId", id(LAYOUT)},
           {"name", "Solar"},
           {"position", {{"x", 0.1}, {"y", 0.1}}},
           {"scale", 1.0}}}}}},
      {"CreateViewsInViewMap", {{"viewsData", {{{"navigatorItemId", id(item_guid(10))}, {"name", "14 | Level 1"}}}}}},
      {"CreateViewMapFolder", {{"folderName", "14 | Solar Analysis"}}},
      {"CloneProjectMapItemToViewMap", {{"viewsData", {{{"navigatorItemId", id(item_guid(11))}}}}}},
      {"SetGeoLocation",
       {{"projectLocation", {{"latitude", -33.9}, {"longitude", 151.2}, {"altitude", 10.0}, {"north", 1.5}}}}},
      {"SetDetailsOfElements",
       {{"elementsWithDetails", {{{"elementId", id(WALL_NORTH)}, {"details", {{"layerIndex", 2}}}}}}}},
      {"SetPropertyValuesOfElements",
       {{"elementPropertyValues",
         {{{"elementId", id(ZONE_A101)},
           {"propertyId", id(fixture_guid(6, 2))},
           {"propertyValue", {{"value", "A101"}}}}}}}},
      {"GetPropertyValuesOfElements",
       {{"elements", walls}, {"properties", {{{"propertyId", id(fixture_guid(6, 2))}}}}}},
      {"SetViewSettings",
       {{"navigatorItemIdsWithViewSettings",
         {{{"navigatorItemId", id(item_guid(42))}, {"viewSettings", {{"drawingScale", 200}}}}}}}},
      {"MoveElements",
       {{"elementsWithMoveVectors",
         {{{"elementId", id(WALL_NORTH)}, {"moveVector", {{"x", 1}, {"y", 0}, {"z", 0}}}}}}}},
      {"RotateElements",
       {{"elementsWithRotations",
         {{{"elementId", id(WALL_NORTH)},
           {"rotation",
            {{"beginPoint", {{"x", 1}, {"y", 0}}},
             {"endPoint", {{"x", 0}, {"y", 1}}},
             {"origin", {{"x", 0}, {"y", 0}}}}}}}}}},
      {"ChangeSelectionOfElements", {{"addElementsToSelection", elements_of({WALL_NORTH})}}},
      {"ApplyFavoritesToElementDefaults", {{"favorites", {"14 | Wall"}}}},
      {"MoveNavigatorItem",
       {{"navigatorItemIdToMove", id(item_guid(64))}, {"parentNavigatorItemId", id(item_guid(60))}}},
      {"DeleteElements", {{"elements", elements_of({element_guid(53)})}}},
      {"DeletePropertyDefinitions", {{"propertyIds", {{{"propertyId", id(fixture_guid(6, 9))}}}}}},
      {"DeleteNavigatorItems", {{"navigatorItemIds", {{{"navigatorItemId", id(item_guid(20))}}}}}},
      {"ChangeWindow", {{"databaseId", id(database_guid(2))}, {"windowType", "FloorPlan"}}},
      {"SaveProject", Json::object()},
      {"IFCFileOperation", {{"method", "save"}, {"ifcFilePath", "export.ifc"}, {"fileType", "ifc"}}},
  };
}

// Each answer is checked from the outside in: the outer flag, then the presence of the add-on's
// response, then the absence of an error inside it. The outer flag alone would miss a refusal by
// the add-on.
TEST_F(SimTest, EveryTapirCommandTheLinkSendsIsAnsweredOnItsSchema) {
  for (const CommandCase& c : tapir_cases()) {
    const Json answer = tapir(c.command, c.parameters);
    // The fallback false makes an answer without "succeeded" count as a failure and not throw.
    EXPECT_TRUE(answer.value("succeeded", false)) << c.command << ": " << answer.dump();
    // The next line looks inside this member of a const Json, where reading a missing key is
    // undefined, so the test has to stop here if it is absent.
    ASSERT_TRUE(answer["result"].contains("addOnCommandResponse")) << c.command;
    EXPECT_FALSE(answer["result"]["addOnCommandResponse"].contains("error")) << c.command << ": " << answer.dump();
  }
  // Findings gather over the whole loop, so this one check covers all rows; the printed list names
  // the command concerned.
  EXPECT_TRUE(sim_->findings().empty()) << ::testing::PrintToString(sim_->findings());
}

TEST_F(SimTest, ArchicadsOwnAndTheAddOnsCommandsAreAnsweredOnTheirSchemas) {
  // These are sent under their own names and not through an add-on, so their result has no
  // "addOnCommandResponse" layer to look into.
  const std::vector<CommandCase> own = {
      {"API.IsAlive", Json::object()},
      {"API.GetAllClassificationSystems", Json::object()},
      {"API.GetAllClassificationsInSystem", {{"classificationSystemId", id(fixture_guid(5, 1))}}},
      {"API.GetAllPropertyGroupIds", {{"propertyType", "UserDefined"}}},
      {"API.GetPropertyGroups", {{"propertyGroupIds", {{{"propertyGroupId", id(fixture_guid(6, 1))}}}}}},
      {"API.GetDetailsOfProperties", {{"properties", {{{"propertyId", id(fixture_guid(6, 2))}}}}}},
  };
  for (const CommandCase& c : own)
    EXPECT_TRUE(official(c.command, c.parameters).value("succeeded", false)) << c.command;
  // Compares the whole answer, so an extra member would fail it as much as a missing one.
  EXPECT_EQ(official("API.IsAlive"), (Json{{"succeeded", true}, {"result", {{"isAlive", true}}}}));
  // Has to come before the next call, which makes a worksheet the current database.
  EXPECT_EQ(quembra("GetCurrentDatabase")["windowType"], "FloorPlan");
  EXPECT_EQ(quembra("SetCurrentDatabase", {{"databaseId", id(WORKSHEET)}, {"windowType", "Worksheet"}}),
            (Json{{"success", true}}));
  EXPECT_EQ(quembra("ExportModel", {{"path", "model.quembra"}}), (Json{{"success", true}}));
  EXPECT_TRUE(sim_->findings().empty()) << ::testing::PrintToString(sim_->findings());
}

// An unregistered command is refused at the outer level, unlike bad parameters, which are refused
// inside a successful answer.
TEST_F(SimTest, AddOnCommandsNotBuiltAnswerAsUnregistered) {
  // Uses send to get the whole answer, since the quembra helper returns only the inner response
  // and the error here lies outside it.
  const Json answer = send(add_on_request("Quembra", "PlacePicture", Json::object()));
  EXPECT_FALSE(answer["succeeded"]);
  EXPECT_EQ(answer["error"]["code"], 4010);
  EXPECT_NE(answer["error"]["message"].get<std::string>().find("does not have the registered command"),
            std::string::npos);
}

// Sends one good picture and one bad one by two different commands, then counts what the project
// holds, so both the placing and the refusal are judged by their effect.
TEST_F(SimTest, PicturesMustCarryBase64AndBecomePictureOrDrawingElements) {
  const Json box = {{"xMin", 0}, {"yMin", 0}, {"xMax", 10}, {"yMax", 5}};
  const Json good = {{"data", "/9j/4AAQ"}, {"format", "jpeg"}, {"box", box}, {"name", "aerial_0_0.jpg"}};
  EXPECT_EQ(quembra("PlaceDrawings", {{"drawings", {good}}})["elements"].size(), 1u);
  Json bad = good;
  // The spaces and the exclamation mark lie outside the Base64 alphabet; everything else in the
  // entry stays valid, so the data alone can cause the refusal.
  bad["data"] = "not Base64!";
  const Json refused = send(add_on_request("Quembra", "PlaceFigures", {{"figures", {bad}}}));
  // The number in the message is the picture's place in the request's list, counted from zero.
  EXPECT_EQ(refused["result"]["addOnCommandResponse"]["error"]["message"], "Picture 0 carries no Base64 picture data.");
  // Read once after both requests, so the counts below cover the two together.
  const Json project = state()["project"];
  int drawings = 0, pictures = 0;
  for (const Json& e : project["elements"]) {
    // Adds a bool as 0 or 1. The name is matched too, so Drawings already in the default project
    // are not counted, and the fallback "" covers elements that have no name.
    drawings += e["type"] == "Drawing" && e.value("name", "") == "aerial_0_0.jpg";
    pictures += e["type"] == "Picture";
  }
  EXPECT_EQ(drawings, 1);
  // Zero shows two things: the refused figure left nothing behind, and PlaceDrawings made a
  // Drawing and not a Picture. It relies on the default project holding no Picture of its own.
  EXPECT_EQ(pictures, 0);
}

// Covers two ways to leave a schema, an unknown member ("colour") and a known member of the wrong
// type, and expects the same error code for both.
TEST_F(SimTest, ARequestOffItsSchemaIsRefusedNamingThePathAndLogged) {
  const Json answer = tapir("GetElementsByType", {{"elementType", "Zone"}, {"colour", "red"}});
  // The outer call counts as done even though the add-on refuses the parameters; without the
  // result there would be no inner error to read.
  ASSERT_TRUE(answer["succeeded"]);
  const Json& error = answer["result"]["addOnCommandResponse"]["error"];
  EXPECT_EQ(error["code"], -2130313112LL);
  EXPECT_NE(error["message"].get<std::string>().find("#"), std::string::npos) << error.dump();
  // This is a copy taken before the second bad request, which is why exactly one finding is
  // expected.
  const auto findings = sim_->findings();
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].find("GetElementsByType request"), std::string::npos) << findings[0];
  // A string where the command takes a list.
  const Json bad_type = tapir("GetLayers", {{"attributeIds", "all"}});
  EXPECT_EQ(bad_type["result"]["addOnCommandResponse"]["error"]["code"], -2130313112LL);
}

// A command published with no input takes none: a member is refused as Archicad refuses it for its own.
TEST_F(SimTest, CommandsThatTakeNothingRefuseAnyMember) {
  for (const char* command : {"GetAddOnVersion", "GetAllProperties", "GetCurrentWindowType", "GetGeoLocation",
                              "GetHotlinks", "GetProjectInfo", "GetSelectedElements", "GetStories", "SaveProject"}) {
    const Json answer = tapir(command, {{"bogus", 1}});
    const Json& error = answer["result"]["addOnCommandResponse"]["error"];
    EXPECT_EQ(error["code"], -2130313112LL) << command << ": " << answer.dump();
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(error["message"].get<std::string>().rfind("Invalid parameters at #", 0), 0u) << answer.dump();
  }
  const Json seen = Json::parse(sim_->hook("GET", "/__sim/findings", "").body)["findings"];
  // One finding for each of the nine commands in the loop.
  ASSERT_EQ(seen.size(), 9u);
  // Findings keep the order of the requests: counting from zero, GetStories is number 7 in the
  // list above.
  EXPECT_EQ(seen[7]["command"], "GetStories");
  EXPECT_EQ(seen[7]["on"], "request");
  // Findings stay when the log is cleared: they are what a run is judged by.
  sim_->hook("DELETE", "/__sim/log", "");
  EXPECT_EQ(Json::parse(sim_->hook("GET", "/__sim/findings", "").body)["findings"].size(), 9u);
}

TEST_F(SimTest, WrittenPropertyValuesReadBack) {
  // The id of the property to write, not of an element: it is passed as "propertyId", while the
  // element is ZONE_A101.
  const Json element_id = id(fixture_guid(6, 2));
  // The answer is not looked at, because reading the value back below is the stronger proof that
  // it was stored.
  response(
      "SetPropertyValuesOfElements",
      {{"elementPropertyValues",
        {{{"elementId", id(ZONE_A101)}, {"propertyId", element_id}, {"propertyValue", {{"value", "A101 south"}}}}}}});
  // Asks for two elements by two properties. The answer has one row for each element and, within a
  // row, one value for each property, both in the order asked.
  const Json rows = response(
      "GetPropertyValuesOfElements",
      {{"elements", elements_of({ZONE_A101, "00000000-0000-4000-8000-000000000099"})},
       {"properties",
        {{{"propertyId", element_id}}, {{"propertyId", id(fixture_guid(6, 9))}}}}})["propertyValuesForElements"];
  // The unknown element still takes a row, so a caller can match rows to its request by position.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["propertyValues"][0], (Json{{"propertyValue", {{"value", "A101 south"}}}}));
  // A property that cannot be read fails in its own place and leaves its neighbour's value intact.
  EXPECT_TRUE(rows[0]["propertyValues"][1].contains("error"));
  // For an unknown element the error stands for the whole row, not for each property.
  EXPECT_TRUE(rows[1].contains("error"));
}

TEST_F(SimTest, BodiesThatAreNoRequestGetAnOuterError) {
  // The bodies fail at successive depths: nothing to parse, no JSON, JSON that is no object, no
  // command, a command that is no string, an unknown command, and an add-on call that names no
  // add-on command. The last is 65 MiB of blanks (65 << 20 = 68,157,440 bytes), to try the size of
  // a body.
  const std::vector<std::string> bodies = {"",
                                           "not json",
                                           "[1, 2]",
                                           "42",
                                           R"({"parameters": {}})",
                                           R"({"command": 7})",
                                           R"({"command": "API.NoSuchThing", "parameters": {}})",
                                           R"({"command": "API.ExecuteAddOnCommand", "parameters": {}})",
                                           std::string(65u << 20, ' ')};
  for (const auto& body : bodies) {
    // Passes the raw text straight to the simulator, because a helper that takes Json could not
    // express a body that is not JSON.
    const archicad_sim::Reply reply = sim_->handle(body);
    // The transport still reports 200, so a client has to read the body to learn of the failure.
    // Cutting the text to 40 characters keeps the huge body out of the failure message.
    ASSERT_EQ(reply.status, 200) << body.substr(0, 40);
    const Json answer = Json::parse(reply.body);
    EXPECT_FALSE(answer["succeeded"]) << body.substr(0, 40);
    EXPECT_TRUE(answer["error"]["message"].is_string()) << body.substr(0, 40);
  }
}

}  // namespace
}  // namespace quembra::testing
