// The system's temporary folder, and a fresh, empty folder of the run's own in it.
#pragma once

#include <filesystem>
#include <string>

namespace quembra::io {

// The folder the first set one of TMPDIR, TMP, TEMP and TEMPDIR names, else /tmp
// (the order the standard library reads them in). core::BadInput, one line
// naming the folder and the variable, when it is not a folder.
std::filesystem::path temporary_folder();

// Named `prefix` and six random characters, made with the owner's rights only;
// core::BadInput as above, std::filesystem::filesystem_error when it cannot be made.
std::filesystem::path make_scratch_folder(const std::string& prefix);

}  // namespace quembra::io
