// Each study command on the stand-in's default project with the options it
// cannot do without and nothing else: every master, subset and favourite its
// defaults name is there, so each runs through.
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

class StudyDefaults : public SimCommand {
 protected:
  void SetUp() override { start_sim(); }
};

TEST_F(StudyDefaults, EachCommandRunsOnTheDefaultProject) {
  const std::string port = std::to_string(sim_->port());
  const std::vector<std::vector<std::string>> lines = {
      {"archicad-run", "-z", "Australia/Sydney", "--port", port, "--draw", "--sheet"},
      {"massing", "-z", "Australia/Sydney", "--port", port},
      {"shadows", "--port", port, "--draw", "--sheet"},
      {"sun-views", "--port", port},
      {"shadow-plans", "--port", port},
  };
  for (const auto& line : lines) {
    const Finished done = run_orvant(line, {{"TMPDIR", sim_->sandbox().string()}});
    EXPECT_EQ(done.code, 0) << line[0] << "\n" << done.out << done.err;
    EXPECT_EQ(done.err.find("No master layout"), std::string::npos) << line[0] << "\n" << done.err;
  }
}

}  // namespace
}  // namespace quembra::testing
