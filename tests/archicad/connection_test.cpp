// The connection: envelope and errors, namespaces, versions, the ChangeWindow
// record, the port scan, against the stand-in and against scripted answers.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include "archicad/answer_text.hpp"
#include "archicad/connection.hpp"
#include "core/text.hpp"
#include "scripted.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadConnection;
using archicad::ArchicadError;
using archicad::CommandFailedError;
using archicad::TapirUnavailableError;

class Connection : public SimTest {
 protected:
  // Must stay above connection_: members are built in the order they are declared, and the
  // connection takes this pointer. It is shared so that tests can put further connections on the
  // same transport and still read one count of requests.
  std::shared_ptr<SimTransport> transport_ = std::make_shared<SimTransport>(*sim_);
  ArchicadConnection connection_{transport_};
};

TEST(ConnectionEnvelope, FailuresOfArchicadsOwnCommands) {
  struct Case {
    Json answer;
    std::string message;
  };
  // An answer without a succeeded field counts as failed, and a null error reads like a missing
  // one. Codes may be numbers or text and are printed as they came; 4001 alone among these swaps
  // the plain message for advice about the open dialog.
  const std::vector<Case> cases = {
      {Json::object(), "API.GetX failed: no message (code none)"},
      {{{"succeeded", false}, {"error", nullptr}}, "API.GetX failed: no message (code none)"},
      {{{"succeeded", false}, {"error", {{"code", "E7"}, {"message", "bad"}}}}, "API.GetX failed: bad (code E7)"},
      {{{"succeeded", false}, {"error", {{"code", 4001}, {"message", "A dialog is open."}}}},
       "Archicad is busy and refused the request: A dialog is open.\nClose the dialog in Archicad and run this again. "
       "Archicad blocks its whole API while a modal dialog is open, so nothing will work until then -- this is not a "
       "problem with the project or the tool."},
  };
  for (const Case& c : cases) {
    ArchicadConnection connection(std::make_shared<Scripted>(std::deque<Json>{c.answer}));
    EXPECT_EQ(message_of<CommandFailedError>([&] { connection.run_official("API.GetX"); }), c.message);
  }
  // Valid JSON that is not an object can't be searched for a succeeded field, so it gets its own
  // message, which quotes the answer.
  ArchicadConnection connection(std::make_shared<Scripted>(std::deque<Json>{Json::array({1})}));
  EXPECT_EQ(message_of<ArchicadError>([&] { connection.run_official("API.GetX"); }),
            "API.GetX got an answer that is not a JSON object: [1]");
}

TEST(ConnectionEnvelope, FailuresOfAddOnCommands) {
  const Json ok = {{"succeeded", true}};
  // The outer command succeeded but the result holds no add-on response. That is reported as a
  // missing add-on and not as a failed command, so that the user is told what to install.
  ArchicadConnection missing(
      std::make_shared<Scripted>(std::deque<Json>{{{"succeeded", true}, {"result", Json::object()}}}));
  EXPECT_EQ(
      message_of<TapirUnavailableError>([&] { missing.run_quembra("ExportModel"); }),
      "Archicad ran API.ExecuteAddOnCommand for 'ExportModel' but returned no add-on response. The Quembra add-on "
      "is not installed. Download the current QuembraAddOn_AC26_Win.apx, copy the .apx into an add-on folder and "
      "add that folder in Options > Add-On Manager.");
  // Here the response exists and carries an error key. Its mere presence means failure, even with
  // a null value and an outer succeeded of true.
  ArchicadConnection null_error(std::make_shared<Scripted>(
      std::deque<Json>{{{"succeeded", true}, {"result", {{"addOnCommandResponse", {{"error", nullptr}}}}}}}));
  const std::string text = message_of<CommandFailedError>([&] { null_error.run_tapir("GetStories"); });
  EXPECT_EQ(text, "QuembraTapir command GetStories failed: no message (code none)");
}

TEST_F(Connection, TapirSettlesOnTheFirstNamespaceThatAnswers) {
  EXPECT_EQ(connection_.run_tapir("GetStories")["stories"].size(), 3u);
  // The namespace is learned from the first command that works, so this can only be checked after
  // a call.
  EXPECT_EQ(connection_.tapir_namespace(), "QuembraTapir");
  // Settled: a command missing there fails once, plainly, with no retry.
  faults({{"unregistered", {{{"namespace", "QuembraTapir"}, {"command", "GetHotlinks"}}}}});
  const int before = transport_->sent();
  EXPECT_THROW(connection_.run_tapir("GetHotlinks"), CommandFailedError);
  // One request more means that the other namespace was not tried; a retry would make it two.
  EXPECT_EQ(transport_->sent(), before + 1);
}

