// How the window and the agent run a study: as a child of this same executable in
// its command-line face, its output streamed line by line, stopped by asking first
// (a stop file the child watches, so it restores the project's layers on the way
// out) and forcing only when it does not listen.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quembra::app {

// The wait after asking before terminating, and again before killing.
inline constexpr double GRACE_SECONDS = 20.0;
// Tests shorten every wait of a stop by this factor, a number in (0, 1].
inline constexpr std::string_view TIME_SCALE_VAR = "ORVANT_TEST_TIME_SCALE";
inline constexpr std::string_view SCRATCH_PREFIX = "orvant-run-";
inline constexpr std::string_view STOP_FILE_NAME = "stop";
inline constexpr std::string_view STOPPED_LINE = "stopped.";

// ORVANT_TEST_TIME_SCALE when it reads as a number in (0, 1], else 1.
double time_scale();
// GRACE_SECONDS times the time scale.
double default_grace_seconds();

// The program's own executable, as a one-element list.
std::vector<std::string> command_prefix();

// The parent's whole environment ("NAME=value" entries) with the stop file (when
// given), the command-line marker, NO_COLOR=1, TERM=dumb and COLUMNS=160 set over
// whatever it held.
std::vector<std::string> child_environment(const std::optional<std::filesystem::path>& stop_file);

// One child run. Both callbacks run on the run's reader thread: the line callback
// once per line, the done callback exactly once, after the last line and after the
// scratch folder is gone, with the exit status, minus the signal that ended the
// child, or -1 when it could not be started (2 when the temporary folder the
// environment names is not a folder, said in one line as the command line says it).
class Run {
 public:
  using LineCallback = std::function<void(const std::string&)>;
  using DoneCallback = std::function<void(int)>;

  // Makes the scratch folder; `program` and `grace_seconds` are for tests.
  Run(std::vector<std::string> args, LineCallback on_line, DoneCallback on_done,
      std::filesystem::path program = std::filesystem::path{command_prefix().front()},
      double grace_seconds = default_grace_seconds());
  // Unstarted: removes the scratch folder. Running: no callback is made after
  // this returns, the child is asked to stop, and the reader winds down alone.
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Starts the reader thread, which creates the child. Only the first call counts.
  void start();
  // Asks the child to stop; from any thread, at any time, as often as wanted.
  void stop();
  // From `start` until just after the done callback has returned.
  bool running() const;

  const std::vector<std::string>& args() const;
  const std::filesystem::path& scratch_folder() const;
  std::filesystem::path stop_file() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quembra::app
