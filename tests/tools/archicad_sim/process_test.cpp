// archicad-sim as a process: the first line names the port, answers come over
// HTTP, hooks work, and an export reads with orvant info.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "sim_support.hpp"

namespace quembra::testing {
namespace {

// Starts the simulator as a child process, sends it JSON over HTTP and judges the answers; the
// command-line checks go through a shell and read what was printed. A test's SimProcess holds its
// own faults and log, so a fault set in one test does not reach the next. This request doubles as
// a probe: it shows a fault taking hold and, after a bad request, that the process still answers.
const char* IS_ALIVE = R"({"command":"API.IsAlive","parameters":{}})";

// Returns what the shell command writes to standard output, read to its end. The exit status is
// dropped, so a caller that needs it echoes it, and one that wants error text redirects it. If
// popen fails, the loop is skipped and the result is empty.
std::string run_capture(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::array<char, 4096> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

TEST(SimProcess, AnswersIsAliveAndGetStoriesOverHttp) {
  SimProcess sim;
  const auto [status, body] = sim.post(IS_ALIVE);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(body, R"({"succeeded":true,"result":{"isAlive":true}})");
  const auto stories = sim.post(add_on_request("QuembraTapir", "GetStories", Json::object()).dump());
  const Json answer = Json::parse(stories.second);
  ASSERT_EQ(answer["result"]["addOnCommandResponse"]["stories"].size(), 3u);
  EXPECT_EQ(answer["result"]["addOnCommandResponse"]["stories"][2]["name"], "Level 3");
  EXPECT_EQ(sim.post("{\"busy\": {}}", "/__sim/faults").first, 200);
  EXPECT_EQ(Json::parse(sim.post(IS_ALIVE).second)["error"]["code"], 4001);
  // Three entries are the two IsAlive requests and GetStories; the post to the faults hook is not
  // counted.
  EXPECT_EQ(Json::parse(sim.get("/__sim/log").second)["entries"].size(), 3u);
}

TEST(SimProcess, AFloorPlanExportReadsWithOrvantInfo) {
  SimProcess sim;
  const Json request = add_on_request("QuembraTapir", "IFCFileOperation",
                                      {{"method", "save"}, {"ifcFilePath", "plan.ifc"}});
  ASSERT_EQ(Json::parse(sim.post(request.dump()).second)["result"]["addOnCommandResponse"]["success"], true);
  // The request names a bare "plan.ifc", so the path to open is read back from the state.
  const Json state = Json::parse(sim.get("/__sim/state").second);
  const std::string path = state["files"][0]["path"].get<std::string>();
  const std::string out = run_capture("ORVANT_RUN_CLI=1 NO_COLOR=1 '" + std::string(QUEMBRA_ORVANT) + "' info '" +
                                      path + "' 2>&1");
  EXPECT_NE(out.find("lat -33.868333 lon 151.210000 true north bearing of model +Y 20.000 deg"), std::string::npos)
      << out;
  EXPECT_NE(out.find("IfcSpace 12"), std::string::npos) << out;
}

TEST(SimProcess, ARequestFatalToArchicadIsAnsweredRecordedAndSurvived) {
  SimProcess sim;
  const Json request = add_on_request("QuembraTapir", "DeleteNavigatorItems",
                                      {{"navigatorItemIds", {{{"navigatorItemId", {{"guid", item_guid(10)}}}}}}});
  const auto [status, body] = sim.post(request.dump());
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Json::parse(body)["succeeded"], false) << body;
  EXPECT_EQ(Json::parse(body)["error"]["code"], archicad_sim::FATAL_REQUEST_CODE) << body;
  // The failure stands in the body under HTTP 200, so the state is what shows which command was
  // fatal.
  EXPECT_EQ(Json::parse(sim.get("/__sim/state").second)["fatal"][0]["command"], "DeleteNavigatorItems");
  EXPECT_EQ(Json::parse(sim.post(IS_ALIVE).second)["succeeded"], true);
}

TEST(SimProcess, ABodyOverTheLimitGetsTheOuterError) {
  SimProcess sim;
  // 65 MiB of x against a limit of 64 MiB. The size in the message is the whole body's, with the
  // keys and braces around the x's.
  const std::string body = "{\"command\": \"API.IsAlive\", \"parameters\": {\"x\": \"" + std::string(65u << 20, 'x') +
                           "\"}}";
  const auto [status, answer] = sim.post(body);
  EXPECT_EQ(status, 200);
  const Json outer = Json::parse(answer);
  EXPECT_EQ(outer["succeeded"], false) << answer;
  EXPECT_EQ(outer["error"]["message"],
            "The request of " + std::to_string(body.size()) + " bytes is larger than 67108864 bytes.");
  EXPECT_EQ(Json::parse(sim.post(IS_ALIVE).second)["succeeded"], true);
}

TEST(SimProcess, BadOptionsStopStartUp) {
  for (const std::string& args : {std::string("--port 70000"), std::string("--fixture /nonexistent.json --port 0"),
                                  std::string("--colour red")}) {
    // The echo runs whatever the simulator returns, so message and exit code arrive in one string.
    const std::string out = run_capture("'" + std::string(ARCHICAD_SIM_EXE) + "' " + args + " 2>&1; echo \"exit $?\"");
    EXPECT_NE(out.find("exit 2"), std::string::npos) << args << ": " << out;
    EXPECT_NE(out.find("archicad-sim: "), std::string::npos) << args << ": " << out;
  }
}

// On the fixed Archicad ports: one at a time, in every run on the machine.
class SimPortsInstances : public ::testing::Test {
 protected:
  // Built before the test body and destroyed after it, so the processes started in the body end
  // before the ports are given up.
  ArchicadPortsLock ports_lock_;
};

TEST_F(SimPortsInstances, OnTwoPortsAnswerIndependently) {
  SimProcess first(19724), second(19725);
  ASSERT_EQ(first.port(), 19724);
  ASSERT_EQ(second.port(), 19725);
  // The fault is set on the first process alone; the second must go on answering.
  EXPECT_EQ(first.post("{\"busy\": {}}", "/__sim/faults").first, 200);
  EXPECT_EQ(Json::parse(first.post(IS_ALIVE).second)["error"]["code"], 4001);
  EXPECT_TRUE(Json::parse(second.post(IS_ALIVE).second)["succeeded"]);
}

}  // namespace
}  // namespace quembra::testing
