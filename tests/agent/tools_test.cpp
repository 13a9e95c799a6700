/*
 * Checks what the agent's tools answer, both as text for a reader and as structured data. The
 * command tests go through a Served server: a shell script is sent as a tools/call request, run by
 * run_command, and its result read back from the pipe. The listing and project tests need no
 * server, since they pass hand-built values straight to the functions that format results. The
 * last test pins the set of tools on offer. Most comparisons are of exact text, so a change of
 * wording in an answer has to be made here too.
 */
#include "agent/tools.hpp"

#include <gtest/gtest.h>

#include "agent/project_tools.hpp"
#include "agent/run_command.hpp"
#include "served.hpp"

namespace quembra::agent {
namespace {

using testing_served::Served;

// A tool that runs /bin/sh with `script` the way a study tool runs orvant.
Tool shell_tool(const std::string& program = "/bin/sh") {
  // The program is captured by value because the handler runs after shell_tool has returned. The
  // script travels as one argument after -c, so the shell, not the caller, splits it into words.
  return Tool{"shell", "", Json::object(), [program](const Json& arguments, Call& call) {
                return run_command({"-c", arguments.at("script").get<std::string>()}, call, program);
              }};
}

Json result_of(Served& served, const std::string& script) {
  // Dumping the script as a JSON string adds the quotes and escapes it needs to sit inside the
  // request. The id can be 1 every time because each call waits for its answer before the next is
  // sent.
  served.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"shell","arguments":{"script":)" +
              Json(script).dump() + "}}}");
  while (auto line = served.line()) {
    Json message = Json::parse(*line);
    // Messages without an id are notifications, such as output streamed while the command runs,
    // and are passed over until the answer comes.
    if (message.contains("id")) return message["result"];
  }
  ADD_FAILURE() << "no answer";
  return Json{};
}

TEST(RunCommand, TheAnswerHoldsTheHeadAndTheLast120Lines) {
  Served served{{shell_tool()}};
  const std::string script = "i=1; while [ $i -le 130 ]; do echo line $i; i=$((i+1)); done";
  const Json result = result_of(served, script);
  std::string expected = "orvant -c " + script +
                         "\nexit code 0, 130 lines\n(the first 10 lines were streamed and are not repeated)\n";
  for (int k = 11; k <= 130; ++k) expected += "\nline " + std::to_string(k);
  EXPECT_EQ(result["content"][0]["text"], expected);
  EXPECT_EQ(result["structuredContent"].dump(), R"({"exit_code":0,"lines":130,"stopped":false})");
  EXPECT_EQ(result["isError"], false);

  // Short output carries no note about streamed lines. The heading says orvant although /bin/sh
  // ran, so it does not follow the program's path.
  EXPECT_EQ(result_of(served, "echo one; exit 3")["content"][0]["text"],
            "orvant -c echo one; exit 3\nexit code 3, 1 lines\n\none");
  EXPECT_EQ(result_of(served, "exit 3")["isError"], true);
}

// A failed start comes back as an ordinary result marked as an error, with -1 as a code that no
// exiting program can report, since exit codes run from 0 to 255.
TEST(RunCommand, AProgramThatCannotStartAnswersMinusOne) {
  Served served{{shell_tool("/nonexistent/orvant")}};
  const Json result = result_of(served, "true");
  EXPECT_EQ(result["isError"], true);
  EXPECT_EQ(result["structuredContent"]["exit_code"], -1);
}

TEST(Tools, TheListingAnswers) {
  const ToolResult none = instances_result({});
  EXPECT_EQ(none.text(),
            "No Archicad is answering on any port (19723 to 19742). Check that it is running with a project open, "
            "and that the JSON interface is on in Options > Work Environment > Model Compare and JSON Interface.");
  EXPECT_EQ(none.structured()->dump(), R"({"instances":[]})");
  // Finding nothing is a valid answer, not an error.
  EXPECT_FALSE(none.is_error());

  const ToolResult two = instances_result({app::Instance{19723, "Tower"}, app::Instance{19724}});
  // An instance without a project gets a placeholder in the text but an empty string in the data.
  EXPECT_EQ(two.text(), "port 19723: Tower\nport 19724: (no project open)");
  EXPECT_EQ(two.structured()->dump(),
            R"({"instances":[{"port":19723,"project":"Tower"},{"port":19724,"project":""}]})");
}

TEST(Tools, TheProjectsOptionsAsLinesAndAsData) {
  // With no problem recorded, the message falls back to "no project"; otherwise the problems are
  // joined with semicolons, as below.
  EXPECT_EQ(project_options_result(app::ProjectOptions{}, 19730).text(), "Nothing answered on port 19730: no project");
  app::ProjectOptions::Members failed;
  failed.problems = {"cannot reach Archicad on port 19730: refused", "layers: gone"};
  const ToolResult refused = project_options_result(app::ProjectOptions{failed}, 19730);
  EXPECT_TRUE(refused.is_error());
  EXPECT_EQ(refused.text(),
            "Nothing answered on port 19730: cannot reach Archicad on port 19730: refused; layers: gone");

  app::ProjectOptions::Members read;
  read.project = "Tower";
  read.layers = {"A", "B"};
  read.zone_layers = {"B"};
  read.zone_kinds = {app::ZoneKind{"B", "G08", 15, 75.4, "Unit"}};
  read.masters = {"A1"};
  read.storey_indices = {{"Ground", 0}, {"Level 1", 1}};
  read.storeys = {0, 1};
  // Only the latitude is set, so the text calls the location not set, while the data keeps the
  // latitude and gives null for the longitude.
  read.latitude = -33.86785;
  // A problem beside a project that was read becomes the last line of the text and does not turn
  // the answer into an error.
  read.problems = {"pen sets: refused"};
  const ToolResult answer = project_options_result(app::ProjectOptions{read}, 19723);
  EXPECT_FALSE(answer.is_error());
  EXPECT_EQ(answer.text(),
            "project: Tower\n"
            "location: not set (Options > Project Preferences > Project Location)\n"
            "layers (2): A; B\n"
            "layers carrying zones (1): B\n"
            "zones by name: G08 \xE2\x80\x94 Unit (15 x 75 m2) on B\n"
            "master layouts (1): A1\n"
            "storeys, bottom to top (2): Ground; Level 1\n"
            "could not read: pen sets: refused");
  const Json& data = *answer.structured();
  // The data keeps the area as 75.4, where the text rounds it to 75.
  EXPECT_EQ(data["zone_kinds"].dump(), R"([{"layer":"B","label":"G08","count":15,"area_m2":75.4,"category":"Unit"}])");
  EXPECT_EQ(data["storey_indices"].dump(), R"([["Ground",0],["Level 1",1]])");
  EXPECT_EQ(data["latitude"], -33.86785);
  EXPECT_TRUE(data["longitude"].is_null());
  EXPECT_TRUE(data["top_storey_m"].is_null());

  read.longitude = 151.2;
  read.tapir = "1.5.7";
  const std::string located = project_options_result(app::ProjectOptions{read}, 19723).text();
  // With both coordinates present the location is printed to five decimals, so 151.2 becomes
  // 151.20000, and the add-on line appears only now that tapir is set.
  EXPECT_TRUE(located.starts_with("project: Tower\nadd-on: 1.5.7\nlocation: -33.86785, 151.20000\n")) << located;
}

TEST(Tools, EachToolIsListedWithItsTitleAndHints) {
  std::vector<std::string> listed;
  for (const Tool& tool : tools())
    listed.push_back(tool.name() + " / " + tool.title() + (tool.read_only() ? " / read-only" : ""));
  // The whole list is compared in order, so adding, renaming or moving a tool, or changing its
  // read-only hint, must be matched here.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "archicad_instances / Running Archicads / read-only",
                        "project_options / The project's options / read-only",
                        "quembra_help / Command help / read-only",
                        "run_quembra / Run a command",
                        "site_analysis / Site analysis",
                        "shadow_diagrams / Shadow diagrams",
                        "shadow_plans / Shadow plans",
                        "sun_views / Sun views",
                    }));
  EXPECT_TRUE(instructions().starts_with("Quembra "));
}

}  // namespace
}  // namespace quembra::agent
