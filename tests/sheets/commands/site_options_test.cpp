/*
 * Calls the option checks of the site command directly, on parsed words and with no run behind
 * them. A refusal leaves the checks in one of two ways: a UsageError naming the option, or an
 * ExitRequest with code 2 after a message was printed. The string streams behind the Printer catch
 * that message, so each table row can tell the two apart.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/frame.hpp"
#include "cli/naming.hpp"
#include "cli/registry.hpp"
#include "sheets/commands/site_options.hpp"

namespace quembra::cli {
namespace {

// A row may break two rules at once; the one it names is the one checked first, as with a blank
// --layer-prefix beside a bad --north.
struct SiteCase {
  std::vector<std::string> words;
  std::string option;   // of a usage error, or empty
  std::string message;  // the red line, or empty for a usage error
};

TEST(SiteChecks, RefuseInTheirOrder) {
  const SiteCase cases[] = {
      {{"--layer-prefix", " ", "--north", "x"}, "--layer-prefix", ""},
      {{"--context-prefix", "", "--north", "x"}, "--context-prefix", ""},
      {{"--north", "magnetic", "--anchor", "x"}, "", "  --north takes 'true' or 'grid'.\n"},
      {{"--anchor", "origin"}, "", "  --anchor takes 'location' or 'site'.\n"},
      {{"--no-context", "--no-site", "--no-summary"}, "", "  Give an address, or --from a folder of saved bundles.\n"},
      {{"  ", "--no-context"}, "", "  Give an address, or --from a folder of saved bundles.\n"},
      {{"1 George St", "--no-context", "--no-site", "--no-summary"},
       "",
       "  Nothing to do: every sheet, the model and the future context are switched off.\n"},
  };
  for (const SiteCase& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    Printer printer{out, err, false, false};
    const ParsedCommand parsed = parse_command(find_command("site")->spec, c.words);
    try {
      sheets::check_site_options(parsed, printer);
      // Reached only when the check returns, which for these rows is a failure.
      ADD_FAILURE() << "accepted " << c.words[0];
    } catch (const UsageError& error) {
      EXPECT_EQ(error.option(), c.option) << c.words[0];
    } catch (const ExitRequest& request) {
      EXPECT_EQ(request.code(), 2);
      EXPECT_EQ(err.str(), c.message) << c.words[0];
      EXPECT_TRUE(c.option.empty());
    }
  }
  std::ostringstream out;
  std::ostringstream err;
  Printer printer{out, err, false, false};
  EXPECT_NO_THROW(sheets::check_site_options(
      parse_command(find_command("site")->spec, {{"--from", "saved", "--no-context", "--model"}}), printer));
  // No --layer-prefix was given, so this is the prefix in force after an accepted check.
  EXPECT_EQ(cli::prefix(), "17 |");
}

TEST(SiteChecks, AerialPlacementBeforeDrawing) {
  EXPECT_NO_THROW(
      sheets::check_site_drawing_options(parse_command(find_command("site")->spec, {{"x", "--aerial-as", "drawing"}})));
  EXPECT_THROW(
      sheets::check_site_drawing_options(parse_command(find_command("site")->spec, {{"x", "--aerial-as", "Figure"}})),
      UsageError);
}

}  // namespace
}  // namespace quembra::cli
