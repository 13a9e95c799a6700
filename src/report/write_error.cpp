#include "report/write_error.hpp"

#include <system_error>

#include "core/text.hpp"

namespace quembra::report {

namespace {

std::string message(const std::filesystem::path& path, std::string_view reason) {
  std::string text = "cannot write ";
  text += core::quoted(path.string());
  text += ": ";
  text += reason;
  return text;
}

}  // namespace

WriteError::WriteError(const std::filesystem::path& path, std::string_view reason)
    : std::runtime_error(message(path, reason)), path_(path) {}

void make_parent_folder(const std::filesystem::path& destination) {
  const auto folder = destination.parent_path();
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw WriteError(destination, "its folder " + core::quoted(folder.string()) +
                                      " could not be made (" + error.message() + ")");
  }
}

}  // namespace quembra::report
