// The failures of talking to Archicad: one family, each message whole and ready
// to print.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace quembra::archicad {

class ArchicadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Nothing answers on the port.
class ArchicadNotRunningError : public ArchicadError {
 public:
  using ArchicadError::ArchicadError;
};

// The request went out and no answer came back: a time-out, a broken
// connection, a stop. Archicad may well have acted on it, so it is never a
// refusal to try again in another form.
class NoAnswerError : public ArchicadError {
 public:
  using ArchicadError::ArchicadError;
};

// An add-on command answered without an add-on response, or the add-on is too old or unreadable.
class TapirUnavailableError : public ArchicadError {
 public:
  using ArchicadError::ArchicadError;
};

// Archicad or the add-on received the request and refused it. `code` is the
// error code as given (any JSON value), none when none was given; `answer` is
// the add-on's response as received, none for a refusal by Archicad itself.
class CommandFailedError : public ArchicadError {
 public:
  CommandFailedError(const std::string& message, std::optional<nlohmann::ordered_json> code,
                     std::optional<nlohmann::ordered_json> answer = std::nullopt)
      : ArchicadError(message), code_(std::move(code)), answer_(std::move(answer)) {}
  const std::optional<nlohmann::ordered_json>& code() const { return code_; }
  const std::optional<nlohmann::ordered_json>& answer() const { return answer_; }

 private:
  std::optional<nlohmann::ordered_json> code_;
  std::optional<nlohmann::ordered_json> answer_;
};

// ChangeWindow answered success and the database read back has not moved: the
// reads that follow would describe the window left standing.
class WindowNotMovedError : public ArchicadError {
 public:
  using ArchicadError::ArchicadError;
};

// The live project and its export disagree about the site.
class GeoreferencingMismatchError : public ArchicadError {
 public:
  using ArchicadError::ArchicadError;
};

}  // namespace quembra::archicad
