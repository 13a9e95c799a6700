/*
 * Answers requests as Archicad's JSON interface would: parses the body, sends it to one of
 * Archicad's own commands or to an add-on command wrapped in API.ExecuteAddOnCommand, checks both
 * directions against the schemas and logs the exchange. Faults set through a hook replace, delay
 * or distort answers on the way, and some are handed to the project before the command runs. An
 * Outcome passes through the steps, which return early once the answer is settled. One mutex
 * guards the project, faults, log and findings; handle and hook take it, and the private steps
 * rely on it being held.
 */
#include "simulator.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>
#include <chrono>
#include <string_view>
#include <cstdlib>
#include <thread>

#include "fixture.hpp"
#include "io/json_depth.hpp"
#include "project.hpp"
#include "project_support.hpp"
#include "render.hpp"
#include "schema_book.hpp"

namespace quembra::archicad_sim {

namespace fs = std::filesystem;

namespace {

// A query value: "+" is a blank and "%hh" the byte it names.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') out += ' ';
    else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
             std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      // Both characters were checked as hex digits, so stoi does not throw: "%41" gives "A". A "%"
      // without two such digits after it is kept as it stands. The index moves on by two here and
      // the loop's own step passes the last digit.
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else out += text[i];
  }
  return out;
}

constexpr long long BAD_REQUEST_CODE = 4002;
constexpr long long UNKNOWN_COMMAND_CODE = 4003;
constexpr long long BUSY_CODE = 4001;
constexpr long long NOT_REGISTERED_CODE = 4010;

// Errors come at two levels. This one says that the request itself failed; inner_error reports an
// add-on's refusal inside a result that succeeded, so a client has to look at both places.
Json outer_error(long long code, const std::string& message) {
  return {{"succeeded", false}, {"error", {{"code", code}, {"message", message}}}};
}

Json outer_result(const Json& result) { return {{"succeeded", true}, {"result", result}}; }

Json inner_error(long long code, const std::string& message) {
  return outer_result({{"addOnCommandResponse", {{"error", {{"code", code}, {"message", message}}}}}});
}

std::string not_registered(const std::string& ns, const std::string& command) {
  return "Archicad does not have the registered command " + command + " in the namespace " + ns + ".";
}

// A fault that is no object, or names no command, applies to all commands. The name compared is
// the logged one, so an add-on command is aimed at by its bare name.
bool aims_at(const Json& fault, const std::string& command) {
  return !fault.is_object() || !fault.contains("command") || fault["command"] == command;
}

