#include "archicad/commands/archicad_connect.hpp"

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "archicad/databases.hpp"
#include "cli/frame.hpp"
#include "cli/stop_listener.hpp"

namespace quembra::archicad {

namespace {

constexpr cli::Style ADVICE_ON_STDERR{.colour = cli::Colour::yellow, .to_stderr = true};

archicad::ArchicadConnection checked(int port, double timeout_seconds) {
  auto transport = std::make_shared<archicad::HttpTransport>(archicad::DEFAULT_HOST, port, timeout_seconds);
  transport->watch_stop(cli::stop_requested, cli::check_stop);
  archicad::ArchicadConnection connection(transport);
  connection.require_tapir();
  return connection;
}

}  // namespace

std::optional<archicad::ArchicadConnection> the_only_archicad(int port_tried, double timeout_seconds,
                                                              cli::Printer& out) {
  std::vector<archicad::Instance> others;
  for (const auto& instance : archicad::find_instances()) {
    if (instance.port() != port_tried) others.push_back(instance);
  }
  // Never a choice between several: results must land in the project meant.
  if (others.size() != 1) return std::nullopt;
  out.warning(fmt::format("  nothing on port {}; using the one Archicad that is running -- {}", port_tried,
                          others.front().describe()));
  try {
    return checked(others.front().port(), timeout_seconds);
  } catch (const archicad::ArchicadError&) {
    return std::nullopt;
  }
}

archicad::ArchicadConnection connect(int port, double timeout_seconds, bool switch_database, cli::Printer& out) {
  std::optional<archicad::ArchicadConnection> connection;
  try {
    connection = checked(port, timeout_seconds);
  } catch (const archicad::ArchicadNotRunningError& unreachable) {
    connection = the_only_archicad(port, timeout_seconds, out);
    if (!connection) {
      out.error(unreachable.what());
      if (const std::string advice = archicad::where_archicad_actually_is(port); !advice.empty()) {
        out.line(advice, ADVICE_ON_STDERR);
      }
      throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
    }
  } catch (const archicad::ArchicadError& refused) {
    out.error(refused.what());
    throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
  }
  if (!switch_database) {
    try {
      archicad::note_front(*connection);
    } catch (const archicad::ArchicadError&) {
      // Unknown, so a layout in front is never taken for a spared one.
    }
  }
  if (switch_database) {
    try {
      if (const auto window = archicad::ensure_model_database(*connection)) {
        out.warning("  Archicad was showing a " + *window +
                    ", where the project has no Zones and no walls. Switched the current database back to a floor "
                    "plan.");
      }
    } catch (const archicad::WindowNotMovedError& stayed) {
      // Not a refusal but a move answered and never made: every read that
      // follows would describe the sheet left current as the project.
      out.error(stayed.what());
      throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
    } catch (const archicad::ArchicadError&) {
      // A switch that did not happen; the reads that follow say what they find.
    }
  }
  return std::move(*connection);
}

archicad::ArchicadConnection connect(const cli::ParsedCommand& parsed, bool switch_database, cli::Printer& out) {
  return connect(static_cast<int>(*parsed.whole("--port")), *parsed.real("--timeout"), switch_database, out);
}

}  // namespace quembra::archicad
