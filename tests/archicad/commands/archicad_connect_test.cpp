// The connect step against archicad-sim processes on the Archicad ports: the
// fall-through to the only other instance with its floor-plan switch, and the
// refusals that end a command with code 2. Named SimPorts: they run under the
// ports' lock.
#include <gtest/gtest.h>

#include <sstream>

#include "archicad/commands/archicad_connect.hpp"
#include "captured_printer.hpp"
#include "cli/frame.hpp"
#include "sim_support.hpp"

namespace quembra::cli {
namespace {

using testing::LEVEL_1;
using testing::SimProcess;
using testing::WORKSHEET;

// The exit code a connect asked for, or -1 when it connected.
int connect_code(Captured& captured, int port = archicad::DEFAULT_PORT) {
  try {
    // Only ExitRequest becomes a code here. Any other exception leaves the helper and fails the
    // test, so a different error can't pass for a refusal.
    archicad::connect(port, 30.0, true, captured.printer);
    return -1;
  } catch (const ExitRequest& request) {
    return request.code();
  }
}

// Reads the simulator's own state instead of asking the connection, so a test sees whether the
// switch really reached the project.
std::string current_database(const SimProcess& sim) {
  return testing::Json::parse(sim.get("/__sim/state").second)["project"]["window"]["current"].get<std::string>();
}

// Every run on the machine takes its turn on the fixed ports.
class SimPortsConnect : public ::testing::Test {
 protected:
  // As a fixture member the lock is taken before the test body runs and released after it, when
  // the SimProcess locals of the body are already destroyed.
  testing::ArchicadPortsLock ports_lock_;
};

TEST_F(SimPortsConnect, FallsThroughToTheOnlyOtherArchicadAndSwitchesToAFloorPlan) {
  // Port 19723 stays empty here, which is what makes connect look at the other ports.
  SimProcess sim(19724);
  sim.post(testing::Json{{"act", "front"}, {"database", WORKSHEET}}.dump(), "/__sim/act");
  Captured captured;
  const auto connection = archicad::connect(archicad::DEFAULT_PORT, 30.0, true, captured.printer);
  EXPECT_EQ(captured.out.str(),
            "  nothing on port 19723; using the one Archicad that is running -- port 19724 -- Harbour Apartments\n"
            "  Archicad was showing a Worksheet, where the project has no Zones and no walls. Switched the current "
            "database back to a floor plan.\n");
  EXPECT_EQ(captured.err.str(), "");
  EXPECT_EQ(current_database(sim), LEVEL_1);
  ASSERT_TRUE(connection.database());
  EXPECT_TRUE(connection.database()->is_model());
}

TEST_F(SimPortsConnect, WithoutTheSwitchTheDatabaseStaysPut) {
  // This simulator sits on the default port, so neither the fall-through line nor the switch line
  // has a reason to appear and the output must be empty.
  SimProcess sim(19723);
  sim.post(testing::Json{{"act", "front"}, {"database", WORKSHEET}}.dump(), "/__sim/act");
  Captured captured;
  archicad::connect(archicad::DEFAULT_PORT, 30.0, false, captured.printer);
  EXPECT_EQ(captured.out.str(), "");
  EXPECT_EQ(current_database(sim), WORKSHEET);
}

TEST_F(SimPortsConnect, NeverChoosesBetweenTwo) {
  SimProcess first(19724), second(19725);
  Captured captured;
  EXPECT_EQ(connect_code(captured), EXIT_BAD_INPUT);
  EXPECT_EQ(captured.out.str(), "");
  const std::string err = captured.err.str();
  // rfind with position 0 tests for a prefix. The prefix stops at the open bracket, which leaves
  // the reason inside it unchecked.
  EXPECT_EQ(err.rfind("Could not reach Archicad's JSON API at 127.0.0.1:19723 (", 0), 0u) << err;
  EXPECT_NE(err.find("Model Compare and JSON Interface.\n"
                     "Archicad IS answering, on another port: port 19724 -- Harbour Apartments; port 19725 -- Harbour "
                     "Apartments. Each running instance gets its own port, so a second project opened alongside the "
                     "first does not take 19723. Re-run with --port 19724, or close the other instances and reopen "
                     "this project.\n"),
            std::string::npos)
      << err;
}

TEST_F(SimPortsConnect, NothingRunningAtAllIsTheUnreachableTextAlone) {
  Captured captured;
  EXPECT_EQ(connect_code(captured), EXIT_BAD_INPUT);
  const std::string err = captured.err.str();
  // This also guards the next check: on an empty string find gives npos and size() - 1 wraps round
  // to the same value, so the newline test alone would pass.
  EXPECT_EQ(err.rfind("Could not reach Archicad's JSON API at 127.0.0.1:19723 (", 0), 0u) << err;
  // The first newline is also the last character, so the message is a single line without the hint
  // about other ports.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(SimPortsConnect, RefusalsOnThePortEndTheCommand) {
  // In the second case 1.5 is refused against a minimum of 1.5.1, so a missing third part counts
  // as lower than 1.
  const struct {
    const char* fault;
    std::string err;
  } cases[] = {
      {R"({"busy": {}})",
       "Archicad is busy and refused the request: The command could not be executed, because Archicad is busy (a "
       "modal dialog is open).\n"
       "Close the dialog in Archicad and run this again. Archicad blocks its whole API while a modal dialog is open, "
       "so nothing will work until then -- this is not a problem with the project or the tool.\n"},
      {R"({"version": "1.5"})",
       "Tapir 1.5 is installed but this needs at least 1.5.1. GetElementsByIFCIds, which maps IFC GlobalIds onto "
       "Archicad elements, arrived in 1.5.1. Install the current Quembra add-on (QuembraAddOn_AC26_Win.apx), which "
       "has Tapir's commands built in.\n"},
  };
  for (const auto& c : cases) {
    // The simulator lives for one pass of the loop. Its fault goes with it, and port 19723 has to
    // be free again before the next pass starts another one.
    SimProcess sim(19723);
    sim.post(c.fault, "/__sim/faults");
    Captured captured;
    EXPECT_EQ(connect_code(captured), EXIT_BAD_INPUT) << c.fault;
    EXPECT_EQ(captured.err.str(), c.err) << c.fault;
  }
}

}  // namespace
}  // namespace quembra::cli
