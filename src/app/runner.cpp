/*
 * Runs one child process and reports its lines and its end through callbacks. start launches a
 * detached reader thread that creates the child, reads its output to the end, reaps it, removes
 * the scratch folder and calls done. stop writes a stop file into that folder and starts a second
 * detached thread, which terminates and later kills a child that stays. Both threads share
 * ownership of State, so they can outlast the Run. One lock guards the callbacks and another the
 * child; the reader makes its callbacks without holding the child's lock, so a callback may call
 * stop.
 */
#include "app/runner.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "app/line_splitter.hpp"
#include "app/platform.hpp"
#include "cli/frame.hpp"
#include "core/bad_input.hpp"
#include "io/scratch_folder.hpp"
#include "package/package.hpp"

namespace quembra::app {

namespace {

constexpr std::string_view START_FAILURE = "could not start the study: ";

// A caller's callback that throws must not end the reader before the child is
// reaped, so its failure is said on stderr and the run goes on.
template <class Callback>
void call_and_say_failure(std::string_view name, const Callback& callback) noexcept {
  try {
    callback();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orvant: a run's %.*s callback failed: %s\n", static_cast<int>(name.size()), name.data(),
                 error.what());
  } catch (...) {
    std::fprintf(stderr, "orvant: a run's %.*s callback failed with something other than an exception\n",
                 static_cast<int>(name.size()), name.data());
  }
}

}  // namespace

double time_scale() {
  const char* text = std::getenv(std::string{TIME_SCALE_VAR}.c_str());
  if (text == nullptr || *text == '\0') return 1.0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Trailing text, a non-finite number or a value outside (0, 1] falls back to 1: "0.5" gives 0.5,
  // while "0.5x" and "2" give 1.
  if (*end != '\0' || !std::isfinite(value) || value <= 0.0 || value > 1.0) return 1.0;
  return value;
}

double default_grace_seconds() { return GRACE_SECONDS * time_scale(); }

std::vector<std::string> command_prefix() { return {platform::own_executable().string()}; }

std::vector<std::string> child_environment(const std::optional<std::filesystem::path>& stop_file) {
  std::vector<std::pair<std::string, std::string>> wanted;
  if (stop_file) wanted.emplace_back(package::STOP_FILE_VAR, stop_file->string());
  wanted.emplace_back(package::CLI_MARKER, "1");
  wanted.emplace_back("NO_COLOR", "1");
  wanted.emplace_back("TERM", "dumb");
  wanted.emplace_back("COLUMNS", "160");
  std::vector<std::string> out;
  // Inherited entries with a wanted name are dropped before the wanted ones are appended, so the
  // child does not find two values for one name. An entry without "=" is compared as a whole.
  for (std::string& entry : platform::current_environment()) {
    const std::string_view name = std::string_view{entry}.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& [key, value] : wanted) overridden = overridden || name == key;
    if (!overridden) out.push_back(std::move(entry));
  }
  for (const auto& [key, value] : wanted) out.push_back(key + "=" + value);
  return out;
}

struct Run::State {
  std::vector<std::string> args;
  std::filesystem::path program;
  std::chrono::duration<double> grace;
  std::filesystem::path scratch;
  std::string scratch_error;  // why the scratch folder could not be made
  int scratch_code = -1;      // and the done callback's code for it

  // The callbacks, switched off when the Run is destroyed; recursive so that a
  // callback may destroy its own Run.
  std::recursive_mutex callback_lock;
  Run::LineCallback on_line;
  Run::DoneCallback on_done;
  bool callbacks_on = true;

  // The stop flag and the child, shared by `stop`, the reader and the escalation.
  // Signals go out only under this lock and only before the reaper, also under
  // it, has freed the child's process id.
  std::mutex lock;
  std::condition_variable reaped_signal;
  bool stopped = false;
  std::optional<platform::Child> child;
  bool reaped = false;
  bool escalating = false;

  std::atomic<bool> started{false};
  std::atomic<bool> running{false};

  std::filesystem::path stop_file() const { return scratch / STOP_FILE_NAME; }

  void say(const std::string& line) {
    const std::lock_guard guard{callback_lock};
    // Checked under the callback lock, which stays held during the call: once the destructor has
    // cleared the flag, no callback can begin.
    if (!callbacks_on || !on_line) return;
    call_and_say_failure("line", [&] { on_line(line); });
  }

  void done(int code) {
    const std::lock_guard guard{callback_lock};
    if (!callbacks_on || !on_done) return;
    call_and_say_failure("done", [&] { on_done(code); });
  }

  void remove_scratch() {
    std::error_code ignored;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
  }
};