fs::path fresh_sandbox() {
  // mkdtemp writes the name it chose over the X's in place, so the pattern is a modifiable string,
  // and the same string is returned as the path.
  std::string pattern = (fs::temp_directory_path() / "archicad-sim-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw SimulatorError("Cannot make a sandbox folder under " + fs::temp_directory_path().string() + ".");
  return pattern;
}

// The commands each fault is honoured by; a fault aimed elsewhere is refused when set.
// These refuse their items themselves, each in its own words.
const std::set<std::string> OWN_ITEM_ERRORS = {"CreateWalls", "CreateFills",     "CreateHatches",
                                               "CreateTexts", "CreatePolylines", "GetLayers"};

// Tapir's commands that answer item by item, parallel to one list of the
// request: the list, the answer's list, and whether an item's failure is an
// execution result ({"success": false, "error"}) or an error item ({"error"}).
struct PerItem {
  const char* request;
  const char* answer;
  bool execution_result;
};
// The two lists must run parallel, row for row: with_failed_items puts the errors back at the
// indices the items had in the request.
const std::map<std::string, PerItem> PER_ITEM = {
    {"SetDetailsOfElements", {"elementsWithDetails", "executionResults", true}},
    {"Get3DBoundingBoxes", {"elements", "boundingBoxes3D", false}},
    {"MoveElements", {"elementsWithMoveVectors", "executionResults", true}},
    {"RotateElements", {"elementsWithRotations", "executionResults", true}},
    {"CreateSlabs", {"slabsData", "elements", false}},
    {"CreateMeshes", {"meshesData", "elements", false}},
    {"CreateGroups", {"elementGroups", "groupGuids", false}},
    {"ApplyFavoritesToElementDefaults", {"favorites", "executionResults", true}},
    {"GetPropertyValuesOfElements", {"elements", "propertyValuesForElements", false}},
    {"SetPropertyValuesOfElements", {"elementPropertyValues", "executionResults", true}},
    {"CreatePropertyDefinitions", {"propertyDefinitions", "propertyIds", false}},
    {"DeletePropertyDefinitions", {"propertyIds", "executionResults", true}},
    {"GetClassificationsOfElements", {"elements", "elementClassifications", false}},
    {"DeleteAttributes", {"attributesToDelete", "executionResults", true}},
    {"CreateLayers", {"layerDataArray", "attributeIds", false}},
    {"CreateLayerCombinations", {"layerCombinationDataArray", "attributeIds", false}},
    {"GetLayerCombinations", {"attributes", "layerCombinations", false}},
    {"GetPenTables", {"attributeIds", "penTables", false}},
    {"GetIFCIdsOfElements", {"elements", "elementIFCIds", false}},
    {"CreateWorksheets", {"worksheetsData", "databases", false}},
    {"CreateLayout", {"layoutsData", "databases", false}},
    {"CreateDrawings", {"drawingsData", "elements", false}},
    {"GetViewSettings", {"navigatorItemIds", "viewSettings", false}},
    {"SetViewSettings", {"navigatorItemIdsWithViewSettings", "executionResults", true}},
    {"CloneProjectMapItemToViewMap", {"viewsData", "navigatorItems", false}},
    {"CreateViewsInViewMap", {"viewsData", "navigatorItems", false}},
    {"DeleteNavigatorItems", {"navigatorItemIds", "executionResults", true}},
};

std::string item_error_commands() {
  // A set merges the two sources, so the message lists the names sorted and without repeats.
  std::set<std::string> all(OWN_ITEM_ERRORS.begin(), OWN_ITEM_ERRORS.end());
  for (const auto& [name, form] : PER_ITEM) all.insert(name);
  std::string text;
  for (const auto& n : all) text += (text.empty() ? "" : ", ") + n;
  return text;
}
// The commands a noop fault may name. unhonoured refuses others when the fault is set, and
// set_project_faults passes the accepted names to the project.
const std::set<std::string> NOOP_COMMANDS = {"ChangeWindow",     "CreateLayers",      "SetDetailsOfElements",
                                             "IFCFileOperation", "MoveNavigatorItem", "RenameNavigatorItem",
                                             "DeleteElements"};
// Faults that are plainly on or off. Apart from noProject, which answered_before_acting handles,
// set_project_faults hands them to the project, so a new switch needs a line there as well as its
// name here.
const std::set<std::string> SWITCHES = {"stickySelection",     "changeWindowMovesWindow",
                                        "navigatorRootItem",   "lockedLayout",
                                        "saveRefused",         "favoriteMissing",
                                        "ratioRefused",        "worksheetNotCurrent",
                                        "newLayoutsDescribed", "noProject"};

// The type is tested first because get would throw on text and cut off a fraction. A number
// written 2.0 is refused too, as it is stored as floating point.
bool whole_at_least_zero(const Json& v) { return v.is_number_integer() && v.get<long long>() >= 0; }

// Why the stand-in cannot honour a fault as given; empty when it can.
std::string unhonoured(const std::string& key, const Json& value) {
  const auto named = [&](const std::string& why) { return "The fault " + key + " " + why + "; see the README."; };
  // A fault missing from both this set and SWITCHES is refused as unknown, so a new one has to be
  // listed before it can be set.
  static const std::set<std::string> OTHERS = {
      "busy",      "http500",      "notJson", "deepAnswer", "dropRow", "boxOffset",    "refuse",     "noAddOnResponse",
      "nullError", "failedResult", "noop",    "version",    "clear",   "unregistered", "itemErrors", "delay"};
  if (!SWITCHES.contains(key) && !OTHERS.contains(key))
    return "There is no fault " + key + "; see the README for the faults the stand-in knows.";
  if (SWITCHES.contains(key)) return value.is_boolean() ? "" : named("is true or false");
  if (key == "noop") {
    if (!value.is_array()) return named("is a list of command names");
    for (const Json& c : value)
      if (!c.is_string() || !NOOP_COMMANDS.contains(c.get<std::string>()))
        return named("is not honoured by " + c.dump() + "; it is by " + [] {
          std::string all;
          for (const auto& n : NOOP_COMMANDS) all += (all.empty() ? "" : ", ") + n;
          return all;
        }());
    return "";
  }
  if (key == "version") return value.is_string() ? "" : named("is a version text");
  if (key == "clear") return value.is_boolean() ? "" : named("is true or false");
  if (key == "unregistered") return value.is_array() ? "" : named("is a list of {namespace, command, form}");
  // The faults with a boolean, text or list value have returned by now; the rest take an object.
  // {"http500": {}} is therefore accepted and {"http500": true} is not.
  if (!value.is_object()) return named("is an object");
  if (value.contains("command") && !value["command"].is_string()) return named("names its command as text");
  // Unlike the faults below, this one must name its command, since only some commands answer item
  // by item.
  if (key == "itemErrors") {
    if (!value.contains("command") || (!OWN_ITEM_ERRORS.contains(value["command"].get<std::string>()) &&
                                       !PER_ITEM.contains(value["command"].get<std::string>())))
      return named("needs a command that answers per item (" + item_error_commands() + ")");
    const Json items = value.value("items", Json());
    if (!items.is_array() || !std::all_of(items.begin(), items.end(), whole_at_least_zero))
      return named("takes its items as a list of whole numbers from 0");
    return "";
  }
  if (key == "delay")
    return value.contains("seconds") && value["seconds"].is_number() && value["seconds"].get<double>() >= 0
               ? ""
               : named("takes seconds, a number from 0");
  // Checked for all the faults that get this far, so the code that honours them can read the
  // counts as integers without testing them again.
  for (const char* count : {"next", "after", "nth", "levels"})
    if (value.contains(count) && !whole_at_least_zero(value[count]))
      return named(std::string("takes ") + count + " as a whole number");
  if (key == "boxOffset")
    for (const char* n : {"dx", "dy", "scatter"})
      if (value.contains(n) && !value[n].is_number()) return named(std::string("takes ") + n + " as a number");
  if ((key == "refuse" || key == "delay") && value.contains("namespace") && !value["namespace"].is_string())
    return named("names its namespace as text");
  return "";
}

}  // namespace

fs::path default_fixture_path() { return ARCHICAD_SIM_DEFAULT_FIXTURE; }
fs::path default_tapir_schemas() { return ARCHICAD_SIM_TAPIR_SCHEMAS; }
fs::path default_own_schemas() { return ARCHICAD_SIM_OWN_SCHEMAS; }

