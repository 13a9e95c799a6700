/*
 * Decides whether the process becomes a window or a command-line run, and turns the outcome of a
 * command into an exit code. main_entry either hands over to the window face or sets up streams,
 * network and stop listening before run_command_line. From there dispatch finds and parses the
 * command, and run_dispatched runs its body and maps exceptions to messages and codes.
 * stop_reported tells run_command_line whether a stop has already been announced.
 */
#include "cli/entry.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string_view>

#include "cli/frame.hpp"
#include "cli/help.hpp"
#include "cli/parser.hpp"
#include "cli/printer.hpp"
#include "cli/stop_listener.hpp"
#include "core/bad_input.hpp"
#include "core/stop_probe.hpp"
#include "net/transfer.hpp"
#include "package/package.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quembra::cli {

namespace {

// Has to run before anything is printed, because setvbuf may only be used on a stream that has
// seen no other operation.
void prepare_streams() {
#ifdef _WIN32
  // Every text is UTF-8 inside; a console on another code page would garble it.
  SetConsoleOutputCP(CP_UTF8);
#endif
  // Line by line, so a parent reading a pipe sees each line as it is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void print_help(const std::string& help) {
  std::cout << help;
  std::cout.flush();
}

// Set when an abort has been printed, so that run_command_line does not announce the same stop
// twice. It is not reset, which suits one command line per process.
bool stop_reported = false;

// The words that ask for the command line's own help, first on the line.
bool asks_for_help(std::string_view word) { return word == "--help" || word == "-h"; }

// Declared ahead because run_command_line calls it before its definition, which sits in a later
// block of the same unnamed namespace.
int dispatch(std::span<const std::string> arguments);

// A null command means the failure came before a command was found, so the top-level usage is
// shown instead of the command's own.
int usage_failure(const CommandSpec* command, const UsageError& error) {
  Printer& out = printer();
  if (command != nullptr) {
    out.line(usage_line(*command), {.to_stderr = true});
    out.line("Try 'orvant " + command->name + " --help' for help.", {.to_stderr = true});
  } else {
    out.line("Usage: orvant [OPTIONS] COMMAND [ARGS]...", {.to_stderr = true});
    out.line("Try 'orvant --help' for help.", {.to_stderr = true});
  }
  out.line("", {.to_stderr = true});
  // With the option --scale the text starts "Invalid value for '--scale': ". An empty option
  // leaves the message bare, as in "No such command 'foo'."
  const std::string message = error.option().empty() ? std::string{error.what()}
                                                     : "Invalid value for '" + error.option() + "': " + error.what();
  out.error("Error: " + message);
  return EXIT_BAD_INPUT;
}

int run_dispatched(const Command& command, const ParsedCommand& parsed) {
  Printer& out = printer();
  const auto aborted = [&](const std::exception& stop) {
    out.error(std::string{"aborted: "} + stop.what());
    stop_reported = true;
    return EXIT_STEP_FAILED;
  };
  // The general handler must stay last: ExitRequest and UsageError are std::exceptions as well and
  // would otherwise end as EXIT_STEP_FAILED.
  try {
    check_stop();
    command.body(parsed);
    // A second look, so a stop that came as the body was finishing gives an abort and not
    // EXIT_DONE.
    check_stop();
    return EXIT_DONE;
  } catch (const ExitRequest& request) {
    return request.code();
  } catch (const UsageError& error) {
    return usage_failure(&parsed.command(), error);
  } catch (const core::Stopped& stop) {
    // Also a stop that landed inside a site-data request, possibly on a fetch worker.
    return aborted(stop);
  } catch (const core::BadInput& error) {
    out.error(std::string{"Error: "} + error.what());
    return EXIT_BAD_INPUT;
  } catch (const core::OutOfMemory& named) {
    out.error(std::string{"Out of memory: "} + named.what());
    return EXIT_BAD_INPUT;
  } catch (const std::bad_alloc&) {
    out.error("Out of memory. Use a coarser grid or a smaller part of the model, and run again.");
    return EXIT_BAD_INPUT;
  } catch (const std::exception& failure) {
    out.error(std::string{"Error: "} + failure.what());
    return EXIT_STEP_FAILED;
  }
}

}  // namespace

bool command_line_wanted(const char* marker, std::span<const std::string> arguments) {
  if (marker != nullptr && std::strcmp(marker, "1") == 0) return true;
  // front() needs an element, so this guards the line below. With neither marker nor arguments the
  // window is wanted.
  if (arguments.empty()) return false;
  return arguments.front() == "mcp" || asks_for_help(arguments.front()) || find_command(arguments.front()) != nullptr;
}

std::string wanted_study(std::span<const std::string> arguments) {
  // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty span. For
  // "--study a --study b" the answer is a.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == STUDY_FLAG) return arguments[i + 1];
  return {};
}

int run_command_line(std::span<const std::string> arguments) {
  // Held back, not returned at once, because a stop found below overrides even EXIT_DONE.
  const int code = dispatch(arguments);
  // A stop that arrived while the main thread could not look (a blocked write,
  // a round trip) still ends the run as stopped.
  if (stop_requested() && !stop_reported) {
    printer().error("aborted: stopped while the command was running");
    return EXIT_STEP_FAILED;
  }
  return code;
}

namespace {

int dispatch(std::span<const std::string> arguments) {
  if (arguments.empty() || asks_for_help(arguments.front())) {
    print_help(top_help(help_columns()));
    return EXIT_DONE;
  }
  const std::string& word = arguments.front();
  const Command* command = find_command(word);
  if (command == nullptr) {
    const std::string message = word.starts_with("-") ? "No such option: " + word : "No such command '" + word + "'.";
    return usage_failure(nullptr, UsageError{"", message});
  }
  try {
    // subspan(1) drops the command word; with nothing after it the span is empty, which is valid.
    const ParsedCommand parsed = parse_command(command->spec, arguments.subspan(1));
    if (parsed.help_requested()) {
      print_help(command_help(command->spec, help_columns()));
      return EXIT_DONE;
    }
    return run_dispatched(*command, parsed);
  } catch (const UsageError& error) {
    return usage_failure(&command->spec, error);
  }
}

}  // namespace

namespace {
AgentFace started_agent = nullptr;
}  // namespace

AgentFace agent_face() { return started_agent; }

int main_entry(int argc, char** argv, Faces faces) {
  started_agent = faces.agent;
  const WindowFace window = faces.window;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // Copied into a std::string because getenv needs text that ends in a null character.
  const std::string marker{package::CLI_MARKER};
  // The window returns from here, so the stream, network and stop set-up below is done for
  // command-line runs alone.
  if (window != nullptr && !command_line_wanted(std::getenv(marker.c_str()), arguments))
    return window(argc, argv, wanted_study(arguments));
  prepare_streams();
  // libcurl's global set-up belongs on the main thread, before any fetch worker.
  net::init();
  listen_for_stop();
  return run_command_line(arguments);
}

}  // namespace quembra::cli
