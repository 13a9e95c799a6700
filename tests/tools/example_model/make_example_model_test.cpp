// The generator's command line: help is printed, not written to a file, and an
// option it does not know is refused before any file is made.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../../ingest/test_support.hpp"

namespace {

struct Generated {
  std::string out;
  int code;
};

// Runs the generator in `dir` with `args` (already quoted), its standard error dropped.
Generated make_example_model(const std::filesystem::path& dir, const std::string& args) {
  const std::string command = "cd '" + dir.string() + "' && '" + std::string(MAKE_EXAMPLE_MODEL) + "' " + args +
                              " 2>/dev/null; echo \"exit $?\"";
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::array<char, 4096> buffer{};
  while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  const auto at = out.rfind("exit ");
  return {out.substr(0, at), at == std::string::npos ? -1 : std::stoi(out.substr(at + 5))};
}

TEST(MakeExampleModel, HelpIsPrintedAndUnknownOptionsWriteNothing) {
  const struct {
    const char* args;
    int code;
    bool usage_on_stdout;
  } cases[] = {
      {"--help", 0, true},         {"-h", 0, true}, {"--size 2x2 --help", 0, true}, {"--verbose", 2, false},
      {"--size 2x2 -o", 2, false}, {"", 2, false},  {"--size", 2, false},           {"a.ifc b.ifc", 2, false},
  };
  for (const auto& c : cases) {
    const quembra::testing::ScratchDir dir;
    const Generated ran = make_example_model(dir.path(), c.args);
    EXPECT_EQ(ran.code, c.code) << c.args;
    EXPECT_EQ(ran.out.rfind("usage: make_example_model [--size BLOCKSxSTOREYS] OUTPUT.ifc\n", 0) == 0,
              c.usage_on_stdout)
        << c.args << ": " << ran.out;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.args << " wrote a file";
  }
  const quembra::testing::ScratchDir dir;
  EXPECT_EQ(make_example_model(dir.path(), "out.ifc").code, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out.ifc"));
}

}  // namespace
