// A child for the run tests, driven by its arguments, one step each, in order:
//   out:TEXT / err:TEXT   write TEXT (\n \r \t \\ \xHH decoded) unbuffered
//   sleep:MS              pause
//   env                   print the environment, one entry a line
//   stdin                 say whether standard input is at its end at once
//   fds                   print the open descriptors above 2
//   pid                   print "pid N"
//   sigpipe               say whether SIGPIPE is ignored
//   ignore-stop           "hold" does not look at the stop file
//   ignore-term           SIGTERM is ignored
//   term-exit:N           SIGTERM exits with N
//   hold                  wait until the stop file exists (forever with ignore-stop),
//                         then say "saw the stop file" and exit 1
//   exit:N                exit with N
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

extern char** environ;

namespace {

int term_exit_code = 0;

extern "C" void on_term(int) { _exit(term_exit_code); }

std::string decoded(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\\' || k + 1 == text.size()) {
      out += text[k];
      continue;
    }
    const char code = text[++k];
    if (code == 'n') out += '\n';
    else if (code == 'r') out += '\r';
    else if (code == 't') out += '\t';
    else if (code == 'x' && k + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string{text.substr(k + 1, 2)}, nullptr, 16));
      k += 2;
    } else out += code;
  }
  return out;
}

void put(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t done = write(fd, text.data(), text.size());
    if (done <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(done));
  }
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  bool watch_stop = true;
  for (int k = 1; k < argc; ++k) {
    const std::string_view step{argv[k]};
    const auto colon = step.find(':');
    const std::string_view word = step.substr(0, colon);
    const std::string value{colon == std::string_view::npos ? std::string_view{} : step.substr(colon + 1)};
    if (word == "out") put(1, decoded(value));
    else if (word == "err") put(2, decoded(value));
    else if (word == "sleep") pause_ms(std::stoi(value));
    else if (word == "env") {
      for (char** entry = environ; *entry != nullptr; ++entry) put(1, std::string{*entry} + "\n");
    } else if (word == "stdin") {
      char byte = 0;
      put(1, read(0, &byte, 1) == 0 ? "stdin at end\n" : "stdin has data\n");
    } else if (word == "fds") {
      for (const auto& entry : std::filesystem::directory_iterator{"/proc/self/fd"}) {
        const std::string name = entry.path().filename().string();
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
        if (std::stoi(name) > 2) put(1, "fd " + name + " -> " + target.string() + "\n");
      }
    } else if (word == "pid") {
      put(1, "pid " + std::to_string(getpid()) + "\n");
    } else if (word == "sigpipe") {
      struct sigaction current {};
      sigaction(SIGPIPE, nullptr, &current);
      put(1, current.sa_handler == SIG_IGN ? "SIGPIPE ignored\n" : "SIGPIPE not ignored\n");
    } else if (word == "ignore-stop") watch_stop = false;
    else if (word == "ignore-term") std::signal(SIGTERM, SIG_IGN);
    else if (word == "term-exit") {
      term_exit_code = std::stoi(value);
      std::signal(SIGTERM, on_term);
    } else if (word == "hold") {
      const char* stop_file = std::getenv("ORVANT_STOP_FILE");
      for (;;) {
        if (watch_stop && stop_file != nullptr && std::filesystem::exists(stop_file)) {
          put(1, "saw the stop file\n");
          return 1;
        }
        pause_ms(10);
      }
    } else if (word == "exit") return std::stoi(value);
    else {
      put(2, "unknown step " + std::string{step} + "\n");
      return 99;
    }
  }
  return 0;
}
