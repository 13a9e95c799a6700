// Runs the built orvant as a child process, the way the window and the agent do,
// with its standard output and error on pipes or on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quembra::testing {

// The first line every orvant command prints.
inline const std::string BANNER_LINE = "orvant 0.0.1  --  PROTOTYPE -- NOT VALIDATED FOR SUBMISSION";

struct Finished {
  int code = -1;    // exit code, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it, if any
  std::string out;  // standard output (on a terminal: everything)
  std::string err;  // standard error (empty on a terminal)
};

// The test process's environment with these entries changed; an entry whose
// value is nullopt is removed.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

Finished run_orvant(const std::vector<std::string>& arguments, const EnvChanges& env = {});

// The same with the child's address space capped, so an allocation past the
// cap fails in the child instead of the machine running out.
Finished run_orvant_limited(const std::vector<std::string>& arguments, std::uint64_t address_space_bytes,
                            const EnvChanges& env = {});

// How long a test waits for a child to reach a state: generous, since a loaded
// machine can take seconds to start a process; a wait ends as soon as the state holds.
inline constexpr std::chrono::seconds PATIENCE{30};

// Polls the condition until it holds or the patience runs out; says which.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = PATIENCE);

// On a pseudo-terminal: standard output and error both go to it.
Finished run_orvant_on_terminal(const std::vector<std::string>& arguments, const EnvChanges& env = {});

// A running child whose standard output pipe holds only one page, so that a
// long help text blocks it mid-write until the test drains the pipe.
class HeldChild {
 public:
  HeldChild(const std::vector<std::string>& arguments, const EnvChanges& env);
  ~HeldChild();
  pid_t pid() const { return pid_; }
  // Thread names of the child, read from /proc.
  std::vector<std::string> thread_names() const;
  bool has_thread(const std::string& name) const;
  // True once the child has written something to standard output (not consumed).
  bool wrote_output() const;
  // Closes the test's end of the child's standard output, as a reader that went away.
  void close_output();
  // Drains both pipes until the child ends and reaps it.
  Finished finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = false;
};

}  // namespace quembra::testing
