/*
 * Finds the folder that holds the assets and turns file paths into the toolkit's strings.
 */
#include "app/window/resources.hpp"

#include <system_error>

#include <QCoreApplication>

namespace quembra::app::window {

namespace {

std::filesystem::path executable_folder() {
  // applicationDirPath needs a living application object, so before there is one the /proc link is
  // read instead. If that fails, the empty path makes resource_root fall back to the source tree.
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath().toStdU16String();
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : self.parent_path();
}

}  // namespace

std::filesystem::path resource_root() {
  const auto beside = executable_folder();
  std::error_code error;
  if (!beside.empty() && std::filesystem::is_directory(beside / "assets", error)) return beside;
  return std::filesystem::path{QUEMBRA_SOURCE_TOP};
}

std::filesystem::path icons_folder(const std::filesystem::path& root) { return root / "assets" / "icons"; }

QString qt_path(const std::filesystem::path& path) { return QString::fromStdU16String(path.generic_u16string()); }

}  // namespace quembra::app::window
