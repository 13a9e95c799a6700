// The zone and property report pieces, and the column and number tests the
// reports share.
#include <algorithm>
#include <cctype>
#include <map>
#include <regex>

#include "archicad/errors.hpp"
#include "archicad/properties.hpp"
#include "archicad/room_labels.hpp"
#include "archicad/commands/project_reports.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::cli::commands {

namespace {

// Counts every byte that is not a UTF-8 continuation byte (top bits 10), so ü, stored as C3 BC,
// counts once. The count is taken on printable(text), not on the raw bytes.
std::size_t characters(std::string_view text) {
  const std::string shown = printable(text);
  return static_cast<std::size_t>(
      std::count_if(shown.begin(), shown.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Returns the stripped name, so names that differ only in outer blanks fall into one tally row,
// and blank ones share "(unnamed)".
std::string name_or_unnamed(const std::string& name) {
  const std::string s = archicad::stripped(name);
  return s.empty() ? "(unnamed)" : s;
}

}  // namespace

bool looks_numeric(std::string_view value) {
  if (value.substr(0, 6) == "<array") return true;
  // Static, so the pattern is compiled once, on the first call. It takes "12.", ".5" and "-3e4"
  // but not "." or "1,5".
  static const std::regex real(R"(^\s*[+-]?((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?|inf|infinity|nan)\s*$)",
                               std::regex::icase | std::regex::optimize);
  // The whole value has to match, so "12 m" is not numeric.
  return std::regex_match(value.begin(), value.end(), real);
}

bool is_candidate_layer(std::string_view layer) {
  std::string folded = ingest::case_fold(layer);
  // Blanks go from anywhere in the name, not just the ends: "06 | Zone.A" is tested as
  // "06|zone.a". The cast matters because isspace is undefined for the negative chars that
  // non-ASCII bytes can become.
  folded.erase(
      std::remove_if(folded.begin(), folded.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
      folded.end());
  // rfind from position 0 can only match at the very start. "06|zones" fails for want of the dot.
  return folded.rfind("06|zone.", 0) == 0;
}

std::string left(std::string_view text, std::size_t width) {
  const std::size_t n = characters(text);
  // Text already wider than `width` comes back uncut. The comparison also guards the unsigned
  // subtraction, which would otherwise wrap to a huge count.
  return std::string(text) + std::string(n < width ? width - n : 0, ' ');
}

std::string right(std::string_view text, std::size_t width) {
  const std::size_t n = characters(text);
  return std::string(n < width ? width - n : 0, ' ') + std::string(text);
}

void print_lines(const std::string& text, const Style& style, std::string_view indent) {
  std::size_t start = 0;
  // `<=` rather than `<` lets an empty text print one line holding just the indent, and "a\n"
  // print "a" followed by an empty line.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos
                                                                                                : end - start);
    printer().line(std::string(indent) + std::string(line), style);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void report_zone_layers(archicad::ArchicadConnection& connection, const std::vector<archicad::ArchicadZone>& zones) {
  Printer& out = printer();
  archicad::LayerNames layers;
  // Without layer names no row can be built, so a refusal ends this report with a warning instead
  // of reaching the caller.
  try {
    layers = archicad::layer_names(connection);
  } catch (const archicad::ArchicadError& e) {
    out.warning(std::string("  could not read the layer list (") + e.what() + ")");
    return;
  }
  // Runs parallel to `zones`: entry i is the layer of zones[i], and the grouping loop below relies
  // on that.
  std::vector<std::string> layer_of_zone;
  for (const auto& z : zones) layer_of_zone.push_back(archicad::layer_of(z, layers));
  const archicad::Tally per_layer = archicad::tally(layer_of_zone);
  std::size_t width = 0;
  for (const auto& [layer, count] : per_layer) width = std::max(width, characters(layer));
  out.line("  zones per layer (" + std::to_string(per_layer.size()) + " layers carry zones):");
  for (const auto& [layer, count] : per_layer) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < zones.size(); ++i)
      if (layer_of_zone[i] == layer) names.push_back(name_or_unnamed(zones[i].name()));
    const archicad::Tally by_name = archicad::tally(names);
    // `width` was measured on the bare names while the row prints them quoted, hence two more
    // columns. The dots appear only when there are more names than the three shown.
    out.line("    " + right(std::to_string(count), 5) + "  " + left(core::quoted(layer), width + 2) + "  " +
             archicad::tally_text(by_name, 3) + (by_name.size() > 3 ? ", ..." : ""));
  }
  std::vector<std::string> alike;
  for (const auto& [layer, count] : per_layer) {
    if (!is_candidate_layer(layer)) continue;
    // A layer must not match itself, or every candidate would count as shared. With candidates of
    // 40, 40 and 12 zones, the first two are collected.
    const bool shared = std::any_of(per_layer.begin(), per_layer.end(), [&](const auto& other) {
      return other.first != layer && is_candidate_layer(other.first) && other.second == count;
    });
    if (shared) alike.push_back(layer);
  }
  std::sort(alike.begin(), alike.end());
  if (alike.size() >= 2) {
    out.warning("  " + core::join(alike, " and ") +
                " hold the same number of zones, which is what duplicated zone sets look like. Pass only one to "
                "--apartment-zone-layer, or every apartment is counted twice.");
  }
}

void report_zone_names(const std::vector<archicad::ArchicadZone>& zones, long long limit) {
  Printer& out = printer();
  std::vector<std::string> names;
  for (const auto& z : zones) names.push_back(name_or_unnamed(z.name()));
  const archicad::Tally counts = archicad::tally(names);
  const std::size_t distinct = counts.size();
  out.line("  " + std::to_string(distinct) + " distinct zone names");
  // The cast is reached only for a positive limit; a negative one would turn into a huge unsigned
  // number. With 12 distinct names and a limit of 10, ten are listed and the closing line says 2
  // more.
  const std::size_t listed = limit <= 0 ? distinct : std::min(distinct, static_cast<std::size_t>(limit));
  // Measured over the listed rows only, so a long name that is not shown does not widen the
  // column.
  std::size_t width = 0;
  for (std::size_t i = 0; i < listed; ++i) width = std::max(width, characters(counts[i].first));
  for (std::size_t i = 0; i < listed; ++i)
    out.line("    " + left(counts[i].first, width) + "  " + right(std::to_string(counts[i].second), 5));
  if (limit > 0 && static_cast<std::size_t>(limit) < distinct)
    out.line("    ... and " + std::to_string(distinct - static_cast<std::size_t>(limit)) +
             " more (--zone-names 0 for all)");
  out.line("  example zones (number | name):");
  for (std::size_t i = 0; i < zones.size() && i < 5; ++i) {
    // Stripping only decides whether the field is blank; the text printed is the unstripped one.
    const std::string number = archicad::stripped(zones[i].number()).empty() ? "(no number)" : zones[i].number();
    const std::string name = archicad::stripped(zones[i].name()).empty() ? "(unnamed)" : zones[i].name();
    out.line("    " + number + " | " + name);
  }
}

void report_properties(archicad::ArchicadConnection& connection) {
  Printer& out = printer();
  const std::vector<archicad::PropertyDetail> properties = archicad::all_properties(connection);
  // Enumeration values are requested only for custom properties whose collection type contains
  // "Enumeration".
  std::vector<std::string> enumerated;
  for (const auto& p : properties)
    if (p.collection_type().find("Enumeration") != std::string::npos && p.kind() == "Custom")
      enumerated.push_back(p.identifier());
  std::map<std::string, std::vector<std::string>> values;
  // With nothing to ask for, no request is sent. If the request fails, `values` stays empty and
  // the properties are still listed, just without their "accepts:" part.
  if (!enumerated.empty()) {
    try {
      values = archicad::enum_values(connection, enumerated);
    } catch (const archicad::ArchicadError& e) {
      out.warning(std::string("  (could not read enumeration values: ") + e.what() + ")");
    }
  }
  // Holds pointers into `properties`, which must stay alive and unchanged until the printing is
  // done. The map also puts the groups in name order.
  std::map<std::string, std::vector<const archicad::PropertyDetail*>> by_group;
  std::size_t writable = 0;
  for (const auto& p : properties) {
    by_group[p.group()].push_back(&p);
    writable += p.writable() ? 1 : 0;
  }
  out.line("  " + std::to_string(properties.size()) + " properties in " + std::to_string(by_group.size()) +
           " groups, " + std::to_string(writable) + " writable");
  for (auto& [group, members] : by_group) {
    out.heading("    " + group);
    // Stable, so properties of the same name within a group keep the order in which they were
    // read.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto* a, const auto* b) { return a->name() < b->name(); });
    for (const auto* p : members) {
      std::string text = "      " + p->describe();
      const auto found = values.find(p->identifier());
      if (found != values.end() && !found->second.empty()) text += "  accepts: " + core::join(found->second, " / ");
      out.line(text);
    }
  }
}

}  // namespace quembra::cli::commands
