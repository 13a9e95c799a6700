/*
 * Checks how a ruleset is found, read from YAML and refused, with the full wording of its errors.
 * An argument is either a bare name, looked up among the program's rulesets, or a path whose file
 * name has a suffix. Most refusals go through failure_of, which turns a load into a string, so
 * success and failure can stand in one table. The later tests write their own files under names
 * holding the process id, which keeps simultaneous runs apart. The last test leaves loading aside
 * and covers the clock and date arithmetic of Assessment.
 */
#include "rules/ruleset.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace quembra::rules {
namespace {

// Ends in a slash because the tests append bare file names to it.
const std::string FIXTURES = std::string(QUEMBRA_SOURCE_DIR) + "/tests/rules/fixtures/";

// Returns the error's message, or the marker "(loads)" when nothing is thrown. Only RulesetError
// is caught, so an exception of another type escapes and fails the calling test instead of passing
// as a message.
std::string failure_of(const std::string& argument) {
  try {
    load_ruleset(argument);
  } catch (const RulesetError& e) {
    return e.what();
  }
  return "(loads)";
}

// Each fixture with the message it must fail with after its path, or "(loads)".
TEST(LoadRuleset, FixturesAndTheirMessages) {
  const struct {
    const char* fixture;
    // Kept without the path, which depends on where the source tree lies; the comparison loop puts
    // it back in front.
    const char* after_path;
  } cases[] = {
      {"valid_minimal", "(loads)"},
      {"merge_keys", "(loads)"},
      {"timestep_whole_real", "(loads)"},
      {"window_leading_zero", "(loads)"},
      {"unknown_key",
       " is not a valid ruleset: assessment.timestep: is not a known key; the keys here are date, window_start, "
       "window_end, timestep_minutes, citation, continuity, weighting"},
      {"short_citation",
       " is not a valid ruleset: areas.metro.citation: must quote the published words in at least 20 characters, "
       "not 19"},
      {"blank_criterion_citation",
       " is not a valid ruleset: criteria.minimum_compliant_share.citation: citation must not be blank"},
      {"timestep_zero", " is not a valid ruleset: assessment.timestep_minutes: must be above 0, not 0"},
      {"timestep_fraction", " is not a valid ruleset: assessment.timestep_minutes: must be a whole number, not 10.5"},
      {"version_bare_number",
       " is not a valid ruleset: version: must be text, but 1 reads as a whole number; put it in quotes"},
      {"window_base60",
       " is not a valid ruleset: assessment.window_end: must be text, but 15:00 reads as the whole number 900; put "
       "it in quotes"},
      {"timestamp_as_text",
       " is not a valid ruleset: source.retrieved: must be text, but 2024-05-01 reads as a timestamp; put it in "
       "quotes"},
      {"booleans_as_text",
       " is not a valid ruleset: title: must be text, but No reads as the boolean false; put it in quotes; "
       "interpretation.compliance_requires: must be text, but on reads as the boolean true; put it in quotes"},
      {"bad_enum",
       " is not a valid ruleset: assessment.continuity: must be one of 'cumulative', 'continuous', not 'continous'"},
      {"nan_share",
       " is not a valid ruleset: criteria.minimum_compliant_share.value: must be a finite number, not .nan"},
      {"share_as_percent",
       " is not a valid ruleset: criteria.minimum_compliant_share.value: is a share of apartments and must lie from "
       "0 to 1 (0.7 for 70%), not 70"},
      {"infinite_minimum",
       " is not a valid ruleset: areas.metro.minimum_sunlight_minutes: must be a finite number, not .inf"},
      {"no_areas", " is not a valid ruleset: areas: must hold at least one area"},
      {"missing_cap", " is missing required criteria: maximum_no_sunlight_share"},
      {"empty", " must contain a mapping at the top level"},
      {"top_level_list", " must contain a mapping at the top level"},
      {"duplicate_key",
       " is not valid YAML: found duplicate key 'name' at line 2, column 1 (first at line 1, column 1)"},
      {"broken_syntax",
       " is not valid YAML: did not find expected '-' indicator at line 13, column 3 (while parsing a block "
       "collection at line 12, column 3)"},
      {"unknown_tag",
       " is not valid YAML: could not determine a constructor for the tag "
       "'tag:yaml.org,2002:python/object:os.system' at line 1, column 7"},
      {"alias_bomb",
       " is not valid YAML: the document expands to more than 100000 nodes through its aliases (at line 5, column "
       "4)"},
      {"two_documents",
       " is not valid YAML: expected a single document in the stream, but found another document at line 16, "
       "column 1"},
      {"not_utf8", " is not UTF-8 text: the byte 0xe8 at offset 42 is not valid UTF-8. Save the file as UTF-8."},
  };
  // Every fixture in the folder has its expectation here.
  for (const auto& entry : std::filesystem::directory_iterator(FIXTURES)) {
    // This guards the direction the table cannot: a fixture added without a row would otherwise go
    // untested. Every entry directly in the folder counts, whatever its suffix, so a stray file
    // there fails the test too.
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) { return c.fixture == stem; }))
        << stem << " has no expected message";
  }
  for (const auto& c : cases) {
    const std::string path = FIXTURES + c.fixture + ".yaml";
    // The conversion to std::string makes this a comparison of characters; two plain char pointers
    // would compare addresses. A successful load has no path in its result, so the marker is used
    // alone.
    const std::string expected = std::string(c.after_path) == "(loads)" ? "(loads)" : path + c.after_path;
    EXPECT_EQ(failure_of(path), expected) << c.fixture;
  }
}

