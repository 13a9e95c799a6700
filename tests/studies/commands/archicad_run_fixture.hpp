// The fixture of the archicad-run process tests: the built orvant against an
// archicad-sim process on a free port, its exports in the stand-in's sandbox.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "sim_command.hpp"

namespace quembra::testing {

inline const std::string RESULTS_LAYER = "14 | Solar Analysis.Results";
// The layout name that results from the default prefix "14 |"; the tests also spell it out in the
// messages they expect.
inline const std::string SUMMARY = "14 | Orvant Summary";

inline bool holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The default project with its worksheet renamed as the series' own.
inline void series_worksheet(Json& f) {
  // The name stands in two places, the database list and the navigator tree, and both have to
  // change for the project to stay consistent.
  for (auto& d : f["databases"])
    if (d["name"] == "Site notes") d["name"] = "14 | Sun series";
  // A std::function rather than auto, because the lambda calls itself through the captured name.
  std::function<void(Json&)> rename = [&](Json& n) {
    if (n.value("name", "") == "Site notes") n["name"] = "14 | Sun series";
    if (n.contains("children"))
      for (auto& c : n["children"]) rename(c);
  };
  rename(f["navigator"]["ProjectMap"]);
}

// Runs orvant as a separate process against the simulator and reads the outcome from the
// simulator's project and log. start() has to come first, since the other helpers take the port
// and sandbox from sim_.
class ArchicadRun : public SimCommand {
 protected:
  void start(const std::function<void(Json&)>& change = nullptr) { start_sim(change); }
  // The exports go to the system's temporary folder, which is the stand-in's sandbox here.
  EnvChanges env() const { return {{"TMPDIR", sim_->sandbox().string()}}; }
  // Takes the arguments by value and puts the fixed ones in front: {"--draw"} becomes archicad-run
  // -z Australia/Sydney --port N --draw.
  std::vector<std::string> line(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(),
                     {"archicad-run", "-z", "Australia/Sydney", "--port", std::to_string(sim_->port())});
    return arguments;
  }
  Finished run(const std::vector<std::string>& arguments) const { return run_orvant(line(arguments), env()); }
  void init_properties() const {
    const Finished done = run_orvant({"init-properties", "--port", std::to_string(sim_->port())});
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(done.code, 0) << done.out << done.err;
  }
  // Counts over the whole log, so a test interested in one run has to allow for commands from runs
  // before it.
  int sent(const std::string& command) const {
    int n = 0;
    for (const auto& entry : entries()) n += entry["command"] == command;
    return n;
  }
  void faults(const std::string& body) const { sim_->post(body, "/__sim/faults"); }
  // Looks at the top level of the sandbox only. It finds the run's leftovers because env() makes
  // that folder the run's TMPDIR.
  std::vector<std::filesystem::path> scratch_left() const {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(sim_->sandbox()))
      if (entry.path().filename().string().starts_with("orvant-")) out.push_back(entry.path());
    return out;
  }
  // Searches depth first and returns the first match, or null. Name and type must both fit, so a
  // subset of the same name is searched, not returned. The pointer is valid only as long as the
  // tree passed in.
  static const Json* layout_named(const Json& node, const std::string& name) {
    if (node.value("name", "") == name && node.value("type", "") == "LayoutItem") return &node;
    if (!node.contains("children")) return nullptr;
    for (const auto& c : node["children"])
      if (const Json* hit = layout_named(c, name)) return hit;
    return nullptr;
  }
  // Returns copies, so the result may outlive the project; an element without a database counts as
  // having an empty one.
  static std::vector<Json> in_database(const Json& project, const std::string& db, const std::string& type) {
    std::vector<Json> out;
    for (const auto& e : project["elements"])
      if (e["type"] == type && e.value("database", "") == db) out.push_back(e);
    return out;
  }
  // Keyed by name: of two layers with the same name, the later one in the list is kept.
  static std::map<std::string, bool> hidden_by_name(const Json& project) {
    std::map<std::string, bool> out;
    for (const auto& l : project["layers"]) out[l["name"].get<std::string>()] = l["isHidden"].get<bool>();
    return out;
  }
};

}  // namespace quembra::testing
