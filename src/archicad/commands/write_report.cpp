#include "archicad/commands/write_report.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "archicad/write_access.hpp"

namespace quembra::archicad {

void report_write(archicad::ArchicadConnection& connection, const archicad::WriteReport& report, cli::Printer& out) {
  out.line(report.describe(), {report.complete() ? cli::Colour::green : cli::Colour::red, true});
  if (report.zones_refused().empty()) return;
  // An empty result is a missing classification, never a lock: those zones are
  // told apart before the access diagnosis looks for locks.
  const std::vector<std::string>& unavailable = report.zones_unavailable();
  std::vector<std::string> locked;
  for (const auto& zone : report.zones_refused())
    if (std::find(unavailable.begin(), unavailable.end(), zone) == unavailable.end()) locked.push_back(zone);
  if (const std::string text = archicad::diagnose_unavailable(connection, unavailable); !text.empty())
    out.warning(text);
  if (locked.empty()) return;
  if (const auto diagnosis = archicad::diagnose_write_access(connection, locked))
    if (const std::string text = diagnosis->describe(); !text.empty()) out.warning(text);
}

}  // namespace quembra::archicad
