// The one failure of the result writers: a file that could not be written.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quembra::report {

// An input/output failure naming the path and the reason, such as
// "cannot write '/x/out.xlsx': Permission denied".
class WriteError : public std::runtime_error {
 public:
  WriteError(const std::filesystem::path& path, std::string_view reason);
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

// Creates the folder that will hold `destination` and its parents when missing.
void make_parent_folder(const std::filesystem::path& destination);

}  // namespace quembra::report
