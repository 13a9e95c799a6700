// The room match's report.
#include <algorithm>

#include "archicad/room_labels.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

// The element at index n / 2, rounded down, of the sorted values.
template <class T>
T median(std::vector<T> values) {
  // Works on its own copy, so the caller's order stays as it was. An even count is not averaged:
  // {1, 2, 3, 4} gives index 2, the value 3, which keeps room counts whole. The values must not be
  // empty, since index 0 would then be read past the end.
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

using Lines = std::vector<std::string>;

// How many matched rooms carry a size, the largest of them, and those without.
void add_sizes(const RoomMatch& match, Lines& lines) {
  lines.push_back("  rooms found: " + tally_text(match.codes(), 12));
  // Points into the labels that the match owns; by_zone() hands out a reference, so the pointer
  // stays good after the loops. It is null until a label with a size turns up.
  const RoomLabel* largest = nullptr;
  std::size_t sized = 0, unsized = 0;
  for (const auto& [guid, labels] : match.by_zone()) {
    for (const RoomLabel& l : labels) {
      // Area is width times depth, so a label with a zero in either one counts as unsized.
      if (l.area_m2() != 0.0) {
        ++sized;
        if (!largest || l.area_m2() > largest->area_m2()) largest = &l;
      } else {
        ++unsized;
      }
    }
  }
  if (largest) {
    lines.push_back("  " + std::to_string(sized) + " rooms carry a size, " + largest->code() + " the largest at " +
                    core::fixed(largest->width_m(), 1) + " x " + core::fixed(largest->depth_m(), 1) + " m (" +
                    core::fixed(largest->area_m2(), 1) + " m2) -- check that against a plan");
  }
  if (unsized > 0) {
    lines.push_back("  " + std::to_string(unsized) + " rooms report no size, so their floor cannot be sampled");
  }
}

// The labels matched from outside their zone, how far, and the rooms per apartment.
void add_reached(const RoomMatch& match, Lines& lines) {
  // The caller makes sure reached_for has entries: the minimum, maximum and median below are taken
  // without a check for an empty list.
  std::vector<std::string> reached_codes;
  std::vector<double> distances;
  for (const auto& [label, distance] : match.reached_for()) {
    reached_codes.push_back(label.code());
    distances.push_back(distance);
  }
  lines.push_back("  " + std::to_string(match.reached_for().size()) +
                  " of those sat outside their apartment and were matched within the " +
                  core::general(match.tolerance_m()) + " m tolerance: " + tally_text(tally(reached_codes), 8));
  lines.push_back("    by " + core::fixed(*std::min_element(distances.begin(), distances.end()), 2) + " m to " +
                  core::fixed(*std::max_element(distances.begin(), distances.end()), 2) + " m, median " +
                  core::fixed(median(distances), 2) + " m");
  // Counts come from by_zone alone, so apartments listed in zones_without_rooms do not pull the
  // minimum down to zero. front() and back() need at least one zone with labels.
  std::vector<std::size_t> counts;
  for (const auto& [guid, labels] : match.by_zone()) counts.push_back(labels.size());
  std::sort(counts.begin(), counts.end());
  lines.push_back("  rooms per apartment: min " + std::to_string(counts.front()) + ", median " +
                  std::to_string(median(counts)) + ", max " + std::to_string(counts.back()));
}

// The labels in no apartment, and the room codes found only among them.
void add_unplaced(const RoomMatch& match, Lines& lines) {
  lines.push_back("  " + std::to_string(match.unplaced().size()) +
                  " labels fell inside no apartment on their own storey. Hotlink masters sit at the same X and Y as "
                  "the units they came from, so this is where they land -- and where they must land, or every "
                  "apartment would count its rooms twice.");
  const std::vector<std::string> missing = match.missing_kinds();
  if (missing.empty()) return;
  Tally shown;
  // Filters the unplaced tally instead of counting afresh, which keeps its counts and its
  // most-first order. With unplaced codes B1 x9, WC x4, ST x2 and matched labels holding B1, the
  // line shows WC x4, ST x2.
  for (const auto& entry : match.unplaced_codes())
    if (std::find(missing.begin(), missing.end(), entry.first) != missing.end()) shown.push_back(entry);
  lines.push_back("  but " + std::to_string(missing.size()) +
                  " room codes appear ONLY among those: " + tally_text(shown, 10) +
                  ". A code the project has and no apartment contains means the join is missing a whole category "
                  "of room, not just the masters.");
}

// The zones holding several of a room that should be unique, on their storeys.
void add_duplicated(const RoomMatch& match, Lines& lines) {
  // Sorted on a copy because the match is const; the stable sort leaves equal counts in the order
  // the match gave them.
  std::vector<Duplicate> by_count = match.duplicated();
  std::stable_sort(by_count.begin(), by_count.end(),
                   [](const Duplicate& a, const Duplicate& b) { return a.count > b.count; });
  // A vector searched by GUID keeps zones in the order of their largest duplicate, which a map
  // would lose. From (z1, K, 2), (z2, L, 4), (z1, B, 3) the sort puts L first, so z2 leads with "L
  // x4" and z1 follows with "B x3, K x2".
  std::vector<std::pair<std::string, Tally>> zones_in_order;
  for (const Duplicate& d : by_count) {
    auto it = std::find_if(zones_in_order.begin(), zones_in_order.end(),
                           [&](const auto& e) { return e.first == d.zone_guid; });
    if (it == zones_in_order.end()) zones_in_order.push_back({d.zone_guid, {{d.code, d.count}}});
    else it->second.emplace_back(d.code, d.count);
  }
  lines.push_back("  " + std::to_string(zones_in_order.size()) +
                  " apartments hold more than one of a room that should be unique. A flat has one living room and "
                  "one kitchen, so those zones cover more than one dwelling -- the outline spans several flats, or "
                  "some flats have no zone and their labels fall to a neighbour:");
  for (std::size_t i = 0; i < zones_in_order.size() && i < 6; ++i) {
    // A zone absent from storey_of and a zone stored without a storey both read "storey unknown".
    const auto storey = match.storey_of().find(zones_in_order[i].first);
    const std::string place = storey != match.storey_of().end() && storey->second
                                  ? "storey " + std::to_string(*storey->second)
                                  : "storey unknown";
    lines.push_back("    " + place + ": " + tally_text(zones_in_order[i].second, 6));
  }
}

}  // namespace