TEST(LoadRuleset, ValuesAsLoaded) {
  const Ruleset r = load_ruleset(FIXTURES + "valid_minimal.yaml");
  // The identifier is the name and the version joined by @.
  EXPECT_EQ(r.identifier(), "tiny@1");
  // A criterion's citation is stored trimmed; the others as written.
  EXPECT_EQ(r.criterion("minimum_compliant_share").citation(), "the share citation, padded");
  EXPECT_EQ(r.assessment().citation(), "the assessment's citation words");
  EXPECT_EQ(word(r.interpretation().compliance_requires()), "both");
  EXPECT_EQ(word(r.interpretation().no_sunlight_requires()), "both");
  EXPECT_EQ(word(r.interpretation().apartments_without_open_space()), "living_room_only");
  EXPECT_TRUE(r.notes().empty());

  // A real number with no fraction is accepted as the step, whereas the timestep_fraction row
  // above refuses 10.5.
  EXPECT_EQ(load_ruleset(FIXTURES + "timestep_whole_real.yaml").assessment().timestep_minutes(), 10);
  // In YAML 1.1 a base-60 number cannot start with 0, so a plain 09:00 stays text and needs no
  // quotes. A plain 15:00 does become a number, 15 * 60 + 0 = 900, which is why the window_base60
  // row is refused.
  EXPECT_EQ(load_ruleset(FIXTURES + "window_leading_zero.yaml").assessment().window_start(), "09:00");

  const Ruleset merged = load_ruleset(FIXTURES + "merge_keys.yaml");
  // An assertion rather than an expectation, so the lookups below do not run on a ruleset with the
  // wrong number of areas.
  ASSERT_EQ(merged.areas().size(), 2u);
  EXPECT_EQ(merged.area("regional").label(), "Regional");
  EXPECT_EQ(merged.area("regional").minimum_sunlight_minutes(), 180.0);
  EXPECT_EQ(merged.area("regional").citation(), "a citation long enough to pass");
}

TEST(LoadRuleset, BuiltInNswAdg) {
  const Ruleset r = load_ruleset("nsw_adg");
  // The whole text is compared, line breaks and indentation included, so a change to the layout of
  // describe has to be made here as well. The area passed in decides only which area line is
  // printed; the other area is checked by its value below.
  EXPECT_EQ(r.describe("sydney_metro"),
            "nsw_adg@1.0 | NSW Apartment Design Guide -- solar access (Objective 4A-1)\n"
            "  area: Sydney Metropolitan Area, Newcastle and Wollongong (minimum 120 min per apartment)\n"
            "  assessed 06-21 09:00-15:00 at 10 min steps, cumulative duration, trapezoidal weighting\n"
            "  target 70% of apartments, cap 15% with no sunlight\n"
            "  interpretation: compliance requires both living room and open space; apartments without open space "
            "are living_room_only");
  EXPECT_EQ(r.area("other").minimum_sunlight_minutes(), 180.0);
  // Shares are stored as fractions and turned into percentages only for display: 0.15 here is the
  // "cap 15%" in the description above.
  EXPECT_EQ(r.criterion("maximum_no_sunlight_share").value(), 0.15);
  // From 09:00 to 15:00 is 6 hours, 6 * 60 = 360 minutes.
  EXPECT_EQ(r.assessment().window_minutes(), 360);
  // The ruleset holds only month and day; the caller supplies the year to get a full calendar
  // date.
  EXPECT_EQ(r.assessment().date_in(2024), date::year(2024) / date::June / 21);
  EXPECT_EQ(r.assessment().start_time(), (ClockTime{9, 0, 0, 0}));
  // Each listed built-in name must have its text inside the program, since such a name has to load
  // even when no file stands in the folder.
  for (const std::string_view name : BUILTIN_RULESETS) EXPECT_FALSE(builtin_ruleset_text(name).empty()) << name;
}