// Either answer or raw is sent: raw when it holds text or the status is not 200, otherwise answer.
// fatal and findings go to the records and not into the reply by themselves.
struct Simulator::Outcome {
  int status = 200;
  Json answer;          // when the body is JSON
  std::string raw;      // otherwise
  std::string command;  // as logged: the add-on command bare, or Archicad's own in full
  Json findings = Json::array();
  double delay_seconds = 0.0;
  std::string fatal;  // why a real Archicad would not have survived the request
};

namespace {

Json too_large(std::size_t bytes) {
  return outer_error(BAD_REQUEST_CODE, "The request of " + std::to_string(bytes) + " bytes is larger than " +
                                           std::to_string(MAX_BODY_BYTES) + " bytes.");
}

// A request Archicad would not survive, refused whole in the outer answer.
Json fatal_answer(const std::string& command, const std::string& reason) {
  return outer_error(FATAL_REQUEST_CODE, command + " refused by archicad-sim: it " + reason +
                                             ". A real Archicad would close here; the request is recorded under "
                                             "\"fatal\" in /__sim/state.");
}

// A handler that failed is a bug of the stand-in: the request is answered, and the failure is a finding.
Json broken_finding(const std::exception& e) {
  return {{"on", "answer"}, {"problem", std::string("the stand-in failed: ") + e.what()}};
}
Json broken_answer(const std::string& command, const std::exception& e) {
  return outer_error(COMMAND_FAILED, "archicad-sim failed on " + command + ": " + e.what());
}

}  // namespace

Simulator::Simulator(const SimulatorOptions& options) {
  // The schemas load before the sandbox is made, so a wrong schema folder fails without leaving a
  // fresh temporary folder behind.
  schemas_ = std::make_unique<SchemaBook>(options.tapir_schemas.empty() ? default_tapir_schemas()
                                                                        : options.tapir_schemas,
                                          options.own_schemas.empty() ? default_own_schemas() : options.own_schemas);
  sandbox_ = options.sandbox.empty() ? fresh_sandbox() : options.sandbox;
  std::error_code ec;
  // With the error code a path that cannot be examined counts as no folder instead of throwing,
  // and so reaches the message below.
  if (!fs::is_directory(sandbox_, ec)) {
    throw SimulatorError("The sandbox " + sandbox_.string() + " is not a folder. Create it, or leave out --sandbox.");
  }
  // canonical needs an existing path, hence after the check. The project is given the absolute
  // path with its links resolved, the same one the state hook reports.
  sandbox_ = fs::canonical(sandbox_);
  project_ = std::make_unique<Project>(load_fixture(options.fixture.empty() ? default_fixture_path() : options.fixture),
                                       sandbox_);
}

Simulator::~Simulator() = default;

// Turns true with the first fatal request and stays so: neither clearing the log nor clearing the
// faults empties fatal_.
bool Simulator::ended() const {
  std::lock_guard lock(mutex_);
  return !fatal_.empty();
}

// Only the size is known here, so the log entry has a null request and an empty command. The
// refusal travels in the body with status 200, as in handle.
Reply Simulator::oversized(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  Outcome outcome;
  outcome.answer = too_large(bytes);
  record(Json(), outcome);
  return {200, outcome.answer.dump(-1, ' ', true)};
}

// The lock covers parsing, acting and recording, so requests run one at a time and the log follows
// the order in which they acted. A delay is slept out after the lock is released; otherwise it
// would hold up the hooks and other requests too.
Reply Simulator::handle(std::string_view body) {
  Outcome outcome;
  {
    std::lock_guard lock(mutex_);
    Json request;
    if (body.size() > MAX_BODY_BYTES) {
      outcome.answer = too_large(body.size());
    } else {
      try {
        request = io::read_json<Json>(body);
      } catch (const io::JsonRefusal& refusal) {
        if (refusal.kind() == io::JsonRefusal::Kind::too_deep) {
          // Archicad's own reader recurses: a body that deep takes it down.
          outcome.fatal = "is " + io::json_depth_refusal();
          outcome.answer = fatal_answer("The request", outcome.fatal);
        } else {
          outcome.answer = outer_error(BAD_REQUEST_CODE, "The request body is not valid JSON.");
        }
      }
      // The answer is null until a refusal fills it, so this one test skips the command after an
      // oversized body and after an unreadable one.
      if (outcome.answer.is_null()) {
        if (!request.is_object() || !request.contains("command") || !request["command"].is_string()) {
          outcome.answer = outer_error(BAD_REQUEST_CODE, "The request is not an object naming a command.");
        } else {
          try {
            outcome = dispatch(request);
          } catch (const std::exception& e) {
            // Nothing that dispatch had gathered comes back when it throws, so the outcome is
            // built anew. The command is then the outer name, even for an add-on's command.
            outcome = Outcome{};
            outcome.command = request["command"].get<std::string>();
            outcome.findings.push_back(broken_finding(e));
            outcome.answer = broken_answer(outcome.command, e);
          }
        }
      }
    }
    if (faults_.contains("deepAnswer") && aims_at(faults_["deepAnswer"], outcome.command) && outcome.raw.empty() &&
        outcome.status == 200) {
      // The command has acted; its answer gains a member nested that deep, as text,
      // since a value that deep could not be printed here either.
      const std::size_t levels = faults_["deepAnswer"].value("levels", std::size_t{100000});
      // The answer's text is an object with members, so it ends in "}". That brace is cut off, the
      // member added and the brace put back: {"a":1} with two levels becomes {"a":1,"deep":[[]]}.
      std::string text = outcome.answer.dump(-1, ' ', true);
      text.pop_back();
      outcome.raw = text + ",\"deep\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
    }
    // Must come before the fatal entry below: record raises served_, and the entry takes that
    // number to match its line in the log.
    record(request, outcome);
    if (!outcome.fatal.empty())
      fatal_.push_back(
          {{"seq", served_}, {"command", outcome.command}, {"reason", outcome.fatal}, {"request", request}});
  }
  if (outcome.delay_seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(outcome.delay_seconds));
  // A status other than 200 sends raw even when it is empty; the JSON answer goes out only with
  // 200.
  if (!outcome.raw.empty() || outcome.status != 200) return {outcome.status, outcome.raw};
  return {200, outcome.answer.dump(-1, ' ', true)};
}

