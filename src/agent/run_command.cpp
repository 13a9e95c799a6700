/*
 * Runs a command line as a child and turns its output into a tool result. The run's callbacks fill
 * a shared record while the tool thread sleeps on its condition variable; the exit callback wakes
 * it and the answer is built from that record. The result counts as an error when the exit code is
 * not zero, while a stop is reported apart, in the structured data.
 */
#include "agent/run_command.hpp"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "app/runner.hpp"
#include "core/text.hpp"

namespace quembra::agent {

namespace {

// Written by the run's reader thread, read by the tool thread after the end.
struct Kept {
  std::mutex lock;
  std::condition_variable ended;
  std::deque<std::string> tail;
  // Counts lines already dropped from the tail too, so the answer can say how many are left out.
  std::size_t count = 0;
  std::optional<int> exit_code;
};

}  // namespace

ToolResult run_command(const std::vector<std::string>& argv, Call& call) {
  return run_command(argv, call, std::filesystem::path{app::command_prefix().front()});
}

ToolResult run_command(const std::vector<std::string>& argv, Call& call, const std::filesystem::path& program) {
  auto kept = std::make_shared<Kept>();
  auto run = std::make_shared<app::Run>(
      argv,
      [kept, &call](const std::string& line) {
        {
          const std::lock_guard guard{kept->lock};
          ++kept->count;
          kept->tail.push_back(line);
          if (kept->tail.size() > TAIL_LINES) kept->tail.pop_front();
        }
        // Said after the lock is released, so slow output never holds it.
        call.say(line);
      },
      [kept](int code) {
        {
          const std::lock_guard guard{kept->lock};
          kept->exit_code = code;
        }
        kept->ended.notify_all();
      },
      program);
  // Before the start, so a cancellation at any moment reaches the child.
  call.when_stopped([run] { run->stop(); });
  run->start();
  std::unique_lock held{kept->lock};
  // Returns at once if the child ended before this point, since the code is already set.
  kept->ended.wait(held, [&] { return kept->exit_code.has_value(); });

  const int code = *kept->exit_code;
  std::vector<std::string> text{"orvant " + core::join(argv, " "),
                                "exit code " + std::to_string(code) + ", " + std::to_string(kept->count) + " lines"};
  // 150 lines give 30 here.
  if (kept->count > TAIL_LINES)
    text.push_back("(the first " + std::to_string(kept->count - TAIL_LINES) +
                   " lines were streamed and are not repeated)");
  text.emplace_back();
  text.insert(text.end(), kept->tail.begin(), kept->tail.end());
  Json structured = Json::object();
  structured["exit_code"] = code;
  structured["lines"] = kept->count;
  structured["stopped"] = call.stopped();
  return ToolResult{core::join(text, "\n"), std::move(structured), code != 0};
}

}  // namespace quembra::agent
