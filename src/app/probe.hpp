// Reads from a running Archicad everything the window offers as a choice, so
// that nobody types a name the project does not have. Never raises for an
// Archicad failure: each question that fails becomes one problem line and the
// others are still asked.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/project_options.hpp"
#include "archicad/connection.hpp"

namespace quembra::app {

inline constexpr double READING_SECONDS = 60.0;

// The link's own names for what the agent shows and defaults to, so the agent
// reaches Archicad through the probe alone.
using archicad::DEFAULT_PORT;
using archicad::DEFAULT_TIMEOUT_SECONDS;
using archicad::Instance;
using archicad::port_range;

inline constexpr std::string_view TAPIR_MISSING_PROBLEM =
    "Archicad is running but the Quembra add-on is not installed, or is too old to carry Tapir's commands. The "
    "study cannot read or draw anything without it.";

// The running Archicads as (port, project); empty when the scan fails.
std::vector<archicad::Instance> running();

// What the project on `port` offers, over a connection with a 60 s time-out.
ProjectOptions options(int port, const std::string& host = archicad::DEFAULT_HOST);
// The same over a connection already made; `port` names it in the messages.
ProjectOptions options_over(archicad::ArchicadConnection& connection, int port);

// One Zone as the probe counts it.
struct CountedZone {
  std::optional<long long> layer_index;
  std::string name;
  std::string number;
  double area_m2 = 0.0;
  std::optional<std::string> category_guid;
  std::optional<long long> storey_index = std::nullopt;
};

struct ZoneReading {
  std::vector<std::string> zone_layers;  // sorted
  std::vector<ZoneKind> zone_kinds;      // by layer, larger area first, then label
};

// One ZoneKind per (layer, label) of the Zones that sit on a named layer.
ZoneReading zones_by_layer(const std::vector<CountedZone>& zones, const std::map<long long, std::string>& layer_names,
                           const std::map<std::string, std::string>& categories);

// The storey members from GetStories' rows: indices, named storeys by level, top level.
struct StoreyReading {
  std::vector<int> storeys;
  std::vector<std::pair<std::string, int>> storey_indices;
  std::optional<double> top_storey_m;
};
StoreyReading storeys_from(const nlohmann::ordered_json& rows);

}  // namespace quembra::app