namespace {

// The command as logged: an add-on's bare name, else Archicad's own in full.
std::string logged_name(const std::string& name, const Json& parameters) {
  // Each level is tested because this runs before any schema check. A malformed wrapper is logged
  // under the outer name.
  if (name == "API.ExecuteAddOnCommand" && parameters.is_object() && parameters.contains("addOnCommandId") &&
      parameters["addOnCommandId"].is_object() && parameters["addOnCommandId"].contains("commandName") &&
      parameters["addOnCommandId"]["commandName"].is_string()) {
    return parameters["addOnCommandId"]["commandName"].get<std::string>();
  }
  return name;
}

// Whether a delay holds this add-on command: one naming a namespace holds only that add-on's.
bool delay_holds(const Json& faults, const Json& parameters) {
  const Json id = parameters.is_object() ? parameters.value("addOnCommandId", Json::object()) : Json::object();
  // False only when the delay names a namespace and the request names another or none. A delay for
  // "Quembra" thus leaves a "TapirCommand" request alone, while one without a namespace holds
  // both.
  return !(
      faults.contains("delay") && faults["delay"].contains("namespace") &&
      !(id.is_object() && id.contains("commandNamespace") && id["commandNamespace"] == faults["delay"]["namespace"]));
}

// Each problem a schema check found, as findings on `on`; true when there was one.
bool noted(Json& findings, const std::vector<std::string>& problems, const char* on) {
  for (const auto& problem : problems) findings.push_back({{"on", on}, {"problem", problem}});
  return !problems.empty();
}

// The refusal of parameters, naming where the first finding is.
std::string invalid_at(const Json& findings) {
  // Needs at least one finding, so it is called only after noted has returned true.
  return "Invalid parameters at " + findings[0]["problem"].get<std::string>();
}

}  // namespace

// Relies on handle having checked that the request is an object whose command is text.
Simulator::Outcome Simulator::dispatch(const Json& request) {
  Outcome out;
  const std::string name = request["command"].get<std::string>();
  const Json parameters = request.contains("parameters") ? request["parameters"] : Json::object();
  out.command = logged_name(name, parameters);
  // Repeated for each request, so a fault set or cleared through the hook takes effect in the
  // project from the next one.
  set_project_faults(out.command);
  // Set ahead of the faults that answer by themselves, so a busy or HTTP 500 answer is held back
  // as well.
  if (faults_.contains("delay") && aims_at(faults_["delay"], out.command))
    out.delay_seconds = faults_["delay"].value("seconds", 0.0);
  if (answered_by_fault(out)) return out;
  if (name == "API.ExecuteAddOnCommand") {
    Outcome add_on = run_add_on(request, parameters);
    // run_add_on starts an Outcome of its own, so the delay has to be carried over, and here the
    // namespace is taken into account.
    add_on.delay_seconds = delay_holds(faults_, parameters) ? out.delay_seconds : 0.0;
    return add_on;
  }
  return run_archicad(name, parameters, std::move(out));
}

// Hands the project the faults it honours itself; an item fault aimed at `command` is spent here.
void Simulator::set_project_faults(const std::string& command) {
  // Each setting falls back to its neutral value, which is how a cleared fault is switched off in
  // the project again. f refers to faults_ itself, so it follows the erase further down.
  const Json& f = faults_;
  project_->set_sticky_selection(f.value("stickySelection", false));
  project_->set_window_follows(f.value("changeWindowMovesWindow", false));
  project_->set_root_item_form(f.value("navigatorRootItem", false));
  project_->set_locked_layout(f.value("lockedLayout", false));
  project_->set_save_refused(f.value("saveRefused", false));
  project_->set_favorite_missing(f.value("favoriteMissing", false));
  project_->set_ratio_refused(f.value("ratioRefused", false));
  project_->set_worksheet_not_current(f.value("worksheetNotCurrent", false));
  project_->set_new_layouts_described(f.value("newLayoutsDescribed", false));
  std::set<std::string> noop;
  for (const auto& c : f.value("noop", Json::array())) noop.insert(c.get<std::string>());
  project_->set_noop(noop);
  std::set<std::size_t> item_errors;
  if (f.contains("itemErrors") && aims_at(f["itemErrors"], command)) {
    // Spent on the one request it shapes.
    for (const auto& i : f["itemErrors"].value("items", Json::array())) item_errors.insert(i.get<std::size_t>());
    faults_.erase("itemErrors");
  }
  // Handed over even when empty, so that the indices given for the previous request do not linger.
  project_->set_item_errors(item_errors);
  const Json boxes = f.value("boxOffset", Json::object());
  project_->set_box_offset({boxes.value("dx", 0.0), boxes.value("dy", 0.0)}, boxes.value("scatter", 0.0));
}

