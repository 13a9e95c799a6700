// The agent's side of the Model Context Protocol: JSON-RPC 2.0 over a byte
// stream, one compact message per line each way. Requests are answered on the
// reading thread; each tool call runs on a thread of its own, so a ping during a
// study of several minutes is still answered. Only protocol may reach the output.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quembra::agent {

using Json = nlohmann::ordered_json;

inline constexpr std::array<std::string_view, 4> PROTOCOL_VERSIONS{"2025-11-25", "2025-06-18", "2025-03-26",
                                                                   "2024-11-05"};
inline constexpr int PARSE_ERROR = -32700;
inline constexpr int INVALID_REQUEST = -32600;
inline constexpr int METHOD_NOT_FOUND = -32601;
inline constexpr int INVALID_PARAMS = -32602;
inline constexpr std::array<std::string_view, 8> LOG_LEVELS{"debug", "info",     "notice", "warning",
                                                            "error", "critical", "alert",  "emergency"};
// The wait for each tool thread when the input ends.
inline constexpr double LEAVING_SECONDS = 45.0;
// The longest line read as a message; a longer one is answered with a parse
// error as soon as it passes this, and its rest is skipped up to its line end.
inline constexpr std::size_t LINE_LIMIT_BYTES = std::size_t{16} << 20U;

// A request's id as it came: its value, which calls are matched by, and its JSON
// text, which answers carry, so a number no double holds comes back digit for digit.
class RequestId {
 public:
  RequestId() = default;  // null
  explicit RequestId(Json value, std::string text = {});
  const Json& value() const { return value_; }
  const std::string& text() const { return text_; }

 private:
  Json value_;
  std::string text_ = "null";
};

// What a tool answers: text for the agent, the same as data when there is some,
// and whether the tool itself failed (as opposed to a call never made).
class ToolResult {
 public:
  explicit ToolResult(std::string text, std::optional<Json> structured = std::nullopt, bool is_error = false)
      : text_(std::move(text)), structured_(std::move(structured)), is_error_(is_error) {}
  const std::string& text() const { return text_; }
  const std::optional<Json>& structured() const { return structured_; }
  bool is_error() const { return is_error_; }

 private:
  std::string text_;
  std::optional<Json> structured_;
  bool is_error_;
};

// Arguments that do not fit a tool: a protocol error, not a tool result.
class InvalidArgumentsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Call;

class Tool {
 public:
  using Function = std::function<ToolResult(const Json& arguments, Call& call)>;

  Tool(std::string name, std::string description, Json input_schema, Function run, std::string title = {},
       bool read_only = false)
      : name_(std::move(name)),
        description_(std::move(description)),
        input_schema_(std::move(input_schema)),
        run_(std::move(run)),
        title_(std::move(title)),
        read_only_(read_only) {}

  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const Json& input_schema() const { return input_schema_; }
  const Function& run() const { return run_; }
  const std::string& title() const { return title_; }
  bool read_only() const { return read_only_; }
  // What tools/list gives for the tool.
  Json descriptor() const;

 private:
  std::string name_;
  std::string description_;
  Json input_schema_;
  Function run_;
  std::string title_;
  bool read_only_;
};

struct ServerCore;

// One tool call in flight. A cancellation and a tool registering its stop hook
// share one lock, so neither can miss the other.
class Call {
 public:
  Call(std::shared_ptr<ServerCore> server, RequestId id, std::optional<Json> progress_token)
      : server_(std::move(server)), id_(std::move(id)), progress_token_(std::move(progress_token)) {}

  // One line of progress: logged at "info", and a progress notification when
  // the client gave a token and has not cancelled. The count rises whatever the
  // log level.
  void say(const std::string& message);
  // Runs `hook` on a stop; at once when the call is already stopped. The hook
  // runs at most once, possibly on another thread, and never after the tool has
  // returned: what it touches it should own.
  void when_stopped(std::function<void()> hook);
  bool stopped() const;
  void stop();
  // The tool has returned: its hook is dropped unrun.
  void release();
  // The call is about to be answered: no progress follows the answer.
  void close_progress();
  const RequestId& id() const { return id_; }

 private:
  std::shared_ptr<ServerCore> server_;
  RequestId id_;
  std::optional<Json> progress_token_;
  mutable std::mutex lock_;
  long steps_ = 0;
  bool stopped_ = false;
  bool closed_ = false;
  std::function<void()> hook_;
};

class Server {
 public:
  enum class Ending { INPUT_ENDED, STOP_REQUESTED };

  // `leaving_seconds` defaults to LEAVING_SECONDS times the test time scale.
  Server(std::string name, std::string version, std::vector<Tool> tools, std::string instructions,
         std::optional<double> leaving_seconds = std::nullopt);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Answers one client on the `input` and `output` descriptors until the input
  // ends, or `stop_requested` says so (it is asked several times a second while
  // the input is quiet). Every call still in flight is then stopped and each tool
  // thread waited for in turn.
  Ending serve(int input, int output, const std::function<bool()>& stop_requested = {});
  // Tool threads that had not ended when `serve` stopped waiting for them.
  std::size_t left_running() const;

  // A "notifications/message" at `level`, when the client's level allows it.
  void log(std::string_view level, const Json& data);
  void notify(std::string_view method, Json params);

 private:
  std::shared_ptr<ServerCore> core_;
};

}  // namespace quembra::agent
