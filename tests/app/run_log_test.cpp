/*
 * Checks the transcript kept of each run: how its file is named, what it opens with, when lines
 * reach the disk, which old ones are pruned and how the file is opened for the user. Cases work in
 * a scratch folder with the time zone set to UTC and mostly pass a fixed start time, so names can
 * be compared whole. Names begin with the start time, so sorting them by name also sorts them by
 * age, and the pruning cases lean on that.
 */
#include "app/run_log.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_fixture.hpp"
#include "core/resources.hpp"

namespace quembra::app {
namespace {

using namespace std::chrono;
using Labels = std::vector<std::string>;

class RunLogTest : public testing::ScratchEnvironment {
 protected:
  void SetUp() override {
    // The base goes first because root() and the environment belong to it. The C library has to be
    // told to read TZ again after the change, hence tzset() at the end.
    ScratchEnvironment::SetUp();
    set("TZ", "UTC");
    ::tzset();
    folder_ = root() / "logs";
  }
  void TearDown() override {
    // tzset() runs after the base has finished with the environment, so that the zone in force
    // follows whatever TZ holds by then.
    ScratchEnvironment::TearDown();
    ::tzset();
  }

  // 2026-12-15 13:04:05 UTC, plus some seconds.
  static system_clock::time_point at(int seconds = 0) {
    // A negative offset goes back in time: at(-60) is 13:03:05.
    return sys_days{year{2026} / 12 / 15} + hours{13} + minutes{4} + std::chrono::seconds{5 + seconds};
  }

  static std::string text_of(const std::filesystem::path& path) { return testing::text_of(path); }

  // Old transcripts, one a minute, named as a run would name them.
  void old_transcripts(int count) {
    std::filesystem::create_directories(folder_);
    // The newest name is created first, one minute before at(), and the oldest last. Seventy of
    // them reach back to 11:54:05 on the same day.
    for (int k = 0; k < count; ++k) std::ofstream{folder_ / log_file_name(Labels{"old"}, at(-60 * (k + 1)))};
  }