// True when a fault of the transport or a busy Archicad answers in place of the command, into `out`.
bool Simulator::answered_by_fault(Outcome& out) {
  const Json& f = faults_;
  if (f.contains("http500") && aims_at(f["http500"], out.command)) {
    out.status = 500;
    out.raw = "Internal Server Error";
    return true;
  }
  if (f.contains("notJson") && aims_at(f["notJson"], out.command)) {
    out.raw = "<html>\tArchicad's 'server' said \"no\"\n\xff</html>";
    return true;
  }
  // after counts the matching requests let through first, next those refused from then on.
  // {"after": 1, "next": 2} passes one, refuses two and is gone; without next the fault stays
  // until it is cleared. Requests for other commands do not count.
  if (f.contains("busy") && aims_at(f["busy"], out.command) && f["busy"].value("after", 0LL) > 0) {
    faults_["busy"]["after"] = f["busy"]["after"].get<long long>() - 1;  // lets this one through
  } else if (f.contains("busy") && aims_at(f["busy"], out.command)) {
    Json& busy = faults_["busy"];
    if (busy.contains("next")) {
      const long long left = busy["next"].get<long long>();
      // busy refers to the member erased here, so it must not be used after this line.
      if (left <= 1) faults_.erase("busy");
      else busy["next"] = left - 1;
    }
    out.answer = outer_error(BUSY_CODE,
                             "The command could not be executed, because Archicad is busy (a modal dialog is open).");
    return true;
  }
  return false;
}

// One of Archicad's own commands, its request and answer checked: `out` with the answer.
Simulator::Outcome Simulator::run_archicad(const std::string& name, const Json& parameters, Outcome out) {
  // Looked up before the schema check, so an unknown name gets its own error code and no finding.
  const Project::Handler* handler = project_->archicad(name);
  if (!handler) {
    out.answer = outer_error(UNKNOWN_COMMAND_CODE, "Unknown command: " + name + ".");
    return out;
  }
  // A bad request is refused before the handler sees it, and its problems are kept as findings
  // too.
  if (noted(out.findings, schemas_->check_request(Family::Archicad, name, parameters), "request")) {
    out.answer = outer_error(BAD_PARAMETERS, invalid_at(out.findings));
    return out;
  }
  Json result;
  // The two refusals are answers a command may give and leave no finding; an exception of another
  // kind counts as a failure of the simulator and does. They are caught first because a handler
  // for std::exception placed ahead would also take in whatever derives from it.
  try {
    result = (*handler)(*project_, parameters);
  } catch (const CommandRefusal& r) {
    out.answer = outer_error(r.code, r.message);
    return out;
  } catch (const FatalRequest& fatal) {
    out.fatal = fatal.reason;
    out.answer = fatal_answer(name, fatal.reason);
    return out;
  } catch (const std::exception& e) {
    out.findings.push_back(broken_finding(e));
    out.answer = broken_answer(name, e);
    return out;
  }
  // Unlike a bad request, an answer that breaks its schema is still sent; the problem only becomes
  // a finding.
  noted(out.findings, schemas_->check_answer(Family::Archicad, name, result), "answer");
  out.answer = outer_result(result);
  return out;
}

// An add-on command as asked: whose, which, with what, and what answers it.
struct Simulator::AddOn {
  std::string ns;
  std::string command;
  Json inner;
  // Decides three things: the schema family, the table the handler comes from, and whether
  // performed fails items on the command's behalf.
  bool tapir = false;
  Family family = Family::Quembra;
  const Project::Handler* handler = nullptr;  // none when not registered
  std::string form = "outer";                 // how a refusal for want of one is answered
};

namespace {

// Items the fault fails are not done: they leave `asked`, and their indices come back.
std::vector<std::size_t> without_failed_items(const PerItem& per_item, const std::set<std::size_t>& errors,
                                              Json& asked) {
  // The indices count in the list as it was asked. With items a, b, c and the error index 1, the
  // command gets a and c, and 1 comes back. An index beyond the list has no effect.
  std::vector<std::size_t> failed_items;
  if (errors.empty() || !asked.is_object() || !asked.contains(per_item.request) || !asked[per_item.request].is_array())
    return failed_items;
  Json& list = asked[per_item.request];
  Json kept = Json::array();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (errors.contains(i)) failed_items.push_back(i);
    else kept.push_back(list[i]);
  }
  list = kept;
  return failed_items;
}

// The failed items' places in the answer take Archicad's refusal.
void with_failed_items(const PerItem& per_item, const std::vector<std::size_t>& failed_items, Json& response) {
  if (failed_items.empty() || !response.is_object() || !response.contains(per_item.answer) ||
      !response[per_item.answer].is_array())
    return;
  Json& rows = response[per_item.answer];
  // The indices rise, so each row lands at its final place: for failures 0 and 2 and one row B,
  // the answer becomes error, B, error. In another order the later insertions would shift the
  // earlier ones.
  for (const std::size_t i : failed_items) {
    const std::string why = "The item could not be processed (fault).";
    const Json row = per_item.execution_result ? failed(COMMAND_FAILED, why) : error_item(COMMAND_FAILED, why);
    // min covers an answer with fewer rows than expected: an index past the end would make an
    // invalid iterator, and the error goes last instead.
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(std::min(i, rows.size())), row);
  }
}

// The faults that change an add-on's answer after it acted: a set version, a dropped row.
void with_answer_faults(const Json& faults, const std::string& command, Json& response) {
  if (command == "GetAddOnVersion" && faults.contains("version")) response["version"] = faults["version"];
  if (faults.contains("dropRow") && aims_at(faults["dropRow"], command)) {
    // Only the first list with rows in it, in the object's own order, loses its last row; then the
    // loop stops. Empty lists are passed over.
    for (auto& [key, value] : response.items()) {
      (void)key;
      if (value.is_array() && !value.empty()) {
        value.erase(value.size() - 1);
        break;
      }
    }
  }
}

}  // namespace

