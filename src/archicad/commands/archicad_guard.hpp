// The guard the Archicad set-up commands run their work under: a refusal from
// Archicad is printed as it stands, in red on standard error, and ends the
// command with code 2.
#pragma once

#include <functional>

namespace quembra::cli::commands {

void archicad_guarded(const std::function<void()>& work);

}  // namespace quembra::cli::commands
