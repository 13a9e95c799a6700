// The command line as a process: exit codes, streams, colour, banner and stops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>

#include "child_process.hpp"

namespace quembra::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The text in what is printed when a check fails, since the loop would otherwise not tell which
// case it was.
struct UsageCase {
  const char* what;
  std::vector<std::string> arguments;
};

// These refusals come from reading the arguments, before the banner is printed, so standard output
// must be empty. A script that reads the output then never takes an error for a result.
TEST(CommandLineProcess, UsageErrorsExitTwoAndPrintNothingOnStandardOutput) {
  const UsageCase cases[] = {
      {"unknown command", {"sunshine"}},
      {"unknown top-level option", {"--colour"}},
      {"unknown option", {"rulesets", "--verbose"}},
      {"missing argument", {"run", "-z", "Australia/Sydney"}},
      {"missing required option", {"run", "model.ifc"}},
      {"word for a whole number", {"archicad-info", "--port", "abc"}},
      {"word for a real number", {"sun-views", "--timeout", "soon"}},
      {"option without its value", {"run", "model.ifc", "-z"}},
      {"extra argument", {"info", "a.ifc", "b.ifc"}},
      {"value given to a flag", {"init-properties", "--recreate=yes"}},
      {"shadows refuses a bad number too", {"shadows", "--shadow-grid", "fine"}},
      {"route words are case sensitive", {"shadows", "--export", "IFC"}},
      {"a shadow hour that is not whole", {"shadows", "--shadow-hour", "9,9.5"}},
  };
  for (const UsageCase& usage : cases) {
    const Finished run = run_orvant(usage.arguments);
    EXPECT_EQ(run.code, 2) << usage.what;
    EXPECT_EQ(run.out, "") << usage.what;
    EXPECT_THAT(run.err, HasSubstr("Error: ")) << usage.what;
  }
}

// The test above asks only for "Error: "; this one holds the message to naming both the option and
// the word that was typed.
TEST(CommandLineProcess, NamesTheOptionWhoseValueIsRefused) {
  const Finished run = run_orvant({"archicad-info", "--port", "abc"});
  EXPECT_THAT(run.err, HasSubstr("Invalid value for '--port': 'abc' is not a whole number."));
}

// With no display the window face says so in one line, and every command still runs.
TEST(CommandLineProcess, WithoutADisplayTheWindowSaysSoAndCommandsStillRun) {
  // Compared as the whole of standard error, so a single extra warning from the toolkit fails the
  // test.
  const std::string no_display =
      "Cannot open the window: no display. Run a command instead, such as orvant run MODEL.ifc --timezone "
      "Australia/Sydney.\n";
  struct Case {
    std::optional<std::string> marker;
    std::vector<std::string> arguments;
    bool window;
  };
  // The markers "true" and "0" count as no marker at all, so they lead to the window. With the
  // marker "1", or with a command name first, the same surroundings give a normal run.
  const Case cases[] = {
      {std::nullopt, {}, true},           {"true", {}, true}, {"0", {"--study", "views"}, true},
      {std::nullopt, {"a", "mcp"}, true}, {"1", {}, false},   {std::nullopt, {"rulesets"}, false},
  };
  for (const Case& c : cases) {
    // An entry without a value takes the variable out of the child's environment. All four are
    // named because a value inherited from a desktop session could open a real window or change
    // the face asked for.
    const Finished run = run_orvant(c.arguments, {{"ORVANT_RUN_CLI", c.marker},
                                                  {"DISPLAY", std::nullopt},
                                                  {"WAYLAND_DISPLAY", std::nullopt},
                                                  {"QT_QPA_PLATFORM", std::nullopt}});
    if (c.window) {
      EXPECT_EQ(run.code, 2) << c.marker.value_or("(unset)");
      EXPECT_EQ(run.err, no_display);
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.code, 0) << c.marker.value_or("(unset)");
      EXPECT_THAT(run.out, Not(HasSubstr("Cannot open the window")));
    }
  }
  // A platform that will not start, or a display that names nothing, is the same
  // one line, never an abort and never the toolkit's own warnings before it.
  const std::pair<std::optional<std::string>, std::optional<std::string>> broken[] = {
      {std::nullopt, "xcb"}, {":nothing", std::nullopt}, {":nothing", "xcb"}};
  // The three pairs are a platform with no display, a display that no server answers, and both
  // together. Each fails at a different point from having no display at all, yet must end the same
  // way.
  for (const auto& [display, platform] : broken) {
    const Finished run = run_orvant({"--study", "views"}, {{"ORVANT_RUN_CLI", std::nullopt},
                                                           {"DISPLAY", display},
                                                           {"WAYLAND_DISPLAY", std::nullopt},
                                                           {"QT_QPA_PLATFORM", platform}});
    EXPECT_EQ(run.code, 2) << display.value_or("(unset)");
    EXPECT_EQ(run.err, no_display) << display.value_or("(unset)");
    EXPECT_EQ(run.out, "");
  }
}

