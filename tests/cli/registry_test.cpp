// The registry against the option tables it was written from, and the help of
// every command against the registry.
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
const std::map<std::string, Spellings>& declared() {
  static const std::map<std::string, Spellings> table{
      {"info", {"--timezone", "-z"}},
      {"rulesets", {}},
      {"run",
       {"--timezone", "-z", "--area", "--ruleset", "--year", "--date", "--day", "--living-room",
        "--livable-suffix", "--balcony", "--apartment-zone-layer", "--apartment-zone-name",
        "--open-space-zone-layer", "--open-space-zone-name", "--grid", "--offset",
        "--context-radius", "--exclude-above", "--csv", "--json"}},
      {"massing",
       {"--timezone", "-z", "--area", "--ruleset", "--year", "--date", "--day", "--facade-grid",
        "--ground-grid", "--context", "--ground-margin", "--exclude-above", "--exclude-above-storey",
        "--exclude-below-storey", "--ground-level", "--zone-layer", "--zone-name", "--export",
        "--zone-fill", "--zone-outline", "--no-zone-outline", "--zone-storey", "--zone-height",
        "--zone-grid", "--zone-subset", "--zone-hours", "--sheets", "--zone-hourly",
        "--no-zone-hourly", "--zone-bands", "--no-zone-bands", "--zone-view-combination",
        "--zone-csv", "--zone-table", "--zone-max-residual", "--zone-stats", "--no-zone-stats",
        "--window-start", "--window-end", "--zone-sheet", "--no-zone-sheet", "--zone-draw",
        "--no-zone-draw", "--context-layer", "--subject-layer", "--model-bands", "--model-grid",
        "--layer-prefix", "--model-layer", "--model-flat", "--no-model-flat", "--model-views",
        "--model-document", "--model-scale", "--master-layout", "--model-favorite", "--hide-layer",
        "--port", "--timeout", "--layer-combination", "--require-layer", "--pen", "--csv",
        "--json"}},
      {"locate", {"--port", "--timeout", "--altitude"}},
      {"archicad-ports", {}},
      {"archicad-info", {"--port", "--timeout", "--zone-names", "--properties"}},
      {"init-properties", {"--port", "--timeout", "--recreate"}},
      {"archicad-rooms", {"--port", "--timeout", "--zone-layer", "--zone-name", "--living", "--tolerance"}},
      {"archicad-objects", {"--port", "--timeout", "--match", "--sample", "--parameter"}},
      {"archicad-report", {"--port", "--timeout", "--out"}},
      {"archicad-probe", {"--port", "--timeout"}},
      {"archicad-selftest",
       {"--port", "--timeout", "--zones", "--zone-layer", "--layer", "--pen", "--properties",
        "--no-properties", "--draw", "--no-draw"}},
      {"archicad-run",
       {"--timezone", "-z", "--port", "--timeout", "--area", "--ruleset", "--year", "--date", "--day",
        "--living-room", "--livable-suffix", "--balcony", "--apartment-zone-layer",
        "--apartment-zone-name", "--apartment-storey", "--open-space-zone-layer",
        "--open-space-zone-name", "--grid", "--offset", "--exclude-above", "--write", "--no-write",
        "--draw", "--no-draw", "--layer-prefix", "--layer", "--sheet", "--no-sheet", "--sheet-name",
        "--stats", "--no-stats", "--layout-subset", "--plan-combination", "--adg-subset",
        "--series-worksheet", "--patch-grid", "--plan-instant", "--sheets", "--plan-ground",
        "--plan-bands", "--no-plan-bands", "--on-sheet", "--on-plan", "--plan-hours",
        "--series-every", "--master-layout", "--layer-combination", "--require-layer",
        "--hide-layer", "--allow-georeference-mismatch", "--pen", "--exclude-above-storey",
        "--exclude-below-storey", "--export", "--layers-as-shown", "--ifc-out", "--csv", "--json"}},
      {"shadows",
       {"--port", "--timeout", "--timezone", "--year", "--shadow-date", "--shadow-hour",
        "--subject-layer", "--context-layer", "--shadow-edge", "--shadow-favourite",
        "--shadow-terrain-floor", "--shadow-from-views", "--shadow-terrain", "--shadow-source",
        "--shadow-scenario", "--require-layer", "--hide-layer", "--layer-combination",
        "--exclude-above", "--exclude-above-storey", "--exclude-below-storey", "--shadow-datum",
        "--shadow-grid", "--shadow-margin", "--layer-prefix", "--draw", "--no-draw", "--sheet",
        "--no-sheet", "--shadow-storey", "--shadow-all-hours", "--no-shadow-all-hours",
        "--drawing-scale", "--master-layout", "--shadow-subset", "--sheets", "--export",
        "--ifc-out", "--ifc-in"}},
      {"sun-views",
       {"--port", "--timeout", "--timezone", "--year", "--date", "--day", "--ruleset", "--hour",
        "--base-combination", "--override", "--renovation-filter", "--model-view-options",
        "--pen-set", "--3d-style", "--documents", "--no-documents", "--scale", "--layout",
        "--no-layout", "--sheets", "--master-layout", "--title-block-mm", "--layer-prefix"}},
      {"shadow-plans",
       {"--port", "--timeout", "--timezone", "--year", "--shadow-date", "--shadow-hour",
        "--layer-combination", "--label", "--renovation-filter", "--model-view-options",
        "--pen-set", "--override", "--shadow-fill", "--shadow-pen", "--shadow-background-pen",
        "--shadow-contours", "--no-shadow-contours", "--scale", "--layout", "--no-layout",
        "--sheets", "--master-layout", "--subset", "--title-block-mm", "--layer-prefix"}},
      {"site",
       {"--port", "--timeout", "--context", "--no-context", "--site", "--no-site", "--summary",
        "--no-summary", "--scale", "--site-scale", "--anchor", "--out", "--from", "--aerial",
        "--no-aerial", "--fetch-only", "--view", "--no-view", "--layout", "--no-layout",
        "--master-layout", "--title-block-mm", "--model", "--no-model", "--fit-layer", "--north",
        "--model-radius", "--future", "--no-future", "--future-reach", "--datum", "--aerial-as",
        "--future-zones", "--set-location", "--keep-location", "--wait-minutes", "--layer-prefix",
        "--context-prefix"}},
      {"yield",
       {"--port", "--timeout", "--residential-layer", "--non-residential-layer",
        "--renovation-filter", "--any-renovation-status", "--gfa-residential",
        "--gfa-non-residential", "--nsa-residential", "--nsa-non-residential", "--unit",
        "--site-area", "--target-fsr", "--target-units", "--address", "--xlsx", "--sheet",
        "--no-sheet", "--view", "--master-layout", "--layer-prefix"}},
      {"mcp", {}},
  };
  return table;
}

