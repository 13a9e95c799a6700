// The two listing tools: the running Archicads, and what one open project offers,
// read the way the window's Refresh reads them.
#pragma once

#include <string>
#include <vector>

#include "agent/protocol.hpp"
#include "archicad/connection.hpp"

namespace quembra::agent {

Tool archicad_instances_tool();

// The answers, apart from the reading, so they are testable without Archicad.
ToolResult instances_result(const std::vector<archicad::Instance>& instances);

}  // namespace quembra::agent