Simulator::Outcome Simulator::run_add_on(const Json& request, const Json& parameters) {
  (void)request;
  Outcome out;
  // Two checks apply to an add-on command: this one on the wrapper, by Archicad's schema, and a
  // later one on the inner parameters, by the add-on's. addressed reads the namespace and name
  // without testing them because this one has passed.
  if (noted(out.findings, schemas_->check_request(Family::Archicad, "API.ExecuteAddOnCommand", parameters),
            "request")) {
    // The fault lies in the wrapper, so it is logged under the outer command and not under a bare
    // name.
    out.command = "API.ExecuteAddOnCommand";
    out.answer = outer_error(BAD_PARAMETERS, invalid_at(out.findings));
    return out;
  }
  const AddOn add_on = addressed(parameters);
  out.command = add_on.command;
  if (answered_before_acting(out, add_on)) return out;
  return performed(std::move(out), add_on);
}

// The add-on command the checked parameters name, with its handler unless it is not registered.
Simulator::AddOn Simulator::addressed(const Json& parameters) {
  AddOn add_on;
  add_on.ns = parameters["addOnCommandId"]["commandNamespace"].get<std::string>();
  add_on.command = parameters["addOnCommandId"]["commandName"].get<std::string>();
  add_on.inner = parameters.contains("addOnCommandParameters") ? parameters["addOnCommandParameters"] : Json::object();
  const std::string& ns = add_on.ns;
  bool registered = false;
  for (const auto& n : project_->namespaces()) registered = registered || n == ns;
  add_on.tapir = ns == "QuembraTapir" || ns == "TapirCommand";
  add_on.family = add_on.tapir ? Family::Tapir : Family::Quembra;
  // A null from whichever branch is answered as not registered: a namespace the project does not
  // list, one without a table here, or a command its table lacks.
  add_on.handler = !registered       ? nullptr
                   : add_on.tapir    ? project_->tapir(add_on.command)
                   : ns == "Quembra" ? project_->quembra(add_on.command)
                                     : nullptr;
  // An entry without a namespace matches them all, and one without a command matches all of its
  // namespace: {"namespace": "Quembra", "form": "inner"} takes away the whole add-on and has the
  // refusal sent in the inner form. When several match, the last one decides the form.
  for (const auto& u : faults_.value("unregistered", Json::array())) {
    if (u.value("namespace", ns) == ns && aims_at(u, add_on.command)) {
      add_on.handler = nullptr;
      add_on.form = u.value("form", "outer");
    }
  }
  return add_on;
}

// True when the add-on answers without acting, into `out`: not registered, a fault, or parameters it refuses.
bool Simulator::answered_before_acting(Outcome& out, const AddOn& add_on) {
  // The order decides which answer wins: registration, then the missing project, then the faults
  // in the shape of the answer and the counted refusal, then the schema. failedResult comes last,
  // so it needs parameters that pass.
  const std::string& ns = add_on.ns;
  const std::string& command = add_on.command;
  const Json& f = faults_;
  if (!add_on.handler) {
    out.answer = add_on.form == "inner" ? inner_error(NOT_REGISTERED_CODE, not_registered(ns, command))
                                        : outer_error(NOT_REGISTERED_CODE, not_registered(ns, command));
    return true;
  }
  if (f.value("noProject", false)) {
    out.answer = inner_error(BAD_DATABASE, "No project is open in Archicad.");
    return true;
  }
  if (f.contains("noAddOnResponse") && aims_at(f["noAddOnResponse"], command)) {
    // The outer answer succeeds, but its result has no addOnCommandResponse at all.
    out.answer = outer_result(Json::object());
    return true;
  }
  if (f.contains("nullError") && aims_at(f["nullError"], command)) {
    out.answer = outer_result({{"addOnCommandResponse", {{"error", nullptr}}}});
    return true;
  }
  if (f.contains("refuse") && aims_at(f["refuse"], command) && f["refuse"].value("namespace", ns) == ns) {
    // The n-th such request from when the fault was set is refused whole.
    Json& refuse = faults_["refuse"];
    // The count is kept inside the fault, so setting the fault again starts it anew. With nth 2
    // the first matching request goes on to the checks below, the second is refused, and the third
    // passes because seen is then 3.
    const long long seen = refuse.value("seen", 0LL) + 1;
    refuse["seen"] = seen;
    if (seen == refuse.value("nth", 1LL)) {
      out.answer = inner_error(COMMAND_FAILED, "The request was refused (fault " + std::to_string(seen) + ").");
      return true;
    }
  }
  if (noted(out.findings, schemas_->check_request(add_on.family, command, add_on.inner), "request")) {
    // The add-on refuses parameters its schema does not take, naming where.
    out.answer = inner_error(BAD_PARAMETERS, invalid_at(out.findings));
    return true;
  }
  if (f.contains("failedResult") && aims_at(f["failedResult"], command)) {
    // Checked and refused: the command changes nothing and says so in its result.
    out.answer = outer_result({{"addOnCommandResponse", failed(COMMAND_FAILED, "The command failed in Archicad.")}});
    return true;
  }
  return false;
}