  std::vector<std::string> names_in_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator{folder_})
      names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorting makes the last name the newest transcript.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path folder_;
};

TEST_F(RunLogTest, TheFileIsNamedForItsStartAndItsStudies) {
  const std::string long_label(200, 'x');
  struct Case {
    Labels labels;
    std::string name;
  };
  // Labels are joined with a comma, and slashes, colons, quotes and wildcards are dropped rather
  // than replaced. A name left empty becomes "run", but two emptied labels leave their comma. An
  // invalid UTF-8 byte goes, while Greek and Japanese stay. The limit is 80 characters, not bytes:
  // 79 x and an é make 81 bytes and are kept whole.
  const Case cases[] = {
      {{"shadow diagram", "sun views"}, "2026-12-15 130405 shadow diagram, sun views.log"},
      {{"solar analysis: facade -- 21 June"}, "2026-12-15 130405 solar analysis facade -- 21 June.log"},
      {{"a/b\\c", "\"quoted\" 'too'", "x*?<>|"}, "2026-12-15 130405 abc, quoted too, x.log"},
      {{"under_score, full.stop"}, "2026-12-15 130405 under_score, full.stop.log"},
      {{}, "2026-12-15 130405 run.log"},
      {{"///", ":::"}, "2026-12-15 130405 ,.log"},
      {{"  //  "}, "2026-12-15 130405 run.log"},
      {{"Ηλιακή μελέτη", "日照 3"}, "2026-12-15 130405 Ηλιακή μελέτη, 日照 3.log"},
      {{"bad \xff byte"}, "2026-12-15 130405 bad  byte.log"},
      {{long_label}, "2026-12-15 130405 " + std::string(80, 'x') + ".log"},
      {{std::string(79, 'x') + "é"}, "2026-12-15 130405 " + std::string(79, 'x') + "é.log"},
      {{std::string(80, 'x') + "é"}, "2026-12-15 130405 " + std::string(80, 'x') + ".log"},
  };
  for (const Case& c : cases) EXPECT_EQ(log_file_name(c.labels, at()), c.name);
}

TEST_F(RunLogTest, ATranscriptStartsWithFourHeadLines) {
  const auto memory = core::physical_memory_bytes();
  ASSERT_TRUE(memory.has_value());
  const std::string memory_line = "memory: " + core::size_text(memory) + " on this machine";
  struct Case {
    Labels labels;
    std::string file;
    std::string started;
  };
  // The slash is lost from the file name, where 21/6 turns into 216, but the "started" line keeps
  // the label as given. No labels read "run" in the name and "nothing" in the text.
  const Case cases[] = {
      {{"shadow diagram", "sun views: 21/6"},
       "2026-12-15 130405 shadow diagram, sun views 216.log",
       "started 2026-12-15 13:04:05: shadow diagram, sun views: 21/6"},
      {{}, "2026-12-15 130405 run.log", "started 2026-12-15 13:04:05: nothing"},
  };
  for (const Case& c : cases) {
    auto log = RunLog::start(c.labels, folder_, at());
    ASSERT_TRUE(log.has_value());
    EXPECT_TRUE(log->open());
    EXPECT_EQ(log->path(), folder_ / c.file);
    log->close();
    std::istringstream text{text_of(folder_ / c.file)};
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_TRUE(lines[0].starts_with("Quembra 0.0.1 (from source), ")) << lines[0];
    EXPECT_NE(lines[0].find(", Linux "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], memory_line);
    EXPECT_EQ(lines[2], c.started);
    EXPECT_EQ(lines[3], "");
  }
}

TEST_F(RunLogTest, EachLineGetsExactlyOneLineFeedAndIsOnDiskAtOnce) {
  auto log = RunLog::start(Labels{"job"}, folder_, at());
  ASSERT_TRUE(log.has_value());
  const auto head = text_of(log->path());
  // Trailing line feeds are stripped, however many, before one is added. Inner feeds and a
  // carriage return are kept as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain\n"}, {"two feeds\n\n", "two feeds\n"}, {"", "\n"}, {"carriage\r", "carriage\r\n"},
      {"\n", "\n"},         {"inner\nfeed", "inner\nfeed\n"},
  };
  std::string expected = head;
  for (const auto& [line, written] : cases) {
    log->write(line);
    expected += written;
    // The file is read while the log is still open, so a line left in a buffer would show here as
    // missing.
    EXPECT_EQ(text_of(log->path()), expected) << "not flushed after " << line;
  }
  log->close();
  // Closing twice and writing after closing must both be harmless and leave the text as it was.
  log->close();
  log->write("after closing");
  EXPECT_FALSE(log->open());
  EXPECT_EQ(text_of(log->path()), expected);
}

TEST_F(RunLogTest, TheDefaultFolderIsLogsInTheUserFolder) {
  // APPDATA decides the place while it is set; without it the folder falls back to .quembra in the
  // home folder.
  EXPECT_EQ(logs_folder(), root() / "appdata" / "Quembra" / "Logs");
  set("APPDATA", std::nullopt);
  EXPECT_EQ(logs_folder(), root() / "home" / ".quembra" / "Logs");
  auto log = RunLog::start(Labels{"job"});
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->path().parent_path(), root() / "home" / ".quembra" / "Logs");
}

