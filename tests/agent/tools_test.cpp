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
  return Tool{"shell", "", Json::object(), [program](const Json& arguments, Call& call) {
                return run_command({"-c", arguments.at("script").get<std::string>()}, call, program);
              }};
}

Json result_of(Served& served, const std::string& script) {
  served.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"shell","arguments":{"script":)" +
              Json(script).dump() + "}}}");
  while (auto line = served.line()) {
    Json message = Json::parse(*line);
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

  EXPECT_EQ(result_of(served, "echo one; exit 3")["content"][0]["text"],
            "orvant -c echo one; exit 3\nexit code 3, 1 lines\n\none");
  EXPECT_EQ(result_of(served, "exit 3")["isError"], true);
}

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
  EXPECT_FALSE(none.is_error());

  const ToolResult two = instances_result({archicad::Instance{19723, "Tower"}, archicad::Instance{19724}});
  EXPECT_EQ(two.text(), "port 19723: Tower\nport 19724: (no project open)");
  EXPECT_EQ(two.structured()->dump(),
            R"({"instances":[{"port":19723,"project":"Tower"},{"port":19724,"project":""}]})");
}

TEST(Tools, EachToolIsListedWithItsTitleAndHints) {
  std::vector<std::string> listed;
  for (const Tool& tool : tools())
    listed.push_back(tool.name() + " / " + tool.title() + (tool.read_only() ? " / read-only" : ""));
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "archicad_instances / Running Archicads / read-only",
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
