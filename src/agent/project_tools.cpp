/*
 * Answers the two listing tools, each in two forms: lines of text to read and a JSON object with
 * the same findings. A tool's callback validates its arguments, asks the app layer for the running
 * instances or one project's options, and passes what it gets to the matching result function.
 * Those functions only format what they are handed. A project that cannot be reached gives an
 * error result with text alone, while single lists that could not be read are reported beside the
 * rest.
 */
#include "agent/project_tools.hpp"

#include "agent/arguments.hpp"
#include "core/text.hpp"

namespace quembra::agent {

namespace {

// A missing number becomes null, so its key stays in the object and can be told apart from a real
// 0.
Json optional_number(const std::optional<double>& value) { return value ? Json(*value) : Json{}; }

// The full record behind the text answer. Empty lists stay as empty arrays here, where the text
// drops their line.
Json structured(const app::ProjectOptions& options) {
  Json kinds = Json::array();
  for (const app::ZoneKind& kind : options.zone_kinds()) {
    Json entry = Json::object();
    entry["layer"] = kind.layer();
    entry["label"] = kind.label();
    entry["count"] = kind.count();
    entry["area_m2"] = kind.area_m2();
    entry["category"] = kind.category();
    kinds.push_back(std::move(entry));
  }
  Json storey_pairs = Json::array();
  // Each storey is its own two-item array, such as ["Ground", 0], so the order of storey_indices()
  // is kept and a name is never used as a key.
  for (const auto& [name, index] : options.storey_indices()) storey_pairs.push_back(Json::array({name, index}));
  Json out = Json::object();
  out["project"] = options.project();
  out["layers"] = options.layers();
  out["zone_layers"] = options.zone_layers();
  out["zone_kinds"] = std::move(kinds);
  out["combinations"] = options.combinations();
  out["masters"] = options.masters();
  out["subsets"] = options.subsets();
  out["pen_sets"] = options.pen_sets();
  out["overrides"] = options.overrides();
  out["storeys"] = options.storeys();
  out["storey_indices"] = std::move(storey_pairs);
  out["storey_names"] = options.storey_names();
  out["top_storey_m"] = optional_number(options.top_storey_m());
  out["latitude"] = optional_number(options.latitude());
  out["longitude"] = optional_number(options.longitude());
  out["north_radians"] = options.north_radians();
  out["tapir"] = options.tapir();
  out["tapir_missing"] = options.tapir_missing();
  out["problems"] = options.problems();
  return out;
}

// Adds nothing for an empty list. Otherwise the count comes before the names: two pen sets A and B
// give "pen sets (2): A; B".
void list_line(std::vector<std::string>& lines, const std::string& title, const std::vector<std::string>& names) {
  if (names.empty()) return;
  lines.push_back(title + " (" + std::to_string(names.size()) + "): " + core::join(names, "; "));
}

}  // namespace

ToolResult instances_result(const std::vector<app::Instance>& instances) {
  Json listed = Json::array();
  std::vector<std::string> lines;
  for (const app::Instance& instance : instances) {
    Json entry = Json::object();
    entry["port"] = instance.port();
    entry["project"] = instance.project();
    listed.push_back(std::move(entry));
    // The placeholder is for the text only; the JSON entry keeps the empty project name.
    lines.push_back("port " + std::to_string(instance.port()) + ": " +
                    (instance.project().empty() ? std::string{"(no project open)"} : instance.project()));
  }
  Json out = Json::object();
  out["instances"] = std::move(listed);
  // Finding none is an ordinary answer, not a failure: the JSON still holds an empty "instances"
  // array, and the text names the first and last port of the range and what to check.
  if (instances.empty()) {
    const std::vector<int> ports = app::port_range();
    return ToolResult{"No Archicad is answering on any port (" + std::to_string(ports.front()) + " to " +
                          std::to_string(ports.back()) +
                          "). Check that it is running with a project open, and that the JSON interface is on in "
                          "Options > Work Environment > Model Compare and JSON Interface.",
                      std::move(out)};
  }
  return ToolResult{core::join(lines, "\n"), std::move(out)};
}

ToolResult project_options_result(const app::ProjectOptions& options, int port) {
  // Tested before anything else, since the remaining lines describe a project that was read. With
  // no recorded problems the text for port 19723 is "Nothing answered on port 19723: no project".
  // No JSON is attached, and the result is flagged as an error.
  if (!options.reachable()) {
    const std::string why = options.problems().empty() ? std::string{"no project"}
                                                       : core::join(options.problems(), "; ");
    return ToolResult{"Nothing answered on port " + std::to_string(port) + ": " + why, std::nullopt, true};
  }
  std::vector<std::string> lines{"project: " + options.project()};
  if (!options.tapir().empty()) lines.push_back("add-on: " + options.tapir());
  // Both coordinates are needed for the line; with only one the text says the location is not set,
  // while the JSON still carries the one that is known.
  if (options.latitude() && options.longitude())
    lines.push_back("location: " + core::fixed(*options.latitude(), 5) + ", " + core::fixed(*options.longitude(), 5));
  else lines.push_back("location: not set (Options > Project Preferences > Project Location)");
  list_line(lines, "layers", options.layers());
  list_line(lines, "layers carrying zones", options.zone_layers());
  // Not done by list_line, because each entry joins the kind's description with the layer it lies
  // on.
  if (!options.zone_kinds().empty()) {
    std::vector<std::string> kinds;
    for (const app::ZoneKind& kind : options.zone_kinds()) kinds.push_back(kind.described() + " on " + kind.layer());
    lines.push_back("zones by name: " + core::join(kinds, "; "));
  }
  list_line(lines, "layer combinations", options.combinations());
  list_line(lines, "master layouts", options.masters());
  list_line(lines, "layout subsets", options.subsets());
  list_line(lines, "pen sets", options.pen_sets());
  list_line(lines, "graphic overrides", options.overrides());
  list_line(lines, "storeys, bottom to top", options.storey_names());
  // A problem on a reachable project does not fail the call. Each gets its own line after the
  // lists, so the reader can tell a list that could not be read from one that is empty.
  for (const std::string& problem : options.problems()) lines.push_back("could not read: " + problem);
  return ToolResult{core::join(lines, "\n"), structured(options)};
}

Tool archicad_instances_tool() {
  return Tool{"archicad_instances",
              "Every Archicad running on this machine, with the project each has open and the port to reach it on. "
              "Run this first.",
              no_arguments().schema(),
              [](const Json& arguments, Call&) {
                // Called for its check alone: the returned object is dropped, and an undeclared
                // field throws InvalidArgumentsError, which the server answers as invalid
                // parameters instead of a tool result.
                no_arguments().validated(arguments);
                return instances_result(app::running());
              },
              "Running Archicads",
              true};
}

Tool project_options_tool() {
  return Tool{"project_options",
              "What the open project offers, read from it: its layers, the layers that carry zones and what the "
              "zones are called, layer combinations, master layouts, layout subsets, pen sets, graphic overrides, "
              "storeys and location. The studies take these names exactly as spelled here.",
              project_arguments().schema(),
              [](const Json& arguments, Call&) {
                // Kept at 64 bits until the range is checked. Narrowed to a 32-bit int first,
                // 4294967297 would turn into port 1 and another project could be read.
                const auto port = project_arguments().validated(arguments).at("port").get<std::int64_t>();
                // A port out of range, such as 70000, is answered as a failed tool result without
                // trying to reach anything. The wording starts like the one for a silent port, so
                // both cases read alike.
                if (port < 1 || port > 65535)
                  return ToolResult{"Nothing answered on port " + std::to_string(port) +
                                        ": a port is a whole number from 1 to 65535",
                                    std::nullopt, true};
                return project_options_result(app::options(static_cast<int>(port)), static_cast<int>(port));
              },
              "The project's options",
              true};
}

}  // namespace quembra::agent
