// The one way a result file reaches its destination: written whole to a
// temporary file in the destination's folder and renamed into place, so a full
// disk, a file-size limit or a stop never leaves a torn file where a good one
// (or none) was. On failure the temporary file is removed and a file already at
// the destination is left as it was. What is not a regular file is never
// renamed over: a pipe or a character device (/dev/null, a terminal) is written
// as it stands, and standard output or standard error named as a path is
// written through its descriptor.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quembra::io {

// A result file that could not be written. `reason` is a clause such as
// "File too large"; `folder` is set when the destination's folder could not be
// made, and is then what `reason` is about.
class WriteFailure : public std::runtime_error {
 public:
  WriteFailure(std::filesystem::path destination, std::filesystem::path folder, std::string reason);
  const std::filesystem::path& destination() const noexcept { return destination_; }
  const std::filesystem::path& folder() const noexcept { return folder_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::filesystem::path destination_;
  std::filesystem::path folder_;
  std::string reason_;
};

// Writes `bytes` as the whole content of `destination`, making its folder and
// the folder's parents when missing. A destination that is a symbolic link is
// written through to the file it names, as opening it would. A file replaced
// keeps its permissions. A pipe nothing reads, a disk device and a socket are
// refused. Returns `destination`; throws WriteFailure.
std::filesystem::path write_result_file(const std::filesystem::path& destination, std::string_view bytes);

}  // namespace quembra::io
