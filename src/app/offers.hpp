// What the window offers from the project read: every list filled from the
// probe, a choice already made kept when the project has it, a name the project
// lacks dropped and said, and an empty choice filled with the likeliest name by
// an office's usual naming. Pure: the settings and the probe in, the new
// settings and everything the window shows out.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/project_options.hpp"
#include "app/settings.hpp"
#include "archicad/connection.hpp"

namespace quembra::app {

inline constexpr auto SKIN_WORDS = std::to_array<std::string_view>(
    {"Wall.External", "Floor.", "Balustrade", "Screens"});

inline constexpr std::string_view NO_ARCHICAD = "no Archicad answering. Open a project, then Refresh.";
inline constexpr std::string_view READING = "reading the project ...";
inline constexpr std::string_view ADD_ON_MISSING_STATUS =
    "Archicad is running but the Quembra add-on is not installed, or is too old to carry Tapir's commands, and "
    "nothing here works without it. Install the current QuembraAddOn_AC26_Win.apx, restart Archicad, then press "
    "Refresh.";
inline constexpr std::string_view ALARM_COLOUR = "#a33";

enum class Connection { connected, disconnected };

// The picker's status line: its text, its state icon, and red when something is wrong.
struct StatusLine {
  std::string text;
  Connection state = Connection::disconnected;
  bool alarm = false;
  bool operator==(const StatusLine&) const = default;
};

struct Offered {
  Settings settings;
  std::map<std::string, std::vector<std::string>, std::less<>> choices;  // field key -> values offered
  std::map<std::string, std::string, std::less<>> hints;                 // names field key -> the line under it
  std::vector<std::string> lines;                                        // written to the note and transcript
  StatusLine status;
  bool run_enabled = true;
};

// "{project}  ·  port {port}", one per running Archicad, in scan order.
std::vector<std::string> picker_entries(std::span<const archicad::Instance> running);

// The picker after a scan: its entries, the port read next (the one picked
// when it is still running, else the first), and the status line meanwhile.
struct Refreshed {
  std::vector<std::string> entries;
  std::optional<int> port;  // none: no Archicad answering, and the last probe is forgotten
  StatusLine status;
};
Refreshed refreshed(std::span<const archicad::Instance> running, std::optional<int> picked);

// The solar layer prefix: `layer_prefix` trimmed, or the tool's own default.
std::string solar_prefix(const Settings& settings);

Offered offer(const Settings& settings, const ProjectOptions& project, std::string_view prefix);

// The zone names offered again after a zone layer is chosen: the settings, and
// the hints and lines that come with them.
Offered offer_zone_names(const Settings& settings, const ProjectOptions& project);

// The wanted names split into (kept, lost): kept spelled as `offered` spells
// them, matched after collapsing whitespace and folding case; lost as given.
std::pair<std::vector<std::string>, std::vector<std::string>> as_the_project_spells_them(
    std::span<const std::string> wanted, std::span<const std::string> offered);

}  // namespace quembra::app
