/*
 * Builds a failed step's report and puts any report into words, as one text or as printed lines; a
 * failure silences the rest.
 */
#include "studies/commands/step_report.hpp"

namespace quembra::studies {

StepReport StepReport::failure_of(std::string reason) {
  StepReport report(false);
  report.failed_ = true;
  report.failure_ = std::move(reason);
  return report;
}

std::string StepReport::describe() const {
  if (failed_) return failure_;
  std::string text = description_.value_or("");
  for (const std::string& warning : warnings_) {
    // Without a description the first warning starts the text, with no break before it.
    if (!text.empty()) text += '\n';
    text += warning;
  }
  return text;
}

void say(const StepReport& report, cli::Printer& out) {
  if (report.failed()) {
    out.error(report.failure());
    return;
  }
  if (report.description()) out.line(*report.description());
  for (const std::string& warning : report.warnings()) out.warning(warning);
}

}  // namespace quembra::studies
