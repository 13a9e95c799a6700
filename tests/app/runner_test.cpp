/*
 * Starts child processes through app::Run and checks what its two callbacks receive: lines of
 * output, then an exit code. Many tests script the child with a list of steps and let a Collector
 * gather the callbacks, which arrive on another thread, so a test waits on the Collector before it
 * compares. The usual order is build, start, wait for "ready", stop, wait for done. Two tests at
 * the top need no child: they feed the line splitter by hand and read the time scale from the
 * environment.
 */
#include "app/runner.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/line_splitter.hpp"
#include "app_fixture.hpp"

namespace quembra::app {
namespace {

using testing::Collector;
using testing::SCRIPTED_CHILD;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

class RunTest : public testing::ScratchEnvironment {
 protected:
  // A run of the scripted child whose callbacks fill `said`.
  std::unique_ptr<app::Run> scripted(const Lines& steps, Collector& said, double grace = GRACE_SECONDS) {
    // Both callbacks hold `said` by reference, so the Collector must outlive the run. Tests
    // declare it first, and locals are destroyed in reverse order.
    return std::make_unique<app::Run>(
        steps, [&said](const std::string& line) { said.line(line); }, [&said](int code) { said.done(code); },
        SCRIPTED_CHILD, grace);
  }

  // Copies of what was collected, so that they can outlive the Collector and the run.
  struct Said {
    Lines lines;
    std::vector<int> codes;
  };

