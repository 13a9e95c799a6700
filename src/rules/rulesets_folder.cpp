// The rulesets folder sits beside the running program, so a message names a
// folder that exists on the user's machine and a file placed there loads by name.
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "rules/ruleset.hpp"

namespace quembra::rules {

namespace {

std::filesystem::path executable_path() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::filesystem::path(buffer.substr(0, n));
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : path;
#endif
}

}  // namespace

std::string rulesets_folder() {
  static const std::string folder = [] {
    const auto program = executable_path();
    const auto base = program.empty() ? std::filesystem::current_path() : program.parent_path();
    return (base / "rules" / "rulesets").string();
  }();
  return folder;
}

}  // namespace quembra::rules
