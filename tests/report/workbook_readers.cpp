/*
 * Runs the Python reader scripts as child processes and hands their JSON to the tests. Arguments
 * are quoted into one shell command, the command's standard output is collected whole, and the
 * text is parsed only once the exit status is known to be zero. No state is kept between calls.
 */
#include "workbook_readers.hpp"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace quembra::report::testing {

namespace {

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (const char ch : text) {
    if (ch == '\'') {
      // Single quotes admit no escape inside them, so the string is closed, an escaped quote added
      // and the string reopened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += ch;
    }
  }
  return out + "'";
}

// Debian's interpreter, where python3-openpyxl lives, before whatever PATH offers.
std::string python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

std::string script(const std::string& name) {
  return (std::filesystem::path(QUEMBRA_SOURCE_DIR) / "tests" / "report" / name).string();
}

nlohmann::json run_json(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot start: " + command);
  std::string out;
  char buffer[4096];
  while (const auto got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  const int status = pclose(pipe);
  // This is the raw wait status, so on Linux an exit code of 1 is reported as 256.
  if (status != 0) throw std::runtime_error("failed (status " + std::to_string(status) + "): " + command);
  return nlohmann::json::parse(out);
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& name)
    : path_(std::filesystem::temp_directory_path() / ("quembra-" + name + "-" + std::to_string(::getpid()))) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the program.
  std::filesystem::remove_all(path_, ignored);
}

// "python script args...", each argument shell-quoted.
std::string command_line(const std::string& script_name, const std::vector<std::string>& args) {
  std::string command = python();
  command += ' ';
  command += shell_quoted(script(script_name));
  for (const auto& arg : args) {
    command += ' ';
    // Options go in bare, so an argument that starts with -- must hold nothing the shell would
    // interpret.
    command += arg.starts_with("--") ? arg : shell_quoted(arg);
  }
  return command;
}

nlohmann::json read_workbook(const std::filesystem::path& file) {
  return run_json(command_line("xlsx_read.py", {file.string()})).at(file.string());
}

nlohmann::json recalculate(const std::filesystem::path& workdir, const std::vector<std::filesystem::path>& exact,
                           const std::vector<std::filesystem::path>& six_digits, const nlohmann::json& what_if) {
  std::vector<std::string> args{workdir.string(), "--exact"};
  for (const auto& file : exact) args.push_back(file.string());
  args.push_back("--six-digits");
  for (const auto& file : six_digits) args.push_back(file.string());
  args.push_back("--what-if");
  args.push_back(what_if.dump());
  return run_json(command_line("recalc.py", args));
}

}  // namespace quembra::report::testing