  // Starts the steps, waits for the end, and answers what was said.
  Said finished(const Lines& steps) {
    // EXPECT rather than ASSERT is used below because ASSERT returns without a value, which a
    // function that returns Said cannot do.
    Collector said;
    auto run = scripted(steps, said);
    run->start();
    EXPECT_TRUE(said.wait_done());
    return {said.lines(), said.codes()};
  }
};

// A CR ends a line by itself, and an LF right after it belongs to the same end, even when it comes
// in the next chunk. So "a\r" then "\nb" gives a and b with no empty line between, while "a\n\rb"
// holds two ends, because LF CR is not a pair.
TEST(LineSplitter, CutsAtEveryLineEndWhateverTheChunks) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    Lines lines;
  };
  // c3 a9 is one UTF-8 character, so it must come out whole although its bytes arrive in two
  // chunks. The byte ff cannot occur in UTF-8 and comes out as ef bf bd, the replacement
  // character.
  const Case cases[] = {
      {"LF", {"a\nb\n"}, {"a", "b"}},
      {"CR LF", {"a\r\nb\r\n"}, {"a", "b"}},
      {"lone CR", {"10%\r20%\rdone\n"}, {"10%", "20%", "done"}},
      {"CR at a read's end, LF at the next's start", {"a\r", "\nb"}, {"a", "b"}},
      {"two CRs are an empty line", {"a\r\rb"}, {"a", "", "b"}},
      {"LF CR is two line ends", {"a\n\rb"}, {"a", "", "b"}},
      {"empty lines kept", {"\n\nx\n"}, {"", "", "x"}},
      {"last line without an end", {"a\nta", "il"}, {"a", "tail"}},
      {"a character cut between reads", {"caf\xc3", "\xa9\n"}, {"caf\xc3\xa9"}},
      {"bad byte replaced", {"\xff tail"}, {"\xef\xbf\xbd tail"}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    // A new splitter for each case, so that a CR or half a character held from one case cannot
    // reach the next.
    LineSplitter splitter;
    Lines got;
    const LineSplitter::Emit emit = [&](const std::string& line) { got.push_back(line); };
    for (const std::string& chunk : c.chunks) splitter.feed(chunk, emit);
    // Text without a line end can only be given out here, since feed cannot know that no more will
    // come: "tail" arrives now. With no chunks at all, nothing is given out.
    splitter.finish(emit);
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

TEST(TimeScale, OnlyANumberFromNothingToOneCounts) {
  // The accepted range leaves out 0 and includes 1; anything else falls back to 1.0. "0.5x" begins
  // with a number but is refused for what follows it.
  const std::pair<const char*, double> cases[] = {
      {"0.01", 0.01}, {"1", 1.0},    {"0", 1.0},   {"-0.5", 1.0}, {"1.5", 1.0},
      {"abc", 1.0},   {"0.5x", 1.0}, {"nan", 1.0}, {"", 1.0},
  };
  for (const auto& [text, scale] : cases) {
    ::setenv("ORVANT_TEST_TIME_SCALE", text, 1);
    EXPECT_DOUBLE_EQ(time_scale(), scale) << text;
    // The default grace shrinks with the scale: at 0.01 it is a hundredth of GRACE_SECONDS.
    EXPECT_DOUBLE_EQ(default_grace_seconds(), GRACE_SECONDS * scale) << text;
  }
  ::unsetenv("ORVANT_TEST_TIME_SCALE");
  EXPECT_DOUBLE_EQ(time_scale(), 1.0);
}

TEST_F(RunTest, LinesThenOneDoneAfterTheScratchFolderIsGone) {
  Collector said;
  // Starts as true, so the check below passes only if the done callback ran and found the folder
  // gone.
  bool scratch_there_at_done = true;
  std::filesystem::path scratch;
  auto run = std::make_unique<app::Run>(
      Lines{"out:a\\n", "out:b\\n", "exit:0"}, [&](const std::string& line) { said.line(line); },
      [&](int code) {
        scratch_there_at_done = std::filesystem::exists(scratch);
        said.done(code);
      },
      SCRIPTED_CHILD);
  // The done callback reads `scratch` by reference, so it must be filled before start.
  scratch = run->scratch_folder();
  // The constructor makes the folder, before any start. The stop file is only a path at this
  // point; it does not exist until a stop is asked for.
  EXPECT_TRUE(std::filesystem::is_directory(scratch));
  EXPECT_EQ(scratch.parent_path(), temporary_folder());
  EXPECT_TRUE(scratch.filename().string().starts_with("orvant-run-"));
  EXPECT_FALSE(std::filesystem::exists(run->stop_file()));
  run->start();
  run->start();  // only the first counts
  ASSERT_TRUE(said.wait_done());
  EXPECT_EQ(said.lines(), (Lines{"a", "b"}));
  EXPECT_EQ(said.codes(), std::vector<int>{0});
  EXPECT_FALSE(scratch_there_at_done);
  EXPECT_TRUE(scratch_folders_left().empty());
  // A stop after the end changes nothing.
  run->stop();
  run.reset();
  // Neither the late stop nor the destructor may add a "stopped." line or a second code.
  EXPECT_EQ(said.lines(), (Lines{"a", "b"}));
  EXPECT_EQ(said.codes(), std::vector<int>{0});
}

TEST_F(RunTest, ExitCodesArriveAsTheSystemGivesThem) {
  EXPECT_EQ(finished({"exit:3"}).codes, std::vector<int>{3});
  EXPECT_EQ(finished({"exit:2"}).codes, std::vector<int>{2});
}

TEST_F(RunTest, OutputIsCutAtEveryLineEndAndRepairedAcrossReads) {
  // The doubled backslashes pass the child a backslash and a letter, which it turns into the byte.
  // The sleep separates the two writes, so that they tend to arrive in different reads.
  EXPECT_EQ(finished({"out:x\\r\\ny\\rz\\n", "sleep:50", "out:\\xff tail"}).lines,
            (Lines{"x", "y", "z", "\xef\xbf\xbd tail"}));
  // The CR is read well before its LF, and the pair still counts as one end. The b has no line end
  // and is given out when the output closes.
  EXPECT_EQ(finished({"out:a\\r", "sleep:100", "out:\\nb"}).lines, (Lines{"a", "b"}));
  // Standard output and standard error reach the line callback as one stream, in the order the
  // child wrote them.
  EXPECT_EQ(finished({"out:1\\n", "err:2\\n", "out:3\\n", "err:4\\n", "out:5"}).lines,
            (Lines{"1", "2", "3", "4", "5"}));
}

// Also: nothing to read, and a reader that goes away cannot kill it.
TEST_F(RunTest, TheChildGetsTheParentsEnvironmentWithTheRunsOwnSettings) {
  set("TERM", "xterm");
  set("NO_COLOR", "0");
  set("COLUMNS", "80");
  set("ORVANT_RUN_CLI", "0");
  set("ORVANT_STOP_FILE", "/somewhere/else");
  set("QUEMBRA_KEPT", "kept as it was");
  Collector said;
  auto run = scripted({"env", "stdin", "sigpipe"}, said);
  const std::string stop_file = run->stop_file().string();
  run->start();
  ASSERT_TRUE(said.wait_done());
  const Lines lines = said.lines();
  // The values set above differ from the run's own, so an inherited one would show: TERM must
  // change from xterm to dumb and COLUMNS from 80 to 160. QUEMBRA_KEPT is not one of the run's
  // settings and passes through unchanged.
  const std::pair<std::string, std::string> expected[] = {
      {"ORVANT_STOP_FILE", stop_file},
      {"ORVANT_RUN_CLI", "1"},
      {"NO_COLOR", "1"},
      {"TERM", "dumb"},
      {"COLUMNS", "160"},
      {"QUEMBRA_KEPT", "kept as it was"},
      {"HOME", (root() / "home").string()},
  };
  for (const auto& [name, value] : expected) {
    // A name must occur exactly once. With two entries, it would be up to the child which one
    // counts.
    const auto entries = std::count_if(lines.begin(), lines.end(),
                                       [&](const std::string& line) { return line.starts_with(name + "="); });
    EXPECT_EQ(entries, 1) << name;
    EXPECT_NE(std::find(lines.begin(), lines.end(), name + "=" + value), lines.end()) << name;
  }
  // The number of lines from "env" depends on the environment, so the answers of the two later
  // steps are taken from the end.
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"stdin at end", "SIGPIPE ignored"}));
}

