// Results named onto what is not a regular file, as a run meets them: standard
// output sent to a file, a pipe, a device. Each stays what it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "../io/devices.hpp"
#include "child_process.hpp"
#include "../pipeline/run_fixture.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each test gets its own scratch folder, named after the running test, with the two-flat model
// already in it.
class StreamAndDeviceOutputs : public ::testing::Test {
 protected:
  // The initialiser list builds scratch_ first, because model() reads it to find where the flats
  // are written.
  StreamAndDeviceOutputs() : scratch_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    write_two_flats(model());
  }
  fs::path model() const { return scratch_ / "two_flats.qmb"; }
  // The outputs go last, so a test states just the options it is about; model and time zone stay
  // the same for each run.
  std::vector<std::string> run_line(std::initializer_list<std::string> outputs) const {
    std::vector<std::string> line{"run", model().string(), "-z", "Australia/Sydney"};
    line.insert(line.end(), outputs);
    return line;
  }
  const Scratch scratch_;
};

// `--csv /dev/stdout > console.txt`: the table lands in the console's file between
// the lines printed before and after it, and the file is not replaced.
TEST_F(StreamAndDeviceOutputs, StandardOutputSentToAFileTakesTheTableInItsPlace) {
  const fs::path console = scratch_ / "console.txt";
  // The run goes through a shell because the redirection itself is under test. Single quotes keep
  // a path with spaces as one word.
  std::string command = "'" + std::string{QUEMBRA_ORVANT} + "'";
  for (const std::string& word : run_line({"--csv", "/dev/stdout"})) command += " '" + word + "'";
  // Errors get a file of their own, so they cannot mix with the console text and can be shown if
  // the run fails.
  command += " > '" + console.string() + "' 2> '" + (scratch_ / "errors.txt").string() + "'";
  ASSERT_EQ(std::system(("ORVANT_RUN_CLI=1 " + command).c_str()), 0) << file_text(scratch_ / "errors.txt");
  // The time of generation differs on each run, so it is swapped for the golden file's placeholder
  // before the two are compared.
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00)");
  const std::string text = std::regex_replace(file_text(console), stamp, "<generated_at>");
  const std::string table = file_text(fs::path{QUEMBRA_SOURCE_DIR} / "tests" / "cli" / "golden" / "two_flats.csv");
  // The table has to be found as one unbroken block; a line printed into the middle of it would
  // give npos.
  const auto at = text.find(table);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_TRUE(text.starts_with("orvant 0.0.1  --  ")) << text;
  EXPECT_NE(text.substr(0, at).find("A01"), std::string::npos) << "the apartments are printed before the table";
  EXPECT_THAT(text.substr(at + table.size()), HasSubstr("  wrote /dev/stdout\n"));
}

TEST_F(StreamAndDeviceOutputs, APipeOrADeviceIsWrittenAsItStandsOrRefused) {
  const fs::path pipe = scratch_ / "results.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Nobody has the pipe open for reading. A plain blocking open for writing would wait here for
  // ever, so the run has to notice and end with code 1.
  const Finished unread = run_orvant(run_line({"--csv", pipe.string()}));
  EXPECT_EQ(unread.code, 1) << unread.err;
  EXPECT_THAT(unread.err,
              HasSubstr("cannot write '" + pipe.string() + "': it is a named pipe and nothing is reading it"));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));

  const fs::path null = scratch_ / "null";
  // The skip leaves the test at this point, after the pipe checks have already counted.
  if (!test_devices::make(null, test_devices::NULL_DEVICE)) GTEST_SKIP() << "making a device takes root";
  const Finished discarded = run_orvant(run_line({"--json", null.string()}));
  EXPECT_EQ(discarded.code, 0) << discarded.err;
  EXPECT_THAT(discarded.out, HasSubstr("  wrote " + null.string() + "\n"));
  EXPECT_TRUE(fs::is_character_file(fs::status(null)));
}

}  // namespace
}  // namespace quembra::testing
