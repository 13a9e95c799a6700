/*
 * Passes the command line and two entry functions to main_entry, whose result becomes the exit
 * status.
 */
#include "agent/serve.hpp"
#include "app/window/launch.hpp"
#include "cli/entry.hpp"

int main(int argc, char** argv) {
  return quembra::cli::main_entry(argc, argv, {&quembra::app::window::launch, &quembra::agent::serve_command_line});
}