TEST_F(RunTest, NoDescriptorOfTheParentReachesTheChild) {
  // One descriptor left without close-on-exec, and another run's pipe open.
  const int leaked = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(leaked, 0);
  Collector holding;
  auto other = scripted({"out:ready\\n", "hold"}, holding);
  other->start();
  ASSERT_TRUE(holding.wait_line("ready"));
  // This second run starts while the other still holds its pipe. An inherited /dev/zero or pipe
  // would be listed as a line without /proc/.
  const Lines lines = finished({"fds"}).lines;
  ::close(leaked);
  for (const std::string& line : lines)  // only the listing's own descriptor
    EXPECT_NE(line.find("/proc/"), std::string::npos) << line;
  other->stop();
  EXPECT_TRUE(holding.wait_done());
}

TEST_F(RunTest, AStopBeforeTheStartIsCarriedOutOnceTheChildExists) {
  Collector said;
  auto run = scripted({"hold"}, said);
  // The stop is remembered: the child is started all the same, finds the stop file and ends itself
  // with code 1.
  run->stop();
  run->start();
  ASSERT_TRUE(said.wait_done());
  EXPECT_EQ(said.lines(), (Lines{"saw the stop file", "stopped."}));
  EXPECT_EQ(said.codes(), std::vector<int>{1});
}

TEST_F(RunTest, AStopRepeatedFromManyThreadsEndsTheRunOnce) {
  Collector said;
  auto run = scripted({"out:ready\\n", "hold"}, said);
  run->start();
  // Once "ready" is seen, the child is up, so the stops below reach a running child.
  ASSERT_TRUE(said.wait_line("ready"));
  std::vector<std::thread> askers;
  for (int k = 0; k < 8; ++k) askers.emplace_back([&] { run->stop(); });
  // Joined before the next ASSERT, which may return early: destroying a std::thread that is still
  // joinable ends the program.
  for (auto& asker : askers) asker.join();
  ASSERT_TRUE(said.wait_done());
  EXPECT_EQ(said.lines(), (Lines{"ready", "saw the stop file", "stopped."}));
  EXPECT_EQ(said.codes(), std::vector<int>{1});
}