// Without the marker, a start with no arguments asks for the window, so this relies on run_orvant
// giving the child the marker when a test does not change it.
TEST(CommandLineProcess, NoCommandPrintsTheHelp) {
  const Finished run = run_orvant({});
  EXPECT_EQ(run.code, 0);
  EXPECT_THAT(run.out, HasSubstr("Commands:"));
  EXPECT_THAT(run.out, HasSubstr("PROTOTYPE -- NOT VALIDATED FOR SUBMISSION"));
}

// --help and -h first print that same help without the marker, with or without a display.
TEST(CommandLineProcess, HelpFirstPrintsTheHelpInsteadOfOpeningTheWindow) {
  // The output of the marked run is the reference for the comparisons below. It is first checked
  // for "Commands:", because two empty outputs would also be equal.
  const std::string help = run_orvant({}).out;
  ASSERT_THAT(help, HasSubstr("Commands:"));
  for (const char* word : {"--help", "-h"}) {
    // The display ":nothing" cannot be opened, so a run that tried the window before looking at
    // the flag would end with code 2 here.
    for (const std::optional<std::string>& display :
         {std::optional<std::string>{}, std::optional<std::string>{":nothing"}}) {
      const Finished run = run_orvant({word}, {{"ORVANT_RUN_CLI", std::nullopt},
                                               {"DISPLAY", display},
                                               {"WAYLAND_DISPLAY", std::nullopt},
                                               {"QT_QPA_PLATFORM", std::nullopt}});
      EXPECT_EQ(run.code, 0) << word << " with DISPLAY " << display.value_or("(unset)");
      EXPECT_EQ(run.out, help) << word;
      EXPECT_EQ(run.err, "") << word;
    }
  }
}

TEST(CommandLineProcess, HiddenAliasesRunTheirCommandAndStayOutOfTheHelp) {
  const Finished help = run_orvant({"--help"});
  for (const char* alias : {"sun-eyes", "site-analysis", "area-yield"}) EXPECT_THAT(help.out, Not(HasSubstr(alias)));
  const std::pair<const char*, const char*> aliases[] = {
      {"sun-eyes", "sun-views"}, {"site-analysis", "site"}, {"area-yield", "yield"}};
  // Equal help pages show that the alias and the name lead to the same command. The blank prefix
  // then shows that the alias also gets as far as the command's own checks, which a help page
  // alone would not prove.
  for (const auto& [alias, name] : aliases) {
    EXPECT_EQ(run_orvant({alias, "--help"}).out, run_orvant({name, "--help"}).out) << alias;
    const Finished refused = run_orvant({alias, "--layer-prefix", " "});
    EXPECT_THAT(refused.err, HasSubstr("The layer prefix cannot be empty")) << alias;
  }
}

TEST(CommandLineProcess, EveryCommandButShadowsAndMcpOpensWithTheBanner) {
  const Finished rulesets = run_orvant({"rulesets"});
  // Takes the text up to and including the first blank line, which is the whole banner. With no
  // blank line, npos + 2 wraps round to 1, and the one character left fails the comparison.
  EXPECT_EQ(rulesets.out.substr(0, rulesets.out.find("\n\n") + 2),
            BANNER_LINE +
                "\nThis tool is for design-stage iteration only. It has not yet been validated "
                "against a reference implementation on a real project, and its output must not be "
                "used as a compliance figure in a DA submission. A DA submission rests on a "
                "consultant's report. See docs/validation.md.\n\n");
  // Only the absence of the banner is checked for shadows; its exit code is not part of this test.
  const Finished shadows = run_orvant({"shadows"});
  EXPECT_THAT(shadows.out, Not(HasSubstr("orvant 0.0.1")));
  // The marker is taken away so that the command name alone has to choose the command line.
  // Nothing at all may be printed, the banner included.
  const Finished mcp = run_orvant({"mcp"}, {{"ORVANT_RUN_CLI", std::nullopt}});
  EXPECT_EQ(mcp.out, "");
  EXPECT_EQ(mcp.code, 0);
}

