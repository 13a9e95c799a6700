// POSIX processes for child runs. posix_spawn rather than fork: the parent has
// many threads, and a forked copy of them may hold a lock the child then needs.
#include "app/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

// Starts child processes with posix_spawn, carries their output back through a pipe, and answers a
// few questions about the system. Child::start makes the pipe, hands its write end to spawn and
// keeps the read end, which read drains until it returns 0. wait_exited notices the child's end
// without collecting it, so id_ still names that child until reap takes the status and sets id_ to
// -1. After that, terminate and kill do nothing.
extern char** environ;

namespace quembra::app::platform {

namespace {

// The result points into the strings of `texts`, which must stay alive and unchanged until the
// spawn call returns. posix_spawn finds the end of the list by the closing null, so an empty list
// still yields one entry.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn with the child's standard input from the null device and, when
// `output` is a descriptor, standard output and error onto it. No descriptor of
// the parent but those reaches the child, whoever forgot close-on-exec.
int spawn(pid_t& pid, const std::string& program, std::vector<std::string> argv, std::vector<std::string> env,
          int output, bool search_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    // dup2 leaves close-on-exec off on the copies, so 1 and 2 survive the exec although the pipe's
    // own ends do not.
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // The child carries out these actions in the order added. This one comes last because it closes
  // `output` as well, which the copies above still need.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The thread that spawns may block signals; the child starts with none blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  auto argv_pointers = pointers(argv);
  auto env_pointers = pointers(env);
  const int failed = search_path ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv_pointers.data(),
                                                env_pointers.data())
                                 : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv_pointers.data(),
                                               env_pointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed;
}

// An exit with 3 gives 3; a death by SIGKILL gives -9.
int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

}  // namespace

std::variant<Child, std::string> Child::start(const std::filesystem::path& program,
                                              const std::vector<std::string>& args,
                                              const std::vector<std::string>& env) {
  int ends[2];
  // The flag is set as the pipe is created, so a program another thread spawns at that moment
  // cannot keep a write end and hold the output open.
  if (pipe2(ends, O_CLOEXEC) != 0) return std::string{std::strerror(errno)};
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = -1;
  const int failed = spawn(pid, program.string(), std::move(argv), env, ends[1], false);
  // The write end belongs to the child alone, or the output would never end.
  ::close(ends[1]);
  if (failed != 0) {
    ::close(ends[0]);
    return std::string{std::strerror(failed)};
  }
  return Child{pid, ends[0]};
}

Child::Child(Child&& other) noexcept : id_(other.id_), output_(other.output_) {
  other.id_ = -1;
  other.output_ = -1;
}

Child::~Child() { close_output(); }

// Returns 0 at the end of the output, after close_output and on a read error alike, so a loop
// until 0 ends in each case.
std::size_t Child::read(char* buffer, std::size_t size) {
  if (output_ < 0) return 0;
  for (;;) {
    const ssize_t got = ::read(output_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

void Child::close_output() {
  if (output_ >= 0) ::close(output_);
  output_ = -1;
}

// WNOWAIT leaves the exited child uncollected: its id cannot pass to another process yet, and reap
// can still fetch the status.
void Child::wait_exited() {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(id_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

int Child::reap() {
  int status = 0;
  pid_t got = -1;
  do got = waitpid(static_cast<pid_t>(id_), &status, 0);
  while (got < 0 && errno == EINTR);
  // Once collected, the id may go to another process, which terminate or kill would then hit. Call
  // reap once per child, since waitpid takes -1 to mean any child.
  id_ = -1;
  return got < 0 ? -1 : exit_code(status);
}

void Child::terminate() {
  if (id_ > 0) ::kill(static_cast<pid_t>(id_), SIGTERM);
}

void Child::kill() {
  if (id_ > 0) ::kill(static_cast<pid_t>(id_), SIGKILL);
}

std::filesystem::path own_executable() { return std::filesystem::read_symlink("/proc/self/exe"); }

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) out.emplace_back(*entry);
  return out;
}

// The setting holds for the whole process: a write to a closed pipe then fails with EPIPE instead
// of ending the program.
void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// True means that the opener started, not that it could show the file.
bool open_with_default_application(const std::filesystem::path& file) {
#if defined(__APPLE__)
  const std::string opener{"open"};
#else
  const std::string opener{"xdg-open"};
#endif
  pid_t pid = -1;
  if (spawn(pid, opener, {opener, file.string()}, current_environment(), -1, true) != 0) return false;
  // This thread collects the opener when it exits, so no zombie stays behind and the caller need
  // not wait.
  std::thread{[pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }}.detach();
  return true;
}

std::tm local_time(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm fields{};
  localtime_r(&seconds, &fields);
  return fields;
}

std::string runtime_text() {
#if defined(__GLIBC__)
  // The version of the library loaded at run time, not of the headers built against.
  return std::string{"glibc "} + gnu_get_libc_version();
#else
  return "C++ runtime";
#endif
}

std::string platform_text() {
  utsname names{};
  if (uname(&names) != 0) return "unknown system";
  return std::string{names.sysname} + " " + names.release + " " + names.version;
}

}  // namespace quembra::app::platform
