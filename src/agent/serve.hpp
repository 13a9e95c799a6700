// The agent server on the process's own standard streams.
#pragma once

#include <functional>

#include "agent/protocol.hpp"

namespace quembra::agent {

struct Served {
  Server::Ending ending;
  // Tool threads still running when serving ended: the process must then end
  // without running its static destructors under them.
  std::size_t left_running;
};

// Serves the client on standard input and output until the input ends or
// `stop_requested` says so. The protocol gets its own copy of descriptor 1
// (closed in children); descriptor 1 itself is pointed at standard error, so
// nothing printed by accident can break a protocol line.
Served serve(const std::function<bool()>& stop_requested);

// The mcp command's work: serves until the input ends or a stop comes. Standard
// output carries the protocol, so nothing of the command's own goes there; a
// stop (signal or stop file) ends serving as the end of input does, and is then
// reported as aborted by the frame.
void serve_command_line();

}  // namespace quembra::agent
