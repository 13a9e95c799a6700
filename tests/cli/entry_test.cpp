// Which face a start asks for, and the study word the window opens on.
#include "cli/entry.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quembra::cli {
namespace {

// Only the marker "1" asks for the command line by itself, even with --study after it. Otherwise
// the first argument alone decides: a command, an alias or a help flag does, while "a" followed by
// "mcp" does not.
TEST(Faces, TheMarkerTheAgentAndACommandNameAskForTheCommandLine) {
  struct Case {
    std::optional<const char*> marker;
    std::vector<std::string> arguments;
    bool command_line;
  };
  const Case cases[] = {
      {"1", {}, true},
      {"true", {}, false},
      {"0", {}, false},
      {std::nullopt, {}, false},
      {std::nullopt, {"--study", "views"}, false},
      {std::nullopt, {"x", "--study"}, false},
      {std::nullopt, {"--study"}, false},
      {std::nullopt, {"mcp"}, true},
      {std::nullopt, {"a", "mcp"}, false},
      {std::nullopt, {"run", "m.ifc"}, true},
      {std::nullopt, {"sun-eyes"}, true},  // a hidden alias
      {"1", {"--study", "views"}, true},
      {std::nullopt, {"--help"}, true},
      {std::nullopt, {"-h"}, true},
      {std::nullopt, {"-h", "--study", "views"}, true},
      {std::nullopt, {"--study", "views", "--help"}, false},
      {std::nullopt, {"-help"}, false},
  };
  for (const Case& c : cases) {
    // An unset marker is passed as a null pointer, so command_line_wanted has to accept null.
    EXPECT_EQ(command_line_wanted(c.marker.value_or(nullptr), c.arguments), c.command_line)
        << c.marker.value_or("(unset)") << " " << (c.arguments.empty() ? "[]" : c.arguments.front());
  }
}

// The word right after the first --study is taken as it stands, spaces and capitals included, and
// stray words before the flag are skipped. A flag with nothing after it gives an empty word, the
// same as no flag.
TEST(Faces, TheStudyWordFollowsTheFirstStudyFlag) {
  struct Case {
    std::vector<std::string> arguments;
    std::string study;
  };
  const Case cases[] = {
      {{"--study", "views"}, "views"},
      {{"--study"}, ""},
      {{"x", "--study"}, ""},
      {{"--study", "Shadow Plans", "--study", "site"}, "Shadow Plans"},
      {{"stray", "--study", "site"}, "site"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(wanted_study(c.arguments), c.study);
}

}  // namespace
}  // namespace quembra::cli
