#include "agent/protocol.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include <poll.h>
#include <unistd.h>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif
#if defined(__linux__)
#include <pthread.h>
#endif

#include "app/platform.hpp"
#include "app/runner.hpp"
#include "core/json_string.hpp"
#include "core/text.hpp"
#include "io/json_depth.hpp"

namespace quembra::agent {

namespace {

// Linux keeps 15 bytes of a thread's name.
constexpr std::size_t THREAD_NAME_BYTES = 15;
// How often a quiet input is interrupted to ask whether to stop.
constexpr int STOP_POLL_MILLISECONDS = 100;

Json message_head() {
  Json message = Json::object();
  message["jsonrpc"] = "2.0";
  return message;
}

// Members are read in place and a deep one is never printed: copying or
// printing recurses once a level.
bool too_deep(const Json& value) { return io::json_too_deep(value); }

// A value as the messages name it: text as itself, anything else as JSON.
std::string as_text(const Json& value) {
  if (too_deep(value)) return "a value " + io::json_depth_refusal();
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// The same, in single quotes unless it is too deep to print.
std::string named(const Json& value) { return too_deep(value) ? as_text(value) : core::quoted(as_text(value)); }

// The member, or null when absent.
const Json& member(const Json& object, const char* key) {
  static const Json none;
  const auto at = object.find(key);
  return at == object.end() ? none : *at;
}

bool listed(const Json& value, std::span<const std::string_view> names) {
  return value.is_string() && std::find(names.begin(), names.end(), value.get<std::string>()) != names.end();
}

// The failure's own class name, without its namespaces.
std::string kind_of(const std::exception& error) {
  std::string name = typeid(error).name();
#if defined(__GNUG__)
  int status = 0;
  if (char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status); readable != nullptr) {
    name = readable;
    std::free(readable);
  }
#endif
  const auto last = name.rfind("::");
  return last == std::string::npos ? name : name.substr(last + 2);
}

void name_this_thread(const std::string& name) {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), name.substr(0, THREAD_NAME_BYTES).c_str());
#else
  (void)name;
#endif
}

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The JSON text of every request id that is a real number, by the message's
// place (0 for a lone message, its index in a batch): the parser keeps a double,
// which a 30-digit id does not fit. Events only, no tree, so depth costs nothing.
class RealIds : public nlohmann::json_sax<Json> {
 public:
  std::map<std::size_t, std::string> found;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t& text) override {
    if (depth_ == message_depth() + 1 && key_ == "id") found[index_] = text;
    return value();
  }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == message_depth() + 1) key_ = name;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::size_t message_depth() const { return batch_ ? 1 : 0; }
  // A value starts: in a batch, one at the top of it is the next message.
  bool value() {
    if (batch_ && depth_ == 1) index_ = members_++;
    return true;
  }
  bool open(bool array) {
    if (depth_ == 0 && array) batch_ = true;
    else value();
    ++depth_;
    if (depth_ == message_depth() + 1) key_.clear();
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  bool batch_ = false;
  std::size_t depth_ = 0;
  std::size_t index_ = 0;
  std::size_t members_ = 0;
  std::string key_;
};

bool real_id(const Json& message) {
  if (!message.is_object()) return false;
  const auto id = message.find("id");
  return id != message.end() && id->is_number_float();
}

}  // namespace

RequestId::RequestId(Json value, std::string text)
    : value_(std::move(value)), text_(text.empty() ? compact(value_) : std::move(text)) {}

struct ServerCore {
  std::string name;
  std::string version;
  std::string instructions;
  std::vector<Tool> tools;
  std::chrono::duration<double> leaving;

  std::mutex write_lock;
  int output = -1;
  bool gone = false;

  std::atomic<std::size_t> level{1};  // "info"
  std::string protocol_version{PROTOCOL_VERSIONS.front()};

