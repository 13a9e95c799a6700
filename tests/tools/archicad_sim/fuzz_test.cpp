// The stand-in answers whatever it is sent: bodies nested too deep, too large or
// not JSON, and every command it knows with parameters of the wrong types. A
// request Archicad would not survive is answered with the error and recorded
// under "fatal"; nothing takes the stand-in down.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sim_support.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

struct KnownCommand {
  std::string ns;  // "QuembraTapir", "Quembra", or empty for Archicad's own
  std::string name;
  Json properties;  // the input scheme's, or an empty object
};

std::vector<KnownCommand> known_commands() {
  std::vector<KnownCommand> out;
  const auto read = [&](const fs::path& file, const std::string& ns) {
    std::ifstream in(file);
    const Json groups = Json::parse(in);
    for (const auto& group : groups)
      for (const auto& command : group["commands"]) {
        const Json& scheme = command.value("inputScheme", Json());
        const Json properties = scheme.is_object() ? scheme.value("properties", Json::object()) : Json::object();
        out.push_back({ns, command["name"].get<std::string>(), properties});
      }
  };
  read(archicad_sim::default_tapir_schemas() / "commands.json", "QuembraTapir");
  read(archicad_sim::default_own_schemas() / "quembra.json", "Quembra");
  read(archicad_sim::default_own_schemas() / "archicad.json", "");
  return out;
}

// Every value of the wrong kind for something, and a few that are wrong for all.
const std::vector<Json> WRONG = {
    Json(), Json(7), Json("x"), Json(true), Json::array(), Json::object(), Json::array({Json::array({Json::array()})})};

class SimFuzz : public SimTest {
 protected:
  SimFuzz() { expect_clean_answers_ = false; }
  // An outer answer in Archicad's shape, whatever the body was.
  void expect_answered(const std::string& body, const std::string& what) {
    const archicad_sim::Reply reply = sim_->handle(body);
    ASSERT_EQ(reply.status, 200) << what;
    Json answer;
    ASSERT_NO_THROW(answer = Json::parse(reply.body)) << what << ": " << reply.body.substr(0, 200);
    ASSERT_TRUE(answer.is_object() && answer.contains("succeeded") && answer["succeeded"].is_boolean())
        << what << ": " << reply.body.substr(0, 200);
  }
  void expect_alive() { EXPECT_EQ(official("API.IsAlive")["succeeded"], true); }
};

TEST_F(SimFuzz, ABodyTooDeepIsAnsweredAsFatalAndRecordedAndTheStandInGoesOn) {
  for (const std::size_t levels : {std::size_t{600}, std::size_t{200000}}) {
    const std::string body = R"({"command": "API.IsAlive", "parameters": {"x": )" + std::string(levels, '[') +
                             std::string(levels, ']') + "}}";
    const archicad_sim::Reply reply = sim_->handle(body);
    ASSERT_EQ(reply.status, 200);
    const Json answer = Json::parse(reply.body);
    EXPECT_EQ(answer["succeeded"], false) << reply.body;
    EXPECT_EQ(answer["error"]["code"], archicad_sim::FATAL_REQUEST_CODE) << reply.body;
    EXPECT_NE(answer["error"]["message"].get<std::string>().find("nested deeper than 512 levels"), std::string::npos)
        << reply.body;
  }
  const Json fatal = state()["fatal"];
  ASSERT_EQ(fatal.size(), 2u) << fatal.dump();
  EXPECT_NE(fatal[0]["reason"].get<std::string>().find("nested deeper than 512 levels"), std::string::npos);
  // Deep but within the limit is an ordinary request.
  expect_answered(R"({"command": "API.IsAlive", "parameters": {"x": )" + std::string(500, '[') + std::string(500, ']') +
                      "}}",
                  "500 levels");
  EXPECT_EQ(state()["fatal"].size(), 2u);
  // A hook's body is read the same way.
  EXPECT_EQ(sim_->hook("POST", "/__sim/faults", std::string(200000, '[') + std::string(200000, ']')).status, 400);
  expect_alive();
}

TEST_F(SimFuzz, BodiesThatAreNoRequestAreAnsweredWithTheOuterError) {
  const std::vector<std::string> bodies = {
      "",
      "{",
      "not json",
      "[]",
      "7",
      R"({"command": 7})",
      R"({"command": "API.IsAlive"} trailing)",
      R"({"command": "API.ExecuteAddOnCommand", "parameters": 5})",
      R"({"command": "API.ExecuteAddOnCommand", "parameters": {"addOnCommandId": 5}})",
      std::string("{\"command\": \"API.IsAlive\"}\0x", 27),
      std::string(archicad_sim::MAX_BODY_BYTES + 1, ' ')};
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 80));
    expect_answered(body, body.substr(0, 80));
    const Json answer = Json::parse(sim_->handle(body).body);
    EXPECT_EQ(answer["succeeded"], false);
  }
  EXPECT_EQ(state()["fatal"], Json::array());
  expect_alive();
}

TEST_F(SimFuzz, EveryCommandAnswersParametersOfTheWrongTypes) {
  const std::vector<KnownCommand> commands = known_commands();
  ASSERT_GT(commands.size(), 100u);
  std::size_t sent = 0;
  for (const KnownCommand& command : commands) {
    if (command.name == "QuitArchicad") continue;  // answers, and a real one would be gone
    std::vector<Json> variants = WRONG;
    for (const auto& [property, scheme] : command.properties.items()) {
      (void)scheme;
      for (const Json& wrong : WRONG) variants.push_back({{property, wrong}});
    }
    for (const Json& parameters : variants) {
      const Json request = command.ns.empty() ? Json{{"command", command.name}, {"parameters", parameters}}
                                              : add_on_request(command.ns, command.name, parameters);
      expect_answered(request.dump(), command.name + " " + parameters.dump());
      ++sent;
    }
  }
  EXPECT_GT(sent, 1000u);
  // Refused or answered, never a handler of the stand-in's own failing.
  for (const std::string& finding : sim_->findings())
    EXPECT_EQ(finding.find("the stand-in failed"), std::string::npos) << "\n" << finding;
  const Json after = state();
  EXPECT_TRUE(after["fatal"].is_array());
  expect_alive();
}

}  // namespace
}  // namespace quembra::testing