TEST(LoadRuleset, UnknownAreaAndCriterionListTheKeys) {
  const Ruleset r = load_ruleset("nsw_adg");
  // Does for an arbitrary call what failure_of does for loading: the message of a RulesetError, or
  // a marker when the call goes through.
  auto error_of = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const RulesetError& e) {
      return e.what();
    }
    return "(no error)";
  };
  // The lookup is exact, so "Sydney" does not find sydney_metro. The known keys are listed in
  // alphabetical order, which keeps the message stable.
  EXPECT_EQ(error_of([&] { r.area("Sydney"); }),
            "Unknown area 'Sydney' for ruleset nsw_adg@1.0. Available: other, sydney_metro.");
  // describe reports an unknown area in the same words as area does. The key holds an apostrophe,
  // so it is put in double quotes.
  EXPECT_EQ(error_of([&] { r.describe("it's"); }),
            "Unknown area \"it's\" for ruleset nsw_adg@1.0. Available: other, sydney_metro.");
  EXPECT_EQ(error_of([&] { r.criterion("share"); }),
            "Ruleset nsw_adg@1.0 has no criterion 'share'. Available: maximum_no_sunlight_share, "
            "minimum_compliant_share.");
}

TEST(LoadRuleset, NamesAndPaths) {
  const std::string folder = rulesets_folder();
  // Three ways to resolve an argument are covered. A plain identifier becomes folder/name.yaml, an
  // argument with a suffix is used as the path it is, and anything else is refused before a file
  // is looked for. So "nsw_adg" loads the built-in ruleset, but "nsw_adg.yaml" means a file in the
  // working folder.
  const struct {
    std::string argument;
    std::string message;
  } cases[] = {
      {"missing", "No ruleset at " + folder + "/missing.yaml. Built-in rulesets: nsw_adg."},
      // A name with a suffix is a path, relative to the working folder.
      {"nsw_adg.yaml", "No ruleset at nsw_adg.yaml. Built-in rulesets: nsw_adg."},
      {FIXTURES + "absent.yaml", "No ruleset at " + FIXTURES + "absent.yaml. Built-in rulesets: nsw_adg."},
      // Without a suffix only a plain identifier is looked up, so nothing leaves the folder.
      {"../x", "'../x' is not a ruleset name (letters, digits and underscores, looked up in " + folder +
                   "), and a path is taken as a ruleset file only when the file's name has a suffix, such as .yaml. "
                   "Built-in rulesets: nsw_adg."},
      {"/etc/passwd",
       "'/etc/passwd' is not a ruleset name (letters, digits and underscores, looked up in " + folder +
           "), and a path is taken as a ruleset file only when the file's name has a suffix, such as .yaml. "
           "Built-in rulesets: nsw_adg."},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.argument), c.message) << c.argument;
}

TEST(LoadRuleset, TheFolderIsBesideTheProgramAndItsFilesLoadByName) {
  // On Linux this link points to the running executable, so the expected folder does not depend on
  // the directory the test is started from.
  const auto program = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path folder = rulesets_folder();
  EXPECT_EQ(folder, program.parent_path() / "rules" / "rulesets");
  std::filesystem::create_directories(folder);
  // The file name must itself be a plain identifier, because a bare name may hold only letters,
  // digits and underscores. A hyphen before the process id would make the lookup below fail.
  const auto placed = folder / ("placed_" + std::to_string(getpid()) + ".yaml");
  std::filesystem::copy_file(FIXTURES + "valid_minimal.yaml", placed);
  const std::string name = placed.stem().string();
  EXPECT_EQ(load_ruleset(name).identifier(), "tiny@1");
  std::filesystem::remove(placed);
  // A built-in name still loads with its file absent.
  EXPECT_EQ(load_ruleset("nsw_adg").identifier(), "nsw_adg@1.0");
  // The name loaded a moment ago must now fail, which shows that the folder is consulted on each
  // load and no earlier result is kept.
  EXPECT_EQ(failure_of(name), "No ruleset at " + placed.string() + ". Built-in rulesets: nsw_adg.");
}

