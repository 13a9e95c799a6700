// A project for the reader tests: the stand-in's default fixture with elements
// and attributes changed per test, served in-process or as a process; and
// answers per command, for answer shapes the stand-in never gives.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "archicad/connection.hpp"
#include "keyed_transport.hpp"
#include "scripted.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {

// A square outline as Archicad answers it, closed by repeating its first corner.
inline Json closed_square(double x, double y, double side) {
  return Json::array({{{"x", x}, {"y", y}},
                      {{"x", x + side}, {"y", y}},
                      {{"x", x + side}, {"y", y + side}},
                      {{"x", x}, {"y", y + side}},
                      {{"x", x}, {"y", y}}});
}

// A Zone's details as GetDetailsOfElements answers them.
inline Json zone_details(const std::string& name, const std::string& number, const Json& outline) {
  return {{"name", name},
          {"numberStr", number},
          {"categoryAttributeId", {{"guid", "5A1E0003-0000-4000-8000-000000000001"}}},
          {"stampPosition", {{"x", 0.0}, {"y", 0.0}}},
          {"isManual", false},
          {"polygonOutline", outline},
          {"holes", Json::array()},
          {"zCoordinate", 0.0}};
}

// One GDL parameter as GetGDLParametersOfElements answers it.
inline Json gdl_parameter(const std::string& name, const Json& value, const std::string& type = "String") {
  return {{"name", name},      {"displayName", name},   {"index", 1}, {"type", type}, {"value", value},
          {"isLocked", false}, {"flags", Json::array()}};
}

// A placed library object's details as GetDetailsOfElements answers them.
inline Json object_details(const std::string& part, double x, double y, double z, double width = 0.0,
                           double depth = 0.0, double angle = 0.0) {
  return {{"libPart",
           {{"name", part},
            {"parentUnID", {{"guid", "5A1E000A-0000-4000-8000-000000000003"}}},
            {"ownUnID", {{"guid", "5A1E000A-0000-4000-8000-000000000004"}}}}},
          {"origin", {{"x", x}, {"y", y}, {"z", z}}},
          {"dimensions", {{"x", width}, {"y", depth}, {"z", 0.0}}},
          {"angle", angle}};
}

class ProjectFixture : public ::testing::Test {
 protected:
  ProjectFixture() : folder_(scratch_folder()) {
    std::ifstream in(archicad_sim::default_fixture_path());
    fixture_ = Json::parse(in);
  }
  ~ProjectFixture() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  void TearDown() override {
    if (sim_)
      for (const auto& finding : sim_->answer_findings()) ADD_FAILURE() << "answer off its schema: " << finding;
  }

  // Elements of a type removed (all when the type is empty).
  void drop_elements(const std::string& type = "") {
    Json kept = Json::array();
    for (const auto& e : fixture_["elements"])
      if (!type.empty() && e["type"] != type) kept.push_back(e);
    fixture_["elements"] = kept;
  }
  // An element with the members every fixture element needs; `extra` overrides.
  Json& add_element(const std::string& type, const std::string& guid, const Json& extra) {
    Json e = {{"guid", guid},
              {"type", type},
              {"elementId", ""},
              {"floor", 0},
              {"layer", 1},
              {"details", Json::object()},
              {"classifications", Json::array()},
              {"locked", false},
              {"hotlinked", false}};
    for (const auto& [k, v] : extra.items()) e[k] = v;
    fixture_["elements"].push_back(e);
    return fixture_["elements"].back();
  }

  // Serves the fixture as it stands now.
  archicad::ArchicadConnection& connect() {
    const auto file = folder_ / "fixture.json";
    std::ofstream(file) << fixture_.dump();
    archicad_sim::SimulatorOptions options;
    options.fixture = file;
    options.sandbox = folder_ / "sandbox";
    std::filesystem::create_directories(options.sandbox);
    sim_ = std::make_unique<archicad_sim::Simulator>(options);
    transport_ = std::make_shared<SimTransport>(*sim_);
    connection_ = std::make_unique<archicad::ArchicadConnection>(transport_);
    return *connection_;
  }
  // The fixture as it stands now, served by an archicad-sim process on a free port.
  std::unique_ptr<SimProcess> serve() {
    const auto file = folder_ / "served-fixture.json";
    std::ofstream(file) << fixture_.dump();
    return std::make_unique<SimProcess>(0, std::vector<std::string>{"--fixture", file.string()});
  }
  void faults(const Json& f) { ASSERT_EQ(sim_->hook("POST", "/__sim/faults", f.dump()).status, 200); }
  // The requests of one command, in order.
  std::vector<Json> requests(const std::string& command) const {
    std::vector<Json> out;
    for (const auto& entry : sim_->log())
      if (entry["command"] == command) out.push_back(entry["request"]);
    return out;
  }

  std::filesystem::path folder_;
  Json fixture_;
  std::unique_ptr<archicad_sim::Simulator> sim_;
  std::shared_ptr<SimTransport> transport_;
  std::unique_ptr<archicad::ArchicadConnection> connection_;
};

// A transport answering each command with the result in the table.
inline std::shared_ptr<KeyedTransport> keyed(const std::map<std::string, Json>& results) {
  auto transport = std::make_shared<KeyedTransport>();
  for (const auto& [command, result] : results) transport->answer(command, result);
  return transport;
}

}  // namespace quembra::testing
