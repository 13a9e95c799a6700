/*
 * Sends JSON commands to a running Archicad and turns refusals into exceptions. Add-on calls enter
 * through run_tapir or run_quembra, pass through run_add_on and end in run_official, which hands
 * them to the transport; on the way back run_official opens the outer answer and run_add_on the
 * add-on's response inside it. The connection remembers the Tapir namespace that worked, the
 * version text and the database last switched to. The port scan works without a connection: it
 * probes each port through a transport of its own.
 */
#include "archicad/connection.hpp"

#include <algorithm>
#include <charconv>
#include <exception>

#include "archicad/answer_text.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

// Ends in a blank because run_tapir appends the install advice directly.
const char* const TAPIR_MISSING = "Tapir's commands are not answering. ";
const char* const QUEMBRA_MISSING =
    "The Quembra add-on is not installed. Download the current QuembraAddOn_AC26_Win.apx, copy the .apx into an "
    "add-on folder and add that folder in Options > Add-On Manager.";

// Message and code of an `error` object, "no message" and "none" when absent.
std::pair<std::string, std::optional<Json>> error_parts(const Json& holder) {
  // An "error" that is not an object is replaced by an empty one, so {"error": "x"} gives "no
  // message" and no code rather than failing here.
  Json error = holder.is_object() && holder.contains("error") && holder["error"].is_object() ? holder["error"]
                                                                                             : Json::object();
  std::string message = "no message";
  if (error.contains("message"))
    message = error["message"].is_string() ? error["message"].get<std::string>() : answer_text(error["message"]);
  // Kept as JSON because a code may be a number or a string; callers check the type before reading
  // it as a number.
  std::optional<Json> code;
  if (error.contains("code")) code = error["code"];
  return {message, code};
}

std::string code_text(const std::optional<Json>& code) {
  if (!code) return "none";
  return code->is_string() ? code->get<std::string>() : answer_text(*code);
}

// Recognises two forms of "nobody has this command": the exception run_add_on throws when no
// add-on response came back, and a failed command carrying NOT_REGISTERED_CODE. run_tapir tries
// its second namespace on this answer alone. The integer check has to precede the get, since the
// code can be a string.
bool not_registered(const ArchicadError& error) {
  if (dynamic_cast<const TapirUnavailableError*>(&error)) return true;
  const auto* failed = dynamic_cast<const CommandFailedError*>(&error);
  return failed && failed->code() && failed->code()->is_number_integer() &&
         failed->code()->get<long long>() == NOT_REGISTERED_CODE;
}

// {1, 5, 1} becomes "1.5.1"; an empty list gives an empty text.
std::string dotted(const std::vector<int>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "." : "") + std::to_string(v[i]);
  return out;
}

std::shared_ptr<Transport> http(const std::string& host, int port, double timeout) {
  return std::make_shared<HttpTransport>(host, port, timeout);
}

}  // namespace

std::vector<int> port_range() {
  std::vector<int> out;
  // Both PORT_FIRST and PORT_LAST are included.
  for (int p = PORT_FIRST; p <= PORT_LAST; ++p) out.push_back(p);
  return out;
}

std::string Instance::describe() const {
  // An empty project name alone prints just the port. Only when the name request also went
  // unanswered does the text suggest another scan.
  if (project_.empty() && unanswered_s_ > 0.0) {
    return "port " + std::to_string(port_) + " -- project name not read: no answer within the scan's " +
           core::general(unanswered_s_) + " s wait; run archicad-ports again";
  }
  return "port " + std::to_string(port_) + (project_.empty() ? "" : " -- " + project_);
}

ArchicadConnection::ArchicadConnection(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}

