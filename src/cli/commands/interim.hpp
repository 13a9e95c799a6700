// What the interim bodies of the commands whose work is not in this build yet
// share: they read their whole option set and make the checks this frame owns,
// then say so and end with code 2.
#pragma once

#include <optional>
#include <string_view>

#include "cli/parser.hpp"

namespace quembra::cli::commands {

// "The NAME command is not built into this orvant yet." and exit code 2.
[[noreturn]] void not_built(const ParsedCommand& parsed);

// The banner, then the prefix a naming command files its work under (none for
// the commands that create nothing), then the study day when it takes one.
void opening(const ParsedCommand& parsed, std::optional<std::string_view> default_prefix);

}  // namespace quembra::cli::commands