TEST(CommandLineProcess, RulesetsListsTheBuiltInRulesetsAndTheirThresholds) {
  const Finished run = run_orvant({"rulesets"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  // The listing starts after the first blank line, so a blank line added inside the banner would
  // move this cut and break the StartsWith check below.
  const std::string listing = run.out.substr(run.out.find("\n\n") + 2);
  EXPECT_THAT(listing, ::testing::StartsWith("nsw_adg@1.0  "));
  // The [^\n]+ parts cannot cross a line end, so the source and its bracketed part must share one
  // line, with the url on the next.
  EXPECT_THAT(listing, ::testing::ContainsRegex("\n  source: [^\n]+ \\([^\n]+\\)\n  url:    https://"));
  EXPECT_THAT(listing, HasSubstr("\n  area sydney_metro: 120 min -- "));
  EXPECT_THAT(listing, HasSubstr("\n  area other: 180 min -- "));
  EXPECT_THAT(listing, ::testing::EndsWith("\n\n"));
}

// Here the arguments are well formed, so the banner is already out when the file turns out to be
// missing; the code is still 2. The path is relative, so the test needs a working folder without a
// model.ifc.
TEST(CommandLineProcess, AMassingModelThatIsNotThereIsBadInput) {
  const Finished run = run_orvant({"massing", "model.ifc", "--timezone", "Australia/Sydney"});
  EXPECT_EQ(run.code, 2);
  EXPECT_THAT(run.out, HasSubstr(BANNER_LINE));
  EXPECT_THAT(run.err, HasSubstr("No such file or directory: 'model.ifc'"));
}

// Unlike the cases of UsageError, this refusal comes after the banner and has no "Error: " before
// it. The model is missing too, so the test also fixes the order: the time zone is asked for
// before the file is looked at.
TEST(CommandLineProcess, MassingWithoutATimeZoneStopsAfterTheBanner) {
  const Finished run = run_orvant({"massing", "model.ifc"});
  EXPECT_EQ(run.code, 2);
  EXPECT_THAT(run.out, ::testing::StartsWith(BANNER_LINE));
  EXPECT_EQ(run.err, "--timezone is required, e.g. --timezone Australia/Sydney.\n");
}

// Each ANSI colour sequence starts with the escape byte, so looking for that one byte finds any
// colour.
bool has_escape(const std::string& text) { return text.find('\x1b') != std::string::npos; }

TEST(CommandLineProcess, ColourOnlyOnATerminalAndNeverWhenRefused) {
  // archicad-selftest prints the yellow banner and a red line on standard error.
  const Finished piped = run_orvant({"archicad-selftest"});
  EXPECT_FALSE(has_escape(piped.out));
  EXPECT_FALSE(has_escape(piped.err));

  // The red line goes to standard error but is looked for in out, since on a terminal both streams
  // arrive together. The codes are 1 for bold, 33 for yellow, 31 for red and 0 to reset.
  const Finished terminal = run_orvant_on_terminal({"archicad-selftest"});
  EXPECT_THAT(terminal.out, HasSubstr("\x1b[1m\x1b[33m" + BANNER_LINE + "\x1b[0m"));
  EXPECT_THAT(terminal.out, HasSubstr("\x1b[31m"));

  // Each variable alone has to switch the colour off although the output is a terminal. The banner
  // is checked as well, so that an empty output cannot pass.
  const EnvChanges plain[] = {{{"NO_COLOR", "1"}}, {{"TERM", "dumb"}}};
  for (const EnvChanges& env : plain) {
    const Finished run = run_orvant_on_terminal({"archicad-selftest"}, env);
    EXPECT_THAT(run.out, HasSubstr(BANNER_LINE));
    EXPECT_FALSE(has_escape(run.out));
  }
}

// Gives each test a folder for its stop file. The file itself is not made until write_stop is
// called, so a test decides whether it exists before the child starts or appears later.
class StopFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time from seeing each
    // other's stop file.
    folder_ = std::filesystem::temp_directory_path() /
              ("orvant-stop-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path stop_path() const { return folder_ / "stop"; }
  // The stream is a temporary, closed at the end of the statement, so the file is complete when
  // this returns.
  void write_stop() const { std::ofstream{stop_path()} << "stop"; }

  std::filesystem::path folder_;
};

// massing's help is several pages: on a one-page pipe the child blocks mid-run.
const std::vector<std::string> LONG_RUN{"massing", "--help"};

// The banner must be missing too, which shows that the file is looked for before the command
// prints anything.
TEST_F(StopFile, AlreadyThereStopsTheCommandBeforeItStarts) {
  write_stop();
  const Finished run = run_orvant({"rulesets"}, {{"ORVANT_STOP_FILE", stop_path().string()}});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("aborted"));
  EXPECT_THAT(run.out, Not(HasSubstr("orvant 0.0.1")));
}

// The watcher ends once it has seen the file, so its going is the sign that the
// request was taken, however slowly the machine runs.
TEST_F(StopFile, AppearingMidRunEndsItWithCodeOne) {
  HeldChild child{LONG_RUN, {{"ORVANT_STOP_FILE", stop_path().string()}}};
  // The file may be written only once the watcher is running. Written sooner, it could be found at
  // start-up, and this would repeat the test above instead of a stop in the middle of a run.
  ASSERT_TRUE(eventually([&] { return child.has_thread("orvant-stop"); }));
  write_stop();
  ASSERT_TRUE(eventually([&] { return !child.has_thread("orvant-stop"); }));
  const Finished run = child.finish();
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("aborted"));
}

