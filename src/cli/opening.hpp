// The opening a command shares with the frame: the banner, the run's prefix
// and the study day, each checked before any work.
#pragma once

#include <optional>
#include <string_view>

#include "cli/parser.hpp"

namespace quembra::cli::commands {

// The banner, then the prefix a naming command files its work under (none for
// the commands that create nothing), then the study day when it takes one.
void opening(const ParsedCommand& parsed, std::optional<std::string_view> default_prefix);

}  // namespace quembra::cli::commands