// The add-on acts, less the items a fault fails: `out` with its answer checked, or with its refusal.
Simulator::Outcome Simulator::performed(Outcome out, const AddOn& add_on) {
  const std::string& command = add_on.command;
  // The end iterator means that no items are failed here: the command belongs to another family,
  // is not answered item by item, or is in OWN_ITEM_ERRORS and refuses its items itself.
  const auto per_item = add_on.tapir && !OWN_ITEM_ERRORS.contains(command) ? PER_ITEM.find(command) : PER_ITEM.end();
  std::vector<std::size_t> failed_items;
  // A copy, because the failed items are removed from it while add_on stays as it was asked.
  Json asked = add_on.inner;
  if (per_item != PER_ITEM.end()) failed_items = without_failed_items(per_item->second, project_->item_errors(), asked);
  Json response;
  try {
    // The handler sees only the items that are to succeed, so the failed ones change nothing in
    // the project; their error rows are put back into the answer afterwards.
    response = (*add_on.handler)(*project_, asked);
    if (per_item != PER_ITEM.end()) with_failed_items(per_item->second, failed_items, response);
  } catch (const CommandRefusal& r) {
    out.answer = inner_error(r.code, r.message);
    return out;
  } catch (const Json::exception& e) {
    // A JSON access that fails in an add-on's handler is blamed on the parameters and leaves no
    // finding, whereas run_archicad reports it as a failure of the simulator. The clause must
    // stand before std::exception, from which Json::exception derives.
    out.answer = inner_error(BAD_PARAMETERS, std::string("Invalid parameters: ") + e.what());
    return out;
  } catch (const FatalRequest& fatal) {
    out.fatal = fatal.reason;
    out.answer = fatal_answer(command, fatal.reason);
    return out;
  } catch (const std::exception& e) {
    out.findings.push_back(broken_finding(e));
    out.answer = broken_answer(command, e);
    return out;
  }
  // Applied before the answer is checked, so a finding is recorded if the changed version or the
  // dropped row breaks the schema.
  with_answer_faults(faults_, command, response);
  noted(out.findings, schemas_->check_answer(add_on.family, command, response), "answer");
  out.answer = outer_result({{"addOnCommandResponse", response}});
  return out;
}

// The caller holds mutex_. Called once for each request, as it gives out the sequence number that
// the log, the findings and the fatal entries share.
void Simulator::record(const Json& request, const Outcome& outcome) {
  Json entry = {{"seq", ++served_}, {"command", outcome.command}, {"request", request}, {"status", outcome.status}};
  // The log keeps at most 200 bytes of a raw answer; a deepAnswer with its default 100000 levels
  // has 200000 brackets alone.
  if (outcome.raw.empty()) entry["answer"] = outcome.answer;
  else entry["raw"] = outcome.raw.size() > 200 ? outcome.raw.substr(0, 200) : outcome.raw;
  entry["findings"] = outcome.findings;
  // Copied to a list of their own, each with its request's number, so the findings outlast a
  // cleared log.
  for (const auto& finding : outcome.findings)
    findings_.push_back(
        {{"seq", entry["seq"]}, {"command", outcome.command}, {"on", finding["on"]}, {"problem", finding["problem"]}});
  log_.push_back(entry);
}

// Returns a copy made under the lock, which the caller can read while further requests add
// entries.
Json Simulator::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> Simulator::findings() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& f : findings_)
    out.push_back(f["command"].get<std::string>() + " " + f["on"].get<std::string>() + ": " +
                  f["problem"].get<std::string>());
  return out;
}

// Leaves out the problems of requests. What remains concerns the simulator itself: answers that
// break their schema and handlers that failed.
std::vector<std::string> Simulator::answer_findings() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& f : findings_)
    if (f["on"] == "answer") out.push_back(f["command"].get<std::string>() + ": " + f["problem"].get<std::string>());
  return out;
}

namespace {

// A hook reports failure by the HTTP status, where handle puts a refusal into a body sent with
// 200.
Reply json_reply(int status, const Json& j) { return Reply{status, j.dump(2, ' ', true)}; }

// What a render hook asks for; `refusal` holds the answer to a query it cannot take.
struct RenderQuery {
  long long storey = 0;
  std::optional<std::string> layer, database;
  bool png = false;
  std::optional<Reply> refusal;
};

// The render hook's query: ?storey=N, &layer=NAME, ?database=GUID or name, &format=svg or png.
RenderQuery render_query(std::string_view path) {
  // Stops at the first value it cannot take. Unknown keys are ignored, a repeated key takes its
  // last value, and only values are decoded, not keys.
  RenderQuery asked;
  const auto query = path.find('?');
  const std::string_view rest = query == std::string_view::npos ? std::string_view{} : path.substr(query + 1);
  std::size_t from = 0;
  while (from < rest.size()) {
    // find gives npos after the last pair and min brings that back to the end of the text; from
    // then lands one past the end and the loop stops.
    const std::size_t end = std::min(rest.find('&', from), rest.size());
    const std::string_view pair = rest.substr(from, end - from);
    const std::size_t eq = pair.find('=');
    const std::string key(pair.substr(0, eq));
    // A key without "=" has an empty value, so a bare "storey" is refused below like any other
    // text that is not a number.
    const std::string text = eq == std::string_view::npos ? std::string{} : percent_decoded(pair.substr(eq + 1));
    if (key == "storey") {
      try {
        std::size_t used = 0;
        asked.storey = std::stoll(text, &used);
        // stoll stops at the first character it cannot use: "2x" reads as 2 with one character
        // used of two, and the comparison refuses it.
        if (used != text.size()) throw std::invalid_argument(text);
      } catch (const std::exception&) {
        asked.refusal = json_reply(400, {{"error", "The storey is a whole number; got '" + text + "'."}});
        return asked;
      }
    } else if (key == "layer") {
      asked.layer = text;
    } else if (key == "database") {
      asked.database = text;
    } else if (key == "format") {
      if (text != "svg" && text != "png") {
        asked.refusal = json_reply(400, {{"error", "The format is svg or png; got '" + text + "'."}});
        return asked;
      }
      asked.png = text == "png";
    }
    from = end + 1;
  }
  return asked;
}

// The database or storey asked for as SVG, or as the PNG drawn from it with its work under `sandbox`.
Reply rendered(const Json& state, const RenderQuery& asked, const fs::path& sandbox) {
  std::string svg;
  // A database takes precedence: a storey or layer in the same query is then not looked at.
  if (asked.database) {
    const auto drawn = render_database(state, *asked.database);
    if (!drawn)
      return json_reply(404, {{"error", "No floor plan, worksheet, layout or 3D Document '" + *asked.database +
                                            "'; /__sim/state lists the databases."}});
    svg = *drawn;
  } else {
    svg = render_storey(state, asked.storey, asked.layer);
  }
  if (!asked.png) return Reply{200, svg, "image/svg+xml"};
  // A failure while drawing the PNG is answered as a 500 instead of leaving the hook as an
  // exception. The SVG has been returned before this.
  try {
    return Reply{200, rasterised(svg, sandbox / "renders"), "image/png"};
  } catch (const std::exception& e) {
    return json_reply(500, {{"error", e.what()}});
  }
}

}  // namespace

