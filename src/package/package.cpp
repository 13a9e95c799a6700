#include "package/package.hpp"
#include "core/text.hpp"

#include <cctype>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace quembra::package {

namespace {

std::filesystem::path home_folder() {
#ifdef _WIN32
  for (const char* name : {"USERPROFILE", "HOME"}) {
#else
  for (const char* name : {"HOME"}) {
#endif
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
#ifndef _WIN32
  // HOME can be missing under service managers; the password entry still knows.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
#endif
  return std::filesystem::path{"."};
}

}  // namespace

std::filesystem::path user_folder() {
  const char* appdata = std::getenv("APPDATA");
  if (appdata != nullptr && *appdata != '\0') return std::filesystem::path{appdata} / PRODUCT;
  return home_folder() / ('.' + core::ascii_lower(PRODUCT));
}

std::filesystem::path documents_folder() {
  const std::filesystem::path home = home_folder();
  std::error_code error;
  if (std::filesystem::is_directory(home / "Documents", error)) return home / "Documents";
  return home;
}

}  // namespace quembra::package
