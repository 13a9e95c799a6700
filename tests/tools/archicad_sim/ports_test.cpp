// orvant archicad-ports against archicad-sim processes on the Archicad ports.
// Every test here is a SimPorts suite: under one ctest lock and the machine-wide ports lock.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "sim_support.hpp"

namespace quembra::testing {
namespace {

struct Ran {
  std::string out;
  int code;
};

Ran archicad_ports() {
  const std::string command = "ORVANT_RUN_CLI=1 NO_COLOR=1 '" + std::string(QUEMBRA_ORVANT) +
                              "' archicad-ports 2>/dev/null; echo \"exit $?\"";
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::array<char, 4096> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  const auto at = out.rfind("exit ");
  return {out.substr(0, at), std::stoi(out.substr(at + 5))};
}

const std::string SUGGESTION = "\nPoint a command at one of these with --port, e.g.:\n";

// On a loaded machine a stand-in may answer its project question after the
// scan's short wait: the line then says so, and the scan is run again until every
// name comes (the condition waited on, not the clock).
Ran archicad_ports_named() {
  const auto start = std::chrono::steady_clock::now();
  Ran ran = archicad_ports();
  while (ran.out.find(" -- project name not read: no answer within the scan's") != std::string::npos &&
         std::chrono::steady_clock::now() - start < std::chrono::minutes(2)) {
    ran = archicad_ports();
  }
  return ran;
}

// Every run on the machine takes its turn on the fixed ports.
class SimPortsCommand : public ::testing::Test {
 protected:
  ArchicadPortsLock ports_lock_;
};

TEST_F(SimPortsCommand, ArchicadPortsWithNothingRunning) {
  const Ran ran = archicad_ports();
  EXPECT_EQ(ran.code, 2);
  EXPECT_NE(ran.out.find("orvant 0.0.1  --  "), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("scanning ports 19723-19742 on this machine...\nNo Archicad is answering on any port. Check "
                         "that it is running"),
            std::string::npos)
      << ran.out;
}

TEST_F(SimPortsCommand, ArchicadPortsOnTheDefaultPort) {
  SimProcess sim(19723);
  const Ran ran = archicad_ports_named();
  EXPECT_EQ(ran.code, 0);
  EXPECT_NE(ran.out.find("\n  port 19723 -- Harbour Apartments  (the default)\n"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find(SUGGESTION), std::string::npos) << ran.out;
}

TEST_F(SimPortsCommand, ArchicadPortsElsewhereSuggestsThePort) {
  SimProcess sim(19724);
  const Ran ran = archicad_ports_named();
  EXPECT_EQ(ran.code, 0);
  EXPECT_NE(ran.out.find("\n  port 19724 -- Harbour Apartments\n"
                         "\n"
                         "Point a command at one of these with --port, e.g.:\n"
                         "  orvant archicad-info --port 19724\n"),
            std::string::npos)
      << ran.out;
}

TEST_F(SimPortsCommand, ArchicadPortsNamesAStandaloneTapirUnderBothRefusals) {
  const auto folder = scratch_folder();
  Json fixture = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
  fixture["addOn"]["namespaces"] = Json::array({"TapirCommand"});
  fixture["project"]["name"] = "Standalone";
  std::ofstream(folder / "standalone.json") << fixture.dump();
  for (const char* form : {"outer", "inner"}) {
    SimProcess sim(19725, {"--fixture", (folder / "standalone.json").string()});
    sim.post(Json{{"unregistered", {{{"namespace", "QuembraTapir"}, {"form", form}}}}}.dump(), "/__sim/faults");
    const Ran ran = archicad_ports_named();
    EXPECT_NE(ran.out.find("  port 19725 -- Standalone\n"), std::string::npos) << form << ": " << ran.out;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quembra::testing