// The order of the sections carries meaning: add_reached and the live-storey line say "of those"
// and "of them" about counts printed before them. The guards also protect the sections, as
// add_reached could not take a minimum of nothing.
std::string RoomMatch::describe() const {
  Lines lines;
  // The total is the sum of zones with labels and zones without, which holds as long as no zone is
  // in both lists: 18 and 2 read "into 18 of 20 apartments".
  const std::size_t placed = by_zone_.size();
  lines.push_back("matched " + std::to_string(matched()) + " room labels into " + std::to_string(placed) + " of " +
                  std::to_string(placed + zones_without_rooms_.size()) + " apartments");
  if (placed > 0) add_sizes(*this, lines);
  if (!reached_for_.empty()) add_reached(*this, lines);
  if (!unplaced_.empty()) add_unplaced(*this, lines);
  if (!missed_on_live_storeys_.empty()) {
    std::vector<std::string> missed_codes;
    for (const RoomLabel& l : missed_on_live_storeys_) missed_codes.push_back(l.code());
    lines.push_back("  " + std::to_string(missed_on_live_storeys_.size()) +
                    " of them sit on storeys that DO carry apartments: " + tally_text(tally(missed_codes), 10) +
                    ". Those are not masters -- they are placed rooms falling outside every zone outline, so they are "
                    "missing from the assessment rather than correctly excluded from it.");
  }
  if (!zones_without_rooms_.empty()) {
    lines.push_back("  " + std::to_string(zones_without_rooms_.size()) +
                    " apartments contain no room label, so nothing can say which part of them is the living room");
  }
  if (!inside_several_.empty()) {
    lines.push_back("  " + std::to_string(inside_several_.size()) +
                    " labels fell inside more than one apartment at once and went to the smallest containing one. "
                    "Overlapping zones mean the layer holds two kinds -- unit zones and something larger over them -- "
                    "and a run reading both measures some apartments twice.");
  }
  if (!duplicated_.empty()) add_duplicated(*this, lines);
  return core::join(lines, "\n");
}

}  // namespace quembra::archicad
