// orvant-site-fixture --data DIR [--port N] [--script FILE] [--log FILE] [--print-env]
// Serves the stand-in open-data services on 127.0.0.1 until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include "fixture.hpp"

namespace {

// Hands back 2 so that main can report a problem and leave in one return statement; the catch
// block at its end leaves with the same code.
int usage(const std::string& problem) {
  std::cerr << "orvant-site-fixture: " << problem << "\n"
            << "usage: orvant-site-fixture --data DIR [--port N] [--script FILE] [--log FILE] [--print-env]\n";
  return 2;
}

// A value a POSIX shell reads back as it is: in single quotes, each quote of its own closed, escaped and reopened.
std::string shell_quoted(const std::string& value) {
  // The value it's becomes 'it'\''s': the quote closes, an escaped quote follows, and a new quoted
  // run opens.
  std::string out = "'";
  for (const char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quembra::site_fixture;
  FixtureOptions options;
  std::string script_file, log_file;
  bool print_env = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i past the value, so the loop doesn't read it as an option. An option at the end of
    // the line gets an empty string: --data and --port then end in a usage error, while --script
    // and --log count as not given.
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string{}; };
    if (arg == "--data") {
      options.data = value();
    } else if (arg == "--script") {
      script_file = value();
    } else if (arg == "--log") {
      log_file = value();
    } else if (arg == "--port") {
      const std::string text = value();
      char* end = nullptr;
      const long port = std::strtol(text.c_str(), &end, 10);
      // Empty text needs its own test, since strtol would leave end on the terminator and give 0.
      // Trailing characters, as in 80x, stop end early, and a number too big for long comes back
      // clamped, outside the range.
      if (text.empty() || *end != '\0' || port < 0 || port > 65535)
        return usage("--port takes 0 to 65535, not '" + text + "'");
      options.port = static_cast<int>(port);
    } else if (arg == "--print-env") {
      print_env = true;
    } else {
      return usage("unknown argument '" + arg + "'");
    }
  }
  if (options.data.empty()) return usage("--data DIR is required");
  if (const char* key = std::getenv("TFNSW_API_KEY")) options.expected_key = key;

  // Every thread the fixture starts inherits the blocked signals; this one waits for them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  try {
    // Stays null without --script. Reading it before the fixture starts means a bad script ends
    // the program before a port is opened.
    nlohmann::json script;
    if (!script_file.empty()) {
      std::ifstream in(script_file);
      if (!in) return usage("cannot read the script " + script_file);
      script = nlohmann::json::parse(in);
    }
    Fixture fixture(options);
    if (!script.is_null()) fixture.load_script(script);
    std::ofstream log;
    std::mutex log_mutex;
    if (!log_file.empty()) {
      log.open(log_file, std::ios::app);
      if (!log) return usage("cannot write the log " + log_file);
      fixture.on_logged([&](const LoggedRequest& request) {
        // The sink can be called from several server threads at once; the lock keeps each JSON
        // object whole on its own line.
        const std::lock_guard lock(log_mutex);
        log << request.to_json().dump() << "\n" << std::flush;
      });
    }
    std::cout << "listening on " << fixture.base() << "\n";
    if (print_env) {
      for (const auto& [name, value] : fixture.environment()) std::cout << name << "=" << shell_quoted(value) << "\n";
      std::cout << "\n";
    }
    // The wait below can last indefinitely, so a shell reading through a pipe needs the port and
    // variables pushed out now.
    std::cout << std::flush;
    int received = 0;
    sigwait(&ending, &received);
    // The sink refers to log and log_mutex, which are declared after fixture and so destroyed
    // before it. Stopping here ends the serving while both still exist.
    fixture.stop();
  } catch (const std::exception& error) {
    std::cerr << "orvant-site-fixture: " << error.what() << "\n";
    return 2;
  }
  return 0;
}
