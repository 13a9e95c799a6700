// init-properties and archicad-probe as a user runs them: the built orvant
// against an archicad-sim process on a free port, the project read back after.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "child_process.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

// This is the order in which a run lists the properties. The list of deleted ones is alphabetical
// instead, so the two cannot share a constant.
const std::string NINE_LINES =
    "  Living Room Sunlight (h)           number\n"
    "  Private Open Space Sunlight (h)    number\n"
    "  Governing Sunlight (h)             number\n"
    "  Meets Minimum                      string\n"
    "  No Direct Sunlight                 string\n"
    "  Counted in Compliance              string\n"
    "  Solar Analysis Note                string\n"
    "  Solar Analysis Ruleset             string\n"
    "  Solar Analysis Run                 string\n";
// Follows NINE_LINES directly when every zone is classified; otherwise the count of unclassified
// zones is printed between the two.
const std::string CLOSING =
    "  an hours column reads -1 where nothing was ever written to it, which no measurement can be. Schedule on "
    "'Solar Analysis Run' being non-empty to show only assessed apartments.\n";

class PropertyCommands : public SimCommand {
 protected:
  // The change edits the fixture project before the simulator comes up. The log mark goes back to
  // zero because a mark taken against an earlier process means nothing in the new log.
  void start(const std::function<void(Json&)>& change = nullptr) {
    start_sim(change);
    since_ = 0;
  }
  // Needs start() first, since the port is read from sim_. The arguments are taken by value so
  // that the port can be appended without touching the caller's list.
  Finished run(std::vector<std::string> arguments) {
    arguments.push_back("--port");
    arguments.push_back(std::to_string(sim_->port()));
    return run_orvant(arguments);
  }
  // The requests of an add-on command since the log was last marked.
  std::vector<Json> requests(const std::string& command) const {
    const Json all = entries();
    std::vector<Json> out;
    // since_ is a position in the log, so this relies on entries only ever being appended. Entries
    // before the mark are skipped even when the command matches.
    for (std::size_t i = since_; i < all.size(); ++i)
      if (all[i]["command"] == command) out.push_back(all[i]["request"]["parameters"]["addOnCommandParameters"]);
    return out;
  }
  // Call this just before the run to be inspected; otherwise the requests of earlier runs in the
  // same test are counted with it.
  void mark_log() { since_ = entries().size(); }
  // Counts instead of merely finding, so that a group made twice shows up as 2 and not as a plain
  // yes.
  int groups_named(const std::string& name) const {
    const Json now = project();
    int n = 0;
    for (const auto& g : now["propertyGroups"]) n += g["name"] == name;
    return n;
  }
  // The number handed to the change counts zones only, from 0, and skips other elements. The zone
  // is passed by reference, so edits land in the fixture itself.
  static void each_zone(Json& fixture, const std::function<void(Json&, int)>& change) {
    int n = 0;
    for (auto& e : fixture["elements"])
      if (e["type"] == "Zone") change(e, n++);
  }

  std::size_t since_ = 0;
};

// Three runs share one simulator, and each depends on what the one before left there: the first
// creates, the second finds everything in place, the third deletes and makes it anew.
TEST_F(PropertyCommands, InitPropertiesMakesTheNineOnceAndRecreatesThemOnRequest) {
  start();
  const Finished first = run({"init-properties"});
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  // Matching the heading, the nine lines and the closing text as one string also proves that
  // nothing is printed between them.
  EXPECT_NE(first.out.find("\nSolar Analysis: 9 properties ready\n" + NINE_LINES + CLOSING), std::string::npos)
      << first.out;
  EXPECT_EQ(first.out.find("unclassified"), std::string::npos);
  EXPECT_EQ(groups_named("Solar Analysis"), 1);

  mark_log();
  const Finished again = run({"init-properties"});
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(again.out.find("Solar Analysis: 9 properties ready\n" + NINE_LINES), std::string::npos) << again.out;
  // The second run prints the same listing as the first, so only the request log can show that it
  // created nothing.
  EXPECT_TRUE(requests("CreatePropertyDefinitions").empty());

  mark_log();
  const Finished recreated = run({"init-properties", "--recreate"});
  EXPECT_EQ(recreated.code, 0);
  EXPECT_NE(
      recreated.out.find("  deleted 9 existing properties and every value written to them: Counted in Compliance, "
                         "Governing Sunlight (h), Living Room Sunlight (h), Meets Minimum, No Direct Sunlight, "
                         "Private Open Space Sunlight (h), Solar Analysis Note, Solar Analysis Ruleset, Solar "
                         "Analysis Run\nSolar Analysis: 9 properties ready\n"),
      std::string::npos)
      << recreated.out;
  const auto made = requests("CreatePropertyDefinitions");
  // All nine definitions travel in a single request, so a change that sends them one by one fails
  // here even if the project ends up the same.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]["propertyDefinitions"].size(), 9u);
  // Recreating replaces the properties but must not leave a second group of the same name beside
  // the first.
  EXPECT_EQ(groups_named("Solar Analysis"), 1);
}

