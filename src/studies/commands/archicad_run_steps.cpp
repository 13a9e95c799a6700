/*
 * Holds the checks around a run against the open Archicad project: a temporary folder tied to an
 * object's lifetime, a stop when needed layers are hidden, and the name tests that tell this run's
 * layouts and views from others. The name tests share one idea: a name starts with the run's
 * prefix and may end in a day tag, which must agree with cli::day(). They only read strings and
 * the cli naming state, so that state has to be set before they are called.
 */
#include "studies/commands/archicad_run_steps.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "io/scratch_folder.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "cli/naming.hpp"
#include "cli/frame.hpp"
#include "cli/options.hpp"
#include "core/text.hpp"
#include "studies/commands/zone_bands.hpp"

namespace quembra::studies {

namespace {

constexpr std::array<std::string_view, 12> MONTH_TAGS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool is_day_number(std::string_view word) {
  // The length limit and the digit loop must come before std::stoi, which would throw on an empty
  // or non-numeric word. "5" and "05" pass, "0" and "32" do not; the month is not considered, so
  // "31 Feb" counts as a tag.
  if (word.empty() || word.size() > 2) return false;
  for (const char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const int day = std::stoi(std::string(word));
  return day >= 1 && day <= 31;
}

// The name less its day tag when it ends in one.
std::string_view untagged(std::string_view name) {
  // This test also guarantees a blank beyond position 0, so month_at - 1 below cannot wrap round.
  // "A B 21 Dec" becomes "A B"; a name that is nothing but a tag comes back whole, since day_at is
  // then npos.
  if (!ends_in_day_tag(name)) return name;
  const auto month_at = name.rfind(' ');
  const auto day_at = name.rfind(' ', month_at - 1);
  return name.substr(0, day_at);
}

}  // namespace

ScratchFolder::ScratchFolder() : path_(io::make_scratch_folder(SCRATCH_PREFIX)) {}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports a failed removal through its argument instead of throwing
  // filesystem_error, which would end the program if it left a destructor.
  std::filesystem::remove_all(path_, ignored);
}

void warn_if_zone_layers_hidden(archicad::ArchicadConnection& connection, const std::vector<std::string>& names,
                                std::string_view role, cli::Printer& out) {
  std::vector<std::string> unique;
  // A linear search keeps the names in the order first given.
  for (const auto& name : names)
    if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
  if (unique.empty()) return;
  std::vector<std::string> hidden;
  try {
    hidden = studies::hidden_layers(connection, unique);
  } catch (const archicad::ArchicadError&) {
    // Only ArchicadError is absorbed here; any other exception still reaches the caller.
    return;
  }
  if (hidden.empty()) return;
  std::vector<std::string> quoted;
  for (const auto& name : hidden) quoted.push_back(core::quoted(name));
  out.error("  " + std::to_string(hidden.size()) + " of the " + std::string(role) +
            " this run needs are hidden in Archicad right now: " + core::join(quoted, ", "));
  out.line(
      "  The IFC translator exports what the current layer combination shows, so those zones would not be in the "
      "export and the run would report no apartments. Switch to a layer combination that shows them -- or unhide "
      "them in Layer Settings -- and run again. Nothing in the add-on can do it from here.",
      {.colour = cli::Colour::yellow, .to_stderr = true});
  throw cli::ExitRequest{cli::EXIT_BAD_INPUT};
}

bool ends_in_day_tag(std::string_view name) {
  const auto month_at = name.rfind(' ');
  // With month_at at 0, month_at - 1 would wrap to npos and the next search would cover the whole
  // name.
  if (month_at == std::string_view::npos || month_at == 0) return false;
  const std::string_view month = name.substr(month_at + 1);
  if (std::find(MONTH_TAGS.begin(), MONTH_TAGS.end(), month) == MONTH_TAGS.end()) return false;
  const auto day_at = name.rfind(' ', month_at - 1);
  // In "Plan 21 Dec" the blanks are at 4 and 7, so the day is the 2 characters from 5, "21".
  // Without an earlier blank the day starts the name, so "21 Dec" alone is a tag too.
  const std::string_view day = day_at == std::string_view::npos ? name.substr(0, month_at)
                                                                : name.substr(day_at + 1, month_at - day_at - 1);
  return is_day_number(day);
}

std::string band_layout_name(const cli::ParsedCommand& parsed) {
  const std::string default_layout = cli::named(cli::GROUP_WORD);
  const auto named = parsed.text("--sheet-name");
  if (!named) return default_layout;
  if (cli::is_own_name(*named)) return *named;
  const std::string prefix = cli::prefix();
  throw cli::UsageError{"--sheet-name",
                        "--sheet-name " + core::quoted(*named) +
                            " is not one of this tool's layouts. The band diagram's sheet straightens and "
                            "re-tiles every Drawing on its layout, so it only lays out on a layout whose "
                            "name begins with " +
                            core::quoted(prefix) + ". Leave --sheet-name out to lay out on " +
                            core::quoted(default_layout) + ", or name one that begins with " + core::quoted(prefix) +
                            "."};
}

bool is_run_view(std::string_view name, std::string_view folder) {
  // Its views go in its own "{group} fix NN" folders; an office view, or another
  // study's, under the same prefix sits elsewhere.
  const std::string own_folder = cli::group() + " fix ";
  if (!folder.starts_with(own_folder)) return false;
  // The added blank keeps out names whose first word merely begins with the prefix.
  if (!name.starts_with(cli::prefix() + " ")) return false;
  const std::string tag = cli::day();
  return tag.empty() ? !ends_in_day_tag(name) : name.ends_with(" " + tag);
}

bool is_run_layout(std::string_view name, std::string_view sheet_name) {
  // An exact match with the sheet name wins before the prefix and day tests, so such a layout
  // counts whatever its tag. The empty check stops an unset sheet name from matching an unnamed
  // layout.
  if (!sheet_name.empty() && name == sheet_name) return true;
  const std::string tag = cli::day();
  // The day is settled before the tag is cut off, because the stem no longer shows which day the
  // layout belongs to.
  if (tag.empty() ? ends_in_day_tag(name) : !name.ends_with(" " + tag)) return false;
  const std::string_view stem = untagged(name);
  const std::string lead = cli::prefix() + " ";
  if (stem == lead + std::string(cli::GROUP_WORD)) return true;
  // "Orvant …" is shared with massing's communal sheets, which are massing's.
  const std::string own = lead + "Orvant ";
  return stem.starts_with(own) && !stem.substr(own.size()).starts_with(COMMUNAL_LABEL);
}

}  // namespace quembra::studies
