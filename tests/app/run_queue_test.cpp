/*
 * Checks the queue that runs studies one after another as child processes, writes their output to
 * a transcript and tells the window what to show. FakeView stands for the window and records each
 * call. A test starts some jobs, calls drain() over and over until a condition holds, and then
 * compares the notes and the transcript. Children are either the real orvant program or a scripted
 * one whose arguments are its steps, which lets a test choose its output, exit code and response
 * to a stop.
 */
#include "app/run_queue.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app_fixture.hpp"
#include "core/text.hpp"

namespace quembra::app {
namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Two box-drawing dashes that frame the heading of each job. Counting the lines that start with
// them tells how many jobs were begun.
const std::string RULE = "\u2500\u2500";

// The window's side, as the queue drives it.
class FakeView : public RunView {
 public:
  void show_note(const std::string& line) override { notes.push_back(line); }
  void set_run_enabled(bool enabled) override { run_enabled = enabled; }
  void set_stop_enabled(bool enabled) override { stop_enabled = enabled; }
  void set_bar_moving(bool moving) override { bar_moving = moving; }
  void show_log_link() override { ++links_shown; }

  Lines notes;
  // Starts out as an idle window: Run on, Stop off, bar still. A test can then tell that the queue
  // changed each of them.
  bool run_enabled = true;
  bool stop_enabled = false;
  bool bar_moving = false;
  // A count and not a flag, so that showing the link once per job instead of once per run would be
  // noticed.
  int links_shown = 0;
};

class RunQueueTest : public testing::ScratchEnvironment {
 protected:
  void SetUp() override {
    ScratchEnvironment::SetUp();
    // Where transcripts go by default under the scratch environment. The queue is not given this
    // path; it has to arrive there itself.
    logs_ = root() / "appdata" / "Quembra" / "Logs";
  }

  // The grace is how long a child may take to end after a stop before harder means are used. Tests
  // stretch it to 3600 seconds or cut it to 0.2 to choose which way the child ends.
  QueueSettings orvant(double grace = GRACE_SECONDS) const { return {testing::ORVANT, grace, std::nullopt}; }
  QueueSettings scripted(double grace = GRACE_SECONDS) const { return {testing::SCRIPTED_CHILD, grace, std::nullopt}; }

