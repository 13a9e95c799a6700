// Shared by the stand-in's tests: an in-process simulator on a scratch sandbox,
// the default project's ids, and a running archicad-sim process.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

#include "simulator.hpp"

namespace quembra::testing {

using archicad_sim::Json;

// Ids of the default project.
std::string fixture_guid(int kind, int serial);
inline std::string layer_guid(int n) { return fixture_guid(1, n); }
inline std::string database_guid(int n) { return fixture_guid(7, n); }
// The default fixture's apartment classification item.
inline std::string apartment_guid() { return fixture_guid(5, 2); }
// An id member as the API writes one: {"guid": g}.
inline Json id(const std::string& g) { return {{"guid", g}}; }
inline std::string item_guid(int n) { return fixture_guid(8, n); }
inline std::string element_guid(int n) { return fixture_guid(9, n); }
inline constexpr int WALLS = 2, ZONES = 4, CONTEXT = 7;  // layer numbers
inline const std::string LEVEL_1 = "5A1E0007-0000-4000-8000-000000000001";
inline const std::string WORKSHEET = "5A1E0007-0000-4000-8000-000000000020";
inline const std::string LAYOUT = "5A1E0007-0000-4000-8000-000000000031";
inline const std::string APARTMENT_ITEM = "5A1E0005-0000-4000-8000-000000000002";
inline const std::string ZONE_A101 = "5A1E0009-0000-4000-8000-000000000009";
inline const std::string WALL_NORTH = "5A1E0009-0000-4000-8000-000000000002";

std::filesystem::path scratch_folder();

class SimTest : public ::testing::Test {
 protected:
  SimTest();
  ~SimTest() override;
  void TearDown() override;

  // The whole outer answer of a Tapir command under "QuembraTapir".
  Json tapir(const std::string& command, const Json& parameters = Json::object());
  // Its add-on response; fails the test when there is none.
  Json response(const std::string& command, const Json& parameters = Json::object());
  Json quembra(const std::string& command, const Json& parameters = Json::object());
  Json official(const std::string& command, const Json& parameters = Json::object());
  Json send(const Json& request);
  void faults(const Json& f);
  void act(const Json& a);
  Json state();

  std::filesystem::path sandbox_;
  std::unique_ptr<archicad_sim::Simulator> sim_;
  bool expect_clean_answers_ = true;
};

// The office's A1 master the site and area sheets ask for ("A1 no scale"), 10 mm
// margins, added to a fixture's Layout Book unless it is there (the default project has it).
inline void add_a1_no_scale(Json& fixture) {
  const std::string database = "5A1E0007-0000-4000-8000-000000000099";
  for (const auto& held : fixture["databases"])
    if (held.value("guid", "") == database) return;
  fixture["databases"].push_back({{"guid", database},
                                  {"windowType", "MasterLayout"},
                                  {"name", "A1 no scale"},
                                  {"layoutSettings",
                                   {{"horizontalSize", 841.0},
                                    {"verticalSize", 594.0},
                                    {"leftMargin", 10.0},
                                    {"topMargin", 10.0},
                                    {"rightMargin", 10.0},
                                    {"bottomMargin", 10.0}}}});
  for (auto& folder : fixture["navigator"]["LayoutBook"]["children"])
    if (folder["name"] == "Masters")
      folder["children"].push_back({{"guid", "5A1E0008-0000-4000-8000-000000000099"},
                                    {"name", "A1 no scale"},
                                    {"type", "MasterLayoutItem"},
                                    {"prefix", ""},
                                    {"database", database},
                                    {"children", Json::array()}});
}

// Wider than a sheet's 20 mm gaps, so a sheet framed on a page without margins crosses them.
inline constexpr std::array<double, 4> WIDE_MARGINS = {35.0, 30.0, 25.0, 40.0};

// Every master of a fixture on an A1 with these margins (left, top, right,
// bottom, in mm), or with no page to read when there are none; a layout made on
// one takes its page.
inline void master_pages(Json& fixture, std::optional<std::array<double, 4>> margins) {
  for (auto& db : fixture["databases"]) {
    if (db.value("windowType", "") != "MasterLayout") continue;
    if (!margins) {
      db.erase("layoutSettings");
      continue;
    }
    const auto [left, top, right, bottom] = *margins;
    db["layoutSettings"] = {{"horizontalSize", 841.0}, {"verticalSize", 594.0}, {"leftMargin", left},
                            {"topMargin", top},        {"rightMargin", right},  {"bottomMargin", bottom}};
  }
}

// A project without that master, for a test of its absence.
inline void drop_a1_no_scale(Json& fixture) {
  const auto drop = [](Json& list, const char* key, const std::string& value) {
    Json kept = Json::array();
    for (const auto& entry : list)
      if (entry.value(key, "") != value) kept.push_back(entry);
    list = kept;
  };
  drop(fixture["databases"], "name", "A1 no scale");
  for (auto& folder : fixture["navigator"]["LayoutBook"]["children"])
    if (folder["name"] == "Masters") drop(folder["children"], "name", "A1 no scale");
}

Json add_on_request(const std::string& ns, const std::string& command, const Json& parameters);
Json elements_of(std::initializer_list<std::string> guids);

// Held by a test that uses the fixed Archicad ports (19723 to 19742): ctest's
// lock serialises one run, this one every run on the machine.
class ArchicadPortsLock {
 public:
  ArchicadPortsLock();
  ~ArchicadPortsLock();
  ArchicadPortsLock(const ArchicadPortsLock&) = delete;
  ArchicadPortsLock& operator=(const ArchicadPortsLock&) = delete;

 private:
  int fd_ = -1;
};

// archicad-sim as a child process, stopped by pid when the test ends. Before it
// is stopped, the test fails on any schema finding the stand-in made since it
// started (GET /__sim/findings), unless the test sends off-schema requests on purpose.
class SimProcess {
 public:
  explicit SimProcess(int port = 0, const std::vector<std::string>& extra = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  // The findings so far, each "{command} {on}: {problem}".
  std::vector<std::string> findings() const;
  // Off-schema requests are this test's point: its findings are not held against it.
  void expect_findings() { expect_findings_ = true; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& sandbox() const { return sandbox_; }
  // POST to "/" on the loopback address; returns status and body.
  std::pair<int, std::string> post(const std::string& body, const std::string& path = "/") const;
  std::pair<int, std::string> get(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path sandbox_;
  bool expect_findings_ = false;
};

}  // namespace quembra::testing