TEST_F(RunLogTest, AFolderOfSeventyKeepsTheNewTranscriptAndTheFiftyNineNewest) {
  old_transcripts(70);
  // Three entries that pruning must leave alone: another extension, a .log name with .bak after
  // it, and a directory named just like a transcript.
  std::ofstream{folder_ / "notes.txt"};
  std::ofstream{folder_ / "2000-01-01 000000 ancient.log.bak"};
  std::filesystem::create_directories(folder_ / "1999-01-01 000000 a folder.log");
  const auto fresh = folder_ / log_file_name(Labels{"new"}, at());
  std::ofstream{fresh};
  // Seventy old files and the fresh one make 71, so keeping 60 removes 11. The survivors are the
  // fresh file and the 59 newest by name, although those were created before the ones removed.
  EXPECT_EQ(prune(folder_, KEEP, fresh), 11);
  const auto names = names_in_folder();
  EXPECT_EQ(names.size(), 60U + 3U);
  for (int k = 1; k <= 59; ++k)
    EXPECT_NE(std::find(names.begin(), names.end(), log_file_name(Labels{"old"}, at(-60 * k))), names.end()) << k;
  for (const char* other : {"notes.txt", "2000-01-01 000000 ancient.log.bak", "1999-01-01 000000 a folder.log"})
    EXPECT_NE(std::find(names.begin(), names.end(), other), names.end()) << other;
}

TEST_F(RunLogTest, StartPrunesTheFolder) {
  old_transcripts(70);
  auto log = RunLog::start(Labels{"new"}, folder_, at());
  ASSERT_TRUE(log.has_value());
  const auto names = names_in_folder();
  EXPECT_EQ(names.size(), 60U);
  EXPECT_EQ(names.back(), log->path().filename());
}

TEST_F(RunLogTest, PruningWithoutTheFileBeingWrittenKeepsAll) {
  old_transcripts(60);
  // Sixty files are exactly the default limit, so nothing goes. A limit of 0 removes them all, and
  // a missing folder counts as 0 removed instead of an error.
  EXPECT_EQ(prune(folder_), 0);
  EXPECT_EQ(prune(folder_, 0), 60);
  EXPECT_EQ(prune(root() / "no such folder"), 0);
}

TEST_F(RunLogTest, TwoRunsInOneSecondShareTheFileAndTheLaterReplacesIt) {
  auto first = RunLog::start(Labels{"job"}, folder_, at());
  ASSERT_TRUE(first.has_value());
  first->write("from the first run");
  first->close();
  // Same second and same label give the same name, and the second start truncates the file instead
  // of adding to it.
  auto second = RunLog::start(Labels{"job"}, folder_, at());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->path(), first->path());
  EXPECT_EQ(text_of(second->path()).find("from the first run"), std::string::npos);
}

// CI runs as root, where permissions refuse nothing: the failures are made with
// a file in the folder's place and a full device in the file's.
TEST_F(RunLogTest, AFolderOrFileThatWillNotTakeTheTranscriptGivesNone) {
  std::ofstream{root() / "a file"};
  EXPECT_FALSE(RunLog::start(Labels{"job"}, root() / "a file", at()).has_value());
  EXPECT_FALSE(RunLog::start(Labels{"job"}, root() / "a file" / "Logs", at()).has_value());
  std::filesystem::create_directories(folder_);
  // /dev/full can be opened but refuses what is written, so start() has to notice that the head
  // lines failed and not just that the open worked.
  std::filesystem::create_symlink("/dev/full", folder_ / log_file_name(Labels{"job"}, at()));
  EXPECT_FALSE(RunLog::start(Labels{"job"}, folder_, at()).has_value());
  auto nested = RunLog::start(Labels{"job"}, root() / "made" / "with" / "parents", at());
  EXPECT_TRUE(nested.has_value());
}

TEST_F(RunLogTest, OpeningAFileStartsTheDesktopsOpenerWithoutWaiting) {
  const auto bin = root() / "bin";
  const auto said = root() / "opened";
  testing::fake_opener(bin, said);
  set("PATH", bin.string() + ":/usr/bin:/bin");
  const auto file = root() / "a transcript.log";
  EXPECT_TRUE(open_file(file));
  // open_file() returns without waiting for the opener, so the test has to wait for the file the
  // fake one writes.
  ASSERT_TRUE(testing::wait_for_file(said));
  EXPECT_EQ(text_of(said), file.string());
  set("PATH", (root() / "empty").string());
  // With no opener to be found on PATH the call reports false, which lets the caller tell the user
  // where the file is.
  EXPECT_FALSE(open_file(file));
}

}  // namespace
}  // namespace quembra::app
