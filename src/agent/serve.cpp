#include "agent/serve.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "agent/tools.hpp"

namespace quembra::agent {

Served serve(const std::function<bool()>& stop_requested) {
  std::fflush(stdout);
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

}  // namespace quembra::agent