// A child that will not listen is terminated a grace after the ask and killed a
// grace after that; each step waits at least its grace.
TEST_F(RunTest, AChildThatDoesNotListenIsTerminatedThenKilled) {
  constexpr double grace = 0.2;
  struct Case {
    Lines steps;
    int code;
    double at_least_seconds;
  };
  // With a grace of 0.2, the first child is terminated after at least 0.2 seconds and exits by
  // itself with 7. The second ignores that too and is killed after at least 0.4; a death by signal
  // is given as the negative signal number, so SIGKILL is -9.
  const Case cases[] = {
      {{"ignore-stop", "term-exit:7", "out:ready\\n", "hold"}, 7, grace},
      {{"ignore-stop", "ignore-term", "out:ready\\n", "hold"}, -9, 2 * grace},
  };
  for (const Case& c : cases) {
    Collector said;
    auto run = scripted(c.steps, said, grace);
    run->start();
    // "ready" is the step after the ignore steps, so the child already refuses to listen when the
    // stop comes.
    ASSERT_TRUE(said.wait_line("ready"));
    // Read before the stop, so the measured time cannot be shorter than the run's own wait.
    const auto asked = Clock::now();
    run->stop();
    ASSERT_TRUE(said.wait_done());
    const std::chrono::duration<double> waited = Clock::now() - asked;
    EXPECT_GE(waited.count(), c.at_least_seconds);
    EXPECT_LT(waited.count(), 60.0) << "the grace given was not used";
    // A killed child cannot write a last line, so "stopped." comes from the run itself.
    EXPECT_EQ(said.lines(), (Lines{"ready", "stopped."}));
    EXPECT_EQ(said.codes(), std::vector<int>{c.code});
  }
}

TEST_F(RunTest, AStopFileThatCannotBeWrittenTerminatesAtOnce) {
  Collector said;
  // With a grace of ten minutes, only an immediate terminate ends it in time.
  auto run = scripted({"ignore-stop", "term-exit:15", "out:ready\\n", "hold"}, said, 600.0);
  // A folder at the stop file's path makes writing the file fail, so the child cannot be asked
  // that way.
  std::filesystem::create_directory(run->stop_file());
  run->start();
  ASSERT_TRUE(said.wait_line("ready"));
  run->stop();
  ASSERT_TRUE(said.wait_done());
  // A positive 15 is the child's own exit on being terminated; a death by that signal would have
  // come as -15.
  EXPECT_EQ(said.codes(), std::vector<int>{15});
  EXPECT_EQ(said.lines().back(), "stopped.");
}

TEST_F(RunTest, AProgramThatCannotStartGivesOneLineAndMinusOne) {
  Collector said;
  auto run = std::make_unique<app::Run>(
      Lines{"rulesets"}, [&](const std::string& line) { said.line(line); }, [&](int code) { said.done(code); },
      root() / "no such program");
  const auto scratch = run->scratch_folder();
  run->stop();  // nothing to stop: the failure alone is said
  run->start();
  ASSERT_TRUE(said.wait_done());
  EXPECT_EQ(said.lines(), Lines{"could not start the study: No such file or directory"});
  // No child ever existed to give a code, so the run gives -1.
  EXPECT_EQ(said.codes(), std::vector<int>{-1});
  EXPECT_FALSE(std::filesystem::exists(scratch));
}

