// What the program says about itself: version, name, and where a user's own
// files live.
#pragma once

#include <filesystem>
#include <string_view>

namespace quembra::package {

inline constexpr std::string_view VERSION = "0.0.1";
inline constexpr std::string_view PRODUCT = "Quembra";
// The two variables a child run of the command line is started with: the
// marker that makes the process a command line, and the stop file it watches.
inline constexpr std::string_view CLI_MARKER = "ORVANT_RUN_CLI";
inline constexpr std::string_view STOP_FILE_VAR = "ORVANT_STOP_FILE";

// %APPDATA%\Quembra when APPDATA is set and not empty, else ~/.quembra.
// Only computed: never created or checked.
std::filesystem::path user_folder();

// The home folder's Documents when that is a folder, else the home folder.
std::filesystem::path documents_folder();

}  // namespace quembra::package