TEST_F(Connection, BothNamespacesUnregisteredRaiseTheFirstError) {
  // The simulator can report an unregistered command in two forms, and both have to lead to the
  // same fallback and the same final error.
  for (const char* form : {"outer", "inner"}) {
    // Clearing first keeps the fault of the previous round out of this one. With no command named,
    // the whole namespace goes unanswered.
    faults({{"clear", true}, {"unregistered", {{{"namespace", "QuembraTapir"}, {"form", form}}}}});
    // A new connection per form, so that nothing learned in the previous round can influence which
    // namespace is tried.
    ArchicadConnection connection(transport_);
    const std::string text = message_of<CommandFailedError>([&] { connection.run_tapir("GetStories"); });
    // Both attempts fail, and the error that reaches the user is the one about the first
    // namespace.
    EXPECT_NE(text.find("namespace QuembraTapir"), std::string::npos) << form << ": " << text;
    EXPECT_FALSE(connection.tapir_namespace()) << form;
  }
}

TEST(ConnectionNamespaces, AStandaloneTapirIsSettledAndASecondFailureOfAnotherKindSettlesNothing) {
  const Json unregistered = {{"succeeded", false}, {"error", {{"code", 4010}, {"message", "not registered"}}}};
  const Json stories = {{"succeeded", true}, {"result", {{"addOnCommandResponse", {{"stories", Json::array()}}}}}};
  // The scripted answers are used in order: the first namespace refuses with 4010, the second
  // returns stories, and so TapirCommand is kept.
  ArchicadConnection standalone(std::make_shared<Scripted>(std::deque<Json>{unregistered, stories}));
  standalone.run_tapir("GetStories");
  EXPECT_EQ(standalone.tapir_namespace(), "TapirCommand");
  const Json busy = {{"succeeded", false}, {"error", {{"code", 4001}, {"message", "busy"}}}};
  // The second attempt fails because Archicad is busy, which says nothing about where the command
  // lives. That newer error is the one raised, and the namespace stays open for a later call to
  // settle.
  ArchicadConnection unsettled(std::make_shared<Scripted>(std::deque<Json>{unregistered, busy}));
  EXPECT_NE(message_of<CommandFailedError>([&] { unsettled.run_tapir("GetStories"); }).find("busy"), std::string::npos);
  EXPECT_FALSE(unsettled.tapir_namespace());
}

TEST_F(Connection, ChangeWindowIsRecordedOnlyWhenItTookAndNamedItsDatabase) {
  EXPECT_FALSE(connection_.database());
  // The move itself works, but without an id the connection can't tell which database is now
  // current, so it records none.
  connection_.run_tapir("ChangeWindow", {{"windowType", "FloorPlan"}});
  EXPECT_FALSE(connection_.database());  // no databaseId
  connection_.run_tapir("ChangeWindow", {{"databaseId", {{"guid", WORKSHEET}}}, {"windowType", "Worksheet"}});
  ASSERT_TRUE(connection_.database());
  EXPECT_EQ(connection_.database()->window_type(), "Worksheet");
  // A worksheet made through the API has not been opened by a person, which is what makes the
  // simulator refuse to activate it.
  const std::string made = connection_.run_tapir(
      "CreateWorksheets",
      {{"worksheetsData", {{{"name", "W"}, {"referenceId", "W"}}}}})["databases"][0]["databaseId"]["guid"];
  // Refused, as the add-on reports it: an error inside the response.
  EXPECT_THROW(connection_.run_tapir("ChangeWindow", {{"databaseId", {{"guid", made}}}, {"windowType", "Worksheet"}}),
               CommandFailedError);
  // The failed move leaves the record on the last database that was really reached.
  EXPECT_EQ(connection_.database()->guid(), WORKSHEET);
  // Refused as a bare success false.
  ArchicadConnection scripted(std::make_shared<Scripted>(
      std::deque<Json>{{{"succeeded", true}, {"result", {{"addOnCommandResponse", {{"success", false}}}}}}}));
  // This refusal has no error entry, so nothing is thrown. The connection has to look at the
  // success value itself before it records, or it would name a database that was not reached.
  scripted.run_tapir("ChangeWindow", {{"databaseId", {{"guid", made}}}, {"windowType", "Worksheet"}});
  EXPECT_FALSE(scripted.database());
}

