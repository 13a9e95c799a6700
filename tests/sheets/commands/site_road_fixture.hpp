// The open-data fixture in this process and an archicad-sim process on a free
// port, on a project changed for the test; orvant run as a child with a home, a
// local application-data folder and a run folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "output_lines.hpp"
#include "../../../tools/site_fixture/fixture.hpp"
#include "run_fixture.hpp"
#include "sim_support.hpp"
#include "site_projects.hpp"

namespace quembra::testing {

namespace fs = std::filesystem;

// The first line that starts with `prefix`, or empty text.
inline std::string line_starting(const std::string& text, const std::string& prefix) {
  for (const std::string& line : lines_of(text))
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

class SiteRoadProcess : public ::testing::Test {
 protected:
  explicit SiteRoadProcess(const fs::path& data = site_fixture::data_set("sampleville")) : fixture({.data = data}) {
    fs::create_directories(home / "Documents");
    fs::create_directories(local);
  }

  void start_sim(const std::function<void(Json&)>& change = nullptr) {
    Json project = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
    if (change) change(project);
    std::ofstream(scratch / "project.json") << project.dump();
    sim = std::make_unique<SimProcess>(0, std::vector<std::string>{"--fixture", (scratch / "project.json").string()});
  }
  Json project() const { return Json::parse(sim->get("/__sim/state").second)["project"]; }
  Json sim_log() const { return Json::parse(sim->get("/__sim/log").second)["entries"]; }
  void sim_faults(const Json& faults) const { sim->post(faults.dump(), "/__sim/faults"); }
  int sent(const std::string& command) const {
    int n = 0;
    for (const auto& entry : sim_log()) n += entry["command"] == command;
    return n;
  }

  EnvChanges environment() const {
    EnvChanges env;
    for (const auto& [name, value] : fixture.environment()) env[name] = value;
    env["HOME"] = home.string();
    env["LOCALAPPDATA"] = local.string();
    env["APPDATA"] = (scratch / "appdata").string();
    env["TFNSW_API_KEY"] = std::nullopt;
    return env;
  }
  Finished orvant(const std::string& command, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), command);
    if (sim) {
      arguments.push_back("--port");
      arguments.push_back(std::to_string(sim->port()));
    }
    return run_orvant(arguments, environment());
  }

  Scratch scratch{"site-road-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
  fs::path home = scratch / "home";
  fs::path local = scratch / "local";
  fs::path out = scratch / "run";
  site_fixture::Fixture fixture;
  std::unique_ptr<SimProcess> sim;
};

}  // namespace quembra::testing
