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

// The whole of `bytes` as the file `destination`, its folder made when missing,
// replacing a file there only once the new one is complete (io::write_result_file).
// Throws WriteError.
std::filesystem::path write_result_bytes(const std::filesystem::path& destination, std::string_view bytes);

}  // namespace quembra::report
