// Interim: the add-on check on the port asked, refusing in red with code 2.
#include "cli/archicad_connect.hpp"

#include <memory>

#include "archicad/http_transport.hpp"
#include "cli/frame.hpp"

namespace quembra::cli {

// The add-on check runs before the connection is handed out, so a caller that receives one knows
// the check passed.
archicad::ArchicadConnection connect(int port, double timeout_seconds, bool, Printer& out) {
  archicad::ArchicadConnection connection(std::make_shared<archicad::HttpTransport>(archicad::DEFAULT_HOST, port, timeout_seconds));
  try {
    connection.require_tapir();
  } catch (const archicad::ArchicadError& e) {
    // Printed before the throw, because the ExitRequest is given only the exit code and not the
    // message.
    out.error(e.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  return connection;
}

// Fills in the default port and timeout for options not given, then leaves the check to the
// overload above.
archicad::ArchicadConnection connect(const ParsedCommand& parsed, bool switch_database, Printer& out) {
  return connect(static_cast<int>(parsed.whole("--port").value_or(archicad::DEFAULT_PORT)),
                 parsed.real("--timeout").value_or(archicad::DEFAULT_TIMEOUT_SECONDS), switch_database, out);
}

}  // namespace quembra::cli
