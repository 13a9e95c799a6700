// A fresh, empty folder of the run's own under the system's temporary folder.
#pragma once

#include <filesystem>
#include <string>

namespace quembra::io {

// Named `prefix` and six random characters, made with the owner's rights only;
// std::filesystem::filesystem_error when it cannot be made.
std::filesystem::path make_scratch_folder(const std::string& prefix);

}  // namespace quembra::io
