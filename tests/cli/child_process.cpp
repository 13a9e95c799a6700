/*
 * Starts the built program with chosen arguments and environment, and reports what it wrote and
 * how it ended. The runs on pipes share one path: make the pipes, start the child, close the
 * parent's write ends, drain both streams together, then reap. The terminal run reads a single
 * pseudo-terminal instead. A held child spreads the same steps over its constructor and finish(),
 * so a test can observe it in between. Draining has to come before reaping, because a child
 * blocked on a full pipe would never exit.
 */
#include "child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quembra::testing {

namespace {

// Builds the child's environment in three layers: the test process's own entries, then fixed
// settings, then the caller's changes. The changes come last so that they win; TERM with nullopt,
// for example, removes the xterm set here.
std::vector<std::string> environment(const EnvChanges& changes) {
  std::map<std::string, std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text{*entry};
    const auto equals = text.find('=');
    if (equals != std::string::npos) entries[text.substr(0, equals)] = text.substr(equals + 1);
  }
  entries.insert_or_assign("ORVANT_RUN_CLI", std::string{"1"});
  entries.erase("ORVANT_STOP_FILE");
  entries.erase("NO_COLOR");
  entries.insert_or_assign("TERM", std::string{"xterm"});
  for (const auto& [name, value] : changes) {
    if (value) entries[name] = *value;
    else entries.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : entries) result.push_back(name + "=" + value);
  return result;
}

// The pointers borrow the strings' buffers, so the vector passed in must outlive the result and
// stay unchanged. The null at the end is what the exec calls need to find the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// The first entry serves both as argv[0] and as the path to execute; neither posix_spawn nor
// execve searches PATH.
std::vector<std::string> command_line(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{QUEMBRA_ORVANT};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

void make_pipe(int ends[2]) {
  // Close-on-exec keeps the original pipe ends out of the started program. The copies that dup2
  // makes on 1 and 2 do not inherit the flag, so they alone survive. A stray write end in some
  // other child would hold back end of file.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error{"pipe failed"};
}

pid_t spawn(const std::vector<std::string>& arguments, const EnvChanges& env, int out_end, int err_end) {
  std::vector<std::string> argv = command_line(arguments);
  std::vector<std::string> envp = environment(env);
  auto argv_pointers = pointers(argv);
  auto env_pointers = pointers(envp);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is empty, so a child that reads it gets end of file at once instead of waiting
  // on the test's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_end, 1);
  posix_spawn_file_actions_adddup2(&actions, err_end, 2);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, which is why the result goes to strerror and
  // errno is not consulted.
  const int failed = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error{"posix_spawn failed: " + std::string{std::strerror(failed)}};
  return pid;
}

// Reads both streams as they fill. Reading one to its end first could deadlock, with the child
// blocked on the other's full pipe. A descriptor of -1 counts as already closed, which is how a
// held child's closed output is passed in.
void drain(int out, int err, Finished& finished) {
  std::vector<pollfd> watched{{out, POLLIN, 0}, {err, POLLIN, 0}};
  char buffer[4096];
  int open_count = 0;
  for (const pollfd& entry : watched) open_count += entry.fd >= 0 ? 1 : 0;
  while (open_count > 0) {
    // No time limit: a loaded machine can keep a child silent for long, and
    // ctest's own timeout ends a child that never finishes.
    const int ready = poll(watched.data(), watched.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    for (std::size_t k = 0; k < watched.size(); ++k) {
      // A hang-up also sets revents, so data still in the pipe is read before read() returns 0.
      if (watched[k].fd < 0 || watched[k].revents == 0) continue;
      const ssize_t got = read(watched[k].fd, buffer, sizeof buffer);
      if (got <= 0) {
        // poll ignores negative descriptors, so an ended stream no longer wakes the loop.
        watched[k].fd = -1;
        --open_count;
        continue;
      }
      (k == 0 ? finished.out : finished.err).append(buffer, static_cast<std::size_t>(got));
    }
  }
}

// Waits for the child and fills either code or signal: exit status 3 gives code 3 and signal 0,
// while SIGKILL leaves code at -1 and gives signal 9.
void reap(pid_t pid, Finished& finished) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) finished.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
}

