// The window's run queue without the window: the studies ticked become jobs, run
// one after the other as child runs, each line shown in a one-line note and kept
// in the run's transcript; a job that fails ends the queue. The children's reader
// threads only queue what they said; everything else happens on the thread that
// calls `drain`, the window's UI thread every 80 ms.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_log.hpp"
#include "app/runner.hpp"

namespace quembra::app {

inline constexpr int DRAIN_MILLISECONDS = 80;

// One command line of the program's own command line, and what it is called
// while it waits and runs, and in the transcript.
class Job {
 public:
  Job(std::string label, std::vector<std::string> args) : label_(std::move(label)), args_(std::move(args)) {}
  const std::string& label() const { return label_; }
  const std::vector<std::string>& args() const { return args_; }
  bool operator==(const Job&) const = default;

 private:
  std::string label_;
  std::vector<std::string> args_;
};

// What the window shows of the queue.
class RunView {
 public:
  virtual ~RunView() = default;
  virtual void show_note(const std::string& line) = 0;
  virtual void set_run_enabled(bool enabled) = 0;
  virtual void set_stop_enabled(bool enabled) = 0;
  // An indeterminate bar while jobs run, an empty one otherwise.
  virtual void set_bar_moving(bool moving) = 0;
  // The "Whole log" link, hidden until the first transcript exists.
  virtual void show_log_link() = 0;
};

// Where children come from and transcripts go; tests point both elsewhere.
struct QueueSettings {
  std::filesystem::path program = std::filesystem::path{command_prefix().front()};
  double grace_seconds = default_grace_seconds();
  std::optional<std::filesystem::path> logs;  // none: the user folder's Logs
};

class RunQueue {
 public:
  explicit RunQueue(RunView& view, QueueSettings settings = {});
  // Never blocks: a child still running is asked to stop and left to end alone.
  ~RunQueue();
  RunQueue(const RunQueue&) = delete;
  RunQueue& operator=(const RunQueue&) = delete;

  // The Run button: starts the jobs unless a child is still running.
  void start(std::vector<Job> jobs);
  // The Stop button: empties the queue and asks the running child to stop.
  void stop();
  // Moves what the children said onto the note and the transcript.
  void drain();
  // The one way a line reaches the note and the transcript.
  void write(std::string_view line);
  // The "Whole log" link.
  void open_log();
  // Closing the window: empties the queue, stops the child and waits for it to
  // end (at most twice the grace and a second), so no study is left holding the
  // project's export layers.
  void close();

  bool busy() const { return active_; }
  const std::optional<std::filesystem::path>& last_log() const { return last_log_; }

  struct Incoming;

 private:
  void next();
  void finish();
  void start_log(const std::vector<std::string>& labels);

  RunView& view_;
  QueueSettings settings_;
  std::shared_ptr<Incoming> incoming_;
  std::unique_ptr<Run> run_;
  std::deque<Job> queued_;
  std::optional<RunLog> log_;
  std::optional<std::filesystem::path> last_log_;
  bool active_ = false;
};

}  // namespace quembra::app
