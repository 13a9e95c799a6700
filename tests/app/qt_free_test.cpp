// The command line and the agent link the app library, so it must not pull in
// the window toolkit: only the window's own folder may include Qt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "app_fixture.hpp"

namespace {

// Any header starting with a capital Q and a letter matches, so "QtCore/qglobal.h" does too. A
// lower-case qt must begin a folder name: "qt6/x.h" matches, "qt_helper.hpp" does not.
const std::regex QT_INCLUDE{R"(^\s*#\s*include\s*[<"](Q[A-Za-z]+|qt[^/]*/))"};

std::vector<std::string> qt_includes(const std::filesystem::path& folder, const std::filesystem::path& allowed) {
  std::vector<std::string> found;
  // A missing folder gives no finds; the iterator below would throw on it.
  if (!std::filesystem::exists(folder)) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator{folder}) {
    if (!entry.is_regular_file()) continue;
    const auto relative = entry.path().lexically_relative(allowed);
    // Inside the allowed folder the relative path has no leading "..", as in fine.cpp, and the
    // file is skipped. From app/bad.hpp it is ../bad.hpp, so that file is searched.
    if (!relative.empty() && *relative.begin() != "..") continue;
    std::ifstream file{entry.path()};
    std::string line;
    for (int number = 1; std::getline(file, line); ++number)
      if (std::regex_search(line, QT_INCLUDE)) found.push_back(entry.path().string() + ":" + std::to_string(number));
  }
  return found;
}

TEST(QtFree, OnlyTheWindowFolderIncludesQt) {
  const auto src = quembra::testing::SOURCE / "src";
  const auto window = src / "app" / "window";
  for (const char* folder : {"app", "agent"})
    EXPECT_EQ(qt_includes(src / folder, window), std::vector<std::string>{}) << folder;
}

TEST(QtFree, TheCheckSeesAnInclude) {
  const auto root = std::filesystem::temp_directory_path() / ("quembra-qt-free-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "app" / "window");
  std::ofstream{root / "app" / "bad.hpp"} << "#include <QWidget>\n";
  std::ofstream{root / "app" / "window" / "fine.cpp"} << "#include <QtWidgets/QWidget>\n";
  std::ofstream{root / "app" / "also_bad.cpp"} << "  # include \"QtCore/qglobal.h\"\n";
  // Two finds are due, bad.hpp and also_bad.cpp with its indented, spaced form. The tree is
  // removed before the check, so a failure leaves nothing behind.
  const auto found = qt_includes(root / "app", root / "app" / "window");
  std::filesystem::remove_all(root);
  EXPECT_EQ(found.size(), 2U);
}

}  // namespace