// With nothing to delete, --recreate is still a success: the count is 0 and the words 'none were
// there' take the place of the names.
TEST_F(PropertyCommands, RecreatingWhereThereWereNone) {
  start();
  const Finished ran = run({"init-properties", "--recreate"});
  EXPECT_EQ(ran.code, 0);
  EXPECT_NE(ran.out.find("  deleted 0 existing properties and every value written to them: none were there\n"),
            std::string::npos)
      << ran.out;
}

TEST_F(PropertyCommands, InitPropertiesRefusals) {
  struct Case {
    std::function<void(Json&)> change;
    std::string message;
  };
  const Case cases[] = {
      {[](Json& f) {
         // The elements to keep are copied into a new array, because removing entries from the one
         // being looped over would upset the loop.
         Json kept = Json::array();
         for (auto& e : f["elements"])
           if (e["type"] != "Zone") kept.push_back(e);
         f["elements"] = kept;
       },
       "No Zones in the project, so there is nothing to make the properties available for. Place the apartment "
       "Zones first.\n"},
      {[](Json& f) { each_zone(f, [](Json& z, int) { z["classifications"] = Json::array(); }); },
       "None of the target elements carry a classification, so a custom property cannot be made available to them. "
       "Classify the Zones (select them, then Classification and Properties > Classification) and run this again.\n"},
  };
  for (const Case& c : cases) {
    // Every case gets its own start, so the group count below reads the project that this case
    // edited.
    start(c.change);
    const Finished ran = run({"init-properties"});
    EXPECT_EQ(ran.code, 2) << ran.out;
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    // A refusal has to come before anything is written: exit code 2 with an empty group left
    // behind would still be a failure.
    EXPECT_EQ(groups_named("Solar Analysis"), 0);
  }
}

TEST_F(PropertyCommands, UnclassifiedZonesAreCounted) {
  start([](Json& f) {
    each_zone(f, [](Json& z, int n) {
      // Zones 0, 3, 6 and 9 lose their classification, which makes the 4 in the message. This
      // holds only while the fixture has ten to twelve zones; adding or removing some can change
      // the expected count.
      if (n % 3 == 0) z["classifications"] = Json::array();
    });
  });
  const Finished ran = run({"init-properties"});
  // Some unclassified zones are a warning and not a refusal: the properties are still made and the
  // exit code stays 0. Only a project where no zone is classified is turned away.
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_NE(
      ran.out.find(NINE_LINES +
                   "  4 unclassified zones will not accept these properties. Classify them and run this again.\n" +
                   CLOSING),
      std::string::npos)
      << ran.out;
}

TEST_F(PropertyCommands, AnotherDayMakesTheGroupThatDaysRunWritesInto) {
  start();
  const Finished ran = run({"init-properties", "--date", "summer"});
  EXPECT_EQ(ran.code, 0) << ran.err;
  // The word summer reaches the group name as a date, 21 Dec. The counts below check that the
  // dated group is made in place of the undated one, not in addition to it.
  EXPECT_NE(ran.out.find("\nSolar Analysis 21 Dec: 9 properties ready\n"), std::string::npos) << ran.out;
  EXPECT_EQ(groups_named("Solar Analysis 21 Dec"), 1);
  EXPECT_EQ(groups_named("Solar Analysis"), 0);
}

