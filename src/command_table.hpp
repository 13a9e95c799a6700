// The registry's rows, in registry order (the help lists the visible commands
// in this order). Row NAME is the file NAME.cpp in the commands/ folder of the
// subsystem that owns the command, which defines `Command NAME_command()` with
// its options, defaults and body side by side. A row without its file fails the
// link; a file without its row fails the build, since every commands/ source is
// compiled with a definition lacking its declaration here (-Wmissing-declarations)
// and an unused body (-Wunused-function) as errors.
#pragma once

#include "cli/parser.hpp"
#include "cli/registry.hpp"

#define QUEMBRA_COMMAND_ROWS(ROW) \
  ROW(info)                       \
  ROW(rulesets)                   \
  ROW(run)                        \
  ROW(massing)                    \
  ROW(locate)                     \
  ROW(archicad_ports)             \
  ROW(archicad_info)              \
  ROW(init_properties)            \
  ROW(archicad_rooms)             \
  ROW(archicad_objects)           \
  ROW(archicad_report)            \
  ROW(archicad_probe)             \
  ROW(archicad_selftest)          \
  ROW(archicad_run)               \
  ROW(shadows)                    \
  ROW(sun_views)                  \
  ROW(shadow_plans)               \
  ROW(site)                       \
  ROW(yield)                      \
  ROW(mcp)

namespace quembra::cli::commands {

#define QUEMBRA_DECLARE_COMMAND(name) Command name##_command();
QUEMBRA_COMMAND_ROWS(QUEMBRA_DECLARE_COMMAND)
#undef QUEMBRA_DECLARE_COMMAND

}  // namespace quembra::cli::commands