TEST_F(RunTest, AMissingTemporaryFolderIsOneLineNamingItsVariableAndCodeTwo) {
  set("TMPDIR", "/nonexistent");
  Collector said;
  // The constructor does not throw when the folder is missing; the failure reaches the caller
  // through the callbacks, as other failures to start do.
  auto run = std::make_unique<app::Run>(
      Lines{"rulesets"}, [&](const std::string& line) { said.line(line); }, [&](int code) { said.done(code); });
  run->start();
  ASSERT_TRUE(said.wait_done());
  EXPECT_EQ(said.lines(), Lines{"could not start the study: The temporary folder /nonexistent, which TMPDIR names, "
                                "does not exist. Set TMPDIR to a folder that exists, or unset it, and run again."});
  // Code 2 tells this apart from a program that could not start, which gives -1.
  EXPECT_EQ(said.codes(), std::vector<int>{2});
}

TEST_F(RunTest, AnUnstartedRunRemovesItsScratchFolder) {
  Collector said;
  auto run = scripted({"exit:0"}, said);
  const auto scratch = run->scratch_folder();
  ASSERT_TRUE(std::filesystem::exists(scratch));
  // The destructor alone must remove the folder, and it must not call done for a run that never
  // started.
  run.reset();
  EXPECT_FALSE(std::filesystem::exists(scratch));
  EXPECT_TRUE(said.codes().empty());
}

TEST_F(RunTest, TwoRunsAtOnceEndIndependently) {
  Collector slow, quick;
  auto long_run = scripted({"out:ready\\n", "hold"}, slow);
  long_run->start();
  ASSERT_TRUE(slow.wait_line("ready"));
  auto short_run = scripted({"out:quick\\n"}, quick);
  short_run->start();
  ASSERT_TRUE(quick.wait_done());
  EXPECT_EQ(quick.lines(), Lines{"quick"});
  // The end of the short run must not end the long one or take its exit code.
  EXPECT_TRUE(long_run->running());
  EXPECT_TRUE(slow.codes().empty());
  long_run->stop();
  ASSERT_TRUE(slow.wait_done());
  EXPECT_EQ(slow.codes(), std::vector<int>{1});
}

// The iterator's own descriptor is counted too, which does not matter as long as two such counts
// are compared with each other.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator{"/proc/self/fd"}, std::filesystem::directory_iterator{}));
}

// State Z is a child that has ended but has not been waited for.
int zombies() {
  int count = 0;
  for (const auto& [pid, state] : testing::children_of_this_process()) count += state == "Z" ? 1 : 0;
  return count;
}

TEST_F(RunTest, TwoHundredRunsLeaveNoZombieAndNoDescriptor) {
  const std::size_t descriptors = open_descriptors();
  for (int k = 0; k < 200; ++k) {
    Collector said;
    auto run = scripted({"out:" + std::to_string(k)}, said);
    run->start();
    ASSERT_TRUE(said.wait_done());
    // ASSERT stops at the first run that goes wrong instead of repeating the failure for the rest.
    ASSERT_EQ(said.lines(), Lines{std::to_string(k)});
    // The reader lets go just after the done callback returns.
    const auto deadline = Clock::now() + testing::PATIENCE;
    while (run->running() && Clock::now() < deadline) std::this_thread::yield();
  }
  // The last run was destroyed at the end of the loop body, so nothing it held is counted here.
  EXPECT_EQ(zombies(), 0);
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_TRUE(scratch_folders_left().empty());
}

