/*
 * Sends a JSON payload over HTTP to the configured host and port and turns the answer into parsed
 * JSON or into an exception that says what went wrong. The command name is pulled from the payload
 * first: it decides how many bytes the answer may grow to, and several errors quote it. While the
 * transfer runs, a stop callback can abort it unless a StopShield is alive on the thread that
 * asks. The transfer's failure is judged first, then the HTTP status, then the text, so only a
 * body that arrived whole is parsed.
 */
#include "archicad/http_transport.hpp"

#include <algorithm>
#include <new>
#include <string_view>

#include "archicad/answer_text.hpp"
#include "archicad/errors.hpp"
#include "core/bad_input.hpp"
#include "core/resources.hpp"
#include "core/text.hpp"
#include "io/json_depth.hpp"
#include "net/transfer.hpp"

namespace quembra::archicad {

namespace {

// A count rather than a flag, so shields nest: with two alive, ending the inner one leaves 1 and
// the thread stays shielded. The count belongs to the thread that asks, so a shield on one thread
// does not hold off a stop on another.
thread_local int shields = 0;

}  // namespace

StopShield::StopShield() { ++shields; }
StopShield::~StopShield() { --shields; }
bool StopShield::active() { return shields > 0; }

HttpTransport::HttpTransport(std::string host, int port, double timeout_seconds, std::size_t max_answer_bytes)
    : host_(std::move(host)), port_(port), timeout_seconds_(timeout_seconds), max_answer_bytes_(max_answer_bytes) {}

std::string HttpTransport::url() const { return host_ + ":" + std::to_string(port_); }

// Either callback may be empty: without the first no request is aborted, and without the second an
// aborted one ends in NoAnswerError.
void HttpTransport::watch_stop(std::function<bool()> stop_requested, std::function<void()> on_stop) {
  stop_requested_ = std::move(stop_requested);
  on_stop_ = std::move(on_stop);
}

namespace {

// Commands whose answer is a fixed handful of members, whatever the project.
constexpr std::string_view SMALL_ANSWERS[] = {
    "API.IsAlive",          "GetAddOnVersion",   "GetProjectInfo",
    "GetGeoLocation",       "SetGeoLocation",    "GetCurrentDatabase",
    "GetCurrentWindowType", "ChangeWindow",      "SetCurrentDatabase",
    "GetLayoutSettings",    "GetViewSettings",   "SetViewSettings",
    "SetProjection",        "SaveProject",       "ExportModel",
    "IFCFileOperation",     "CreateWorksheet",   "CreateViewMapFolder",
    "RenameNavigatorItem",  "MoveNavigatorItem", "CloneProjectMapItemToViewMap",
    "GetStories",
};

}  // namespace

std::string command_of(const Json& payload) {
  // A non-object, a missing key and a value that is not a string all read as empty text, so a
  // malformed payload yields a name of "" and not a JSON exception.
  const auto text = [](const Json& object, const char* key) -> std::string {
    if (!object.is_object()) return {};
    const auto at = object.find(key);
    return at != object.end() && at->is_string() ? at->get<std::string>() : std::string{};
  };
  const std::string command = text(payload, "command");
  // The wrapper command with an addOnCommandId whose commandName is "GetStories" gives
  // "GetStories"; if any layer of that is unreadable, the wrapper's own name is returned. Each
  // contains() must come before its [], because indexing a const object by a missing key is
  // undefined.
  if (command != "API.ExecuteAddOnCommand" || !payload.contains("parameters")) return command;
  const Json& parameters = payload["parameters"];
  if (!parameters.is_object() || !parameters.contains("addOnCommandId")) return command;
  const std::string name = text(parameters["addOnCommandId"], "commandName");
  return name.empty() ? command : name;
}

std::size_t answer_need(const Json& payload, std::size_t ceiling) {
  const std::string command = command_of(payload);
  // The smaller of the two limits wins: GetStories gets 4 MiB under the default 256 MiB ceiling,
  // but 1 MiB if the transport was built with 1 MiB. A command absent from the table gets the
  // whole ceiling.
  for (const std::string_view small : SMALL_ANSWERS)
    if (command == small) return std::min(ceiling, SMALL_ANSWER_BYTES);
  return ceiling;
}

Json HttpTransport::send(const Json& payload) {
  const std::string command = command_of(payload);
  const std::size_t need = answer_need(payload, max_answer_bytes_);
  // With the default time-out of 1800 s, the whole answer may take 7200 s.
  const double ceiling_s = timeout_seconds_ * WHOLE_ANSWER_TIMEOUTS;
  net::Answer answer;
  try {
    // The abort test asks the shield first, then whether a callback is set, then the callback
    // itself; calling an empty std::function would throw.
    answer = net::transfer({
        .url = "http://" + url() + "/",
        .body = payload.dump(-1, ' ', true),  // non-ASCII escaped
        .headers = {{"Content-Type", "application/json"}},
        // The wait covers connecting and each wait for data: a long answer that keeps arriving is not cut.
        .connect_timeout_s = timeout_seconds_,
        .idle_timeout_s = timeout_seconds_,
        // and the whole answer has a ceiling, so one that trickles in never keeps the run waiting.
        .total_timeout_s = ceiling_s,
        .use_proxy = false,  // loopback: never through a proxy
        .max_body_bytes = need,
        .abort = [this] { return !StopShield::active() && stop_requested_ && stop_requested_(); },
    });
  } catch (const std::bad_alloc&) {
    throw core::OutOfMemory("Archicad's answer to " + command + " from " + url() +
                            " did not fit in memory as it arrived; nothing of it was used. Close other programs, or "
                            "restart Archicad if it keeps answering this way.");
  }
  // Shared by a time-out before connecting, a failed connection and an HTTP error status. It
  // returns the exception instead of throwing it, so the throw stays visible at each place.
  const auto unreachable = [&](const std::string& reason) {
    return ArchicadNotRunningError("Could not reach Archicad's JSON API at " + url() + " (" + reason +
                                   "). Check that Archicad is running with a project open, and that the JSON interface "
                                   "is enabled in Options > Work Environment > Model Compare and JSON Interface.");
  };
  // Every case but none throws, so the code below the switch runs only on a completed transfer.
  switch (answer.failure) {
    case net::Failure::none: break;
    case net::Failure::not_started: throw ArchicadError("Could not start an HTTP request to Archicad.");
    // If on_stop_ is unset or returns, the throw after it still ends the request, so an abort
    // cannot fall through into the next case.
    case net::Failure::aborted:
      if (on_stop_) on_stop_();
      throw NoAnswerError("The request to Archicad was abandoned on a stop request.");
    case net::Failure::timed_out: {
      // Before a connection exists the command has not reached Archicad, so this counts as not
      // running. Once connected, Archicad may still be working on it, and only the missing answer
      // can be reported.
      if (!answer.connected) throw unreachable("timed out while connecting");
      // Each wait has --timeout; an answer that kept arriving ran into the ceiling on the whole.
      const double waited = answer.idle ? timeout_seconds_ : ceiling_s;
      throw NoAnswerError(
          "Archicad did not answer within " + core::general(waited) +
          "s. A large IFC export can legitimately take longer, so this is not proof that the export "
          "failed: give it longer with --timeout, in seconds -- or, in the window, 'Archicad wait (min)' "
          "under Advanced. If it stops at double the wait too, the thing to look at is Archicad itself: "
          "a dialog waiting to be clicked stops it answering at any timeout.");
    }
    case net::Failure::unreachable: throw unreachable(answer.error_kind);
    // A need below the transport's own ceiling means the small limit was the one passed, which
    // changes the wording.
    case net::Failure::too_large:
      throw ArchicadError("Archicad's answer to " + command + " from " + url() + " grew past " + core::size_text(need) +
                          (need < max_answer_bytes_ ? ", more than " + command + " ever needs" : " without ending") +
                          ", so it was abandoned and nothing of it was used. Restart Archicad if it keeps answering "
                          "this way.");
    case net::Failure::broken:
      throw NoAnswerError("The connection to Archicad at " + url() + " broke while its answer was awaited (" +
                          answer.error_kind + ").");
  }
  if (answer.status >= 400) throw unreachable("HTTP Error " + std::to_string(answer.status));
  try {
    return io::read_json<Json>(answer.body);
  } catch (const std::bad_alloc&) {
    // The size is taken before the body is dropped, and the body is dropped before the message is
    // built, so that building it has memory to work with.
    const std::size_t size = answer.body.size();
    answer.body = std::string();
    throw core::OutOfMemory("Archicad's answer to " + command + " from " + url() + ", " + core::size_text(size) +
                            ", did not fit in memory to be read; nothing of it was used. Close other programs, or "
                            "restart Archicad if it keeps answering this way.");
  } catch (const io::JsonRefusal& refusal) {
    switch (refusal.kind()) {
      case io::JsonRefusal::Kind::too_deep:
        throw ArchicadError("Archicad returned an answer " + std::string(refusal.what()) + "; nothing of it was used.");
      case io::JsonRefusal::Kind::trailing:
        throw ArchicadError("Archicad returned an answer in which " + std::string(refusal.what()) +
                            "; nothing of it was used.");
      case io::JsonRefusal::Kind::not_json: break;
    }
    // Reached only for not_json. At most the first 200 bytes are shown, and an empty or shorter
    // body is fine for substr.
    throw ArchicadError("Archicad returned something that is not JSON: " +
                        byte_literal(std::string_view(answer.body).substr(0, 200)));
  }
}

}  // namespace quembra::archicad
