/*
 * Runs the given work and turns an ArchicadError into a printed message and an ExitRequest; other
 * exceptions pass through.
 */
#include "archicad/commands/archicad_guard.hpp"

#include "archicad/errors.hpp"
#include "cli/frame.hpp"
#include "cli/printer.hpp"

namespace quembra::cli::commands {

void archicad_guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const archicad::ArchicadError& e) {
    printer().error(e.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }
}

}  // namespace quembra::cli::commands
