#include "io/scratch_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace quembra::io {

std::filesystem::path make_scratch_folder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    const std::error_code error{errno, std::generic_category()};
    throw std::filesystem::filesystem_error{"cannot make a temporary folder", std::filesystem::path{pattern}, error};
  }
  return pattern;
}

}  // namespace quembra::io