// Takes the same mutex as handle, so a hook waits for a running command and sees the project
// between two requests. The body is read before the path is looked at, so one that is not JSON
// gets a 400 whichever hook it was for.
Reply Simulator::hook(std::string_view method, std::string_view path, std::string_view body) {
  std::lock_guard lock(mutex_);
  Json input = Json::object();
  if (!body.empty()) {
    try {
      input = io::read_json<Json>(body);
    } catch (const io::JsonRefusal& e) {
      return json_reply(400, {{"error", std::string("The hook body is not JSON: ") + e.what()}});
    }
  }
  if (path == "/__sim/faults") return faults_hook(method, input);
  if (path == "/__sim/state" && method == "GET") {
    return json_reply(200, {{"project", project_->state()},
                            {"files", project_->files_written()},
                            {"sandbox", sandbox_.string()},
                            {"fatal", fatal_}});
  }
  // Every schema finding since the start, on requests and answers; a clean run has none.
  if (path == "/__sim/findings" && method == "GET") return json_reply(200, {{"findings", findings_}});
  // The walls seen from above the south-west, each in its material's surface colour.
  if (path == "/__sim/render?view=axonometric" && method == "GET")
    return Reply{200, render_axonometric(project_->state()), "image/svg+xml"};
  // A database as SVG: /__sim/render?database=GUID or name, or ?storey=N (storey 0 without one) with
  // &layer=NAME for one layer; &format=png answers the picture drawn from it.
  if (path.substr(0, path.find('?')) == "/__sim/render" && method == "GET") {
    // The axonometric view is matched by its whole path above and must stay ahead of this branch:
    // render_query ignores the key view and would draw storey 0 instead.
    const RenderQuery asked = render_query(path);
    if (asked.refusal) return *asked.refusal;
    return rendered(project_->state(), asked, sandbox_);
  }
  if (path == "/__sim/log") {
    // The answer then lists no entries. served_ is left alone, so the numbers go on from where
    // they were, and the findings stay.
    if (method == "DELETE") log_ = Json::array();
    return json_reply(200, {{"entries", log_}});
  }
  if (path == "/__sim/act" && method == "POST") return act_hook(input);
  return json_reply(404, {{"error", "No hook " + std::string(method) + " " + std::string(path) + "."}});
}

// Faults cleared (DELETE) or set (POST), each checked first; the answer lists those now set.
Reply Simulator::faults_hook(std::string_view method, const Json& input) {
  // Methods other than DELETE and POST change nothing and just get the list.
  if (method == "DELETE") faults_ = Json::object();
  else if (method == "POST") {
    if (!input.is_object()) return json_reply(400, {{"error", "Faults are a JSON object; see the README."}});
    // All the faults are checked before one is set, so a refused POST leaves the current set as it
    // was.
    for (const auto& [k, v] : input.items())
      if (const std::string why = unhonoured(k, v); !why.empty()) return json_reply(400, {{"error", why}});
    // Done before the others are stored, wherever clear stands in the object, so one POST can
    // replace the whole set: {"clear": true, "noProject": true} leaves noProject alone. A fault
    // set again is replaced whole, its counts included.
    if (input.value("clear", false)) faults_ = Json::object();
    for (const auto& [k, v] : input.items())
      if (k != "clear") faults_[k] = v;
  }
  return json_reply(200, {{"faults", faults_}});
}

// A person's act on the window: the window after it, the renders made, or the refusal.
Reply Simulator::act_hook(const Json& input) {
  const std::string act = input.value("act", "");
  // front, open and save go on to the window answer at the end, while render answers with its own
  // result. A refusal by the project becomes a 400 and another failure a 500; neither is logged as
  // a request or counted as a finding.
  try {
    if (act == "front") project_->bring_to_front(input.value("database", ""));
    else if (act == "open") project_->open_by_hand(input.value("database", ""));
    else if (act == "save") project_->save();
    else if (act == "render")
      return json_reply(200, {{"renders", project_->render_layouts(input.value("png", false))}});
    else return json_reply(400, {{"error", "Acts are front, open, save and render; got '" + act + "'."}});
  } catch (const CommandRefusal& r) {
    return json_reply(400, {{"error", r.message}});
  } catch (const std::exception& e) {
    return json_reply(500, {{"error", e.what()}});
  }
  return json_reply(200, {{"window", project_->state()["window"]}});
}

}  // namespace quembra::archicad_sim
