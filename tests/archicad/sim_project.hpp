// A connection to an in-process stand-in, on the default project or on a
// changed copy of it, with the commands it was sent.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {

class SimProject : public SimTest {
 protected:
  SimProject() { connect(); }

  static Json default_fixture() { return Json::parse(std::ifstream(archicad_sim::default_fixture_path())); }

  // Restarts the stand-in on this project.
  void load(const Json& fixture) {
    const auto path = sandbox_ / "fixture.json";
    std::ofstream(path) << fixture.dump();
    archicad_sim::SimulatorOptions options;
    options.fixture = path;
    options.sandbox = sandbox_;
    sim_ = std::make_unique<archicad_sim::Simulator>(options);
    connect();
  }

  // The add-on command names (or Archicad's own in full) sent, in order.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& entry : sim_->log()) out.push_back(entry["command"].get<std::string>());
    return out;
  }
  int sent(const std::string& command) const {
    int n = 0;
    for (const auto& c : commands()) n += c == command;
    return n;
  }
  // The parameters of the last request of an add-on command.
  Json last_request(const std::string& command) const {
    Json found;
    for (const auto& entry : sim_->log())
      if (entry["command"] == command)
        found = entry["request"]["parameters"].value("addOnCommandParameters", entry["request"]["parameters"]);
    return found;
  }
  // The project as it stands now.
  Json project() { return state()["project"]; }
  // The project's elements of one type, in the order they were made.
  std::vector<Json> elements(const std::string& type) {
    std::vector<Json> out;
    const Json all = project()["elements"];
    for (const Json& e : all)
      if (e["type"] == type) out.push_back(e);
    return out;
  }
  // How many databases of that window type carry that name.
  int databases_named(const std::string& name, const std::string& kind) {
    int n = 0;
    const Json now = project();
    for (const auto& db : now["databases"]) n += db.value("name", "") == name && db["windowType"] == kind;
    return n;
  }
  void clear_log() { sim_->hook("DELETE", "/__sim/log", ""); }

  archicad::ArchicadConnection& connection() { return *connection_; }

 private:
  void connect() {
    transport_ = std::make_shared<SimTransport>(*sim_);
    connection_ = std::make_unique<archicad::ArchicadConnection>(transport_);
  }
  std::shared_ptr<SimTransport> transport_;
  std::unique_ptr<archicad::ArchicadConnection> connection_;
};

}  // namespace quembra::testing
