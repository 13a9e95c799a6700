// The commands that export into the system's temporary folder, run with TMPDIR
// naming a folder that is not there: one line naming it and the variable, code 2.
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

class MissingTemporaryFolder : public SimCommand {
 protected:
  void SetUp() override { start_sim(); }
};

TEST_F(MissingTemporaryFolder, EachExportingCommandSaysSoInOneLine) {
  const std::string port = std::to_string(sim_->port());
  const std::vector<std::vector<std::string>> lines = {
      {"massing", "-z", "Australia/Sydney", "--port", port},
      {"shadows", "--port", port},
      {"archicad-run", "-z", "Australia/Sydney", "--port", port},
  };
  for (const auto& line : lines) {
    const Finished done = run_orvant(line, {{"TMPDIR", "/nonexistent"}});
    EXPECT_EQ(done.code, 2) << line[0] << "\n" << done.out << done.err;
    EXPECT_EQ(done.err,
              "Error: The temporary folder /nonexistent, which TMPDIR names, does not exist. Set TMPDIR to a folder "
              "that exists, or unset it, and run again.\n")
        << line[0] << "\n"
        << done.out;
  }
}

}  // namespace
}  // namespace quembra::testing