TEST_F(Connection, VersionsAndTheirFloors) {
  struct Case {
    const char* version;
    bool connects;
  };
  for (const Case& c :
       {Case{"1.5.8", true}, Case{"1.6", true}, Case{"1.5.1.9", true}, Case{"1.5", false}, Case{"1.4.9", false}}) {
    faults({{"version", c.version}});
    ArchicadConnection connection(transport_);
    if (c.connects) {
      // The version comes back as the text that was reported, not rebuilt from its parsed parts.
      EXPECT_EQ(connection.require_tapir(), c.version);
    } else {
      EXPECT_THROW(connection.require_tapir(), TapirUnavailableError) << c.version;
    }
  }
  faults({{"version", "1.5"}});
  ArchicadConnection old(transport_);
  EXPECT_EQ(
      message_of<TapirUnavailableError>([&] { old.require_tapir(); }),
      "Tapir 1.5 is installed but this needs at least 1.5.1. GetElementsByIFCIds, which maps IFC GlobalIds onto "
      "Archicad elements, arrived in 1.5.1. Install the current Quembra add-on (QuembraAddOn_AC26_Win.apx), which "
      "has Tapir's commands built in.");
  // Every part has to be a number: the x in 1.2-style text spoils the whole version instead of
  // being read as zero.
  for (const char* bad : {"abc", "", "1.x.2"}) {
    EXPECT_EQ(message_of<TapirUnavailableError>([&] { archicad::parse_version(bad); }),
              "Could not read the Tapir add-on version from " + core::quoted(bad) + ".");
  }
  faults({{"version", "1.6"}});
  ArchicadConnection newer(transport_);
  // The remark in brackets appears because 1.6 differs from the 1.5.8 that the tool was written
  // against.
  EXPECT_EQ(
      newer.describe(),
      "Archicad JSON API reachable, Quembra add-on with Tapir 1.6 built in (this tool was written against 1.5.8)");
  // Against 1.6 the second part already decides: 6 is above 5, so the 8 is not reached, and 6 is
  // below 7.
  EXPECT_TRUE(newer.has_tapir_at_least({1, 5, 8}));
  EXPECT_FALSE(newer.has_tapir_at_least({1, 7}));
}

TEST(ConnectionText, AnswersAndBytesAsMessagesShowThem) {
  // Messages show answers as Python would print them: True, False and None, keys in their original
  // order, 1.0 with its decimal, and double quotes only around text that holds an apostrophe.
  EXPECT_EQ(archicad::answer_text(Json::parse(
                R"({"success": false, "n": 2, "x": 1.0, "e": null, "t": true, "s": "it's", "l": [1, "a"]})")),
            R"({'success': False, 'n': 2, 'x': 1.0, 'e': None, 't': True, 's': "it's", 'l': [1, 'a']})");
  EXPECT_EQ(archicad::byte_literal("a'b\tc\n\xff\\"), R"(b"a'b\tc\n\xff\\")");
  // With both kinds of quote inside, single quotes stay on the outside and the apostrophe is
  // escaped.
  EXPECT_EQ(archicad::byte_literal("say \"it's\"\r"), R"(b'say "it\'s"\r')");
}

TEST(ConnectionText, LacksCommand) {
  // Three things count as a lacking command: code 4010, a missing add-on, and the wording of the
  // message whatever its code. A busy refusal does not, since the command may well exist.
  EXPECT_TRUE(archicad::lacks_command(CommandFailedError("x", Json(4010))));
  EXPECT_TRUE(archicad::lacks_command(TapirUnavailableError("x")));
  EXPECT_TRUE(archicad::lacks_command(CommandFailedError("it does not have the registered command", Json(-1))));
  EXPECT_FALSE(archicad::lacks_command(CommandFailedError("busy", Json(4001))));
}

// Port 1 is dead, port 2 answers everything, port 3 is alive but its project
// question goes unanswered, as under a loaded machine within the scan's wait.
class ScanPort : public archicad::Transport {
 public:
  explicit ScanPort(int port) : port_(port) {}
  Json send(const Json& payload) override {
    const bool alive = payload["command"] == "API.IsAlive";
    // Throwing comes first, so port 1 fails on every question and port 3 only on those that follow
    // the alive check.
    if (port_ == 1 || (port_ == 3 && !alive)) throw ArchicadError("timed out");
    if (alive) return {{"succeeded", true}, {"result", {{"isAlive", true}}}};
    // Any question other than the alive check gets the project name; the command is not looked at,
    // so a scan that asked for more would receive this same answer.
    return {{"succeeded", true}, {"result", {{"addOnCommandResponse", {{"projectName", "Tower"}}}}}};
  }

 private:
  int port_;
};

// Stands in for the function that opens a transport. Host and wait are ignored, so the scan
// touches no network and the 0.4 only shows up in the message.
std::shared_ptr<archicad::Transport> scan_port(const std::string&, int port, double) {
  return std::make_shared<ScanPort>(port);
}

TEST(ConnectionScan, AnUnansweredProjectQuestionIsSaidNotLeftBare) {
  const auto found = archicad::find_instances_with(scan_port, "127.0.0.1", {1, 2, 3}, 0.4);
  // The dead port is left out altogether, while the one that lost only its project name stays in
  // the list with the reason.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].describe(), "port 2 -- Tower");
  EXPECT_EQ(found[1].describe(),
            "port 3 -- project name not read: no answer within the scan's 0.4 s wait; run archicad-ports again");
  // An instance whose project was not asked for shows the bare port, which is why an unanswered
  // question needs words of its own.
  EXPECT_EQ(archicad::Instance(4).describe(), "port 4");
}

}  // namespace
}  // namespace quembra::testing
