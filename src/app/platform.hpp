// The operating system's side of child runs: creating a process on one pipe,
// signalling and reaping it, and what the machine calls itself. Everything else in the folder is portable; a Windows
// build supplies its own .cpp for this header (CreateProcess with CREATE_NO_WINDOW, TerminateProcess).
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace quembra::app::platform {

// One child process whose standard output and error share one pipe and whose
// standard input is the null device. Not copyable: one owner signals and reaps it.
class Child {
 public:
  // Starts `program` with `args` (after the program's own name) and exactly the
  // environment `env` ("NAME=value" entries). The answer is the child, or the
  // system's error text when it could not be created.
  static std::variant<Child, std::string> start(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                const std::vector<std::string>& env);

  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  ~Child();

  // Up to `size` bytes of output; 0 at the end of the output. Never throws.
  std::size_t read(char* buffer, std::size_t size);
  void close_output();
  // Blocks until the child has exited without reaping it, so its process id
  // stays reserved and a signal sent meanwhile cannot reach a stranger.
  void wait_exited();
  // Reaps the exited child: its exit status, or minus the signal that ended it.
  // Called once, after `wait_exited`.
  int reap();
  // Asks the system to end the child (SIGTERM) or ends it outright (SIGKILL).
  // Only for a child not yet reaped.
  void terminate();
  void kill();

 private:
  Child(long id, int output) : id_(id), output_(output) {}
  long id_ = -1;
  int output_ = -1;
};

// The running program's own executable.
std::filesystem::path own_executable();

// The process's environment as "NAME=value" entries, in its own order.
std::vector<std::string> current_environment();

// A reader that went away must not kill the process, nor the children it starts
// (they inherit the setting), before they restore what they changed.
void ignore_broken_pipes();

// Hands the file to the system's default application ("xdg-open" on PATH, "open"
// on macOS) without waiting; the opener is reaped in the background. False when
// it could not be started.
bool open_with_default_application(const std::filesystem::path& file);

// The calendar fields of `when` in the local time zone.
std::tm local_time(std::chrono::system_clock::time_point when);

// The runtime the program runs on, such as "glibc 2.36".
std::string runtime_text();

// The system, its release and its version as one text.
std::string platform_text();

}  // namespace quembra::app::platform
