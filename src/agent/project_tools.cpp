#include "agent/project_tools.hpp"

#include "agent/arguments.hpp"
#include "core/text.hpp"

namespace quembra::agent {

ToolResult instances_result(const std::vector<archicad::Instance>& instances) {
  Json listed = Json::array();
  std::vector<std::string> lines;
  for (const archicad::Instance& instance : instances) {
    Json entry = Json::object();
    entry["port"] = instance.port();
    entry["project"] = instance.project();
    listed.push_back(std::move(entry));
    lines.push_back("port " + std::to_string(instance.port()) + ": " +
                    (instance.project().empty() ? std::string{"(no project open)"} : instance.project()));
  }
  Json out = Json::object();
  out["instances"] = std::move(listed);
  if (instances.empty()) {
    const std::vector<int> ports = archicad::port_range();
    return ToolResult{"No Archicad is answering on any port (" + std::to_string(ports.front()) + " to " +
                          std::to_string(ports.back()) +
                          "). Check that it is running with a project open, and that the JSON interface is on in "
                          "Options > Work Environment > Model Compare and JSON Interface.",
                      std::move(out)};
  }
  return ToolResult{core::join(lines, "\n"), std::move(out)};
}

Tool archicad_instances_tool() {
  return Tool{"archicad_instances",
              "Every Archicad running on this machine, with the project each has open and the port to reach it on. "
              "Run this first.",
              no_arguments().schema(),
              [](const Json& arguments, Call&) {
                no_arguments().validated(arguments);
                return instances_result(archicad::find_instances());
              },
              "Running Archicads", true};
}

}  // namespace quembra::agent
