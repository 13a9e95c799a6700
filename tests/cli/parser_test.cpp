/*
 * Checks how a command's words are parsed into typed values, using the specs of the registry
 * itself, so a default changed there shows up here too. Each test goes through parsed() and reads
 * values back by option name, with the accessor that fits the option's kind. Refused words surface
 * as a UsageError thrown while parsing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/frame.hpp"
#include "cli/parser.hpp"
#include "cli/registry.hpp"

namespace quembra::cli {
namespace {

// The command has to be a registered one: find_command gives null for an unknown word, and the
// result is dereferenced at once.
ParsedCommand parsed(const char* command, std::vector<std::string> words) {
  return parse_command(find_command(command)->spec, words);
}

TEST(Parser, FillsDefaultsAndKeepsNoneApartFromEmpty) {
  const ParsedCommand massing = parsed("massing", {});
  EXPECT_EQ(massing.text("--timezone"), std::string{});     // empty text
  EXPECT_EQ(massing.text("--layer-prefix"), std::nullopt);  // none
  EXPECT_EQ(massing.text("IFC"), std::nullopt);
  EXPECT_EQ(massing.whole("--port"), 19723);
  EXPECT_EQ(massing.real("--zone-height"), 1.0);
  EXPECT_FALSE(massing.flag("--zone-draw"));
  EXPECT_TRUE(massing.flag("--zone-bands"));
  EXPECT_TRUE(massing.list("--context").empty());
  // choice() has three answers where flag() has two: nullopt means that neither spelling of the
  // pair was given.
  EXPECT_EQ(parsed("site", {"x"}).choice("--set-location"), std::nullopt);
}

TEST(Parser, RepeatableValuesKeepTheirOrder) {
  // The values stand on both sides of the IFC argument and come both as a next word and after "=",
  // yet land in one list in the order typed.
  const ParsedCommand run = parsed("run", {"--living-room", "Lounge", "m.ifc", "-z", "Australia/Sydney",
                                           "--living-room", "Living", "--living-room=Family"});
  EXPECT_THAT(run.list("--living-room"), ::testing::ElementsAre("Lounge", "Living", "Family"));
  EXPECT_EQ(run.text("IFC"), "m.ifc");
  EXPECT_EQ(run.text("--timezone"), "Australia/Sydney");
}

TEST(Parser, DayAndDateAreOneOption) {
  // An alias stores its value under the option's main name, so --date is the name to read it back
  // by.
  EXPECT_EQ(parsed("run", {"m.ifc", "-z", "UTC", "--day", "equinox"}).text("--date"), "equinox");
  EXPECT_EQ(parsed("run", {"m.ifc", "-z", "UTC", "--date", "equinox"}).text("--date"), "equinox");
}

TEST(Parser, FlagPairsAndTheirNegatives) {
  // --on-plan is the negative of --on-sheet, whose default is true, so false can only come from
  // the word given.
  EXPECT_FALSE(parsed("archicad-run", {"-z", "UTC", "--on-plan"}).flag("--on-sheet"));
  // The last word of a pair wins.
  EXPECT_TRUE(parsed("archicad-run", {"-z", "UTC", "--no-draw", "--draw"}).flag("--draw"));
  EXPECT_EQ(parsed("site", {"x", "--keep-location"}).choice("--set-location"), false);
  EXPECT_EQ(parsed("yield", {"--any-renovation-status"}).flag("--renovation-filter"), false);
}

TEST(Parser, NumbersReadAsTheirKindOnly) {
  // The value starts with a dash, but as the option's next word it is still read as a number.
  EXPECT_EQ(parsed("run", {"m.ifc", "-z", "UTC", "--exclude-above", "-2.5"}).real("--exclude-above"), -2.5);
  EXPECT_EQ(parsed("archicad-info", {"--zone-names", "0"}).whole("--zone-names"), 0);
  // A number must be finite, of the option's kind and read to its end: 2.5 is not whole, 19723x
  // has a tail, and an empty text is no number.
  const std::pair<const char*, std::vector<std::string>> refused[] = {
      {"archicad-info", {"--zone-names", "2.5"}}, {"archicad-info", {"--port", "19723x"}},
      {"archicad-info", {"--timeout", "nan"}},    {"archicad-info", {"--timeout", "inf"}},
      {"archicad-info", {"--timeout", ""}},
  };
  for (const auto& [command, words] : refused)
    EXPECT_THROW(parsed(command, words), UsageError) << words[0] << " " << words[1];
}

TEST(Parser, PortAndTimeoutMustBeUsable) {
  EXPECT_EQ(parsed("archicad-info", {"--port", "1"}).whole("--port"), 1);
  EXPECT_EQ(parsed("archicad-info", {"--port", "65535"}).whole("--port"), 65535);
  EXPECT_EQ(parsed("archicad-info", {"--timeout", "0.5"}).real("--timeout"), 0.5);
  // These values are readable numbers but out of range. A null message leaves the wording
  // unchecked, so such a row tests only which option the error names.
  const struct {
    const char* option;
    const char* value;
    const char* message;
  } refused[] = {
      {"--port", "0",
       "'0' is not a port: give a whole number from 1 to 65535, such as 19723 for the first Archicad (orvant "
       "archicad-ports lists them)."},
      {"--port", "65536", nullptr},
      {"--port", "-19723", nullptr},
      {"--timeout", "0", "'0' is not a wait: give a positive number of seconds, such as 1800."},
      {"--timeout", "-1.5", nullptr},
  };
  for (const auto& r : refused) {
    try {
      parsed("archicad-info", {r.option, r.value});
      ADD_FAILURE() << r.option << " " << r.value << " was taken";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.option(), r.option);
      // Comparing a std::string with a null pointer is undefined, so rows without a message must
      // not get to the comparison.
      if (r.message != nullptr) {
        EXPECT_EQ(std::string(error.what()), r.message);
      }
    }
  }
}

TEST(Parser, ExtraArgumentsAreNamedInTheRefusal) {
  // run takes one argument, so the words after m.ifc are extra. They are gathered to the end
  // before the refusal: b.ifc and "c d" are both named although -z stands between them.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"m.ifc", "-z", "UTC", "b.ifc"}, "Got unexpected extra argument (b.ifc)"},
      {{"m.ifc", "b.ifc", "-z", "UTC", "c d"}, "Got unexpected extra arguments (b.ifc c d)"},
  };
  for (const auto& [words, message] : cases) {
    try {
      parsed("run", words);
      ADD_FAILURE() << message;
    } catch (const UsageError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

TEST(Parser, HelpWinsWhereAnOptionNameMayStand) {
  // The port is unreadable and the required time zone is missing, so neither may be refused before
  // --help has been seen.
  EXPECT_TRUE(parsed("run", {"--port", "abc", "--help"}).help_requested());
  EXPECT_TRUE(parsed("site", {"--help", "1 A St"}).help_requested());
  EXPECT_TRUE(parsed("shadow-plans", {"--label=x", "--help"}).help_requested());
  EXPECT_THROW(parsed("run", {"--", "--help"}), UsageError);  // after "--" it is an argument
}

// A value is a value, whatever it looks like: an option's next word, its "=" form
// and a word after "--" are never read as options or as a help request.
TEST(Parser, OptionLikeValuesStayValues) {
  struct Case {
    const char* command;
    std::vector<std::string> words;
    const char* name;
    const char* value;
  };
  // In --label=--port=1 only the first "=" splits; the second belongs to the value.
  const Case cases[] = {
      {"shadow-plans", {"--label", "--help"}, "--label", "--help"},
      {"shadow-plans", {"--label=--help"}, "--label", "--help"},
      {"shadow-plans", {"--label=--port=1"}, "--label", "--port=1"},
      {"site", {"--port", "19723", "--", "--keep-location"}, "ADDRESS", "--keep-location"},
      {"site", {"--", "--help"}, "ADDRESS", "--help"},
      {"site", {"--out", "--keep-location", "1 A St"}, "--out", "--keep-location"},
  };
  for (const Case& c : cases) {
    const ParsedCommand got = parsed(c.command, c.words);
    EXPECT_FALSE(got.help_requested()) << c.value;
    EXPECT_EQ(got.text(c.name), c.value) << c.name;
    // --keep-location is also the negative of --set-location, so nullopt shows that the word was
    // taken as text and did not set the flag.
    if (std::string_view{c.command} == "site") {
      EXPECT_EQ(got.choice("--set-location"), std::nullopt) << c.value;
    }
  }
}

}  // namespace
}  // namespace quembra::cli
