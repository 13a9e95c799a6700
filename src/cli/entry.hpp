// The executable's entry and the command-line dispatcher.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quembra::cli {

inline constexpr std::string_view STUDY_FLAG = "--study";

// The window face: takes the process's arguments and the study word, answers
// the exit code. The command line knows nothing of the toolkit behind it.
using WindowFace = int (*)(int argc, char** argv, const std::string& study);
// The agent face: serves the studies over standard input and output until the
// input ends or a stop comes. The frame's mcp command hands over to it.
using AgentFace = void (*)();

// The faces the composition root hands the frame; either may be missing.
struct Faces {
  WindowFace window = nullptr;
  AgentFace agent = nullptr;
};

// The process entry: decides the face (command line or window), prepares a
// command-line process and dispatches; gives the process's exit code. Without
// a window face every start runs the command line.
int main_entry(int argc, char** argv, Faces faces = {});

// The agent face this process was started with; null before main_entry or
// when the composition root gave none.
AgentFace agent_face();

// True when the command line is asked for: ORVANT_RUN_CLI is exactly "1"
// (marker may be null when unset), the first argument is exactly "mcp", --help
// or -h, or it names a registered command, so `orvant run model.ifc` at a
// console runs.
bool command_line_wanted(const char* marker, std::span<const std::string> arguments);

// The argument right after the first --study, scanning pairs from the start;
// empty when there is none or --study is last.
std::string wanted_study(std::span<const std::string> arguments);

// Selects the command by its first word, parses the rest and runs the body;
// gives the exit code. Every failure ends here with its code.
int run_command_line(std::span<const std::string> arguments);

}  // namespace quembra::cli
