// The faults a test can switch on, each seen as the link would see it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "sim_support.hpp"

namespace quembra::testing {
namespace {

// Each test switches on faults, sends requests and checks that the answer, and where it matters
// the project's state, is distorted just as the fault says. Faults stay on from one call of faults
// to the next until "clear" removes them, and a "clear" in the same call takes effect before the
// new fault is set. Some faults are used up by the requests they shape. The last test instead
// builds simulators of its own from spoiled fixtures and expects their construction to fail.
struct FaultCase {
  const char* name;
  Json faults;
  std::function<void(SimTest&, const std::function<archicad_sim::Reply(const Json&)>&)> check;
};

class SimFaults : public SimTest {
 protected:
  // Keeps the HTTP status and the unparsed body, which the tests of status 500 and of a body that
  // is not JSON need.
  archicad_sim::Reply raw(const Json& request) { return sim_->handle(request.dump()); }
  // Returns the whole answer, so a test can tell an outer error from an inner one. It parses the
  // body and would throw on an answer that is not JSON.
  Json stories() { return Json::parse(raw(add_on_request("QuembraTapir", "GetStories", Json::object())).body); }
};

TEST_F(SimFaults, BusyRefusesEveryRequestTheNextNOrOneCommand) {
  // An empty object sets no limit, so requests of both kinds are refused.
  faults({{"busy", Json::object()}});
  EXPECT_EQ(official("API.IsAlive")["error"]["code"], 4001);
  EXPECT_EQ(stories()["error"]["code"], 4001);
  // Without "clear" the unlimited fault could still be in force. With "next" at 2, the two
  // following requests are refused and the third goes through.
  faults({{"clear", true}, {"busy", {{"next", 2}}}});
  EXPECT_EQ(stories()["error"]["code"], 4001);
  EXPECT_EQ(stories()["error"]["code"], 4001);
  EXPECT_TRUE(stories()["succeeded"]);
  // Limited to one command, so the other one is still answered.
  faults({{"busy", {{"command", "GetStories"}}}});
  EXPECT_EQ(stories()["error"]["code"], 4001);
  EXPECT_TRUE(official("API.IsAlive")["succeeded"]);
}

TEST_F(SimFaults, ANamespaceOrCommandUnregisteredInEitherForm) {
  // Names no command and no form: the whole namespace is affected, and the error appears at the
  // outer level.
  faults({{"unregistered", {{{"namespace", "QuembraTapir"}}}}});
  Json answer = stories();
  EXPECT_FALSE(answer["succeeded"]);
  EXPECT_EQ(answer["error"]["code"], 4010);
  EXPECT_NE(answer["error"]["message"].get<std::string>().find("does not have the registered command"),
            std::string::npos);
  // Setting the same fault again replaces its former value, which is why GetProjectInfo in this
  // namespace works below. The "inner" form puts the same code 4010 inside an answer that
  // otherwise succeeded.
  faults({{"unregistered", {{{"namespace", "QuembraTapir"}, {"command", "GetStories"}, {"form", "inner"}}}}});
  answer = stories();
  EXPECT_TRUE(answer["succeeded"]);
  EXPECT_EQ(answer["result"]["addOnCommandResponse"]["error"]["code"], 4010);
  EXPECT_TRUE(response("GetProjectInfo").contains("projectName"));
  // A standalone Tapir answers under its own namespace only.
  EXPECT_EQ(Json::parse(raw(add_on_request("TapirCommand", "GetStories", Json::object())).body)["error"]["code"], 4010);
}

// Each step after the first begins with "clear", so an answer is shaped by one fault at a time.
TEST_F(SimFaults, BrokenAnswers) {
  faults({{"noAddOnResponse", {{"command", "GetStories"}}}});
  EXPECT_EQ(stories(), (Json{{"succeeded", true}, {"result", Json::object()}}));
  faults({{"clear", true}, {"nullError", Json::object()}});
  // The member is present but null, so code that only asks whether "error" exists would take this
  // for a failure.
  EXPECT_TRUE(stories()["result"]["addOnCommandResponse"]["error"].is_null());
  faults({{"clear", true}, {"notJson", Json::object()}});
  const archicad_sim::Reply not_json = raw(add_on_request("QuembraTapir", "GetStories", Json::object()));
  Json parsed;
  // The result is assigned because nlohmann marks the return value of parse as one that should not
  // be dropped.
  EXPECT_THROW(parsed = Json::parse(not_json.body), Json::parse_error);
  faults({{"clear", true}, {"http500", {{"command", "API.IsAlive"}}}});
  EXPECT_EQ(raw({{"command", "API.IsAlive"}, {"parameters", Json::object()}}).status, 500);
  faults({{"clear", true}, {"version", "1.5"}});
  EXPECT_EQ(response("GetAddOnVersion")["version"], "1.5");
  faults({{"clear", true}, {"dropRow", {{"command", "GetDetailsOfElements"}}}});
  // Two elements are asked for and one row comes back, so a caller can no longer match rows to
  // elements by position.
  EXPECT_EQ(response("GetDetailsOfElements", {{"elements", elements_of({ZONE_A101, WALL_NORTH})}})["detailsOfElements"]
                .size(),
            1u);
  faults({{"clear", true}, {"noProject", true}});
  // Archicad itself still answers when no project is open; only the command that needs one gets an
  // error, inside its response.
  EXPECT_TRUE(official("API.IsAlive")["succeeded"]);
  EXPECT_TRUE(stories()["result"]["addOnCommandResponse"].contains("error"));
}

TEST_F(SimFaults, ADelayHoldsTheAnswer) {
  faults({{"delay", {{"seconds", 0.3}, {"command", "GetStories"}}}});
  const auto start = std::chrono::steady_clock::now();
  stories();
  // Only the lower bound is tested, as a busy machine can make the wait longer but not shorter.
  // The steady clock is used because changes to the system time do not affect it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(SimFaults, SelectionWindowAndNoOpFaults) {
  faults({{"stickySelection", true}});
  response("ChangeSelectionOfElements", {{"addElementsToSelection", elements_of({WALL_NORTH})}});
  response("ChangeSelectionOfElements", {{"removeElementsFromSelection", elements_of({WALL_NORTH})}});
  // The wall is still selected although its removal was requested.
  EXPECT_EQ(response("GetSelectedElements")["elements"].size(), 1u);

  faults({{"clear", true}, {"changeWindowMovesWindow", true}});
  // The fault makes this command move the visible window as well, which it does not do otherwise.
  response("ChangeWindow", {{"databaseId", id(WORKSHEET)}, {"windowType", "Worksheet"}});
  EXPECT_EQ(response("GetCurrentWindowType")["currentWindowType"], "Worksheet");

  faults({{"clear", true}, {"noop", {"MoveNavigatorItem", "IFCFileOperation"}}});
  // The tree is kept as text, so the comparison after the move covers the whole layout book and
  // its order.
  const std::string before = response("GetNavigatorItemTree", {{"navigatorMapId", "LayoutBook"}}).dump();
  // The command claims success, so the unchanged tree is the only sign that nothing was done.
  EXPECT_EQ(response("MoveNavigatorItem",
                     {{"navigatorItemIdToMove", id(item_guid(64))}, {"parentNavigatorItemId", id(item_guid(60))}}),
            (Json{{"success", true}}));
  EXPECT_EQ(response("GetNavigatorItemTree", {{"navigatorMapId", "LayoutBook"}}).dump(), before);
  EXPECT_EQ(response("IFCFileOperation", {{"method", "save"}, {"ifcFilePath", "x.ifc"}})["success"], true);
  EXPECT_FALSE(std::filesystem::exists(sandbox_ / "x.ifc"));

  faults({{"clear", true}, {"navigatorRootItem", true}});
  EXPECT_TRUE(
      response("GetNavigatorItemTree", {{"navigatorMapId", "ProjectMap"}})["navigatorItemTree"].contains("rootItem"));
}

// A fault the stand-in cannot honour is refused when it is set, naming it, and
// the faults already set stay; one it honours shapes its command's answer.
TEST_F(SimFaults, AFaultThatCannotBeHonouredIsRefusedWhenSet) {
  // A delay of zero seconds holds nothing up but can be seen in the list of faults, so it serves
  // to show that the refusals below leave earlier faults alone.
  faults({{"delay", {{"seconds", 0}}}});
  const struct {
    Json fault;
    const char* says;
  } cases[] = {
      {{{"itemErrors", {{"command", "GetStories"}, {"items", {0}}}}}, "The fault itemErrors needs a command"},
      {{{"itemErrors", {{"command", "CreateHatches"}, {"items", {"a"}}}}}, "takes its items as a list"},
      {{{"noop", {"DeleteNavigatorItems"}}}, "The fault noop is not honoured by"},
      {{{"delay", {{"seconds", "12"}}}}, "The fault delay takes seconds"},
      {{{"busy", {{"next", -1}}}}, "The fault busy takes next as a whole number"},
      {{{"stickySelection", "yes"}}, "The fault stickySelection is true or false"},
      {{{"nosuchFault", {}}}, "There is no fault nosuchFault"},
  };
  for (const auto& c : cases) {
    // Goes to the hook directly because the test needs the status and the message of the refusal.
    const archicad_sim::Reply reply = sim_->hook("POST", "/__sim/faults", c.fault.dump());
    EXPECT_EQ(reply.status, 400) << c.fault.dump();
    EXPECT_NE(reply.body.find(c.says), std::string::npos) << reply.body;
  }
  // Comparing the whole object proves both that the first fault survived and that none of the
  // refused ones was kept.
  EXPECT_EQ(Json::parse(sim_->hook("GET", "/__sim/faults", "").body)["faults"], (Json{{"delay", {{"seconds", 0}}}}));
  EXPECT_EQ(official("API.IsAlive")["succeeded"], true);

  // Items are counted from zero, so 1 fails the second of the two lines.
  faults({{"clear", true}, {"itemErrors", {{"command", "CreatePolylines"}, {"items", {1}}}}});
  const Json line = {{"coordinates", {{{"x", 0.0}, {"y", 0.0}}, {{"x", 1.0}, {"y", 0.0}}}}};
  const Json made = response("CreatePolylines", {{"polylinesData", {line, line}}})["elements"];
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(made[0].contains("elementId"));
  EXPECT_TRUE(made[1].contains("error"));
}

// Wherever Tapir answers item by item, an item the fault fails is not done and
// answers Archicad's refusal in its own place; the others are done. Spent on
// the one request it shapes.
TEST_F(SimFaults, ItemErrorsFailOnlyTheirItemsWhereverTapirAnswersPerItem) {
  const Json walls = response("GetElementsByType", {{"elementType", "Wall"}})["elements"];
  ASSERT_GE(walls.size(), 2u);
  // Fetches the state anew at each call, so it shows the element as it is after the latest
  // command. It returns a copy, or a null Json when no element has that guid.
  const auto element = [&](const Json& ref) {
    const Json now = state();
    for (const auto& e : now["project"]["elements"])
      if (e["guid"] == ref["elementId"]["guid"]) return e;
    return Json();
  };
  // Taken before any change, to compare with after the failed item.
  const Json was = element(walls[1]);

  faults({{"itemErrors", {{"command", "SetDetailsOfElements"}, {"items", {1}}}}});
  // Both walls get the same change, so a difference afterwards can come only from the fault.
  Json details = Json::array();
  for (int i = 0; i < 2; ++i)
    details.push_back({{"elementId", walls[i]["elementId"]}, {"details", {{"drawIndex", 7}}}});
  Json results = response("SetDetailsOfElements", {{"elementsWithDetails", details}})["executionResults"];
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], (Json{{"success", true}}));
  EXPECT_EQ(results[1]["success"], false);
  EXPECT_EQ(element(walls[0])["drawIndex"], 7);
  // An element may have no "drawIndex" at all; the null fallback on both sides lets "absent before
  // and absent after" count as equal.
  EXPECT_EQ(element(walls[1]).value("drawIndex", Json()), was.value("drawIndex", Json())) << "the failed item undone";
  // The very same request is sent again, and now its second item succeeds.
  results = response("SetDetailsOfElements", {{"elementsWithDetails", details}})["executionResults"];
  EXPECT_EQ(results[1], (Json{{"success", true}})) << "spent on one request";

