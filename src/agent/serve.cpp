#include "agent/serve.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "agent/tools.hpp"
#include "cli/frame.hpp"
#include "cli/printer.hpp"
#include "cli/stop_listener.hpp"

namespace quembra::agent {

Served serve(const std::function<bool()>& stop_requested) {
  std::fflush(stdout);
  // Standard error closed (`2>&-`): /dev/null takes descriptor 2, the lowest free
  // one, so logging goes nowhere and no file opened later becomes standard error.
  if (::fcntl(STDERR_FILENO, F_GETFD) < 0 && errno == EBADF) {
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (nowhere >= 0 && nowhere != STDERR_FILENO) {
      ::dup2(nowhere, STDERR_FILENO);
      ::close(nowhere);
    }
  }
  const int protocol = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (protocol < 0) throw std::runtime_error{"standard output is not open, so there is no one to answer"};
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(protocol);
    throw std::runtime_error{"standard output could not be moved onto standard error"};
  }
  Server server = build();
  const Server::Ending ending = server.serve(STDIN_FILENO, protocol, stop_requested);
  const std::size_t left = server.left_running();
  ::close(protocol);
  return {ending, left};
}

void serve_command_line() {
  const Served served = serve([] { return cli::stop_requested(); });
  if (served.left_running == 0) return;
  // A tool thread still running must not meet the statics torn down at exit.
  if (served.ending == Server::Ending::STOP_REQUESTED)
    cli::printer().error("aborted: stopped while a tool was still running");
  std::fflush(nullptr);
  std::_Exit(served.ending == Server::Ending::STOP_REQUESTED ? cli::EXIT_STEP_FAILED : cli::EXIT_DONE);
}

}  // namespace quembra::agent
