/*
 * Builds the agent server and the table of tools it offers. A study call has its arguments
 * validated, is turned into a command line, waits for the one turn shared by the whole process,
 * and then runs as a child until it ends. run_quembra takes the same turn with the caller's own
 * words, while quembra_help runs its child without one and so can answer during a study.
 */
#include "agent/tools.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "agent/arguments.hpp"
#include "agent/command_lines.hpp"
#include "agent/project_tools.hpp"
#include "agent/run_command.hpp"
#include "package/package.hpp"

namespace quembra::agent {

namespace {

// Two studies at once would each restore the project's layers over the other's,
// so the runs take turns; a call waiting for its turn can still be cancelled.
class Turns {
 public:
  // False when the call was stopped before its turn came.
  bool wait(Call& call) {
    std::unique_lock held{lock_};
    if (busy_) {
      // Must be released before the hook is registered: on a call already stopped the hook runs at
      // once, on this thread, and takes the same lock, which is not recursive.
      held.unlock();
      call.say("waiting for the run before this one to end");
      call.when_stopped([this] {
        // Taken although nothing is changed under it: a stop landing between the waiter's check
        // and its sleep would otherwise notify no one, and the waiter would sleep on.
        const std::lock_guard guard{lock_};
        changed_.notify_all();
      });
      held.lock();
      changed_.wait(held, [&] { return !busy_ || call.stopped(); });
    }
    // Asked on both paths, and before the turn is taken, so a stopped call leaves busy_ alone and
    // owes no done().
    if (call.stopped()) return false;
    busy_ = true;
    return true;
  }
  void done() {
    {
      const std::lock_guard guard{lock_};
      busy_ = false;
    }
    // Wakes every waiter, because a single wake-up could go to a call that is stopped and will not
    // take the turn. The first to get the lock sets busy_ again and the rest go back to sleep; no
    // order among them is promised.
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool busy_ = false;
};

// Never destroyed: a tool thread may outlive the server at exit.
Turns& turns() {
  static auto* shared = new Turns;
  return *shared;
}

ToolResult run_in_turn(const std::vector<std::string>& argv, Call& call) {
  if (!turns().wait(call)) return ToolResult{"stopped before it started", std::nullopt, true};
  // Gives the turn back on every way out, an exception from run_command included. It is declared
  // only after wait() has returned true, so a call that never had the turn cannot end another's.
  struct Done {
    ~Done() { turns().done(); }
  } done;
  return run_command(argv, call);
}

using Builder = std::vector<std::string> (*)(const Json&);

// The tool keeps a reference to `model`, not a copy, so the model must live as long as the tool
// does.
Tool study(const char* name, const char* title, const char* description, const ArgumentModel& model, Builder build) {
  return Tool{name,
              description,
              model.schema(),
              [&model, build](const Json& arguments, Call& call) {
                // Validation and building come before the wait, so arguments that do not fit are
                // refused without queueing behind a running study.
                return run_in_turn(build(model.validated(arguments)), call);
              },
              title,
              false};
}

}  // namespace

// Built on the first call and never freed, so the reference stays good even for a thread that
// outlives the statics.
const std::string& instructions() {
  static const auto* text = new std::string{
      "Quembra draws sun, shadow and site studies into the Archicad project open on this machine, for a "
      "development application in New South Wales. Start with archicad_instances for the port of the running "
      "Archicad, then project_options for the project's names (layers, zones, layer combinations, master layouts "
      "and the rest), which the studies take exactly as the project spells them. A study writes layouts, views "
      "and elements on its own layers and takes minutes: its lines arrive as log messages, and the answer is the "
      "run's last lines with its exit code. Run one study at a time. quembra_help gives every option of a command, "
      "and run_quembra runs any command line the help describes. A run changes the person's project, so run only "
      "what they asked for."};
  return *text;
}

std::vector<Tool> tools() {
  std::vector<Tool> out;
  out.push_back(archicad_instances_tool());
  out.push_back(project_options_tool());
  out.push_back(Tool{
      "quembra_help",
      "The command line's own help: the list of commands, or every option of one command with what it means. "
      "Read it before run_quembra.",
      help_arguments().schema(),
      [](const Json& arguments, Call& call) {
        const std::string command = help_arguments().validated(arguments).at("command").get<std::string>();
        // An empty command asks for the general list with `--help` alone; a command such as
        // `massing` becomes `massing --help`.
        return run_command(
            command.empty() ? std::vector<std::string>{"--help"} : std::vector<std::string>{command, "--help"}, call);
      },
      "Command help", true});
  out.push_back(
      Tool{"run_quembra",
           "Run any Quembra command line, for what the named tools do not cover: the solar analysis (archicad-run, "
           "massing), the reports, the checks. It runs into the open project and takes minutes; its lines are streamed "
           "and the last ones returned.",
           run_arguments().schema(),
           [](const Json& arguments, Call& call) {
             auto argv = run_arguments().validated(arguments).at("args").get<std::vector<std::string>>();
             // Thrown before any turn is taken, and reaches the client as a protocol error, not as
             // a failed tool result. front() needs at least one word in the list.
             if (argv.front() == "mcp") throw InvalidArgumentsError{"run_quembra cannot start another agent server"};
             // The words may name a study, so this waits its turn like the named tools.
             return run_in_turn(argv, call);
           },
           "Run a command", false});
  out.push_back(study("site_analysis", "Site analysis",
                      "The site tools for an address: the Context Analysis and Site Analysis sheets and the Summary "
                      "of Controls from NSW open data (and the City of Sydney's inside its area), drawn into the "
                      "open project; optionally the 3D context model and the future context. Sets the project "
                      "location from the address unless told to keep it.",
                      site_arguments(), site_argv));
  out.push_back(study("shadow_diagrams", "Shadow diagrams",
                      "Shadow diagrams for the days and hours asked, cast by the layers named as the existing "
                      "shadow and the proposal onto the terrain, drawn as fills on layouts in the legend's colours. "
                      "The layer names come from project_options.",
                      shadow_arguments(), shadow_argv));
  out.push_back(study("shadow_plans", "Shadow plans",
                      "The same days and hours as 3D Documents looking straight down, each with Archicad's own sun "
                      "and vectorial shadows for that hour, placed on layouts by day. Archicad casts the shadows, "
                      "so it suits a model too large for shadow_diagrams; it shows the whole shadow of what the "
                      "layer combination shows, not the split into existing and additional -- run it once per "
                      "combination, with a label each.",
                      shadow_plan_arguments(), shadow_plans_argv));
  out.push_back(study("sun_views", "Sun views",
                      "The sun's-eye views: a view of the model from the sun at each hour of the day, each as a 3D "
                      "Document, placed on layouts.",
                      sun_view_arguments(), sun_views_argv));
  return out;
}

// Server can be neither copied nor moved, so it has to be returned as a temporary, built straight
// in the caller's variable; a named local would not compile.
Server build() { return Server{std::string{package::PRODUCT}, std::string{package::VERSION}, tools(), instructions()}; }

}  // namespace quembra::agent
