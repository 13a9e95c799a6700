#include "report/write_error.hpp"

#include <system_error>

#include "core/text.hpp"

namespace quembra::report {

WriteError::WriteError(const std::filesystem::path& path, std::string_view reason)
    : std::runtime_error("cannot write " + core::quoted(path.string()) + ": " + std::string(reason)),
      path_(path) {}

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
