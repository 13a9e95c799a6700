// The two listing tools: the running Archicads, and what one open project offers,
// read the way the window's Refresh reads them.
#pragma once

#include <string>
#include <vector>

#include "agent/protocol.hpp"
#include "app/probe.hpp"

namespace quembra::agent {

Tool archicad_instances_tool();
Tool project_options_tool();

// The answers, apart from the reading, so they are testable without Archicad.
ToolResult instances_result(const std::vector<app::Instance>& instances);
ToolResult project_options_result(const app::ProjectOptions& options, int port);

}  // namespace quembra::agent