Spellings spellings(const CommandSpec& command) {
  Spellings result;
  for (const OptionSpec& spec : command.options) {
    result.push_back(spec.name);
    result.insert(result.end(), spec.aliases.begin(), spec.aliases.end());
    if (!spec.negative.empty()) result.push_back(spec.negative);
  }
  return result;
}

TEST(Registry, HoldsTheTwentyCommandsInOrderWithTheirOptions) {
  const std::vector<std::string> order{
      "info", "rulesets", "run", "massing", "locate", "archicad-ports", "archicad-info",
      "init-properties", "archicad-rooms", "archicad-objects", "archicad-report", "archicad-probe",
      "archicad-selftest", "archicad-run", "shadows", "sun-views", "shadow-plans", "site", "yield",
      "mcp"};
  std::vector<std::string> names;
  for (const Command& command : registry()) {
    names.push_back(command.spec.name);
    EXPECT_NE(command.body, nullptr) << command.spec.name;
    EXPECT_EQ(spellings(command.spec), declared().at(command.spec.name)) << command.spec.name;
  }
  EXPECT_EQ(names, order);
}

TEST(Registry, OptionCountsMatchTheDeclarations) {
  const std::map<std::string, std::size_t> counts{
      {"massing", 55}, {"archicad-run", 50}, {"shadows", 36}, {"sun-views", 20},
      {"shadow-plans", 23}, {"yield", 19}, {"run", 18}, {"locate", 3}};
  for (const auto& [name, count] : counts) EXPECT_EQ(find_command(name)->spec.options.size(), count) << name;
}

struct DefaultCase {
  const char* command;
  const char* option;
  OptionKind kind;
  OptionValue value;
};

TEST(Registry, SharedGroupsKeepTheirKindsAndDefaults) {
  using V = std::vector<std::string>;
  const DefaultCase cases[] = {
      {"archicad-run", "--port", OptionKind::whole, std::int64_t{19723}},
      {"yield", "--timeout", OptionKind::real, 1800.0},
      {"massing", "--timezone", OptionKind::text, std::string{}},
      {"shadows", "--timezone", OptionKind::text, std::string{"Australia/Sydney"}},
      {"run", "--date", OptionKind::text, std::monostate{}},
      {"run", "--area", OptionKind::text, std::string{"sydney_metro"}},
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
    ASSERT_NE(spec, nullptr) << c.command << " " << c.option;
    EXPECT_EQ(spec->kind, c.kind) << c.command << " " << c.option;
    EXPECT_EQ(spec->default_value, c.value) << c.command << " " << c.option;
  }
  EXPECT_TRUE(find_command("run")->spec.option("--timezone")->required);
  EXPECT_TRUE(find_command("archicad-run")->spec.option("--timezone")->required);
}

TEST(Registry, NoShadowOrSunViewCommandTakesTheShortTimezone) {
  for (const char* name : {"shadows", "sun-views", "shadow-plans"})
    EXPECT_TRUE(find_command(name)->spec.option("--timezone")->aliases.empty()) << name;
}

TEST(Registry, HiddenAliasesFindTheirCommands) {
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
    const std::string label = line.substr(2, line.find("  ", 2) - 2);
    std::istringstream words{label};
    std::string word;
    while (words >> word) {
      if (word.ends_with(",")) word.pop_back();
      if (word.starts_with("-")) listed.insert(word);
    }
  }
  return listed;
}

TEST(Registry, EveryCommandsHelpListsExactlyItsOptions) {
  for (const auto& [name, options] : declared()) {
    const testing::Finished help = testing::run_orvant({name, "--help"});
    EXPECT_EQ(help.code, 0) << name;
    std::set<std::string> expected{options.begin(), options.end()};
    expected.insert("--help");
    EXPECT_EQ(listed_options(help.out), expected) << name;
  }
}

}  // namespace
}  // namespace quembra::cli
