/*
 * Reads room labels from placed library objects and assigns them to zones by plan geometry. Codes
 * are brought to one upper-case form on entry, so later comparisons can be exact. For each label,
 * match_rooms considers only zones of the same storey, picks the nearest outline and accepts it
 * within a tolerance. Tallies of the codes then feed the summaries: what was placed, what was not,
 * and which codes repeat where they should be unique.
 */
#include "archicad/room_labels.hpp"

#include <algorithm>
#include <cmath>

#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::archicad {

namespace {

// Only the letters a to z are raised, so "bed" becomes "BED" while accented letters stay as they
// are.
std::string code_form(std::string_view code) {
  std::string out = stripped(code);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Compares exactly, so the code must already have been through code_form.
bool in_vocabulary(std::string_view code) {
  return std::any_of(std::begin(ROOM_VOCABULARY), std::end(ROOM_VOCABULARY),
                     [&](const RoomCode& r) { return r.code == code; });
}

bool unique_code(std::string_view code) {
  return std::find(std::begin(UNIQUE_ROOM_CODES), std::end(UNIQUE_ROOM_CODES), code) != std::end(UNIQUE_ROOM_CODES);
}

std::vector<std::string> codes_of(const std::vector<RoomLabel>& labels) {
  std::vector<std::string> out;
  for (const RoomLabel& l : labels) out.push_back(l.code());
  return out;
}

// Projects the point onto the line and clamps the position to the segment, so beyond an end the
// distance is to that end. For p (5,3), a (0,0), b (4,0): t = 20/16 = 1.25 is clamped to 1, and
// the distance is hypot(1,3), about 3.16.
double distance_to_segment(PlanPoint p, PlanPoint a, PlanPoint b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double length2 = dx * dx + dy * dy;
  // Two equal corners give a segment of zero length; without this case t would be 0/0.
  if (length2 == 0.0) return std::hypot(p[0] - a[0], p[1] - a[1]);
  const double t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2, 0.0, 1.0);
  return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

}  // namespace

// Built on the first call and kept. A kind counts when it contains "living" anywhere, so a
// combined kind is included too.
const std::vector<std::string>& LIVING_ROOM_CODES() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> out;
    for (const RoomCode& r : ROOM_VOCABULARY)
      if (r.kind.find("living") != std::string_view::npos) out.emplace_back(r.code);
    return out;
  }();
  return codes;
}

RoomLabel::RoomLabel(std::string guid, std::string_view code, double x, double y, std::optional<long long> storey_index,
                     double width_m, double depth_m, double angle)
    : guid_(std::move(guid)),
      code_(code_form(code)),
      x_(x),
      y_(y),
      storey_index_(storey_index),
      width_m_(width_m),
      depth_m_(depth_m),
      angle_(angle) {}

// Turns a width by depth rectangle about its first corner, the label's origin, by an angle in
// radians. With origin (1,2), width 3, depth 4 and a quarter turn, the corner (3,0) lands on (1,5)
// and (3,4) on (-3,5).
std::vector<PlanPoint> RoomLabel::footprint() const {
  // The negated tests also catch NaN, which a plain "<= 0" would let through.
  if (!(width_m_ > 0.0) || !(depth_m_ > 0.0)) return {};
  const double c = std::cos(angle_), s = std::sin(angle_);
  std::vector<PlanPoint> out;
  for (const auto& [u, v] :
       std::vector<std::pair<double, double>>{{0, 0}, {width_m_, 0}, {width_m_, depth_m_}, {0, depth_m_}})
    out.push_back({x_ + u * c - v * s, y_ + u * s + v * c});
  return out;
}

// Codes are collected in order of first appearance, and the stable sort keeps that order among
// equal counts, so the same labels give the same text. BATH, BED, BED gives BED 2, BATH 1.
Tally tally(const std::vector<std::string>& codes) {
  Tally out;
  for (const std::string& code : codes) {
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == code; });
    if (it == out.end()) out.emplace_back(code, 1);
    else ++it->second;
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// The limit counts distinct codes, not labels; codes beyond it are dropped without a mark.
std::string tally_text(const Tally& t, std::size_t limit) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < t.size() && i < limit; ++i)
    parts.push_back(t[i].first + " x" + std::to_string(t[i].second));
  return core::join(parts, ", ");
}