  // Calls in flight by request id (as JSON text); a later call under an id
  // takes the earlier one's place.
  std::mutex calls_lock;
  std::map<std::string, std::shared_ptr<Call>> in_flight;

  struct ToolThread {
    std::thread thread;
    std::future<void> finished;
    std::shared_ptr<Call> call;
  };
  std::vector<ToolThread> threads;  // the reading thread's own
  std::size_t left_running = 0;

  // Raw UTF-8, and text that is not UTF-8 replaced rather than thrown.
  void write(const Json& message) { write_line(compact(message)); }

  // An answer or an error: the members in their order, the id as it came.
  void write_answer(const RequestId& id, std::string_view member, const Json& body) {
    write_line(R"({"jsonrpc":"2.0","id":)" + id.text() + ",\"" + std::string{member} + "\":" + compact(body) + "}");
  }

  void write_line(std::string text) {
    text += '\n';
    const std::lock_guard guard{write_lock};
    if (gone || output < 0) return;
    std::string_view rest{text};
    while (!rest.empty()) {
      const ssize_t written = ::write(output, rest.data(), rest.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        gone = true;
        return;
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void answer(const RequestId& id, const Json& result) { write_answer(id, "result", result); }

  void error(const RequestId& id, int code, const std::string& text) {
    Json error = Json::object();
    error["code"] = code;
    error["message"] = text;
    write_answer(id, "error", error);
  }

  void notify(std::string_view method, Json params) {
    Json message = message_head();
    message["method"] = method;
    message["params"] = std::move(params);
    write(message);
  }

  void log(std::string_view wanted, const Json& data) {
    const auto at = std::find(LOG_LEVELS.begin(), LOG_LEVELS.end(), wanted);
    if (at == LOG_LEVELS.end() || static_cast<std::size_t>(at - LOG_LEVELS.begin()) < level) return;
    Json params = Json::object();
    params["level"] = wanted;
    params["logger"] = name;
    params["data"] = data;
    notify("notifications/message", std::move(params));
  }

  // Out of those in flight, unless a later call has taken its id.
  void finish(const std::shared_ptr<Call>& call) {
    const std::lock_guard guard{calls_lock};
    const auto entry = in_flight.find(call->id().value().dump());
    if (entry != in_flight.end() && entry->second == call) in_flight.erase(entry);
  }

  void cancel(const Json& request_id) {
    if (request_id.is_array() || request_id.is_object()) return;
    std::shared_ptr<Call> call;
    {
      const std::lock_guard guard{calls_lock};
      const auto entry = in_flight.find(request_id.dump());
      if (entry != in_flight.end()) call = entry->second;
    }
    if (call) call->stop();
  }
};

Json Tool::descriptor() const {
  Json out = Json::object();
  out["name"] = name_;
  out["description"] = description_;
  out["inputSchema"] = input_schema_;
  out["annotations"] = Json::object();
  out["annotations"]["readOnlyHint"] = read_only_;
  out["annotations"]["destructiveHint"] = !read_only_;
  if (!title_.empty()) out["title"] = title_;
  return out;
}

void Call::say(const std::string& message) {
  long step = 0;
  {
    const std::lock_guard guard{lock_};
    step = ++steps_;
  }
  server_->log("info", message);
  // A client that cancelled has forgotten the token, and one answered no longer
  // knows it: the lines go on as log only. The lock keeps a notification from
  // overtaking the answer.
  const std::lock_guard guard{lock_};
  if (!progress_token_ || stopped_ || closed_) return;
  Json params = Json::object();
  params["progressToken"] = *progress_token_;
  params["progress"] = step;
  params["message"] = message;
  server_->notify("notifications/progress", std::move(params));
}

void Call::close_progress() {
  const std::lock_guard guard{lock_};
  closed_ = true;
}

void Call::when_stopped(std::function<void()> hook) {
  {
    const std::lock_guard guard{lock_};
    if (!stopped_) {
      hook_ = std::move(hook);
      return;
    }
  }
  if (hook) hook();
}

bool Call::stopped() const {
  const std::lock_guard guard{lock_};
  return stopped_;
}

void Call::stop() {
  std::function<void()> hook;
  {
    const std::lock_guard guard{lock_};
    if (stopped_) return;
    stopped_ = true;
    hook.swap(hook_);
  }
  if (hook) hook();
}

void Call::release() {
  std::function<void()> hook;
  const std::lock_guard guard{lock_};
  hook.swap(hook_);
}

namespace {

// What one request or notification asks of the server, on the reading thread.
class Dispatcher {
 public:
  explicit Dispatcher(const std::shared_ptr<ServerCore>& core) : core_(core) {}

  void line(std::string_view text) {
    text = core::trimmed_view(text);
    if (text.empty()) return;
    // Past the limit even the parse is unsafe (an ordered object copies its
    // members, recursively, as it grows): deep parts are cut first, and the
    // member that held one is refused where it is read. A lone surrogate
    // escape, which JavaScript writes, stands for U+FFFD.
    const std::string replaced = core::lone_surrogates_replaced(text);
    Json value;
    try {
      value = io::read_json<Json>(replaced, io::TooDeep::cut);
    } catch (const io::JsonRefusal& refusal) {
      if (refusal.kind() != io::JsonRefusal::Kind::trailing) return core_->error({}, PARSE_ERROR, "not JSON");
      return core_->error({}, PARSE_ERROR, std::string(refusal.what()) + "; send one message a line");
    }
    const bool real = value.is_array() ? std::any_of(value.begin(), value.end(), real_id) : real_id(value);
    RealIds ids;
    if (real) Json::sax_parse(replaced, &ids);
    const auto id_text = [&](std::size_t at) {
      const auto found = ids.found.find(at);
      return found == ids.found.end() ? std::string{} : found->second;
    };
    if (!value.is_array()) return message(std::move(value), id_text(0));
    // Members are moved, never copied: a deeply nested value is not walked.
    for (std::size_t at = 0; at < value.size(); ++at) message(std::move(value[at]), id_text(at));
  }

  // The line passed LINE_LIMIT_BYTES: answered before its end is read.
  void too_long() {
    core_->error({}, PARSE_ERROR,
                 "a line longer than " + std::to_string(LINE_LIMIT_BYTES) + " bytes (" +
                     std::to_string(LINE_LIMIT_BYTES >> 20U) +
                     " MiB) is not read; send one message a line, each shorter than that");
  }

 private:
  void message(Json value, const std::string& id_text) {
    if (!value.is_object() || !value.contains("jsonrpc") || value["jsonrpc"] != "2.0")
      return core_->error({}, INVALID_REQUEST, "not a request");
    if (!value.contains("method") || value["method"].is_null()) return;  // an answer from the client
    const std::string method = as_text(value["method"]);                 // bounded for a deep one
    Json params = value.contains("params") && value["params"].is_object() ? std::move(value["params"]) : Json::object();
    if (!value.contains("id")) {
      if (method == "notifications/cancelled" && params.contains("requestId")) core_->cancel(params["requestId"]);
      return;
    }
    if (value["id"].is_array() || value["id"].is_object()) return core_->error({}, INVALID_REQUEST, "not a request");
    request(method, RequestId{std::move(value["id"]), id_text}, std::move(params));
  }

  void request(const std::string& method, const RequestId& id, Json params) {
    if (method == "initialize") return initialize(id, params);
    if (method == "ping") return core_->answer(id, Json::object());
    if (method == "tools/list") {
      Json tools = Json::array();
      for (const Tool& tool : core_->tools) tools.push_back(tool.descriptor());
      Json result = Json::object();
      result["tools"] = std::move(tools);
      return core_->answer(id, std::move(result));
    }
    if (method == "tools/call") return call(id, std::move(params));
    if (method == "logging/setLevel") {
      const Json& level = member(params, "level");
      if (!listed(level, LOG_LEVELS)) return core_->error(id, INVALID_PARAMS, "Unknown log level: " + named(level));
      const auto at = std::find(LOG_LEVELS.begin(), LOG_LEVELS.end(), level.get<std::string>());
      core_->level = static_cast<std::size_t>(at - LOG_LEVELS.begin());
      return core_->answer(id, Json::object());
    }
    core_->error(id, METHOD_NOT_FOUND, "Method not found: " + method);
  }

  void initialize(const RequestId& id, const Json& params) {
    const Json& asked = member(params, "protocolVersion");
    core_->protocol_version = listed(asked, PROTOCOL_VERSIONS) ? asked.get<std::string>()
                                                               : std::string{PROTOCOL_VERSIONS.front()};
    Json result = Json::object();
    result["protocolVersion"] = core_->protocol_version;
    result["capabilities"] = Json::object();
    result["capabilities"]["tools"] = Json::object();
    result["capabilities"]["tools"]["listChanged"] = false;
    result["capabilities"]["logging"] = Json::object();
    result["serverInfo"] = Json::object();
    result["serverInfo"]["name"] = core_->name;
    result["serverInfo"]["version"] = core_->version;
    result["instructions"] = core_->instructions;
    core_->answer(id, std::move(result));
  }

  void call(const RequestId& id, Json params) {
    const Json& name = member(params, "name");
    const auto tool = std::find_if(core_->tools.begin(), core_->tools.end(), [&](const Tool& candidate) {
      return name.is_string() && candidate.name() == name.get<std::string>();
    });
    if (tool == core_->tools.end()) return core_->error(id, INVALID_PARAMS, "Unknown tool: " + named(name));
    Json arguments = params.contains("arguments") ? std::move(params["arguments"]) : Json{};
    const bool empty = arguments.is_null() || arguments == false || (arguments.is_number() && arguments == 0) ||
                       arguments == "" || (arguments.is_array() && arguments.empty());
    if (empty) arguments = Json::object();
    if (!arguments.is_object()) return core_->error(id, INVALID_PARAMS, "arguments must be an object");
    if (too_deep(arguments)) return core_->error(id, INVALID_PARAMS, "arguments " + io::json_depth_refusal());
    std::optional<Json> token;
    const Json& meta = member(params, "_meta");
    if (meta.is_object() && !member(meta, "progressToken").is_null()) {
      // Echoed in every progress notification, so a deep one is refused here.
      if (too_deep(meta["progressToken"]))
        return core_->error(id, INVALID_PARAMS, "_meta.progressToken " + io::json_depth_refusal());
      token = meta["progressToken"];
    }

    auto call = std::make_shared<Call>(core_, id, token);
    {
      const std::lock_guard guard{core_->calls_lock};
      core_->in_flight[id.value().dump()] = call;
    }
    drop_finished_threads();
    std::promise<void> finished;
    auto future = finished.get_future();
    std::thread thread{run_tool, core_, *tool, std::move(arguments), call, std::move(finished)};
    core_->threads.push_back({std::move(thread), std::move(future), call});
  }

  void drop_finished_threads() {
    auto& threads = core_->threads;
    for (auto entry = threads.begin(); entry != threads.end();) {
      if (entry->finished.wait_for(std::chrono::seconds{0}) != std::future_status::ready) {
        ++entry;
        continue;
      }
      entry->thread.join();
      entry = threads.erase(entry);
    }
  }

  static void run_tool(std::shared_ptr<ServerCore> core, Tool tool, Json arguments, std::shared_ptr<Call> call,
                       std::promise<void> finished) {
    name_this_thread(tool.name());
    struct Done {
      std::promise<void>& finished;
      ~Done() { finished.set_value(); }
    } done{finished};
    std::optional<ToolResult> result;
    // The hook may refer to the tool's own frame, which ends here.
    struct Released {
      Call& call;
      ~Released() { call.release(); }
    };
    try {
      const Released released{*call};
      result = tool.run()(arguments, *call);
    } catch (const InvalidArgumentsError& error) {
      call->close_progress();
      core->finish(call);
      if (!call->stopped()) core->error(call->id(), INVALID_PARAMS, error.what());
      return;
    } catch (const std::exception& error) {
      result = ToolResult{kind_of(error) + ": " + error.what(), std::nullopt, true};
    } catch (...) {
      result = ToolResult{"unknown: the tool failed without saying why", std::nullopt, true};
    }
    call->close_progress();
    core->finish(call);
    if (call->stopped()) return;  // a cancelled call gets no answer
    Json text = Json::object();
    text["type"] = "text";
    text["text"] = result->text();
    Json answer = Json::object();
    answer["content"] = Json::array({std::move(text)});
    answer["isError"] = result->is_error();
    if (result->structured()) answer["structuredContent"] = *result->structured();
    core->answer(call->id(), std::move(answer));
  }

  std::shared_ptr<ServerCore> core_;
};

}  // namespace

Server::Server(std::string name, std::string version, std::vector<Tool> tools, std::string instructions,
               std::optional<double> leaving_seconds)
    : core_(std::make_shared<ServerCore>()) {
  core_->name = std::move(name);
  core_->version = std::move(version);
  core_->tools = std::move(tools);
  core_->instructions = std::move(instructions);
  core_->leaving = std::chrono::duration<double>(leaving_seconds.value_or(LEAVING_SECONDS * app::time_scale()));
}

Server::~Server() {
  // Tool threads still running hold the core; they end on their own.
  for (auto& entry : core_->threads)
    if (entry.thread.joinable()) entry.thread.detach();
}

Server::Ending Server::serve(int input, int output, const std::function<bool()>& stop_requested) {
  app::platform::ignore_broken_pipes();
  {
    const std::lock_guard guard{core_->write_lock};
    core_->output = output;
  }
  Dispatcher dispatcher{core_};
  Ending ending = Ending::INPUT_ENDED;
  // Each byte is looked at once: the search for a line end starts where the
  // last one stopped, and a line past the limit is answered and then skipped.
  std::string pending;
  std::size_t searched = 0;
  bool skipping = false;
  char buffer[65536];
  for (;;) {
    if (stop_requested && stop_requested()) {
      ending = Ending::STOP_REQUESTED;
      break;
    }
    pollfd watched{input, POLLIN, 0};
    const int ready = ::poll(&watched, 1, stop_requested ? STOP_POLL_MILLISECONDS : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    const ssize_t got = ::read(input, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', searched)) != std::string::npos; start = searched = end + 1) {
      if (skipping) skipping = false;
      else if (end - start > LINE_LIMIT_BYTES) dispatcher.too_long();
      else dispatcher.line(std::string_view{pending}.substr(start, end - start));
    }
    pending.erase(0, start);
    if (!skipping && pending.size() > LINE_LIMIT_BYTES) {
      dispatcher.too_long();
      skipping = true;
    }
    if (skipping) pending.clear();
    searched = pending.size();
  }
  if (ending == Ending::INPUT_ENDED && !skipping) dispatcher.line(pending);

  {
    const std::lock_guard guard{core_->write_lock};
    core_->gone = true;
  }
  for (auto& entry : core_->threads) entry.call->stop();  // displaced calls too
  for (auto& entry : core_->threads) {
    if (entry.finished.wait_for(core_->leaving) == std::future_status::ready) {
      entry.thread.join();
    } else {
      entry.thread.detach();
      ++core_->left_running;
    }
  }
  core_->threads.clear();
  return ending;
}

std::size_t Server::left_running() const { return core_->left_running; }

void Server::log(std::string_view level, const Json& data) { core_->log(level, data); }

void Server::notify(std::string_view method, Json params) { core_->notify(method, std::move(params)); }

}  // namespace quembra::agent