  // Drains as the window's timer would until `ready` holds.
  template <typename Ready>
  static bool drain_until(RunQueue& queue, Ready ready) {
    // The condition is looked at after each drain and before the clock, so output that arrives in
    // the last round still counts. A queue that never gets there gives false instead of hanging
    // the test.
    const auto deadline = Clock::now() + testing::PATIENCE;
    for (;;) {
      queue.drain();
      if (ready()) return true;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  static bool drain_until_idle(RunQueue& queue) {
    return drain_until(queue, [&] { return !queue.busy(); });
  }

  static Lines lines_of(const std::filesystem::path& path) { return testing::lines_of_text(testing::text_of(path)); }

  // The transcript after its four head lines.
  static Lines body_of(const std::filesystem::path& path) {
    Lines lines = lines_of(path);
    EXPECT_GE(lines.size(), 4U);
    EXPECT_EQ(lines[3], "");
    return {lines.begin() + std::min<std::ptrdiff_t>(4, static_cast<std::ptrdiff_t>(lines.size())), lines.end()};
  }

  static bool no_children() { return testing::children_of_this_process().empty(); }

  Lines job_head(const std::string& label, const std::string& command) const {
    // The command line begins with "orvant" even when the scripted child is run, because the
    // transcript shows that word and not the path of the program.
    return {RULE + " " + label + " " + RULE, "orvant " + command, ""};
  }

  std::filesystem::path logs_;
};

TEST_F(RunQueueTest, TwoStudiesThatSucceedLeaveTheirWholeStoryInTheTranscript) {
  FakeView view;
  RunQueue queue{view, orvant()};
  queue.start({Job{"first study", {"rulesets"}}, Job{"second study", {"rulesets"}}});
  // These hold straight after start(), before any drain: the buttons, the bar and the link must
  // not wait for the child's first output.
  EXPECT_TRUE(queue.busy());
  EXPECT_FALSE(view.run_enabled);
  EXPECT_TRUE(view.stop_enabled);
  EXPECT_TRUE(view.bar_moving);
  EXPECT_EQ(view.links_shown, 1);
  ASSERT_TRUE(queue.last_log().has_value());
  const auto transcript = *queue.last_log();
  EXPECT_EQ(transcript.parent_path(), logs_);
  EXPECT_TRUE(transcript.filename().string().ends_with(" first study, second study.log"));
  ASSERT_TRUE(drain_until_idle(queue));

  const Lines printed = testing::orvant_lines("rulesets");
  Lines expected = job_head("first study", "rulesets");
  expected.insert(expected.end(), printed.begin(), printed.end());
  const Lines second = job_head("second study", "rulesets");
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), printed.begin(), printed.end());
  // "Done." comes once, after the last job, with a blank line before it. No job gets a closing
  // line of its own.
  expected.insert(expected.end(), {"", "Done."});
  EXPECT_EQ(body_of(transcript), expected);
  // The run uses the real clock, so the time is cut from the line itself: 19 characters after the
  // 8 of "started ". What is really compared is the text around it.
  EXPECT_EQ(lines_of(transcript)[2],
            "started " + lines_of(transcript)[2].substr(8, 19) + ": first study, second study");
  EXPECT_EQ(view.notes.back(), "Done.");
  EXPECT_TRUE(view.run_enabled);
  EXPECT_FALSE(view.stop_enabled);
  EXPECT_FALSE(view.bar_moving);
}

TEST_F(RunQueueTest, AJobThatFailsEndsTheQueueAndNamesTheTranscript) {
  FakeView view;
  RunQueue queue{view, orvant()};
  // "run" without a model makes orvant exit with 2. The two jobs behind it must not start, so a
  // single heading is expected in the transcript.
  queue.start({Job{"broken", {"run"}}, Job{"never", {"rulesets"}}, Job{"never either", {"rulesets"}}});
  const auto transcript = *queue.last_log();
  ASSERT_TRUE(drain_until_idle(queue));
  const Lines notes{view.notes.end() - 2, view.notes.end()};
  EXPECT_EQ(notes, (Lines{"[the study stopped, exit code 2]", "The whole run is in " + transcript.string()}));
  const Lines body = body_of(transcript);
  EXPECT_EQ(std::count_if(body.begin(), body.end(), [](const std::string& line) { return line.starts_with(RULE); }), 1);
  EXPECT_EQ(body.back(), "The whole run is in " + transcript.string());
  EXPECT_TRUE(view.run_enabled);
  EXPECT_FALSE(view.bar_moving);
}

TEST_F(RunQueueTest, StopDuringTheSecondOfThreeJobsLetsTheChildEndAndStartsNoMore) {
  FakeView view;
  // An hour of grace rules out a kill within the test, so the child has to end by seeing the stop
  // file.
  RunQueue queue{view, orvant(3600.0)};
  const auto model = (testing::SOURCE / "examples" / "apartments.ifc").string();
  // The fine grid keeps the study busy long enough for the stop to arrive while it runs.
  const Lines slow{"run", model, "-z", "Australia/Sydney", "--grid", "0.01"};
  queue.start({Job{"quick", {"rulesets"}}, Job{"slow", slow}, Job{"never", {"rulesets"}}});
  const auto transcript = *queue.last_log();
  // The second job's banner, after its command line.
  const std::string command = "orvant " + core::join(slow, " ");
  ASSERT_TRUE(drain_until(queue, [&] {
    // The search for the banner starts at the second job's command line, so one printed by the
    // first job cannot satisfy it. Until that line is there the range is empty and the answer is
    // false.
    const auto started = std::find(view.notes.begin(), view.notes.end(), command);
    return std::any_of(started, view.notes.end(),
                       [](const std::string& note) { return note.starts_with("orvant 0.0.1"); });
  }));
  queue.stop();
  ASSERT_TRUE(drain_until_idle(queue));
  const Lines body = body_of(transcript);
  EXPECT_EQ(std::count_if(body.begin(), body.end(), [](const std::string& line) { return line.starts_with(RULE); }), 2);
  // The first line is the child's own last word; the other three are added by the queue. An exit
  // code of 1 after a stop is reported like any other failure.
  const Lines end{body.end() - 4, body.end()};
  EXPECT_EQ(end, (Lines{"aborted: stopped by the stop file", "stopped.", "[the study stopped, exit code 1]",
                        "The whole run is in " + transcript.string()}));
  EXPECT_TRUE(no_children());
}

TEST_F(RunQueueTest, NothingSelectedStartsNothingAndMakesNoTranscript) {
  FakeView view;
  RunQueue queue{view, orvant()};
  queue.start({});
  EXPECT_EQ(view.notes, Lines{"Nothing selected. Tick a study first."});
  EXPECT_FALSE(queue.busy());
  EXPECT_FALSE(queue.last_log().has_value());
  // An empty start must return before the log folder is made, not just before a file is put in it.
  EXPECT_FALSE(std::filesystem::exists(logs_));
  EXPECT_EQ(view.links_shown, 0);
}

TEST_F(RunQueueTest, RuleLinesReachTheTranscriptButNotTheNote) {
  FakeView view;
  RunQueue queue{view, scripted()};
  // The first two lines are rules and blanks alone. The note skips them so that it keeps showing
  // something readable, while the transcript takes them with their trailing blanks. The heading
  // has rules too but also a label, so it is shown.
  queue.start({Job{"drawn", {"out:" + RULE + " \u2500 \\n", "out:  \\n", "out:last word\\n"}}});
  const auto transcript = *queue.last_log();
  ASSERT_TRUE(drain_until_idle(queue));
  // The arguments appear in the command line as typed, with \n still two characters; the child
  // decodes them when it prints.
  Lines expected = job_head("drawn", "out:" + RULE + " \u2500 \\n out:  \\n out:last word\\n");
  expected.insert(expected.end(), {RULE + " \u2500 ", "  ", "last word", "", "Done."});
  EXPECT_EQ(body_of(transcript), expected);
  EXPECT_EQ(view.notes, (Lines{RULE + " drawn " + RULE, expected[1], "last word", "Done."}));
}

TEST_F(RunQueueTest, RunPressedWhileAJobRunsChangesNothing) {
  FakeView view;
  RunQueue queue{view, scripted()};
  queue.start({Job{"holding", {"out:ready\\n", "hold"}}});
  ASSERT_TRUE(drain_until(queue, [&] { return view.notes.back() == "ready"; }));
  const auto transcript = queue.last_log();
  // A second start while busy must neither replace the transcript nor add a note, and its job is
  // dropped instead of queued.
  queue.start({Job{"another", {"out:no\\n"}}});
  EXPECT_EQ(queue.last_log(), transcript);
  EXPECT_EQ(view.notes.back(), "ready");
  queue.stop();
  ASSERT_TRUE(drain_until_idle(queue));
  EXPECT_EQ(view.notes.back(), "The whole run is in " + transcript->string());
}

TEST_F(RunQueueTest, WithoutATranscriptTheRunGoesAheadAndTheFailureNamesNone) {
  std::filesystem::create_directories(logs_.parent_path());
  // Creating the folder fails because a plain file has its name. The run goes ahead, but no link
  // is shown and the failure note is not followed by a path.
  std::ofstream{logs_};  // a file where the folder should be
  FakeView view;
  RunQueue queue{view, scripted()};
  queue.start({Job{"fails", {"out:working\\n", "exit:3"}}});
  EXPECT_FALSE(queue.last_log().has_value());
  EXPECT_EQ(view.links_shown, 0);
  ASSERT_TRUE(drain_until_idle(queue));
  EXPECT_EQ(view.notes.back(), "[the study stopped, exit code 3]");
  EXPECT_EQ(view.notes[view.notes.size() - 2], "working");
}

TEST_F(RunQueueTest, TheWholeLogLinkOpensTheNewestTranscript) {
  FakeView view;
  RunQueue queue{view, scripted()};
  queue.open_log();
  EXPECT_EQ(view.notes, Lines{"No log to open yet: the transcript is written from a run."});

  queue.start({Job{"one", {"out:x\\n"}}});
  ASSERT_TRUE(drain_until_idle(queue));
  const auto transcript = *queue.last_log();
  const auto bin = root() / "bin";
  const auto opened = root() / "opened";
  testing::fake_opener(bin, opened);
  set("PATH", bin.string() + ":/usr/bin:/bin");
  // Cleared so that the check below proves a successful opening says nothing in the note.
  view.notes.clear();
  queue.open_log();
  ASSERT_TRUE(testing::wait_for_file(opened));
  EXPECT_EQ(lines_of(opened), Lines{transcript.string()});
  EXPECT_TRUE(view.notes.empty());

  set("PATH", (root() / "no opener").string());
  // With no opener on PATH the log still exists, so the note gives its path instead.
  queue.open_log();
  EXPECT_EQ(view.notes, Lines{"The log is " + transcript.string()});

  // Once the file is deleted the remembered path is of no use, and the answer must be the same as
  // before the first run.
  std::filesystem::remove(transcript);
  queue.open_log();
  EXPECT_EQ(view.notes.back(), "No log to open yet: the transcript is written from a run.");
}

TEST_F(RunQueueTest, ClosingTheWindowStopsTheChildAndWaitsForIt) {
  struct Case {
    Lines steps;
    double grace;
    std::string last;
  };
  // The first child obeys the stop file. The second ignores both that file and SIGTERM, so it
  // takes a signal it cannot ignore to end it once the 0.2 seconds are over. Its ignore steps
  // stand before "ready", so they are in force when the test closes the queue.
  const Case cases[] = {
      {{"out:ready\\n", "hold"}, GRACE_SECONDS, "The whole run is in "},
      {{"ignore-stop", "ignore-term", "out:ready\\n", "hold"}, 0.2, "The whole run is in "},
  };
  for (const Case& c : cases) {
    FakeView view;
    RunQueue queue{view, scripted(c.grace)};
    queue.start({Job{"holding", c.steps}, Job{"never", {"out:no\\n"}}});
    const auto transcript = *queue.last_log();
    ASSERT_TRUE(drain_until(queue, [&] { return view.notes.back() == "ready"; }));
    // close() has to do the whole job itself: no drain follows, yet the child must be gone, the
    // transcript finished and the Run button back on.
    queue.close();
    EXPECT_TRUE(no_children());
    EXPECT_FALSE(queue.busy());
    const Lines body = body_of(transcript);
    // The last three lines are "stopped.", the exit code and the path of the transcript, which
    // makes this one the third from the end.
    EXPECT_EQ(body[body.size() - 3], "stopped.");
    EXPECT_TRUE(body.back().starts_with(c.last)) << body.back();
    EXPECT_TRUE(view.run_enabled);
  }
}

TEST_F(RunQueueTest, AQueueDestroyedWhileItsChildRunsLeavesItToEnd) {
  FakeView view;
  auto queue = std::make_unique<RunQueue>(view, scripted());
  queue->start({Job{"holding", {"out:ready\\n", "hold"}}});
  ASSERT_TRUE(drain_until(*queue, [&] { return view.notes.back() == "ready"; }));
  // Destroyed without close(), the queue need not wait for its child, so the test polls until the
  // child has gone or its patience runs out.
  queue.reset();
  const auto deadline = Clock::now() + testing::PATIENCE;
  while (!no_children() && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(no_children());
}

}  // namespace
}  // namespace quembra::app
