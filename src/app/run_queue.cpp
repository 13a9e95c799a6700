/*
 * Runs the queued jobs one at a time and passes what they say to the view and the transcript.
 * start opens a log and calls next, which launches one child; the child's callbacks put lines and
 * the exit code into Incoming, and drain takes them out. An exit code of 0 leads back to next, any
 * other code ends the queue, and both ways end in finish. Incoming alone is shared with the reader
 * threads and has its own lock; the rest of the state has none and belongs to the thread that
 * calls drain.
 */
#include "app/run_queue.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/text.hpp"

namespace quembra::app {

namespace {

constexpr std::string_view RULE_CHARACTER = "\u2500";
constexpr std::string_view NOTHING_SELECTED = "Nothing selected. Tick a study first.";
constexpr std::string_view NO_LOG_YET = "No log to open yet: the transcript is written from a run.";

// Something worth the note: a character other than blanks and rule characters.
bool says_something(std::string_view line) {
  // The rule character is several bytes long in UTF-8, so it is removed as a whole. A line of
  // rules and spaces runs empty and gives false; a rule with a label in it stops at the label's
  // first letter and gives true.
  while (!line.empty()) {
    if (line.front() == ' ') line.remove_prefix(1);
    else if (line.starts_with(RULE_CHARACTER)) line.remove_prefix(RULE_CHARACTER.size());
    else return true;
  }
  return false;
}

}  // namespace

// What the children's reader threads said, in order.
struct RunQueue::Incoming {
  struct Said {
    bool done = false;
    std::string line;
    int code = 0;
  };

  void put(Said said) {
    {
      const std::lock_guard guard{lock};
      waiting.push_back(std::move(said));
    }
    arrived.notify_all();
  }

  std::deque<Said> take() {
    const std::lock_guard guard{lock};
    // The whole batch leaves in one step under the lock. What arrives while drain works through it
    // waits for the next drain.
    return std::exchange(waiting, {});
  }

  // Until a done is waiting or the time is up.
  void wait_done(std::chrono::duration<double> patience) {
    std::unique_lock held{lock};
    // Plain lines wake this too, so the waiting entries are searched each time. Nothing is
    // removed; the done is left for drain to handle.
    arrived.wait_for(held, patience, [&] {
      for (const Said& said : waiting)
        if (said.done) return true;
      return false;
    });
  }

  std::mutex lock;
  std::condition_variable arrived;
  std::deque<Said> waiting;
};

RunQueue::RunQueue(RunView& view, QueueSettings settings)
    : view_(view), settings_(std::move(settings)), incoming_(std::make_shared<Incoming>()) {}

RunQueue::~RunQueue() {
  queued_.clear();
  run_.reset();  // asks a running child to stop; its reader winds down alone
}

void RunQueue::start(std::vector<Job> jobs) {
  // Both tests are needed: active_ falls when drain handles the done, while running() falls on the
  // reader thread, just after its done callback returns.
  if (active_ || (run_ && run_->running())) return;
  if (jobs.empty()) {
    write(NOTHING_SELECTED);
    return;
  }
  std::vector<std::string> labels;
  // The labels are copied before the jobs are moved into the queue.
  for (const Job& job : jobs) labels.push_back(job.label());
  start_log(labels);
  queued_.assign(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
  active_ = true;
  view_.set_run_enabled(false);
  view_.set_stop_enabled(true);
  view_.set_bar_moving(true);
  next();
}

void RunQueue::next() {
  if (queued_.empty()) {
    write("");
    write("Done.");
    finish();
    return;
  }
  const Job job = std::move(queued_.front());
  queued_.pop_front();
  std::string rule;
  for (const std::string_view part :
       {RULE_CHARACTER, RULE_CHARACTER, std::string_view{" "}, std::string_view{job.label()}, std::string_view{" "},
        RULE_CHARACTER, RULE_CHARACTER})
    rule += part;
  write(rule);
  write("orvant " + core::join(job.args(), " "));
  write("");
  // The callbacks hold Incoming itself and not the queue, so a reader that outlives the queue
  // still has a valid place to write.
  const std::shared_ptr<Incoming> incoming = incoming_;
  run_ = std::make_unique<Run>(
      job.args(),
      [incoming](const std::string& line) {
        incoming->put({false, line, 0});
      },
      [incoming](int code) {
        incoming->put({true, {}, code});
      },
      settings_.program, settings_.grace_seconds);
  run_->start();
}

void RunQueue::drain() {
  // A batch such as "a", "b", done 0 writes both lines and then starts the next job, whose output
  // lands in a later batch.
  for (Incoming::Said& said : incoming_->take()) {
    if (!said.done) {
      write(said.line);
    } else if (said.code == 0) {
      next();
    } else {
      write("[the study stopped, exit code " + std::to_string(said.code) + "]");
      // This has to come before finish(), which drops the log.
      if (log_) write("The whole run is in " + log_->path().string());
      queued_.clear();
      finish();
    }
  }
}

void RunQueue::finish() {
  view_.set_bar_moving(false);
  view_.set_run_enabled(true);
  view_.set_stop_enabled(false);
  // Closes the transcript; last_log_ keeps its path for open_log.
  log_.reset();
  active_ = false;
}

void RunQueue::stop() {
  queued_.clear();
  if (run_) run_->stop();
}

void RunQueue::write(std::string_view line) {
  // The transcript gets blank lines and rules as well; the note keeps its last telling line.
  if (log_) log_->write(line);
  if (says_something(line)) view_.show_note(std::string{line});
}

void RunQueue::start_log(const std::vector<std::string>& labels) {
  log_.reset();
  log_ = settings_.logs ? RunLog::start(labels, *settings_.logs, std::chrono::system_clock::now())
                        : RunLog::start(labels);
  // Without a transcript the run goes on, and last_log_ still names the earlier one, if any.
  if (!log_) return;
  last_log_ = log_->path();
  view_.show_log_link();
}

void RunQueue::open_log() {
  std::error_code error;
  // The file may have been pruned or deleted since, so its presence is checked at each click.
  if (!last_log_ || !std::filesystem::is_regular_file(*last_log_, error)) {
    view_.show_note(std::string{NO_LOG_YET});
    return;
  }
  if (!open_file(*last_log_)) view_.show_note("The log is " + last_log_->string());
}

void RunQueue::close() {
  // Emptied first, or a child ending with code 0 would make the drain below start the next job.
  queued_.clear();
  if (run_ && run_->running()) {
    run_->stop();
    // The stop takes up to one grace before terminating and another before killing. With a grace
    // of 20 s this waits at most 41 s.
    incoming_->wait_done(std::chrono::duration<double>(2 * settings_.grace_seconds + 1.0));
  }
  drain();  // the child's last lines and its end reach the transcript
  // Still active only when no done came in time; the view and the log are then wound up here.
  if (active_) finish();
  run_.reset();
}

}  // namespace quembra::app