std::size_t RoomMatch::matched() const {
  std::size_t n = 0;
  for (const auto& [guid, labels] : by_zone_) n += labels.size();
  return n;
}

Tally RoomMatch::codes() const {
  std::vector<std::string> all;
  for (const auto& [guid, labels] : by_zone_)
    for (const RoomLabel& l : labels) all.push_back(l.code());
  return tally(all);
}

Tally RoomMatch::unplaced_codes() const { return tally(codes_of(unplaced_)); }

// A code is listed only if no zone at all received it; one unplaced label of a code that was
// placed elsewhere does not count. The most frequent come first, following the tally.
std::vector<std::string> RoomMatch::missing_kinds() const {
  const Tally have = codes();
  std::vector<std::string> out;
  for (const auto& [code, count] : unplaced_codes())
    if (std::none_of(have.begin(), have.end(), [&](const auto& e) { return e.first == code; })) out.push_back(code);
  return out;
}

// The extra codes go through code_form as well, so callers may give them in any letter case.
bool is_living_room(std::string_view code, const std::vector<std::string>& extra) {
  const std::string c = code_form(code);
  const auto& living = LIVING_ROOM_CODES();
  return std::find(living.begin(), living.end(), c) != living.end() ||
         std::any_of(extra.begin(), extra.end(), [&](const std::string& e) { return code_form(e) == c; });
}

std::vector<std::string> unknown_codes(const std::vector<RoomLabel>& labels) {
  std::vector<std::string> out;
  for (const auto& [code, count] : tally(codes_of(labels)))
    if (!in_vocabulary(code)) out.push_back(code);
  return out;
}

// The part matches as a case-folded substring of the library part's name. An object lacking the
// parameter yields an empty code and is skipped like a blank one.
std::vector<RoomLabel> room_labels(const std::vector<LibraryObject>& objects, std::string_view part,
                                   std::string_view parameter) {
  const std::string wanted = ingest::case_fold(part);
  std::vector<RoomLabel> out;
  for (const LibraryObject& o : objects) {
    if (ingest::case_fold(o.library_part()).find(wanted) == std::string::npos) continue;
    const std::string code = code_form(o.parameter(parameter).value_or(""));
    if (code.empty()) continue;
    out.emplace_back(o.guid(), code, o.origin()[0], o.origin()[1], o.storey_index(), o.dimensions()[0],
                     o.dimensions()[1], o.angle());
  }
  return out;
}

// Shoelace sum over the edges, with j trailing i so that the first edge closes the ring. The
// absolute value makes the corner direction irrelevant: a 4 by 3 rectangle sums to 24 either way
// round, giving 12.
double polygon_area(const std::vector<PlanPoint>& corners) {
  if (corners.size() < 3) return 0.0;
  double twice = 0.0;
  for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++)
    twice += corners[j][0] * corners[i][1] - corners[i][0] * corners[j][1];
  return std::abs(twice) / 2.0;
}

// Counts the edges crossed by a ray to the right; an odd number means inside. A point exactly on
// an edge may fall either way, which distance_to_polygon makes up for by measuring to the edges.
bool point_in_polygon(PlanPoint point, const std::vector<PlanPoint>& corners) {
  if (corners.size() < 3) return false;
  const double x = point[0], y = point[1];
  bool inside = false;
  for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
    const PlanPoint& c = corners[i];
    const PlanPoint& p = corners[j];
    // Using ">" at both ends counts a corner shared by two edges consistently, and it leaves out
    // horizontal edges, whose crossing would divide by zero.
    if ((c[1] > y) != (p[1] > y) && p[1] != c[1]) {
      const double crossing = c[0] + (y - c[1]) / (p[1] - c[1]) * (p[0] - c[0]);
      if (x < crossing) inside = !inside;
    }
  }
  return inside;
}

