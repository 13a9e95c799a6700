// The agent's eight tools, the paragraph that tells the agent how to use them,
// and the server that offers them.
#pragma once

#include <string>
#include <vector>

#include "agent/protocol.hpp"

namespace quembra::agent {

std::vector<Tool> tools();
const std::string& instructions();

// The server named "Quembra", version "0.0.1", with the tools and instructions.
Server build();

}  // namespace quembra::agent
