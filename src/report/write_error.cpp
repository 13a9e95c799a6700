/*
 * Hands result bytes to the io layer and turns its WriteFailure into a WriteError whose text names
 * the file and the reason, while exceptions of other types pass through unchanged.
 */
#include "report/write_error.hpp"

#include <system_error>

#include <fmt/format.h>

#include "core/text.hpp"
#include "io/result_file.hpp"

namespace quembra::report {

namespace {

std::string message(const std::filesystem::path& path, std::string_view reason) {
  return fmt::format("cannot write {}: {}", core::quoted(path.string()), reason);
}

}  // namespace

WriteError::WriteError(const std::filesystem::path& path, std::string_view reason)
    : std::runtime_error(message(path, reason)), path_(path) {}

std::filesystem::path write_result_bytes(const std::filesystem::path& destination, std::string_view bytes) {
  try {
    return io::write_result_file(destination, bytes);
  } catch (const io::WriteFailure& failure) {
    // An empty folder means the file itself failed. Otherwise the reason names the folder, as in:
    // its folder '/x' could not be made (Permission denied).
    if (failure.folder().empty()) throw WriteError(destination, failure.reason());
    throw WriteError(destination, "its folder " + core::quoted(failure.folder().string()) + " could not be made (" +
                                      failure.reason() + ")");
  }
}

}  // namespace quembra::report