// The child's output read from the pipes' ends until it ends, then the child reaped.
Finished collected(pid_t pid, int out[2], int err[2]) {
  // The parent's own write ends must go first. While they are open the pipes still have a writer,
  // and drain would never see end of file.
  close(out[1]);
  close(err[1]);
  Finished finished;
  drain(out[0], err[0], finished);
  close(out[0]);
  close(err[0]);
  reap(pid, finished);
  return finished;
}

}  // namespace

Finished run_orvant(const std::vector<std::string>& arguments, const EnvChanges& env) {
  int out[2];
  int err[2];
  make_pipe(out);
  make_pipe(err);
  const pid_t pid = spawn(arguments, env, out[1], err[1]);
  return collected(pid, out, err);
}

Finished run_orvant_limited(const std::vector<std::string>& arguments, std::uint64_t address_space_bytes,
                            const EnvChanges& env) {
  // The argument and environment lists are built before the fork, since a child forked from a
  // process with several threads may only make async-signal-safe calls until it execs.
  std::vector<std::string> argv = command_line(arguments);
  std::vector<std::string> envp = environment(env);
  auto argv_pointers = pointers(argv);
  auto env_pointers = pointers(envp);
  int out[2];
  int err[2];
  make_pipe(out);
  make_pipe(err);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error{"fork failed"};
  if (pid == 0) {
    // The cap is set between fork and exec, so it binds the child alone and carries over into the
    // program. posix_spawn has no action for this.
    const rlimit limit{address_space_bytes, address_space_bytes};
    setrlimit(RLIMIT_AS, &limit);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(argv_pointers[0], argv_pointers.data(), env_pointers.data());
    // Reached only if execve fails, which the caller then sees as exit code 127. _exit avoids
    // running the test process's exit handlers and flushing its buffers a second time.
    _exit(127);
  }
  return collected(pid, out, err);
}

Finished run_orvant_on_terminal(const std::vector<std::string>& arguments, const EnvChanges& env) {
  std::vector<std::string> argv = command_line(arguments);
  std::vector<std::string> envp = environment(env);
  auto argv_pointers = pointers(argv);
  auto env_pointers = pointers(envp);
  int terminal = -1;
  // forkpty puts the child's input, output and error on the new terminal, so everything arrives
  // through one descriptor and err stays empty.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error{"forkpty failed"};
  if (pid == 0) {
    execve(argv_pointers[0], argv_pointers.data(), env_pointers.data());
    _exit(127);
  }
  Finished finished;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      finished.out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  close(terminal);
  reap(pid, finished);
  return finished;
}

HeldChild::HeldChild(const std::vector<std::string>& arguments, const EnvChanges& env) {
  int out[2];
  int err[2];
  make_pipe(out);
  make_pipe(err);
  // The pipe is shrunk before the child starts, so no output can be written into a larger one.
  fcntl(out[1], F_SETPIPE_SZ, 4096);
  pid_ = spawn(arguments, env, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

// A child that was not finished is killed and reaped, so a failing test leaves neither a running
// process nor a zombie. The read ends are closed here even after finish(), which leaves them open.
HeldChild::~HeldChild() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Finished ignored;
    reap(pid_, ignored);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

// The condition is tested before the clock, so it is tried at least once even with no patience.
// The steady clock keeps the wait right when the system time is changed.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool HeldChild::has_thread(const std::string& name) const {
  const std::vector<std::string> names = thread_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool HeldChild::wrote_output() const {
  pollfd entry{out_, POLLIN, 0};
  // A zero timeout makes this a look without waiting. POLLIN is checked by itself because a
  // hang-up without data also makes poll return.
  return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

std::vector<std::string> HeldChild::thread_names() const {
  std::vector<std::string> names;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  // Passing an error code means a child that is already gone gives an empty list instead of an
  // exception. The kernel cuts thread names to 15 characters, so a longer name would never match.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream comm{task.path() / "comm"};
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

void HeldChild::close_output() {
  close(out_);
  // With -1 in place, drain skips the stream and the destructor does not close the same number
  // twice.
  out_ = -1;
}

Finished HeldChild::finish() {
  Finished finished;
  drain(out_, err_, finished);
  reap(pid_, finished);
  // Once reaped, the process id may be reused, so the destructor must not signal it.
  reaped_ = true;
  return finished;
}

}  // namespace quembra::testing