  // Fails the first item this time, to show that a failure does not stop the items after it. No
  // "clear" is needed, since the earlier fault is used up.
  faults({{"itemErrors", {{"command", "SetPropertyValuesOfElements"}, {"items", {0}}}}});
  Json values = Json::array();
  for (int i = 0; i < 2; ++i)
    values.push_back({{"elementId", walls[i]["elementId"]},
                      {"propertyId", {{"guid", "5A1E0006-0000-4000-8000-000000000002"}}},
                      {"propertyValue", {{"value", "W" + std::to_string(i)}}}});
  results = response("SetPropertyValuesOfElements", {{"elementPropertyValues", values}})["executionResults"];
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["success"], false);
  EXPECT_EQ(results[1], (Json{{"success", true}}));
  EXPECT_NE(element(walls[0]).value("elementId", ""), "W0");
  // A value written to this property appears in the state as the element's "elementId", which lets
  // the test check the write without the command that reads properties.
  EXPECT_EQ(element(walls[1])["elementId"], "W1");

  // The fault also applies to a command that only reads: the failed place holds an error where its
  // box would be.
  faults({{"itemErrors", {{"command", "Get3DBoundingBoxes"}, {"items", {0}}}}});
  const Json boxes = response("Get3DBoundingBoxes", {{"elements", {walls[0], walls[1]}}})["boundingBoxes3D"];
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].contains("error"));
  EXPECT_TRUE(boxes[1].contains("boundingBox3D"));
}

