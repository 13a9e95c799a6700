// The one way an agent tool runs the command line: as a child run of this same
// executable, each line said to the client as it comes, stopped through the
// call's stop hook, answered with the last lines and the exit code.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/protocol.hpp"

namespace quembra::agent {

// The last lines of a run given back in the answer.
inline constexpr std::size_t TAIL_LINES = 120;

// Blocks until the child ends. `program` is for tests.
ToolResult run_command(const std::vector<std::string>& argv, Call& call);
ToolResult run_command(const std::vector<std::string>& argv, Call& call, const std::filesystem::path& program);

}  // namespace quembra::agent
