// What a drawing step of a command has left to say once its work is done, and
// whether everything it drew landed. The step prints its progress as it goes;
// the command prints this last word and picks the exit code from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/printer.hpp"

namespace quembra::studies {

class StepReport {
 public:
  // Nothing was drawn, for this reason.
  static StepReport failure_of(std::string reason);
  // The drawer's own description, when there is one, and the warnings that follow it.
  explicit StepReport(bool complete, std::optional<std::string> description = std::nullopt,
                      std::vector<std::string> warnings = {})
      : complete_(complete), description_(std::move(description)), warnings_(std::move(warnings)) {}

  bool complete() const { return complete_ && !failed_; }
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  const std::optional<std::string>& description() const { return description_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  // The failure alone, else the description and the warnings, one per line.
  std::string describe() const;

 private:
  bool complete_;
  bool failed_ = false;
  std::string failure_;
  std::optional<std::string> description_;
  std::vector<std::string> warnings_;
};

// The failure red on standard error, else the description plain and each
// warning in yellow.
void say(const StepReport& report, cli::Printer& out = cli::printer());

}  // namespace quembra::studies
