// The registry's order, counts and shared defaults, and the help of every
// command against the registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "child_process.hpp"
#include "cli/parser.hpp"
#include "cli/registry.hpp"

namespace quembra::cli {
namespace {

using Spellings = std::vector<std::string>;

// Every spelling of every option, in declaration order: name, aliases, negative.
Spellings spellings(const CommandSpec& command) {
  Spellings result;
  for (const OptionSpec& spec : command.options) {
    result.push_back(spec.name);
    result.insert(result.end(), spec.aliases.begin(), spec.aliases.end());
    // An option without a negative holds an empty text here. It must stay out, or two such options
    // would collide in the uniqueness test below.
    if (!spec.negative.empty()) result.push_back(spec.negative);
  }
  return result;
}

TEST(Registry, HoldsTheTwentyCommandsInOrderEachWithItsBody) {
  // The names are compared as one list, so a command that is added, dropped or moved fails here
  // until this list follows.
  const std::vector<std::string> order{"info",
                                       "rulesets",
                                       "run",
                                       "massing",
                                       "locate",
                                       "archicad-ports",
                                       "archicad-info",
                                       "init-properties",
                                       "archicad-rooms",
                                       "archicad-objects",
                                       "archicad-report",
                                       "archicad-probe",
                                       "archicad-selftest",
                                       "archicad-run",
                                       "shadows",
                                       "sun-views",
                                       "shadow-plans",
                                       "site",
                                       "yield",
                                       "mcp"};
  std::vector<std::string> names;
  for (const Command& command : registry()) {
    names.push_back(command.spec.name);
    EXPECT_NE(command.body, nullptr) << command.spec.name;
  }
  EXPECT_EQ(names, order);
}

// A spelling given twice would reach only one of its options; a word given to
// two commands would run only the first.
TEST(Registry, EverySpellingAndEveryCommandWordIsUnique) {
  // Names and hidden aliases of all commands share one set, because one lookup serves both. Option
  // spellings are checked per command, since several commands have a --port of their own.
  std::set<std::string> words;
  for (const Command& command : registry()) {
    EXPECT_TRUE(words.insert(command.spec.name).second) << command.spec.name;
    for (const std::string& alias : command.spec.hidden_aliases) EXPECT_TRUE(words.insert(alias).second) << alias;
    // --help is not among the declared options but belongs to every command, so an option that
    // claimed the word would fail here.
    std::set<std::string> seen{"--help"};
    for (const std::string& spelling : spellings(command.spec))
      EXPECT_TRUE(seen.insert(spelling).second) << command.spec.name << " " << spelling;
  }
}

TEST(Registry, OptionCountsMatchTheDeclarations) {
  // Options are counted, not spellings: --date with its alias --day is one. An option added to one
  // of these commands needs its number raised here.
  const std::map<std::string, std::size_t> counts{
      {"massing", 55}, {"archicad-run", 50}, {"shadows", 36}, {"sun-views", 20},      {"shadow-plans", 23},
      {"yield", 19},   {"run", 18},          {"locate", 3},   {"init-properties", 5}, {"archicad-probe", 2}};
  for (const auto& [name, count] : counts) EXPECT_EQ(find_command(name)->spec.options.size(), count) << name;
}

// One expected declaration. The value holds its type along with its content, so a whole 1800 would
// not equal the real 1800.0, and std::monostate, for no default, differs from an empty text.
struct DefaultCase {
  const char* command;
  const char* option;
  OptionKind kind;
  OptionValue value;
};

TEST(Registry, SharedGroupsKeepTheirKindsAndDefaults) {
  using V = std::vector<std::string>;
  // Several rows hold one option name against two commands whose defaults differ: --timezone is
  // empty for massing but Australia/Sydney for shadows, and --year has no default for sun-views
  // but 2024 for shadow-plans. Giving such an option a single default for all commands would break
  // one row of the pair.
  const DefaultCase cases[] = {
      {"archicad-run", "--port", OptionKind::whole, std::int64_t{19723}},
      {"yield", "--timeout", OptionKind::real, 1800.0},
      {"massing", "--timezone", OptionKind::text, std::string{}},
      {"shadows", "--timezone", OptionKind::text, std::string{"Australia/Sydney"}},
      {"run", "--date", OptionKind::text, std::monostate{}},
      {"run", "--area", OptionKind::text, std::string{"sydney_metro"}},
      {"init-properties", "--ruleset", OptionKind::text, std::string{"nsw_adg"}},
      {"init-properties", "--date", OptionKind::text, std::monostate{}},
      {"sun-views", "--year", OptionKind::whole, std::monostate{}},
      {"shadow-plans", "--year", OptionKind::whole, std::int64_t{2024}},
      {"shadows", "--export", OptionKind::text, std::string{"native"}},
      {"massing", "--export", OptionKind::text, std::string{"auto"}},
      {"massing", "--layer-prefix", OptionKind::text, std::monostate{}},
      {"archicad-run", "--sheets", OptionKind::text, std::string{"each"}},
      {"archicad-run", "--on-sheet", OptionKind::flag_pair, true},
      {"site", "--set-location", OptionKind::flag_pair, std::monostate{}},
      {"site", "--future-zones", OptionKind::text, std::string{"R1,R3,R4,B1,B2,B3,B4,E1,E2,MU1"}},
      {"archicad-report", "--out", OptionKind::path, std::string{"orvant-report.txt"}},
      {"massing", "--zone-fill", OptionKind::text, std::string{"20 %"}},
      {"massing", "--context", OptionKind::repeatable, V{}},
      {"archicad-selftest", "--draw", OptionKind::flag_pair, true},
      {"archicad-run", "--allow-georeference-mismatch", OptionKind::flag, false},
      {"shadow-plans", "--layer-combination", OptionKind::text, std::string{"04 | Shadow Diagrams"}},
  };
  for (const DefaultCase& c : cases) {
    const OptionSpec* spec = find_command(c.command)->spec.option(c.option);
    // An option that was renamed or dropped gives null, so the test has to stop before spec is
    // dereferenced.
    ASSERT_NE(spec, nullptr) << c.command << " " << c.option;
    EXPECT_EQ(spec->kind, c.kind) << c.command << " " << c.option;
    EXPECT_EQ(spec->default_value, c.value) << c.command << " " << c.option;
  }
  // These two commands must be told their time zone, unlike massing and shadows, which have a
  // default in the rows above.
  EXPECT_TRUE(find_command("run")->spec.option("--timezone")->required);
  EXPECT_TRUE(find_command("archicad-run")->spec.option("--timezone")->required);
}

TEST(Registry, NoShadowOrSunViewCommandTakesTheShortTimezone) {
  // With no aliases, the -z that run and archicad-run accept is no spelling of --timezone for
  // these three.
  for (const char* name : {"shadows", "sun-views", "shadow-plans"})
    EXPECT_TRUE(find_command(name)->spec.option("--timezone")->aliases.empty()) << name;
}

TEST(Registry, HiddenAliasesFindTheirCommands) {
  // The pointers are compared, so an alias must lead to the very entry its command has. A near
  // miss such as sunviews gives null.
  EXPECT_EQ(find_command("sun-eyes"), find_command("sun-views"));
  EXPECT_EQ(find_command("site-analysis"), find_command("site"));
  EXPECT_EQ(find_command("area-yield"), find_command("yield"));
  EXPECT_EQ(find_command("sunviews"), nullptr);
}

// The spellings on the option lines of a help text: lines that start "  -".
std::set<std::string> listed_options(const std::string& help) {
  std::set<std::string> listed;
  std::istringstream lines{help};
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("  -")) continue;
    // The label ends at the first double space after the indent. In "  --date, --day TEXT  The
    // day" that is at 20, so 18 characters are taken: "--date, --day TEXT". Without a double space
    // find gives npos, and substr takes the rest of the line.
    const std::string label = line.substr(2, line.find("  ", 2) - 2);
    std::istringstream words{label};
    std::string word;
    while (words >> word) {
      // The comma has to go first, or "--date," would be listed as a spelling that no option has.
      if (word.ends_with(",")) word.pop_back();
      // Words without a dash, such as the name of a value, are not spellings.
      if (word.starts_with("-")) listed.insert(word);
    }
  }
  return listed;
}

TEST(Registry, EveryCommandsHelpListsExactlyItsOptions) {
  for (const Command& command : registry()) {
    const std::string& name = command.spec.name;
    // The help comes from the program run as a child process and is held against the registry
    // linked into this test.
    const testing::Finished help = testing::run_orvant({name, "--help"});
    EXPECT_EQ(help.code, 0) << name;
    const Spellings options = spellings(command.spec);
    std::set<std::string> expected{options.begin(), options.end()};
    expected.insert("--help");
    // Comparing the sets catches both an option missing from the help and one listed without being
    // declared. Order and repeats go unnoticed, as a set keeps neither.
    EXPECT_EQ(listed_options(help.out), expected) << name;
  }
}

}  // namespace
}  // namespace quembra::cli
