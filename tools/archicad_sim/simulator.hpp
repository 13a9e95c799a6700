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
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// The largest request body taken; a larger one gets the outer error.
inline constexpr std::size_t MAX_BODY_BYTES = 64u << 20;
// The stand-in's own code for refusing a request a real Archicad would not survive.
inline constexpr long long FATAL_REQUEST_CODE = 9001;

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
  // The answer to a POST whose body of `bytes` bytes is over MAX_BODY_BYTES and was not read.
  Reply oversized(std::size_t bytes);
  // The hooks under /__sim/: faults, state, log and a person's acts.
  Reply hook(std::string_view method, std::string_view path, std::string_view body);

  // True once a request came that a real Archicad would not have survived (deleting
  // the item of its current database); each such request was refused and is listed
  // under "fatal" in /__sim/state.
  bool ended() const;
  const std::filesystem::path& sandbox() const { return sandbox_; }
  // Every request and answer since the log was last cleared, with schema findings.
  Json log() const;
  // Findings on answers this simulator gave since the start: each one is a simulator bug.
  std::vector<std::string> answer_findings() const;
  // Every finding since the start, on requests and answers.
  std::vector<std::string> findings() const;

 private:
  struct Outcome;
  Outcome dispatch(const Json& request);
  void set_project_faults(const std::string& command);
  bool answered_by_fault(Outcome& out);
  Outcome run_archicad(const std::string& name, const Json& parameters, Outcome out);
  Outcome run_add_on(const Json& request, const Json& parameters);
  struct AddOn;
  AddOn addressed(const Json& parameters);
  bool answered_before_acting(Outcome& out, const AddOn& add_on);
  Outcome performed(Outcome out, const AddOn& add_on);
  void record(const Json& request, const Outcome& outcome);
  Reply faults_hook(std::string_view method, const Json& input);
  Reply act_hook(const Json& input);

  mutable std::mutex mutex_;
  std::filesystem::path sandbox_;
  std::unique_ptr<SchemaBook> schemas_;
  std::unique_ptr<Project> project_;
  Json faults_ = Json::object();
  Json log_ = Json::array();
  Json findings_ = Json::array();  // since the start, whatever the log was cleared of
  long long served_ = 0;           // requests answered since the start: the log's sequence numbers
  Json fatal_ = Json::array();
};

}  // namespace quembra::archicad_sim
