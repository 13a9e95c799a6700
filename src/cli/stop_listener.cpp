#include "cli/stop_listener.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "package/package.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace quembra::cli {

namespace {

// The latest request's reason (a signal's number, or STOP_FILE_REQUEST) and how
// many requests came and how many were delivered. Written from signal handlers,
// so only lock-free atomics will do.
constexpr int STOP_FILE_REQUEST = -1;
std::atomic<int> stop_reason{0};
std::atomic<int> requests{0};
std::atomic<int> delivered{0};
static_assert(std::atomic<int>::is_always_lock_free);

void record(int reason) {
  stop_reason.store(reason);
  requests.fetch_add(1);
}

extern "C" void on_stop_signal(int number) { record(number); }

void install_handler(int number) {
#ifdef _WIN32
  std::signal(number, on_stop_signal);  // a rejected signal returns SIG_ERR: skipped
#else
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Restart interrupted calls: the flag is read between steps, and a write cut
  // short by EINTR would lose a line of output.
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);  // a rejected signal is skipped silently
#endif
}

bool file_there(const std::filesystem::path& path) {
  std::error_code error;  // an unreadable folder reads as "not there yet"
  return std::filesystem::exists(path, error);
}

void watch(std::filesystem::path path) {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), STOP_THREAD_NAME);
#elif defined(_WIN32)
  SetThreadDescription(GetCurrentThread(), L"orvant-stop");
#endif
  const auto pause = std::chrono::duration<double>(STOP_POLL_SECONDS);
  while (!file_there(path)) std::this_thread::sleep_for(pause);
  record(STOP_FILE_REQUEST);
}

}  // namespace

void listen_for_stop() {
  install_handler(SIGTERM);
#ifdef SIGBREAK
  install_handler(SIGBREAK);
#endif
  install_handler(SIGINT);
#ifndef _WIN32
  // A reader that went away must not kill a run before it restores the project.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit then fails the write (EFBIG) and the result file's
  // writer cleans up, instead of the process dying with a torn temporary.
  std::signal(SIGXFSZ, SIG_IGN);
#endif

  const char* stop_file = std::getenv(std::string{package::STOP_FILE_VAR}.c_str());
  if (stop_file == nullptr || *stop_file == '\0') return;
  std::filesystem::path path{stop_file};
  // Checked once here as well, so a file already there stops the command before
  // it starts, whatever the scheduler does with the watcher.
  if (file_there(path)) record(STOP_FILE_REQUEST);
  std::thread{watch, std::move(path)}.detach();
}

bool stop_requested() { return requests.load() != 0; }

void check_stop() {
  // Each request is delivered once: the clean-ups on the way out call this too,
  // and must run to the end unless someone asks again.
  const int asked = requests.load();
  if (asked == delivered.load()) return;
  delivered.store(asked);
  const int reason = stop_reason.load();
  if (reason == STOP_FILE_REQUEST) throw core::Stopped{"stopped by the stop file"};
  throw core::Stopped{fmt::format("stopped by signal {}", reason)};
}

void request_stop() { record(STOP_FILE_REQUEST); }

}  // namespace quembra::cli