TEST_F(PropertyCommands, TheProbeBracketsTheMissingDefault) {
  start();
  const Finished ran = run({"archicad-probe"});
  // Five of the six attempts fail and the exit code is still 0, because a failed attempt is a
  // finding of the probe and not an error of the command.
  EXPECT_EQ(ran.code, 0) << ran.err;
  // The one item that the zones share. It is expected twice: in the printed listing, and in the
  // availability of the definitions sent.
  const std::string item = "5A1E0005-0000-4000-8000-000000000002";
  EXPECT_NE(ran.out.find("8 zones carry 1 distinct classification items:\n"
                         "    ARCHICAD Classification / Apartment Apartment   " +
                         item + "\n\n  group 'Solar Analysis' is "),
            std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("  FAILED  plain name, string, no availability: code -2130313104\n"
                         "  FAILED  plain name, string, with availability: code -2130313104\n"
                         "  FAILED  plain name, number, with availability: code -2130313104\n"
                         "  FAILED  name with parentheses, number, with availability: code -2130313104\n"
                         "  FAILED  no isEditable: code -2130313104\n"
                         "  worked  WITH a default value (the suspected fix)\n\n"
                         "Whichever lines worked bracket the cause. Delete any created 'OrvantProbe*' properties from "
                         "the Property Manager.\n"),
            std::string::npos)
      << ran.out;
  // at(0) throws when no request was logged, so a probe that sent nothing fails here. All six
  // attempts are rows of one request, in the order of the printed lines.
  const Json sent = requests("CreatePropertyDefinitions").at(0)["propertyDefinitions"];
  ASSERT_EQ(sent.size(), 6u);
  const Json with_items = Json::array({{{"classificationItemId", {{"guid", item}}}}});
  EXPECT_EQ(sent[0]["propertyDefinition"]["availability"], Json::array());
  EXPECT_EQ(sent[3]["propertyDefinition"]["name"], "OrvantProbeD (h)");
  EXPECT_EQ(sent[3]["propertyDefinition"]["availability"], with_items);
  // The fifth attempt leaves out isEditable and has no default value either, so its failure says
  // nothing about isEditable alone; the sixth line is the one that isolates the default.
  EXPECT_FALSE(sent[4]["propertyDefinition"].contains("isEditable"));
  EXPECT_FALSE(sent[4]["propertyDefinition"].contains("defaultValue"));
  EXPECT_EQ(sent[5]["propertyDefinition"]["defaultValue"]["basicDefaultValue"]["value"], "");
  EXPECT_EQ(sent[5]["propertyDefinition"]["description"], "orvant probe, safe to delete");
}

// The same project makes init-properties refuse with code 2. The probe goes on, and the attempts
// that would list items are sent with an empty availability.
TEST_F(PropertyCommands, TheProbeOnUnclassifiedZonesStillSendsAll) {
  start([](Json& f) { each_zone(f, [](Json& z, int) { z["classifications"] = Json::array(); }); });
  const Finished ran = run({"archicad-probe"});
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_NE(ran.out.find("8 zones carry 0 distinct classification items:\n  None. A custom property attaches to an "
                         "element through its classification, so there is nothing to make one available for.\n"),
            std::string::npos)
      << ran.out;
  const Json sent = requests("CreatePropertyDefinitions").at(0)["propertyDefinitions"];
  ASSERT_EQ(sent.size(), 6u);
  for (const auto& d : sent) EXPECT_EQ(d["propertyDefinition"]["availability"], Json::array());
}

TEST_F(PropertyCommands, TheProbeFindsAnEmptyGroupAndReportsAShortAnswer) {
  start();
  // The group is made by a direct request, so the probe meets one that exists but holds no
  // properties. The count of 1 at the end shows that it was reused.
  const Json group = add_on_request("QuembraTapir", "CreatePropertyGroups",
                                    {{"propertyGroups", {{{"propertyGroup", {{"name", "Solar Analysis"}}}}}}});
  ASSERT_EQ(sim_->post(group.dump()).first, 200);
  // The fault takes a row out of the answer to this one command, so six definitions get fewer than
  // six results.
  ASSERT_EQ(sim_->post(Json{{"dropRow", {{"command", "CreatePropertyDefinitions"}}}}.dump(), "/__sim/faults").first,
            200);
  const Finished ran = run({"archicad-probe"});
  EXPECT_EQ(ran.code, 0) << ran.err;
  EXPECT_NE(ran.out.find("\nunexpected probe response: {'propertyIds': [{'error': {'code': -2130313104, "),
            std::string::npos)
      << ran.out;
  // Results are matched to attempts by position, so with a row missing no line can be trusted to
  // belong to its attempt. The raw answer is printed and the advice on reading the lines is left
  // out.
  EXPECT_EQ(ran.out.find("Whichever lines"), std::string::npos);
  EXPECT_EQ(groups_named("Solar Analysis"), 1);
}

TEST_F(PropertyCommands, NoZonesToProbe) {
  start([](Json& f) {
    Json kept = Json::array();
    for (auto& e : f["elements"])
      if (e["type"] != "Zone") kept.push_back(e);
    f["elements"] = kept;
  });
  const Finished ran = run({"archicad-probe"});
  // Having no zones is a refusal even for the probe, unlike having zones without a classification.
  EXPECT_EQ(ran.code, 2);
  EXPECT_NE(ran.err.find("No Zones to probe against.\n"), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace quembra::testing
