/*
 * Tests the include rules of the source tree: which folder may include which header, and the exact
 * sentence given when it may not. The first two tests ask the table loaded from disk, so a change
 * to that table can change their answers. The others feed small texts to the table parser, the
 * include reader and the glob matcher. From the table, an empty string stands for allowed or
 * placed, and any other is the full message.
 */
#include "layering.hpp"

#include <gtest/gtest.h>

namespace quembra::layering {
namespace {

// Loaded on the first call and kept for the rest of the process, so the tests share one table and
// the reference stays valid.
const Table& real_table() {
  static const Table table = Table::load(QUEMBRA_LAYERING_TABLE);
  return table;
}

struct Case {
  const char* source;
  const char* header;
  const char* refusal;  // empty: allowed
};

TEST(LayeringTable, HoldsEachIncludeAgainstTheArrowsOfTheSubsystems) {
  // Dependencies are not followed through: 8 may use 7 and 7 may use 3, yet agent in 8 may not
  // include archicad in 3. A folder's owner rule binds only its own subsystem: report, in 2 with
  // cli, is refused cli/printer.hpp, while agent in 8 may include it.
  const Case cases[] = {
      {"cli/entry.cpp", "site/curl_transfer.hpp",
       "cli (subsystem 2) may not include site/curl_transfer.hpp (subsystem 4): 2 depends only on 1"},
      {"cli/entry.cpp", "report/header.hpp", ""},
      {"report/header.cpp", "cli/printer.hpp",
       "report (subsystem 2) may not include cli/printer.hpp (subsystem 2): within 2 only cli includes cli/"},
      {"rules/ruleset.cpp", "core/text.hpp", ""},
      {"core/solar.cpp", "rules/days.hpp",
       "core (subsystem 1) may not include rules/days.hpp (subsystem 1): within 1 only rules includes rules/"},
      {"core/solar.cpp", "io/files.hpp",
       "core (subsystem 1) may not include io/files.hpp (platform layer): io is open only to 2, 3, 4, 5, 6, 7 and 8"},
      {"site/cache.cpp", "io/files.hpp", ""},
      {"site/cache.cpp", "net/transfer.hpp", ""},
      {"io/files.cpp", "core/text.hpp", ""},
      {"io/files.cpp", "site/words.hpp",
       "io (platform layer) may not include site/words.hpp (subsystem 4): a platform layer includes only core"},
      {"studies/drawing/attributes.cpp", "site/categories.hpp", ""},
      {"studies/sun_views/view_settings.cpp", "site/words.hpp",
       "studies (subsystem 5) may not include site/words.hpp (subsystem 4): 5 depends only on 1, 2 and 3, and of 4 "
       "on site/categories.hpp alone"},
      {"sheets/site/site_sheet.cpp", "site/words.hpp", ""},
      {"app/window/about.hpp", "site/sources.hpp", ""},
      {"app/probe.cpp", "studies/sun_views/sun_eyes.hpp", ""},
      {"app/probe.cpp", "sheets/area/area_sheet.hpp",
       "app (subsystem 7) may not include sheets/area/area_sheet.hpp (subsystem 6): 7 depends only on 1, 2, 3 and 5"},
      {"agent/project_tools.hpp", "app/probe.hpp", ""},
      {"agent/serve.cpp", "cli/printer.hpp", ""},
      {"agent/project_tools.hpp", "archicad/connection.hpp",
       "agent (subsystem 8) may not include archicad/connection.hpp (subsystem 3): 8 depends only on 1, 2 and 7"},
      {"archicad/connection.cpp", "studies/drawing/sheet_tables.hpp",
       "archicad (subsystem 3) may not include studies/drawing/sheet_tables.hpp (subsystem 5): 3 depends only on 1 "
       "and 2"},
      {"site/fetch.cpp", "archicad/connection.hpp",
       "site (subsystem 4) may not include archicad/connection.hpp (subsystem 3): 4 depends only on 1"},
      {"studies/commands/massing.cpp", "command_table.hpp", ""},
      {"cli/commands/run.cpp", "command_table.hpp", ""},
      {"studies/drawing/legend.cpp", "command_table.hpp",
       "studies (subsystem 5) may not include command_table.hpp (composition root): only */commands/*.cpp include it"},
      {"studies/commands/deep/massing.cpp", "command_table.hpp",
       "studies (subsystem 5) may not include command_table.hpp (composition root): only */commands/*.cpp include it"},
      {"main.cpp", "agent/serve.hpp", ""},
      {"command_table.hpp", "cli/registry.hpp", ""},
      {"cli/parser.cpp", "parser.hpp",
       "cli (subsystem 2) may not include parser.hpp (in no part of the table): the table does not say where "
       "parser.hpp belongs"},
      {"cli/parser.cpp", "vendor/httplib.h",
       "cli (subsystem 2) may not include vendor/httplib.h (in no part of the table): the table does not say where "
       "vendor/httplib.h belongs"},
  };
  // Whole sentences are compared, so rewording a refusal or adding an arrow to the table means
  // updating the cases it touches.
  for (const Case& c : cases)
    EXPECT_EQ(real_table().refusal(c.source, c.header), c.refusal) << c.source << " -> " << c.header;
}

TEST(LayeringTable, NamesTheFilesItCannotPlace) {
  EXPECT_EQ(real_table().unplaced("cli/entry.cpp"), "");
  EXPECT_EQ(real_table().unplaced("main.cpp"), "");
  // A file in an unknown folder and one loose at the top need different advice, hence two
  // messages.
  EXPECT_EQ(real_table().unplaced("tools/x.cpp"),
            "tools/ is in no subsystem; give it one on a subsystem or platform line");
  EXPECT_EQ(real_table().unplaced("stray.cpp"),
            "stray.cpp sits at the top of src/ but is not in the composition root; name it on the root line");
}

TEST(LayeringTable, RefusesAMalformedTableWithItsLine) {
  // The text is given in place, and t.txt is just the name shown in messages. Comments and blank
  // lines count: the bad depends line comes third and is reported as 3.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"subsystem 1 core\nsubsystem 2 core\n", "t.txt:2: core is already in subsystem 1"},
      {"# comment\n\ndepends two on 1\n", "t.txt:3: \"two\" is not a subsystem number; write one such as 2"},
      {"depends 2 1\n", "t.txt:1: a depends line reads \"depends N on M...\""},
      {"platform io open to 2\n", "t.txt:1: a platform line reads \"platform FOLDER on FOLDER... open to N...\""},
      {"permit cli site/x.hpp\n",
       "t.txt:1: \"permit\" is not a rule; a line starts with subsystem, depends, own, platform, root or allow"},
  };
  for (const auto& c : cases) {
    try {
      Table::parse(c.text, "t.txt");
      // Reached only when parse did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const TableError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(LayeringIncludes, ReadsQuotedIncludesWithTheirLines) {
  const auto found = includes_in(
      "// #include \"commented.hpp\"\n"
      "#include \"core/text.hpp\"\n"
      "#include <vector>\n"
      "  #  include   \"site/words.hpp\"  // spaced\n"
      "#pragma once\n"
      "#include \"cli/printer.hpp\"");
  // Stops here on a wrong count, since the checks below index three entries.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].line, 2);
  EXPECT_EQ(found[0].header, "core/text.hpp");
  EXPECT_EQ(found[1].line, 4);
  EXPECT_EQ(found[1].header, "site/words.hpp");
  EXPECT_EQ(found[2].line, 6);
  EXPECT_EQ(found[2].header, "cli/printer.hpp");
}

TEST(LayeringIncludes, GlobsKeepOneStarWithinAFolder) {
  const struct {
    const char* glob;
    const char* path;
    bool matches;
  } cases[] = {
      {"*/commands/*.cpp", "studies/commands/massing.cpp", true},
      {"*/commands/*.cpp", "studies/commands/massing.hpp", false},
      {"*/commands/*.cpp", "a/b/commands/massing.cpp", false},
      {"*/commands/*.cpp", "studies/commands/x/massing.cpp", false},
      {"studies/**", "studies/drawing/attributes.cpp", true},
      {"studies/**", "studies.cpp", false},
      {"site/categories.hpp", "site/categories.hpp", true},
      {"site/categories.hpp", "site/categories.hpp.bak", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_matches(c.glob, c.path), c.matches) << c.glob << " ~ " << c.path;
}

}  // namespace
}  // namespace quembra::layering
