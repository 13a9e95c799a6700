/*
 * Chooses the folder temporary work goes in and makes a uniquely named folder inside it.
 * make_scratch_folder asks temporary_folder first, so a bad setting is reported before anything is
 * created. Nothing here deletes the new folder.
 */
#include "io/scratch_folder.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/bad_input.hpp"

namespace quembra::io {

namespace fs = std::filesystem;

fs::path temporary_folder() {
  constexpr std::array VARIABLES = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};
  const char* variable = nullptr;
  fs::path folder = "/tmp";
  for (const char* name : VARIABLES) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset: with TMPDIR empty and TMP=/var/tmp, the folder is
    // /var/tmp. The first non-empty one decides, even when its folder turns out unusable.
    if (value != nullptr && *value != '\0') {
      variable = name;
      folder = value;
      break;
    }
  }
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (fs::is_directory(status)) return folder;
  const std::string what = fs::exists(status) ? "is not a folder" : "does not exist";
  if (variable == nullptr) {
    throw core::BadInput("The temporary folder " + folder.string() + " " + what +
                         ". Set TMPDIR to a folder that exists and run again.");
  }
  throw core::BadInput("The temporary folder " + folder.string() + ", which " + variable + " names, " + what +
                       ". Set " + variable + " to a folder that exists, or unset it, and run again.");
}

fs::path make_scratch_folder(const std::string& prefix) {
  std::string pattern = (temporary_folder() / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so pattern must be writable and afterwards holds the
  // path returned below.
  if (mkdtemp(pattern.data()) == nullptr) {
    const std::error_code error{errno, std::generic_category()};
    throw fs::filesystem_error{"cannot make a temporary folder", fs::path{pattern}, error};
  }
  return pattern;
}

}  // namespace quembra::io