Json ArchicadConnection::run_official(const std::string& command, const Json& parameters) {
  // Null parameters are sent as an empty object, so callers may leave them out.
  const Json answer = transport_->send(
      {{"command", command}, {"parameters", parameters.is_null() ? Json::object() : parameters}});
  if (!answer.is_object())
    throw ArchicadError(command + " got an answer that is not a JSON object: " + answer_text(answer));
  // A missing "succeeded" counts as failure, just like false.
  if (!(answer.contains("succeeded") && answer["succeeded"] == true)) {
    const auto [message, code] = error_parts(answer);
    // Busy is still thrown as a CommandFailedError with its code, so handlers for failed commands
    // catch it too; only the message differs.
    if (code && code->is_number_integer() && code->get<long long>() == BUSY_STATUS_CODE) {
      throw CommandFailedError(
          "Archicad is busy and refused the request: " + message +
              "\nClose the dialog in Archicad and run this again. Archicad blocks its whole API while "
              "a modal dialog is open, so nothing will work until then -- this is not a problem with "
              "the project or the tool.",
          code);
    }
    // Passes no answer along, unlike the throw in run_add_on. refused_by_add_on tells the two
    // apart by that.
    throw CommandFailedError(command + " failed: " + message + " (code " + code_text(code) + ")", code);
  }
  // A successful command without a "result" yields null, which callers must expect; run_add_on
  // checks for it.
  return answer.contains("result") ? answer["result"] : Json();
}

Json ArchicadConnection::run_add_on(const std::string& ns, const std::string& command, const Json& parameters,
                                    const std::string& missing) {
  const Json result = run_official("API.ExecuteAddOnCommand",
                                   {{"addOnCommandId", {{"commandNamespace", ns}, {"commandName", command}}},
                                    {"addOnCommandParameters", parameters.is_null() ? Json::object() : parameters}});
  // Archicad accepted the call but nothing came back from an add-on. The exception type makes
  // not_registered true, and `missing` supplies the advice for the namespace asked.
  if (!result.is_object() || !result.contains("addOnCommandResponse")) {
    throw TapirUnavailableError("Archicad ran API.ExecuteAddOnCommand for " + core::quoted(command) +
                                " but returned no add-on response. " + missing);
  }
  const Json& response = result["addOnCommandResponse"];
  // An add-on's own error arrives inside an outer answer that succeeded, so run_official cannot
  // see it. The whole response goes into the exception as its answer.
  if (response.is_object() && response.contains("error")) {
    const auto [message, code] = error_parts(response);
    throw CommandFailedError(ns + " command " + command + " failed: " + message + " (code " + code_text(code) + ")",
                             code, response);
  }
  return response;
}

Json ArchicadConnection::run_tapir(const std::string& command, const Json& parameters) {
  const std::string missing = std::string(TAPIR_MISSING) + INSTALL_QUEMBRA;
  Json response;
  // Once a namespace has worked it is used directly, with no fallback to the other.
  if (namespace_) {
    response = run_add_on(*namespace_, command, parameters, missing);
  } else {
    try {
      response = run_add_on(TAPIR_NAMESPACE, command, parameters, missing);
      // Set only after the call returned. If the command failed, the namespace stays open and the
      // next call starts again with the first one.
      namespace_ = TAPIR_NAMESPACE;
    } catch (const ArchicadError& first) {
      // A busy Archicad or a command that ran and failed goes straight up; repeating it under the
      // other namespace would hide the real reason.
      if (!not_registered(first)) throw;
      // Keeps the first exception for the inner handler, where a plain `throw` would send on the
      // second one.
      const std::exception_ptr first_error = std::current_exception();
      try {
        response = run_add_on(STANDALONE_TAPIR_NAMESPACE, command, parameters, missing);
        namespace_ = STANDALONE_TAPIR_NAMESPACE;
      } catch (const ArchicadError& second) {
        // Neither namespace has it: the add-on's own refusal says most.
        if (not_registered(second)) std::rethrow_exception(first_error);
        throw;
      }
    }
  }
  if (command == "ChangeWindow") {
    // Only an explicit "success": false counts as refused; a response without the field is taken
    // as a completed switch. run_quembra is stricter and needs a true.
    const bool refused = response.is_object() && response.contains("success") && response["success"] == false;
    const std::string guid = parameters.is_object() && parameters.contains("databaseId") &&
                                     parameters["databaseId"].is_object()
                                 ? parameters["databaseId"].value("guid", "")
                                 : "";
    // Without both a guid and a window type the switch cannot be recorded, and the previous
    // database_ stays in place.
    if (!refused && !guid.empty() && parameters.contains("windowType") && parameters["windowType"].is_string()) {
      database_ = Database(guid, parameters["windowType"].get<std::string>());
    }
  }
  return response;
}

