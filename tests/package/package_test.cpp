/*
 * Checks how the user folder is chosen from the environment: under APPDATA when that is set and
 * not empty, else under HOME. The variables belong to the whole process and are not put back, so
 * each test sets both before it asks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "package/package.hpp"

namespace quembra::package {
namespace {

void set(const char* name, const std::optional<std::string>& value) {
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

TEST(UserFolder, AppDataWhenSetElseTheDotFolderAtHome) {
  struct Case {
    std::optional<std::string> appdata;
    std::filesystem::path expected;
  };
  set("HOME", "/home/arch");
  const Case cases[] = {
      {"/data/roaming", "/data/roaming/Quembra"},
      {"", "/home/arch/.quembra"},
      {std::nullopt, "/home/arch/.quembra"},
  };
  for (const Case& c : cases) {
    set("APPDATA", c.appdata);
    EXPECT_EQ(user_folder(), c.expected) << c.appdata.value_or("(unset)");
  }
}

TEST(UserFolder, IsNeverCreatedByAsking) {
  // The process id keeps the path unique among running tests, so the folder cannot be there
  // already unless asking made it.
  const auto home = std::filesystem::temp_directory_path() / ("quembra-home-" + std::to_string(::getpid()));
  set("HOME", home.string());
  set("APPDATA", std::nullopt);
  EXPECT_EQ(user_folder(), home / ".quembra");
  EXPECT_FALSE(std::filesystem::exists(home));
}

}  // namespace
}  // namespace quembra::package
