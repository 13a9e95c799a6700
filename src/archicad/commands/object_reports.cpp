// The living-room, library-object and one-parameter report pieces.
#include <algorithm>
#include <map>

#include "archicad/commands/project_reports.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::cli::commands {

namespace {

// GDL parameters of more objects than this are not read in one go.
constexpr std::size_t PARAMETER_LIMIT = 2000;

std::string storey_text(const std::optional<long long>& storey) { return storey ? std::to_string(*storey) : "None"; }

// Takes the values by copy so that sorting leaves the caller's list in order. The list must not be
// empty. With an even count it picks the upper of the two middle values, not their mean: 1, 2, 3,
// 4 gives 3.
template <class T>
T at_half(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

std::vector<std::pair<std::string, int>> part_counts(const std::vector<archicad::LibraryObject>& objects) {
  std::vector<std::string> parts;
  // Parts without a name share one label, so they are counted together under readable text instead
  // of a blank.
  for (const auto& o : objects) parts.push_back(o.library_part().empty() ? "(unnamed part)" : o.library_part());
  return archicad::tally(parts);
}

void report_living_rooms(const archicad::RoomMatch& match, const std::vector<archicad::RoomLabel>& labels,
                         const std::vector<std::string>& living) {
  Printer& out = printer();
  out.line("");
  // Without this stop the lines below would report that no apartment has a living room and point
  // at the room codes, when in fact no label reached an apartment.
  if (match.matched() == 0) {
    out.line(
        "  Nothing matched, so no per-room assessment is possible from these labels. Either the apartments are on "
        "a different layer, or every label belongs to a hotlink master rather than a placed unit.",
        {.colour = Colour::red});
    return;
  }
  const std::vector<std::string> unknown = archicad::unknown_codes(labels);
  if (!unknown.empty()) {
    const std::vector<std::string> shown(
        unknown.begin(), unknown.begin() + static_cast<long>(std::min<std::size_t>(12, unknown.size())));
    out.warning("  room codes not in the built-in vocabulary: " + core::join(shown, ", ") +
                ". If any of those is a living room, pass it with --living.");
  }
  // Counts apartments and not rooms: any_of is satisfied by the first living room, so an apartment
  // with two still adds one.
  std::size_t with_living = 0;
  for (const auto& [guid, rooms] : match.by_zone())
    if (std::any_of(rooms.begin(), rooms.end(),
                    [&](const auto& r) { return archicad::is_living_room(r.code(), living); }))
      ++with_living;
  // Apartments without any room belong to the total. Eight with a living room, one with other
  // rooms only and one with no rooms give "8 of 10" in red.
  const std::size_t total = match.by_zone().size() + match.zones_without_rooms().size();
  std::vector<std::string> built_in = archicad::LIVING_ROOM_CODES(), extra;
  std::sort(built_in.begin(), built_in.end());
  // Each extra code goes through a temporary RoomLabel, so it is printed in the form that labels
  // themselves report. Built-in and extra codes are sorted separately, which keeps the user's own
  // at the end.
  for (const std::string& code : living) extra.push_back(archicad::RoomLabel("", code, 0, 0).code());
  std::sort(extra.begin(), extra.end());
  built_in.insert(built_in.end(), extra.begin(), extra.end());
  out.line("  " + std::to_string(with_living) + " of " + std::to_string(total) + " apartments contain a living room (" +
               core::join(built_in, ", ") + ")",
           {.colour = with_living == total ? Colour::green : Colour::red, .bold = true});
  if (with_living < total) {
    out.warning(
        "  The rest cannot be assessed against ADG 4A-1, which is about living rooms. If a living room here is "
        "coded something the list above does not name, pass it with --living.");
  }
}

// Needs at least one hit, because the height figures dereference min_element and max_element.
// archicad-objects exits beforehand when nothing matches.
void report_objects(archicad::ArchicadConnection& connection, const std::vector<archicad::LibraryObject>& hits,
                    const archicad::LayerNames& layers, long long sample, const std::optional<std::string>& parameter) {
  Printer& out = printer();
  out.line("");
  out.heading(std::to_string(hits.size()) + " matching objects");
  std::vector<std::string> layer_names, storeys;
  std::vector<double> heights;
  for (const auto& o : hits) {
    const auto& index = o.layer_index();
    // An object without a layer index skips the lookup. The two gaps stay distinct in the tally:
    // "(none)" means no index, "(unknown)" an index that the layer table does not hold.
    const auto name = index ? layers.find(*index) : layers.end();
    layer_names.push_back(!index ? "(none)" : name == layers.end() ? "(unknown)" : name->second);
    storeys.push_back(storey_text(o.storey_index()));
    heights.push_back(o.origin()[2]);
  }
  const archicad::Tally by_layer = archicad::tally(layer_names);
  for (std::size_t i = 0; i < by_layer.size() && i < 6; ++i)
    out.line("    " + right(std::to_string(by_layer[i].second), 5) + "  on layer " + core::quoted(by_layer[i].first));
  const double low = *std::min_element(heights.begin(), heights.end());
  const double high = *std::max_element(heights.begin(), heights.end());
  out.line("    placement height: min " + core::fixed(low, 2) + " m, median " + core::fixed(at_half(heights), 2) +
           " m, max " + core::fixed(high, 2) + " m");
  // Heights from -1 m to 29.5 m spread over 30.5 m and bring up the warning; a spread of exactly
  // 30 m does not.
  if (high - low > 30.0) {
    out.warning(
        "    that spread is wide enough to include hotlink masters parked above the building. Those are not "
        "placed rooms.");
  }
  const archicad::Tally by_storey = archicad::tally(storeys);
  out.line("    on " + std::to_string(by_storey.size()) + " storeys: " + archicad::tally_text(by_storey, 8) +
           (by_storey.size() > 8 ? " ..." : ""));
  if (parameter) report_parameter(connection, hits, *parameter);
  // The sign is tested before the cast, since a negative sample would become a huge size_t. Zero
  // or less opens nothing, and a sample of 8 with 5 hits opens 5.
  const std::size_t n = std::min<std::size_t>(hits.size(), sample > 0 ? static_cast<std::size_t>(sample) : 0);
  if (n == 0) return;
  // Only the sampled objects are handed over, so the size of this read follows --sample and not
  // the number of hits.
  const auto opened = archicad::gdl_parameters(
      connection, std::vector<archicad::LibraryObject>(hits.begin(), hits.begin() + static_cast<long>(n)));
  for (const auto& o : opened) {
    out.line("");
    out.heading("  " + o.library_part() + "  at " + core::real_tuple(o.origin()));
    out.line("    storey " + storey_text(o.storey_index()) + ", layer " +
             core::quoted(archicad::layer_of(o.layer_index(), layers)));
    if (o.parameters().empty()) {
      out.warning("    no GDL parameters reported");
      continue;
    }
    std::size_t text = 0;
    for (const auto& [name, value] : o.parameters()) {
      if (archicad::stripped(value).empty() || looks_numeric(value)) continue;
      // The counter rises for each text value while printing stops at 25, so 40 text values show
      // 25 rows and the closing line still says 40.
      if (text++ < 25) out.line("    " + left(name, 24) + " " + value);
    }
    out.line("    (" + std::to_string(o.parameters().size()) + " parameters, " + std::to_string(text) +
             " of them text)");
  }
}

void report_parameter(archicad::ArchicadConnection& connection, const std::vector<archicad::LibraryObject>& hits,
                      const std::string& name) {
  Printer& out = printer();
  if (hits.size() > PARAMETER_LIMIT) {
    out.warning("  reading " + core::quoted(name) + " for the first " + std::to_string(PARAMETER_LIMIT) + " of " +
                std::to_string(hits.size()) + " objects");
  }
  // Keeps the order of the hits and takes at most the limit: with 2500 hits the last 500 are not
  // read and play no part in the figures below.
  const std::vector<archicad::LibraryObject> first(
      hits.begin(), hits.begin() + static_cast<long>(std::min(hits.size(), PARAMETER_LIMIT)));
  const auto read = archicad::gdl_parameters(connection, first);
  std::vector<std::string> values;
  // One entry for each object with a value, so its size is also the number of carriers. An object
  // without a storey still adds an entry, which is why the elements are optional.
  std::vector<std::optional<long long>> carrying;
  for (const auto& o : read) {
    // A parameter the object lacks and one holding only blanks both end up as empty text, so they
    // share the "(empty)" row and are not counted as carrying a value.
    const std::string value = archicad::stripped(o.parameter(name).value_or(""));
    values.push_back(value.empty() ? "(empty)" : value);
    if (!value.empty()) carrying.push_back(o.storey_index());
  }
  const archicad::Tally by_value = archicad::tally(values);
  out.line("");
  out.heading(core::quoted(name) + ": " + std::to_string(carrying.size()) + " of " + std::to_string(read.size()) +
              " carry a value");
  for (std::size_t i = 0; i < by_value.size() && i < 25; ++i)
    out.line("    " + right(std::to_string(by_value[i].second), 5) + "  " + by_value[i].first);
  if (by_value.size() > 25) out.line("    ... and " + std::to_string(by_value.size() - 25) + " more distinct values");
  if (carrying.empty()) {
    out.warning("  Nothing carries " + core::quoted(name) +
                ". Either the parameter is named differently on this library part, or these are placeholders.");
    return;
  }
  // Ascending, a missing storey last.
  std::map<std::pair<bool, long long>, int> per_storey;
  // The first half of the key is false for a known storey, and false sorts before true. Storeys 2,
  // -1 and a missing one come out as -1, 2, None, and the missing one stays apart from a real
  // storey 0.
  for (const auto& s : carrying) ++per_storey[{!s.has_value(), s.value_or(0)}];
  out.line("  those " + std::to_string(carrying.size()) + " sit on " + std::to_string(per_storey.size()) + " storeys:");
  for (const auto& [key, count] : per_storey)
    out.line("    " + right(std::to_string(count), 5) + "  storey " +
             (key.first ? std::string("None") : std::to_string(key.second)));
}

}  // namespace quembra::cli::commands
