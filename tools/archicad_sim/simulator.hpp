// An Archicad stand-in: a project in memory answering Archicad's JSON API, the
// Tapir command set and the Quembra add-on's commands, with every request and
// answer checked against the command schemas. Usable in-process (`handle`) or
// behind the HTTP server of archicad-sim.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quembra::archicad_sim {

using Json = nlohmann::ordered_json;

// A fixture, a schema file or a sandbox the simulator cannot start with.
class SimulatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Reply {
  int status = 200;  // 0: the instance ended and closed the connection without answering
  std::string body;
  std::string content_type = "application/json";
};

struct SimulatorOptions {
  std::filesystem::path fixture;          // empty: the default project
  std::filesystem::path sandbox{};        // empty: a fresh temporary folder
  std::filesystem::path tapir_schemas{};  // empty: the published Tapir schemas found at build time
  std::filesystem::path own_schemas{};    // empty: the schemas shipped with the simulator
};

// Where the built-in defaults live (set at build time).
std::filesystem::path default_fixture_path();
std::filesystem::path default_tapir_schemas();
std::filesystem::path default_own_schemas();

class Project;
class SchemaBook;

class Simulator {
 public:
  explicit Simulator(const SimulatorOptions& options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // One POST to "/": the request body in, the HTTP status and body out.
  Reply handle(std::string_view body);
  // The hooks under /__sim/: faults, state, log and a person's acts.
  Reply hook(std::string_view method, std::string_view path, std::string_view body);

  // True once the instance has ended (as Archicad does when its current database is deleted).
  bool ended() const;
  const std::filesystem::path& sandbox() const { return sandbox_; }
  // Every request and answer so far, with schema findings.
  Json log() const;
  // Findings on answers this simulator gave: each one is a simulator bug.
  std::vector<std::string> answer_findings() const;
  // Every finding, on requests and answers.
  std::vector<std::string> findings() const;

 private:
  struct Outcome;
  Outcome dispatch(const Json& request);
  Outcome run_add_on(const Json& request, const Json& parameters);
  void record(const Json& request, const Outcome& outcome);

  mutable std::mutex mutex_;
  std::filesystem::path sandbox_;
  std::unique_ptr<SchemaBook> schemas_;
  std::unique_ptr<Project> project_;
  Json faults_ = Json::object();
  Json log_ = Json::array();
  bool ended_ = false;
};

}  // namespace quembra::archicad_sim
