/*
 * Decides which pen each band is drawn with and tells the user how good the choice is. The --pen
 * entries become a map from label to pen index, the built-in styles are matched by colour against
 * the project's pen table, and the overrides are laid over the matched result. When the pen table
 * cannot be read, a warning is printed and the built-in pens stay in use, so drawing can go on.
 * The floor and sun styles of the worksheet series go through the same matching but take no
 * overrides.
 */
#include "studies/commands/bands.hpp"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "cli/frame.hpp"
#include "cli/parser.hpp"
#include "core/text.hpp"
#include "studies/drawing/attributes.hpp"

namespace quembra::studies {

namespace {

using studies::BandStyle;

// Splits each entry at its first '=', trims the label and requires it to equal a default band's
// label exactly. Any bad entry throws at once, so the returned map holds known labels only, and an
// empty list gives an empty map.
std::map<std::string, int> overrides_of(const std::vector<std::string>& entries) {
  std::vector<std::string> labels;
  for (const BandStyle& band : studies::default_bands()) labels.push_back(core::quoted(band.label()));
  std::map<std::string, int> pens;
  for (const std::string& entry : entries) {
    const auto equals = entry.find('=');
    const std::string label = equals == std::string::npos ? std::string{} : core::trimmed(entry.substr(0, equals));
    const bool known = std::ranges::any_of(studies::default_bands(),
                                           [&](const BandStyle& b) { return b.label() == label; });
    if (equals == std::string::npos || !known)
      throw cli::UsageError{
          "--pen", "--pen " + core::quoted(entry) +
                       " does not name a band. Expected 'label=index' with one of: " + core::join(labels, ", ")};
    // Everything after the first '=' must read as a whole number: 'label=21' passes on "21". The
    // index is not compared with the pen table here.
    const auto index = cli::read_whole(entry.substr(equals + 1));
    if (!index) throw cli::UsageError{"--pen", "--pen " + core::quoted(entry) + " needs a whole-number pen index"};
    pens[label] = static_cast<int>(*index);
  }
  return pens;
}

// Keeps the number and order of the bands, since callers pair them with results by position. A
// band without an override is copied unchanged.
std::vector<BandStyle> overridden(const std::vector<BandStyle>& bands, const std::map<std::string, int>& pens) {
  std::vector<BandStyle> out;
  for (const BandStyle& band : bands) {
    const auto found = pens.find(band.label());
    out.push_back(found == pens.end() ? band : band.with_fill_pen(found->second));
  }
  return out;
}

// On the CIEDE2000 scale: below 2 the eye can hardly tell the two apart.
std::string quality_word(double likeness) { return likeness < 2 ? "exact" : likeness < 10 ? "close" : "POOR MATCH"; }

// The distance is added only from 5 upwards: 1.4 gives "exact", 3 gives "close", 7 gives "close
// (off by 7)" and 12 gives "POOR MATCH (off by 12)".
std::string quality(double likeness) {
  std::string word = quality_word(likeness);
  if (likeness >= 5) word += fmt::format(" (off by {:.0f})", likeness);
  return word;
}

}  // namespace

std::vector<BandStyle> band_styles(const std::vector<std::string>& entries) {
  return overridden(studies::default_bands(), overrides_of(entries));
}

std::vector<BandStyle> resolve_bands(archicad::ArchicadConnection& connection, const std::vector<std::string>& entries,
                                     cli::Printer& out) {
  // Parsed before the pen table is read, so a bad entry is reported without waiting on Archicad,
  // and both the normal path and the fallback use the same map.
  const std::map<std::string, int> pens_asked = overrides_of(entries);
  std::vector<studies::Pen> pens;
  try {
    pens = studies::pen_table(connection);
  } catch (const archicad::ArchicadError& error) {
    out.warning(
        fmt::format("  could not read the pen table ({}); using default pen indices, which are a guess", error.what()));
    return overridden(studies::default_bands(), pens_asked);
  }
  const studies::PenMatch match = studies::match_pens(studies::default_bands(), pens);
  out.line(fmt::format("  matched band colours against {} pens in the project's pen table:", pens.size()));
  bool poor = false;
  for (const BandStyle& band : match.bands) {
    const auto found = match.likeness.find(band.label());
    const double likeness = found == match.likeness.end() ? 0.0 : found->second;
    // The closing advice needs a likeness of 30 or more in at least one band. A band at 15 is
    // still marked as a poor match on its own line but does not bring up the advice.
    poor = poor || likeness >= 30;
    const auto& [r, g, b] = band.rgb();
    out.line(fmt::format("    {:<8} rgb({}, {}, {}) -> pen {:<4} {}", band.label(), r, g, b, band.fill_pen(),
                         quality(likeness)));
  }
  if (poor)
    out.warning(
        "  A poor match means the pen table has no pen near that colour. Override it with --pen 'label=index'.");
  // Overrides go on after the matched lines are printed, so those lines show the matched pens. The
  // check for near-identical colours then runs on the pens that will really be used, including a
  // clash the user's own override causes.
  std::vector<BandStyle> bands = overridden(match.bands, pens_asked);
  warn_if_alike(bands, pens, out);
  return bands;
}

void warn_if_alike(const std::vector<BandStyle>& bands, const std::vector<studies::Pen>& pens, cli::Printer& out) {
  for (const auto& [left, right] : studies::indistinguishable_bands(bands, pens))
    out.warning(
        fmt::format("  {} and {} are on pens of near-identical colour and will not be tellable apart on the "
                    "plan. Override one with --pen 'label=index'.",
                    core::quoted(left), core::quoted(right)));
}

std::pair<BandStyle, BandStyle> series_styles(archicad::ArchicadConnection& connection, cli::Printer& out) {
  // The order matters: the floor style is first and the sunlit style second, and both return
  // statements pick them out by position.
  const std::vector<BandStyle> styles = {studies::FLOOR_STYLE, studies::SUNLIT_STYLE};
  std::vector<studies::Pen> pens;
  try {
    pens = studies::pen_table(connection);
  } catch (const archicad::ArchicadError& error) {
    out.warning(fmt::format("  could not read the pen table ({}); using default pen indices", error.what()));
    return {styles[0], styles[1]};
  }
  const studies::PenMatch match = studies::match_pens(styles, pens);
  for (const BandStyle& style : match.bands) {
    const auto found = match.likeness.find(style.label());
    const auto& [r, g, b] = style.rgb();
    out.line(fmt::format("  {:<7} rgb({}, {}, {}) -> pen {:<4} {}", style.label(), r, g, b, style.fill_pen(),
                         quality_word(found == match.likeness.end() ? 0.0 : found->second)));
  }
  return {match.bands[0], match.bands[1]};
}

void warn_if_no_solid_fill(archicad::ArchicadConnection& connection, cli::Printer& out) {
  if (!studies::solid_fill(connection)) out.warning_once("  " + std::string(studies::NO_SOLID_FILL_NOTE));
}

}  // namespace quembra::studies