TEST(LoadRuleset, APlainDocumentTooLargeIsNotCalledAnAliasProblem) {
  const auto folder = std::filesystem::temp_directory_path() / ("quembra-rules-big-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "big.yaml";
  {
    // The enclosing block ends the stream's life, and so flushes and closes the file, before the
    // loader opens it.
    std::ofstream out(path);
    out << "name: big\nareas:\n";
    // Each area has three values, so 40000 areas hold 120000 values before keys and mappings are
    // counted. That is past the limit of 100000 without a single alias.
    for (int i = 0; i < 40000; ++i) {
      out << "  a" << i << ": {label: A, minimum_sunlight_minutes: 120, citation: a citation of words}\n";
    }
  }
  const std::string message = failure_of(path.string());
  // The text between the two matched ends gives the line and column where the limit was reached,
  // which is left open here. The wording must differ from that of the alias_bomb fixture, since
  // here the file itself is too long.
  EXPECT_THAT(message, ::testing::StartsWith(path.string() + " is not valid YAML: the document holds more than 100000 "
                                                             "nodes (values, lists and mappings; at line "));
  EXPECT_THAT(message, ::testing::EndsWith("), far more than any ruleset needs"));
  std::filesystem::remove_all(folder);
}

TEST(LoadRuleset, UnreadableFileIsARulesetError) {
  const auto folder = std::filesystem::temp_directory_path() / ("quembra-rules-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // A file whose read fails even for root: this process's memory, read at address 0.
  if (std::filesystem::exists("/proc/self/mem")) {
    // The link gives the target a name with a suffix; without one the argument would be refused as
    // a bad name and never opened.
    const auto memory = folder / "memory.yaml";
    std::filesystem::create_symlink("/proc/self/mem", memory);
    EXPECT_EQ(failure_of(memory.string()), memory.string() + " cannot be read: Input/output error");
  }
  // Root may read a file whatever its mode, so the refusal can be provoked only as another user.
  if (geteuid() != 0) {
    const auto locked = folder / "locked.yaml";
    // The temporary stream is closed at the end of this statement, so the content is on its way to
    // the file before the permissions are taken away.
    std::ofstream(locked) << "name: x\n";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    EXPECT_EQ(failure_of(locked.string()), locked.string() + " cannot be read: Permission denied");
  }
  // Deleting needs rights on the folder, not on the files, so the locked file goes too. The
  // symbolic link is removed itself, and its target is left alone.
  std::filesystem::remove_all(folder);
}

TEST(Assessment, ClockTimesAndWindow) {
  const Assessment a("6-21", "09:30", "15:10:45", 10, "the assessment's citation words");
  EXPECT_EQ(a.month_day(), (std::pair<int, int>{6, 21}));
  // The window lasts 5 h 40 min 45 s; the result is in whole minutes and the 45 seconds are
  // dropped.
  EXPECT_EQ(a.window_minutes(), 340);
  // A window that ends before it starts gives a negative length, not an error, so callers that
  // need a positive one must check. Here 09:00 minus 15:00 is -6 hours.
  EXPECT_EQ(a.with_window("15:00", "09:00").window_minutes(), -360);
  EXPECT_EQ(a.end_time().since_midnight(), std::chrono::seconds(15 * 3600 + 10 * 60 + 45));
  // The digits after the point are a fraction of a second, not a count of microseconds: .25 is
  // 250000, not 25.
  EXPECT_EQ(parse_clock_time("09:00:00.25").microsecond, 250000);
  // Hours and minutes need two digits each and a colon between them, hours stop at 23 and minutes
  // at 59. A seventh decimal is refused because microseconds hold only six.
  for (const char* bad : {"9:00", "24:00", "09:60", "0900", "09:00:", "noon", "09:00:00.1234567"}) {
    EXPECT_THROW(parse_clock_time(bad), std::invalid_argument) << bad;
  }
  // The whole expression is under test, so the refusal may come from the constructor or from the
  // call after it.
  EXPECT_THROW(Assessment("June 21", "09:00", "15:00", 10, "").month_day(), std::invalid_argument);
  EXPECT_THROW(Assessment("02-30", "09:00", "15:00", 10, "").date_in(2024), std::invalid_argument);
  // 2024 is a leap year, so 29 February exists in it, while 30 February above exists in no year.
  EXPECT_EQ(Assessment("02-29", "09:00", "15:00", 10, "").date_in(2024), date::year(2024) / 2 / 29);
}

}  // namespace
}  // namespace quembra::rules