double distance_to_polygon(PlanPoint point, const std::vector<PlanPoint>& corners) {
  // Infinity makes a degenerate outline lose to any real one and fail a finite tolerance.
  if (corners.size() < 3) return std::numeric_limits<double>::infinity();
  if (point_in_polygon(point, corners)) return 0.0;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++)
    best = std::min(best, distance_to_segment(point, corners[j], corners[i]));
  return best;
}

// Labels are handled in the order given, and each ends up either in one zone or in the unplaced
// list.
RoomMatch match_rooms(const std::vector<ArchicadZone>& zones, const std::vector<RoomLabel>& labels,
                      double tolerance_m) {
  // Zones without a storey share the empty key, so labels without a storey are compared with them
  // alone.
  std::map<std::optional<long long>, std::vector<std::size_t>> by_storey;
  std::map<std::string, std::optional<long long>> storey_of;
  std::vector<double> areas;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    by_storey[zones[i].storey_index()].push_back(i);
    storey_of[zones[i].guid()] = zones[i].storey_index();
    areas.push_back(polygon_area(zones[i].outline()));
  }
  RoomMatch::ByZone by_zone;
  std::vector<RoomLabel> unplaced, missed, inside_several;
  std::vector<std::pair<RoomLabel, double>> reached_for;
  for (const RoomLabel& label : labels) {
    const auto group = by_storey.find(label.storey_index());
    if (group == by_storey.end()) {
      unplaced.push_back(label);
      continue;
    }
    std::size_t home = group->second.front();
    double home_distance = std::numeric_limits<double>::infinity(), home_area = 0.0;
    int containing = 0;
    bool first = true;
    for (std::size_t z : group->second) {
      const double d = distance_to_polygon(label.point(), zones[z].outline());
      if (d == 0.0) ++containing;
      // The nearest zone wins, and equal distances go to the smaller area: a label inside both a
      // 60 m² zone and a 12 m² zone nested in it goes to the 12 m² one. If the areas are equal
      // too, the earlier zone stays.
      if (first || d < home_distance || (d == home_distance && areas[z] < home_area)) {
        home = z;
        home_distance = d;
        home_area = areas[z];
        first = false;
      }
    }
    // The limit is inclusive, and the negated form also sends a NaN distance to the unplaced
    // labels.
    if (!(home_distance <= tolerance_m)) {
      unplaced.push_back(label);
      continue;
    }
    // Placements open to doubt are kept as well as listed: those reached from outside with their
    // distance, and those that several zones contain.
    if (home_distance > 0.0) reached_for.emplace_back(label, home_distance);
    else if (containing > 1) inside_several.push_back(label);
    // A linear search keeps the zones in the order in which they received their first label.
    auto it = std::find_if(by_zone.begin(), by_zone.end(),
                           [&](const auto& e) { return e.first == zones[home].guid(); });
    if (it == by_zone.end()) by_zone.emplace_back(zones[home].guid(), std::vector<RoomLabel>{label});
    else it->second.push_back(label);
  }
  // Zones without a storey make a storey of their own: a label there that reached none is missed too.
  for (const RoomLabel& l : unplaced)
    if (by_storey.count(l.storey_index())) missed.push_back(l);
  std::vector<std::string> without;
  for (const ArchicadZone& z : zones)
    if (std::none_of(by_zone.begin(), by_zone.end(), [&](const auto& e) { return e.first == z.guid(); }))
      without.push_back(z.guid());
  std::vector<Duplicate> duplicated;
  for (const auto& [guid, held] : by_zone)
    for (const auto& [code, count] : tally(codes_of(held)))
      if (count > 1 && unique_code(code)) duplicated.push_back({guid, code, count});
  return RoomMatch(std::move(by_zone), std::move(unplaced), std::move(without), std::move(missed),
                   std::move(duplicated), std::move(inside_several), std::move(reached_for), tolerance_m,
                   std::move(storey_of));
}

}  // namespace quembra::archicad
