// Where the window's pictures are: the resource root holds assets/icons and
// assets/quembra.ico. It is the executable's folder when an assets/ folder sits
// beside it, else the source tree's top recorded when the build was configured.
#pragma once

#include <filesystem>

#include <QString>

namespace quembra::app::window {

std::filesystem::path resource_root();
std::filesystem::path icons_folder(const std::filesystem::path& root);

// A path as the toolkit takes it, whatever the platform's own encoding.
QString qt_path(const std::filesystem::path& path);

}  // namespace quembra::app::window
