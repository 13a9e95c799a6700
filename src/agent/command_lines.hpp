// The study tools' command lines, built from arguments their model has validated
// (every field present, defaults filled in). The same option vocabulary as the
// command registry; one command line per call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "agent/protocol.hpp"

namespace quembra::agent {

// Each throws InvalidArgumentsError for a day or a legend row it cannot send.
std::vector<std::string> site_argv(const Json& arguments);
std::vector<std::string> shadow_argv(const Json& arguments);
std::vector<std::string> shadow_plans_argv(const Json& arguments);
std::vector<std::string> sun_views_argv(const Json& arguments);

}  // namespace quembra::agent