Json ArchicadConnection::run_quembra(const std::string& command, const Json& parameters) {
  // Only one namespace is tried here, and namespace_ is left alone, as it belongs to the Tapir
  // commands.
  Json response = run_add_on(QUEMBRA_NAMESPACE, command, parameters, QUEMBRA_MISSING);
  // The add-on's move is as real as Tapir's: later requests follow it (texts read heights by it).
  if (command == "SetCurrentDatabase" && response.is_object() && response.value("success", false) == true &&
      parameters.is_object() && parameters.contains("databaseId") && parameters["databaseId"].is_object() &&
      parameters.contains("windowType") && parameters["windowType"].is_string()) {
    const std::string guid = parameters["databaseId"].value("guid", "");
    if (!guid.empty()) database_ = Database(guid, parameters["windowType"].get<std::string>());
  }
  return response;
}

std::vector<int> parse_version(const std::string& version) {
  std::vector<int> parts;
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = version.find('.', start);
    const std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops quietly at the first character that is not a digit, so the end pointer has
    // to be compared as well.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) {
      throw TapirUnavailableError("Could not read the Tapir add-on version from " + core::quoted(version) + ".");
    }
    parts.push_back(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

std::string ArchicadConnection::tapir_version() {
  // Asked once per connection. An answer without a version text is remembered as "", which
  // parse_version then rejects; a call that throws stores nothing, so the next one asks again.
  if (!version_) {
    const Json answer = run_tapir("GetAddOnVersion");
    version_ = answer.is_object() && answer.contains("version") && answer["version"].is_string()
                   ? answer["version"].get<std::string>()
                   : "";
  }
  return *version_;
}

bool ArchicadConnection::has_tapir_at_least(const std::vector<int>& minimum) {
  // Parts compare as numbers, not text, so 1.10 ranks above 1.9.
  const std::vector<int> have = parse_version(tapir_version());
  // Element by element, a shorter prefix counting lower: 1.5 is below 1.5.1.
  return !std::lexicographical_compare(have.begin(), have.end(), minimum.begin(), minimum.end());
}

// `because` is the subject of the sentence "... arrived in ..." and has to be worded to fit.
// Returns the installed version when it suffices.
std::string ArchicadConnection::require_tapir_at_least(const std::vector<int>& minimum, const std::string& because) {
  if (!has_tapir_at_least(minimum)) {
    const std::string needed = dotted(minimum);
    throw TapirUnavailableError("Tapir " + tapir_version() + " is installed but this needs at least " + needed + ". " +
                                because + " arrived in " + needed + ". " + INSTALL_QUEMBRA);
  }
  return tapir_version();
}

std::string ArchicadConnection::require_tapir() {
  return require_tapir_at_least(MINIMUM_TAPIR_VERSION,
                                "GetElementsByIFCIds, which maps IFC GlobalIds onto Archicad elements,");
}

std::string ArchicadConnection::describe() {
  // Has to come first: fetching the version goes through run_tapir, which settles the namespace_
  // compared below.
  const std::string version = require_tapir();
  const std::string note = version == VERIFIED_AGAINST_TAPIR_VERSION
                               ? ""
                               : std::string(" (this tool was written against ") + VERIFIED_AGAINST_TAPIR_VERSION + ")";
  if (namespace_ == std::string(STANDALONE_TAPIR_NAMESPACE)) {
    return "Archicad JSON API reachable, standalone Tapir add-on " + version + note +
           ". The installed Quembra add-on predates the built-in Tapir commands; update it and Tapir can be removed";
  }
  return "Archicad JSON API reachable, Quembra add-on with Tapir " + version + " built in" + note;
}

bool lacks_command(const ArchicadError& error) {
  // The message text is searched as well, for refusals that name an unregistered command without
  // carrying the expected code.
  return not_registered(error) || std::string(error.what()).find("not have the registered") != std::string::npos;
}

bool refused_by_add_on(const ArchicadError& error) {
  const auto* failed = dynamic_cast<const CommandFailedError*>(&error);
  // True only when the exception carries a response, as run_add_on attaches for an error reported
  // by the add-on itself. Failures of the outer call come without one.
  return failed != nullptr && failed->answer().has_value();
}

// Returns the ports that answer API.IsAlive, in the order given. The project name is an extra:
// failing to get it never drops a port from the list. Transports come from `make`, so the scan
// itself does not depend on HTTP.
std::vector<Instance> find_instances_with(TransportMaker make, const std::string& host, const std::vector<int>& ports,
                                          double timeout_seconds) {
  std::vector<Instance> out;
  for (const int port : ports) {
    const auto transport = make(host, port, timeout_seconds);
    try {
      const Json alive = transport->send({{"command", "API.IsAlive"}, {"parameters", Json::object()}});
      // Something else may be listening on the port; without a true "succeeded" it is not taken
      // for Archicad.
      if (!alive.is_object() || !alive.contains("succeeded") || alive["succeeded"] != true) continue;
    } catch (const ArchicadError&) {
      continue;
    }
    std::string project;
    double unanswered_s = 0.0;
    for (const char* ns : {TAPIR_NAMESPACE, STANDALONE_TAPIR_NAMESPACE}) {
      Json answer;
      try {
        answer = transport->send({{"command", "API.ExecuteAddOnCommand"},
                                  {"parameters",
                                   {{"addOnCommandId", {{"commandNamespace", ns}, {"commandName", "GetProjectInfo"}}},
                                    {"addOnCommandParameters", Json::object()}}}});
      } catch (const ArchicadError&) {
        // The wait is stored so that describe can say the name was not read. Leaving the loop
        // avoids a second wait on an instance that has just failed to answer.
        unanswered_s = timeout_seconds;
        break;
      }
      // An outer refusal reads as no response, so a standalone Tapir is still asked.
      Json response = Json::object();
      if (answer.is_object() && answer.value("succeeded", false) == true && answer.contains("result") &&
          answer["result"].is_object() && answer["result"].contains("addOnCommandResponse")) {
        response = answer["result"]["addOnCommandResponse"];
      } else {
        continue;
      }
      if (!response.is_object() || response.contains("error")) continue;
      // The name is preferred; the path is used only when the name is absent or empty.
      for (const char* key : {"projectName", "projectPath"}) {
        if (project.empty() && response.contains(key) && response[key].is_string())
          project = response[key].get<std::string>();
      }
      // The first add-on to respond without an error settles it, even if it gave neither name nor
      // path.
      break;
    }
    out.emplace_back(port, project, unanswered_s);
  }
  return out;
}

std::vector<Instance> find_instances(const std::string& host, const std::vector<int>& ports, double timeout_seconds) {
  return find_instances_with(http, host, ports, timeout_seconds);
}

std::string where_archicad_actually_is(int port_tried, const std::string& host, const std::vector<int>& ports) {
  std::vector<Instance> others;
  for (const auto& i : find_instances(host, ports)) {
    // The port already tried is left out, since the caller needs a different one. If no other port
    // answers, the result is an empty text.
    if (i.port() != port_tried) others.push_back(i);
  }
  if (others.empty()) return "";
  std::vector<std::string> described;
  for (const auto& i : others) described.push_back(i.describe());
  // All the others are described, but the --port advice names the first one found, which is the
  // earliest in `ports`.
  return "Archicad IS answering, on another port: " + core::join(described, "; ") +
         ". Each running instance gets its own port, so a second project opened alongside the first does not take " +
         std::to_string(PORT_FIRST) + ". Re-run with --port " + std::to_string(others.front().port()) +
         ", or close the other instances and reopen this project.";
}

}  // namespace quembra::archicad