TEST_F(RunTest, ARunDestroyedWhileItsChildRunsStopsItAndSaysNothingMore) {
  auto said = std::make_shared<Collector>();
  auto run = scripted({"pid", "out:ready\\n", "hold"}, *said);
  run->start();
  ASSERT_TRUE(said->wait_line("ready"));
  // Drops the four characters "pid ", so that "pid 1234" becomes "1234".
  const std::string pid = said->lines().front().substr(4);
  run.reset();
  // A zombie still has its /proc entry, so the entry goes only when the child has ended and been
  // reaped.
  const auto deadline = Clock::now() + testing::PATIENCE;
  while (std::filesystem::exists("/proc/" + pid) && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(std::filesystem::exists("/proc/" + pid)) << "the child was neither stopped nor reaped";
  EXPECT_EQ(said->lines(), (Lines{"pid " + pid, "ready"}));
  EXPECT_TRUE(said->codes().empty());
}

TEST_F(RunTest, ACallbackThatThrowsIsSaidOnStderrAndTheRunGoesOn) {
  Collector said;
  ::testing::internal::CaptureStderr();
  app::Run run(
      Lines{"out:a\\n", "out:b\\n", "exit:4"},
      [&said](const std::string& line) {
        // Recorded before the throw, so "a" is collected although its callback fails. "b" must
        // still arrive after it.
        said.line(line);
        if (line == "a") throw std::runtime_error("no room for the line");
      },
      [&said](int code) {
        // Must come before the throw, or `wait_done` would have no code to see.
        said.done(code);
        throw std::runtime_error("the window is gone");
      },
      SCRIPTED_CHILD);
  run.start();
  ASSERT_TRUE(said.wait_done());
  // The done callback has thrown once `wait_done` sees its code; its line follows at once.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (run.running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Read only once the run has ended, or the message about the done callback could be missing.
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.lines(), (Lines{"a", "b"}));
  EXPECT_EQ(said.codes(), std::vector<int>{4});
  EXPECT_NE(errors.find("orvant: a run's line callback failed: no room for the line\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("orvant: a run's done callback failed: the window is gone\n"), std::string::npos) << errors;
}

TEST_F(RunTest, ACallbackMayDestroyItsOwnRun) {
  Collector said;
  // Declared empty first, so that the done callback can capture the pointer that is assigned next.
  std::unique_ptr<app::Run> run;
  run = std::make_unique<app::Run>(
      Lines{"out:a\\n"}, [&](const std::string& line) { said.line(line); },
      [&](int code) {
        // Destroys the run from inside its own callback, on the thread that calls it, so the run
        // cannot wait for that thread here. The next line still uses the captured `said`, so the
        // callback must outlive the run.
        run.reset();
        said.done(code);
      },
      SCRIPTED_CHILD);
  run->start();
  ASSERT_TRUE(said.wait_done());
  EXPECT_EQ(said.codes(), std::vector<int>{0});
}

TEST_F(RunTest, OrvantThroughARunSaysWhatItSaysDirectly) {
  Collector said;
  app::Run run{Lines{"rulesets"}, [&](const std::string& line) { said.line(line); }, [&](int code) { said.done(code); },
               testing::ORVANT};
  run.start();
  ASSERT_TRUE(said.wait_done());
  EXPECT_EQ(said.codes(), std::vector<int>{0});
  EXPECT_EQ(said.lines(), testing::orvant_lines("rulesets"));
  // Without this, two empty outputs would pass as equal.
  EXPECT_FALSE(said.lines().empty());
}

// A run of several seconds, asked to stop after its banner, ends through its own
// clean-up: the grace is far longer than the test waits, so no signal was sent.
TEST_F(RunTest, OrvantAskedToStopMidRunAbortsThroughTheStopFile) {
  Collector said;
  const auto model = (testing::SOURCE / "examples" / "apartments.ifc").string();
  app::Run run{Lines{"run", model, "-z", "Australia/Sydney", "--grid", "0.01"},
               [&](const std::string& line) { said.line(line); }, [&](int code) { said.done(code); }, testing::ORVANT,
               3600.0};
  run.start();
  ASSERT_TRUE(said.wait_line(""));  // the banner's closing empty line
  run.stop();
  ASSERT_TRUE(said.wait_done());
  const Lines lines = said.lines();
  // Guards the index below: with fewer than two lines, the unsigned subtraction would wrap round.
  ASSERT_GE(lines.size(), 2U);
  // The program's own closing line comes first, then the one the run adds.
  EXPECT_EQ(lines[lines.size() - 2], "aborted: stopped by the stop file");
  EXPECT_EQ(lines.back(), "stopped.");
  EXPECT_EQ(said.codes(), std::vector<int>{1});
}

}  // namespace
}  // namespace quembra::app