TEST_F(SimFaults, HooksShowStateAndLog) {
  stories();
  const Json log = Json::parse(sim_->hook("GET", "/__sim/log", "").body);
  // Exactly one entry: the call to the log's own hook does not log itself.
  ASSERT_EQ(log["entries"].size(), 1u);
  EXPECT_EQ(log["entries"][0]["command"], "GetStories");
  sim_->hook("DELETE", "/__sim/log", "");
  EXPECT_TRUE(Json::parse(sim_->hook("GET", "/__sim/log", "").body)["entries"].empty());
  // The outer "project" is the simulator's whole state, and the inner one holds the details of the
  // project, such as its name.
  EXPECT_EQ(state()["project"]["project"]["name"], "Harbour Apartments");
  // An unknown act is a bad request (400) at a path that exists, while an unknown path is 404. A
  // faults body that is valid JSON but no object is also 400.
  EXPECT_EQ(sim_->hook("POST", "/__sim/act", R"({"act": "dance"})").status, 400);
  EXPECT_EQ(sim_->hook("GET", "/__sim/nothing", "").status, 404);
  EXPECT_EQ(sim_->hook("POST", "/__sim/faults", "[1]").status, 400);
}

// A fixture that cannot be loaded stops start-up naming the file and the entry.
TEST(SimFixture, AMalformedFixtureNamesTheFileAndEntry) {
  const std::filesystem::path folder = scratch_folder();
  // The default fixture serves as the starting point, so each case differs from a loadable one by
  // a single change.
  const Json good = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
  struct Bad {
    std::function<void(Json&)> spoil;
    // The text expected after the file's path: where the entry stands, then what is wrong with it.
    std::string entry;
  };
  const std::vector<Bad> cases = {
      {[](Json& f) { f.erase("layers"); }, "(top): \"layers\" is missing"},
      {[](Json& f) { f["elements"][3]["layer"] = 99; }, "elements[3].layer: names no layer"},
      {[](Json& f) { f["elements"][4]["floor"] = "one"; }, "elements[4].floor: has the wrong type"},
      {[](Json& f) { f["elements"][5]["guid"] = f["elements"][4]["guid"]; },
       "elements[5].guid: repeats another element"},
      {[](Json& f) { f["window"]["visible"] = "nowhere"; }, "window.visible: names no database"},
      {[](Json& f) { f["stories"][1]["index"] = 0; }, "stories[1].index: repeats"},
      {[](Json& f) {
         f["elements"][0]["geometry"]["box"] = Json::array({1, 2});
       },
       "elements[0].geometry.box: is six numbers"},
  };
  for (const Bad& bad : cases) {
    // A fresh copy for each case, or the damage of earlier cases would add up and the wrong entry
    // could be named.
    Json f = good;
    bad.spoil(f);
    const auto path = folder / "fixture.json";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // simulator reads it.
    std::ofstream(path) << f.dump();
    archicad_sim::SimulatorOptions options;
    options.fixture = path;
    options.sandbox = folder;
    try {
      archicad_sim::Simulator sim(options);
      // Reached only if the constructor did not throw, which means the damage went unnoticed.
      ADD_FAILURE() << "started with " << bad.entry;
    } catch (const archicad_sim::SimulatorError& e) {
      // The message has to join path and entry, for example "fixture.json: elements[3].layer:
      // names no layer", with the folder in front.
      EXPECT_NE(std::string(e.what()).find(path.string() + ": " + bad.entry), std::string::npos) << e.what();
    }
  }
  // Cut off in the middle of an object, so it fails while being parsed, before any entry can be
  // checked.
  std::ofstream(folder / "broken.json") << "{\"project\": ";
  archicad_sim::SimulatorOptions options;
  options.fixture = folder / "broken.json";
  options.sandbox = folder;
  EXPECT_THROW(archicad_sim::Simulator{options}, archicad_sim::SimulatorError);
  // The broken fixture is taken out first; otherwise it would go on causing the error, and the
  // test would say nothing about the schemas.
  options.fixture.clear();
  options.tapir_schemas = folder;  // no schemas there
  EXPECT_THROW(archicad_sim::Simulator{options}, archicad_sim::SimulatorError);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quembra::testing
