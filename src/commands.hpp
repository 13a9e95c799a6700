// Where the registry's commands find their bodies.
#pragma once

#include <string_view>

#include "parser.hpp"

namespace quembra {

// A body ends with exit code 0 by returning, early by throwing ExitRequest,
// and with a usage error by throwing UsageError against the option at fault.
using CommandBody = void (*)(const ParsedCommand&);

// The body of a command of the registry, by its name.
CommandBody body_for(std::string_view command_name);

}  // namespace quembra
