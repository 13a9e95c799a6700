// The command-line frame's constants and the two ways a command ends early:
// an exit request with its code, and a usage error raised against one option.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quembra::cli {

// Exit codes of every command.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_STEP_FAILED = 1;  // also: uncaught failures and stopped runs
inline constexpr int EXIT_BAD_INPUT = 2;    // also: usage errors, Archicad refusing
inline constexpr int EXIT_PARTIAL = 3;      // archicad-run landed only in part

// The fixed prefixes of the failures a command catches and reports with code 2.
inline constexpr std::string_view GEOREFERENCING_PREFIX = "Georeferencing error: ";
inline constexpr std::string_view SCENE_SETTING_PREFIX = "Scene setting error: ";
inline constexpr std::string_view RULESET_PREFIX = "Ruleset error: ";

// Ends the command with the given code; whatever had to be said is said already.
class ExitRequest : public std::exception {
 public:
  explicit ExitRequest(int code) : code_(code) {}
  int code() const noexcept { return code_; }
  const char* what() const noexcept override { return "exit requested"; }

 private:
  int code_;
};

// A value the command line cannot use, named by its option (empty for the
// command line as a whole); exit code 2.
class UsageError : public std::runtime_error {
 public:
  UsageError(std::string option, const std::string& message)
      : std::runtime_error(message), option_(std::move(option)) {}
  const std::string& option() const noexcept { return option_; }

 private:
  std::string option_;
};

}  // namespace quembra::cli
