#include "archicad/commands/write_report.hpp"

#include "archicad/write_access.hpp"

namespace quembra::cli {

void report_write(archicad::ArchicadConnection& connection, const archicad::WriteReport& report, Printer& out) {
  out.line(report.describe(), {report.complete() ? Colour::green : Colour::red, true});
  if (report.zones_refused().empty()) return;
  if (const auto diagnosis = archicad::diagnose_write_access(connection, report.zones_refused()))
    if (const std::string text = diagnosis->describe(); !text.empty()) out.warning(text);
}

}  // namespace quembra::cli