namespace {

using State = Run::State;

bool write_stop_file(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite("stop", 1, 4, file) == 4;
  // fclose comes first in the test, so the file is closed even after a short write, and a failure
  // while closing counts as not written.
  return std::fclose(file) == 0 && written;
}

void escalate(const std::shared_ptr<State>& state) {
  std::unique_lock held{state->lock};
  // Terminate comes after one grace without a reap and kill after a second, so with 20 s they fall
  // at about 20 s and 40 s.
  for (void (platform::Child::*force)() : {&platform::Child::terminate, &platform::Child::kill}) {
    // The wait gives up the lock, so the reader can reap meanwhile, and holds it again on return.
    // A signal sent after it therefore still reaches an unreaped child.
    if (state->reaped_signal.wait_for(held, state->grace, [&] { return state->reaped; })) return;
    ((*state->child).*force)();
  }
}

// Steps 3 and 4 of a stop, with the lock held and the child created.
void ask_to_stop(const std::shared_ptr<State>& state) {
  // After the reap the process id may belong to another process, so nothing is sent any more.
  if (state->reaped) return;
  // If the file cannot be written the child has no way to learn of the request, so it is
  // terminated without a grace.
  if (!write_stop_file(state->stop_file())) {
    state->child->terminate();
    return;
  }
  if (state->escalating) return;  // one escalation, timed from the first ask
  state->escalating = true;
  std::thread{escalate, state}.detach();
}

void read_child(const std::shared_ptr<State>& state) {
  // A scratch folder that failed in the constructor takes the same path as a child that failed to
  // start: one line, then done, with no child created.
  auto created = state->scratch_error.empty()
                     ? platform::Child::start(state->program, state->args, child_environment(state->stop_file()))
                     : std::variant<platform::Child, std::string>{state->scratch_error};
  if (auto* error = std::get_if<std::string>(&created)) {
    state->say(std::string{START_FAILURE} + *error);
    state->remove_scratch();
    state->done(state->scratch_error.empty() ? -1 : state->scratch_code);
    state->running = false;
    return;
  }
  platform::Child* child = nullptr;
  {
    const std::lock_guard guard{state->lock};
    state->child.emplace(std::move(std::get<platform::Child>(created)));
    child = &*state->child;
    // A stop that came before the child existed could only set the flag; it is carried out here.
    // Setting the child and testing the flag under one lock means the request cannot fall between
    // the two.
    if (state->stopped) ask_to_stop(state);
  }
  // A read may end in the middle of a line, so the splitter lives across all reads and is finished
  // once a read returns 0.
  LineSplitter lines;
  const LineSplitter::Emit say = [&](const std::string& line) { state->say(line); };
  char buffer[65536];
  while (const std::size_t got = child->read(buffer, sizeof buffer)) lines.feed({buffer, got}, say);
  lines.finish(say);
  child->close_output();
  // Waited for without the lock, otherwise stop and the escalation could not get at a child that
  // refuses to end.
  child->wait_exited();
  int code = -1;
  bool stopped = false;
  {
    // The reap and its flag change together under the lock, so whoever holds it can rely on the
    // flag before sending a signal. The stop flag is copied out so that the callbacks below run
    // unlocked.
    const std::lock_guard guard{state->lock};
    code = child->reap();
    state->reaped = true;
    stopped = state->stopped;
  }
  // Wakes a waiting escalation at once, so its thread does not linger for the rest of the grace.
  state->reaped_signal.notify_all();
  // Only now, as the child may look for the stop file in this folder until it ends.
  state->remove_scratch();
  if (stopped) state->say(std::string{STOPPED_LINE});
  state->done(code);
  state->running = false;
}

}  // namespace

Run::Run(std::vector<std::string> args, LineCallback on_line, DoneCallback on_done, std::filesystem::path program,
         double grace_seconds)
    : state_(std::make_shared<State>()) {
  platform::ignore_broken_pipes();
  state_->args = std::move(args);
  state_->program = std::move(program);
  // A negative grace becomes 0, which makes the escalation terminate without delay.
  state_->grace = std::chrono::duration<double>(std::max(0.0, grace_seconds));
  state_->on_line = std::move(on_line);
  state_->on_done = std::move(on_done);
  // These two failures are stored instead of thrown, so the caller hears of them after start()
  // through the same callbacks as any other failed start. The second kind keeps the code -1.
  try {
    state_->scratch = io::make_scratch_folder(std::string{SCRATCH_PREFIX});
  } catch (const core::BadInput& error) {
    // A temporary folder the environment names and that is not there: the person's to mend, as on the command line.
    state_->scratch_error = error.what();
    state_->scratch_code = cli::EXIT_BAD_INPUT;
  } catch (const std::filesystem::filesystem_error& error) {
    state_->scratch_error = error.code().message() + " (a temporary folder in " + error.path1().parent_path().string() +
                            ")";
  }
}

Run::~Run() {
  // No reader exists to remove the folder in this case, and no callback will ever be made.
  if (!state_->started) {
    state_->remove_scratch();
    return;
  }
  {
    // Waits for a callback under way on the reader thread. The block ends before stop() so that
    // the two locks are not held together here.
    const std::lock_guard guard{state_->callback_lock};
    state_->callbacks_on = false;
  }
  stop();
}

void Run::start() {
  // The exchange lets exactly one caller through, even when two threads call at once.
  if (state_->started.exchange(true)) return;
  // Set before the thread exists, so running() does not answer false just because the reader has
  // not begun.
  state_->running = true;
  std::thread{read_child, state_}.detach();
}

void Run::stop() {
  const std::lock_guard guard{state_->lock};
  // The flag is set even without a child, for the reader to find once it has created one. Repeated
  // calls write the stop file again but do not restart the escalation's clock.
  state_->stopped = true;
  if (state_->child) ask_to_stop(state_);
}

bool Run::running() const { return state_->running; }

const std::vector<std::string>& Run::args() const { return state_->args; }

const std::filesystem::path& Run::scratch_folder() const { return state_->scratch; }

std::filesystem::path Run::stop_file() const { return state_->stop_file(); }

}  // namespace quembra::app
