// A protocol server on two pipes, served on a thread of its own, for tests that
// speak to it line by line.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "agent/protocol.hpp"

namespace quembra::agent::testing_served {

using Lines = std::vector<std::string>;
// The limit applies to each wait for more bytes, not to a whole line or test, because line()
// starts a new poll after every read.
constexpr std::chrono::seconds PATIENCE{120};

class Served {
 public:
  explicit Served(std::vector<Tool> tools, double leaving = 60.0, std::function<bool()> stop_requested = {})
      : server_("Quembra", "0.0.1", std::move(tools), "Use the tools.", leaving) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    to_server_ = in[1];
    from_server_ = out[0];
    server_input_ = in[0];
    server_output_ = out[1];
    // The async policy matters: a deferred task would not run until someone asked for its result,
    // so send() and line() would be talking to a server that never started.
    ending_ = std::async(std::launch::async, [this, stop_requested] {
      const auto ending = server_.serve(server_input_, server_output_, stop_requested);
      ::close(server_output_);
      return ending;
    });
  }
  // The order matters: closing the input ends the server's requests, and the wait keeps the
  // descriptors and this object alive while the thread uses them. After finish() the future is no
  // longer valid, so the wait is skipped.
  ~Served() {
    close_input();
    if (ending_.valid()) ending_.wait();
    ::close(server_input_);
    ::close(from_server_);
  }

  void send(const std::string& line) { send_raw(line + "\n"); }
  void send_raw(const std::string& text) {
    std::string_view rest{text};
    while (!rest.empty()) {
      const ssize_t written = ::write(to_server_, rest.data(), rest.size());
      ASSERT_GT(written, 0);
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  void close_input() {
    if (to_server_ >= 0) ::close(to_server_);
    // The -1 makes a second call do nothing, as when finish() is followed by the destructor;
    // otherwise a reused descriptor number could be closed.
    to_server_ = -1;
  }

  // The next line the server wrote; empty at the end of its output.
  std::optional<std::string> line() {
    for (;;) {
      // One read may bring several lines, so the buffer is searched before polling. After
      // "a\nb\nc" two calls return a and b, and c waits for its newline.
      const auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      pollfd watched{from_server_, POLLIN, 0};
      if (::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(PATIENCE).count())) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t got = ::read(from_server_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Every line up to and including the answer to a ping sent now.
  Lines lines_until_quiet() {
    send(R"({"jsonrpc":"2.0","id":"quiet","method":"ping"})");
    Lines lines;
    while (auto next = line()) {
      // The match is on the exact text, and the ping's answer itself is left out of the returned
      // lines.
      if (*next == R"({"jsonrpc":"2.0","id":"quiet","result":{}})") return lines;
      lines.push_back(*next);
    }
    ADD_FAILURE() << "no answer to the closing ping";
    return lines;
  }

  Server::Ending finish() {
    close_input();
    // get() empties the future, so this can be called only once.
    return ending_.get();
  }
  std::future<Server::Ending>& ending() { return ending_; }
  Server& server() { return server_; }
  void close_reader() {
    ::close(from_server_);
    // With /dev/null in its place, line() meets the end of input at once and the destructor still
    // has a descriptor of its own to close.
    from_server_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }

 private:
  Server server_;
  int to_server_ = -1, from_server_ = -1, server_input_ = -1, server_output_ = -1;
  std::string buffer_;
  std::future<Server::Ending> ending_;
};

}  // namespace quembra::agent::testing_served