TEST_F(StopFile, WatcherThreadRunsOnlyWhenTheVariableIsSet) {
  {
    HeldChild child{LONG_RUN, {{"ORVANT_STOP_FILE", stop_path().string()}}};
    EXPECT_TRUE(eventually([&] { return child.has_thread("orvant-stop"); }));
    // No stop file is written here, so a watched run has to end with 0 like any other.
    EXPECT_EQ(child.finish().code, 0);
  }
  // A variable set to nothing has to count as not set; both forms must run without the watcher.
  for (const EnvChanges& env : {EnvChanges{}, EnvChanges{{"ORVANT_STOP_FILE", ""}}}) {
    HeldChild child{LONG_RUN, env};
    // Output comes after the listener is set up, so by then a watcher would be there.
    ASSERT_TRUE(eventually([&] { return child.wrote_output(); }));
    EXPECT_THAT(child.thread_names(), Not(::testing::Contains("orvant-stop")));
    EXPECT_EQ(child.finish().code, 0);
  }
}

// Until the child catches the signal, a signal would end it the default way; on a
// loaded machine start-up can take longer than any fixed wait.
bool catches(pid_t pid, int signal_number) {
  // Linux lists the caught signals in this file as a hexadecimal mask, with signal n at bit n - 1.
  // SIGINT, 2, is 0x2 and SIGTERM, 15, is 0x4000, so a mask of 4002 holds both.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("SigCgt:")) continue;
    // The seven characters of "SigCgt:" are cut off, and stoull skips the blank space that
    // follows.
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return ((caught >> (signal_number - 1)) & 1ULL) != 0;
  }
  // Reached when the file cannot be read or has no such line; the caller polls, so false simply
  // means asking again.
  return false;
}

// A shell reports 143, 128 + 15, for a process that SIGTERM killed. A signal of 0 and a code of 1
// show that the child caught the request and ended by itself.
TEST(CommandLineProcess, SigtermEndsARunWithCodeOneNot143) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    HeldChild child{LONG_RUN, {}};
    ASSERT_TRUE(eventually([&] { return catches(child.pid(), signal_number); })) << signal_number;
    ASSERT_EQ(::kill(child.pid(), signal_number), 0);
    const Finished run = child.finish();
    EXPECT_EQ(run.signal, 0) << signal_number;
    EXPECT_EQ(run.code, 1) << signal_number;
    EXPECT_THAT(run.err, HasSubstr("aborted")) << signal_number;
  }
}

TEST(CommandLineProcess, AClosedReaderDoesNotKillTheRun) {
  // SIGPIPE is ignored: writing into a closed pipe fails quietly instead.
  HeldChild child{LONG_RUN, {}};
  ASSERT_TRUE(eventually([&] { return child.wrote_output(); }));  // mid-write, then the reader goes
  // With the reading end gone, the child's next write fails at once. Left at its default, SIGPIPE
  // would kill it there and show up in run.signal.
  child.close_output();
  const Finished run = child.finish();
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.code, 0);
}

}  // namespace
}  // namespace quembra::testing
