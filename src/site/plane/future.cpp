/*
 * Works out how tall and how wide a building each lot could carry, and reports the result. The
 * batch function sorts out lots that do not qualify, gathers each remaining lot's neighbours and
 * hands both to the single-lot function. That one marks the street edges, stacks set-back tiers up
 * to the height control, then takes storeys off the top until the floor space ratio is met. Edge
 * flags and setbacks are matched to ring edges by index, so the ring must not be reordered between
 * those steps.
 */
#include "site/plane/future.hpp"

#include <cmath>
#include <limits>

#include "core/edges.hpp"
#include "core/text.hpp"
#include "site/plane/edges.hpp"

namespace quembra::site {
namespace {

// Boxes within this of each other make two lots neighbours.
constexpr double NEIGHBOUR_GAP_M = 1.0;

struct Box {
  double xmin, ymin, xmax, ymax;
};

// Reads the first point unconditionally, so the ring must not be empty.
Box box_of(const Ring& ring) {
  Box b{ring[0][0], ring[0][1], ring[0][0], ring[0][1]};
  for (const Point2& p : ring) {
    b.xmin = std::min(b.xmin, p[0]);
    b.ymin = std::min(b.ymin, p[1]);
    b.xmax = std::max(b.xmax, p[0]);
    b.ymax = std::max(b.ymax, p[1]);
  }
  return b;
}

// Both boxes are grown by the gap, so two boxes up to 2 m apart on an axis still pass.
bool near(const Box& a, const Box& b) {
  const double g = NEIGHBOUR_GAP_M;
  return a.xmin - g <= b.xmax + g && b.xmin - g <= a.xmax + g && a.ymin - g <= b.ymax + g && b.ymin - g <= a.ymax + g;
}

// Each ring counts as a separate piece, whichever way it winds; none is subtracted as a hole.
double rings_area(const std::vector<Ring>& rings) {
  double sum = 0.0;
  for (const Ring& ring : rings) sum += std::abs(core::signed_area(ring));
  return sum;
}

bool has_height(const Lot& lot) { return lot.height_m() && *lot.height_m() > 0.0; }

// A ratio of zero means no ratio; taken literally it would cut the envelope to a single storey.
bool has_ratio(const Lot& lot) { return lot.fsr() && *lot.fsr() != 0.0; }

// Builds tiers from the ground up, each inset afresh from the whole lot. At 3.1 m a storey, a
// height of 40.3 m gives tiers of 0 to 12.4, 12.4 to 24.8 and 24.8 to 40.3 m, with side setbacks
// of 6, 9 and 12 m.
std::vector<Tier> stepped(const Ring& ring, const std::vector<bool>& street, double height, double front,
                          double storey) {
  std::vector<Tier> tiers;
  double bottom = 0.0;
  for (const SeparationBand& band : ADG_SEPARATION) {
    // Stops a building of exactly four or eight storeys from getting an empty tier on top.
    if (!(bottom < height)) break;
    // Bands end on whole storeys: 12.4 and 24.8 m at 3.1 m, not the table's 12 and 25.
    const double top = band.storeys_to() ? std::min(*band.storeys_to() * storey, height) : height;
    std::vector<double> setbacks(street.size());
    // Street edges keep the front setback at every level; only the shared edges step back with the
    // band.
    for (std::size_t k = 0; k < street.size(); ++k) setbacks[k] = street[k] ? front : band.boundary_m();
    std::vector<Ring> rings;
    for (Ring& r : inset(ring, setbacks)) {
      if (std::abs(core::signed_area(r)) >= LEAST_TIER_M2) rings.push_back(std::move(r));
    }
    // Stops rather than skips: a higher tier would have nothing beneath it.
    if (rings.empty()) break;
    tiers.emplace_back(std::move(rings), bottom, top, band.boundary_m());
    bottom = top;
  }
  return tiers;
}

// Storey n stands on the first tier holding its floor, n x the storey height.
double gfa(const std::vector<Tier>& tiers, int storeys, double storey) {
  double sum = 0.0;
  for (int n = 0; n < storeys; ++n) {
    const double floor = n * storey;
    for (const Tier& tier : tiers) {
      // The top is exclusive, so the fifth storey, with its floor at 12.4 m, takes the area of the
      // tier that starts there and not the larger one below.
      if (tier.bottom_m() <= floor && tier.top_m() > floor) {
        sum += tier.area_m2();
        break;
      }
    }
  }
  return sum;
}

std::vector<Tier> capped(const std::vector<Tier>& tiers, double height) {
  std::vector<Tier> out;
  for (const Tier& tier : tiers) {
    // Relies on tiers running lowest first; one that starts exactly at the height is dropped
    // rather than kept with no thickness.
    if (tier.bottom_m() >= height) break;
    out.push_back(tier.capped_at(height));
  }
  return out;
}

}  // namespace

double Lot::area_m2() const { return std::abs(ring_area(ring_)); }

double Tier::area_m2() const { return rings_area(rings_); }

const Ring& Envelope::footprint() const {
  // Static, so that the reference returned for an envelope without rings stays valid. Otherwise
  // the reference points into this envelope and must not outlive it.
  static const Ring none;
  if (tiers_.empty() || tiers_.front().rings().empty()) return none;
  const std::vector<Ring>& rings = tiers_.front().rings();
  const Ring* best = &rings.front();
  for (const Ring& ring : rings) {
    if (std::abs(core::signed_area(ring)) > std::abs(core::signed_area(*best))) best = &ring;
  }
  return *best;
}

std::string Envelope::caption() const {
  std::string out = "FUTURE " + std::to_string(storeys_) + " STOREY\n" + core::general(height_m_) + " m";
  if (has_ratio(lot_)) {
    out += "\nFSR " + core::general(*lot_.fsr()) + ":1";
    // The ratio is said to bind only if it cost at least one storey.
    if (binding_ == "fsr") out += " BINDS";
  }
  return out;
}

std::string FutureReport::describe() const {
  std::string out = "  future context: " + std::to_string(envelopes_.size());
  if (raised_) {
    out += " buildings raised to their height control";
  } else {
    // Matches the text set in envelope_of, which caption also tests; the three must change
    // together.
    const auto by_ratio = std::count_if(envelopes_.begin(), envelopes_.end(),
                                        [](const Envelope& e) { return e.binding() == "fsr"; });
    out += " envelopes, " + std::to_string(by_ratio) + " capped by the FSR";
  }
  const std::pair<int, const char*> reasons[] = {{on_site_, "on the site"},
                                                 {other_zones_, "zoned for houses or otherwise"},
                                                 {no_height_, "without a height control"},
                                                 {at_limit_, "already at or over their control"},
                                                 {too_small_, "too small to be a building"}};
  std::vector<std::string> left;
  for (const auto& [count, reason] : reasons) {
    if (count > 0) left.push_back(std::to_string(count) + " " + reason);
  }
  if (!left.empty()) out += "\n    left out: " + core::join(left, ", ");
  return out;
}

// For boundaries that do not cross, the least distance is reached at a vertex of one of them, so
// vertices are measured against edges both ways. One way alone would miss a corner facing the
// middle of a long edge. An empty ring gives infinity.
double ring_distance(const Ring& ring, const Ring& other) {
  double best = std::numeric_limits<double>::infinity();
  auto against = [&best](const Ring& points, const Ring& edges) {
    for (const Point2& p : points) {
      for (std::size_t k = 0; k < edges.size(); ++k) {
        best = std::min(best, segment_distance(p, edges[k], edges[(k + 1) % edges.size()]));
      }
    }
  };
  against(ring, other);
  against(other, ring);
  return best;
}

bool permitted(const std::optional<std::string>& zone, std::span<const std::string_view> zones) {
  if (!zone) return false;
  const std::string code = core::ascii_upper(core::trimmed(*zone));
  if (code.empty()) return false;
  // Both sides are upper-cased, so the case of the caller's zones does not matter; an empty entry
  // among them would match every code.
  return std::any_of(zones.begin(), zones.end(),
                     [&](std::string_view z) { return code.starts_with(core::ascii_upper(z)); });
}

std::optional<Envelope> envelope_of(const Lot& given, std::span<const Ring> neighbours, double front_setback_m,
                                    double storey_m) {
  if (!has_height(given) || given.ring().size() < 3) return std::nullopt;
  const Lot lot = given.with_ring(anticlockwise(given.ring()));
  // Checked again because dropping a closing point can leave a three-point ring with two.
  if (lot.ring().size() < 3) return std::nullopt;
  const std::vector<bool> street = street_edges(lot.ring(), neighbours);
  // 40.3 / 3.1 is 12.999999999999998 in doubles: rounded first, it keeps its 13th storey.
  int storeys = static_cast<int>(std::floor(core::round_to(*lot.height_m() / storey_m, 9)));
  if (storeys < 1) return std::nullopt;
  // The height passed on is whole storeys, not the control: 42 m at 3.1 m a storey allows 13, so
  // 40.3 m.
  const std::vector<Tier> tiers = stepped(lot.ring(), street, storeys * storey_m, front_setback_m, storey_m);
  if (tiers.empty()) return std::nullopt;
  // The tiers may stop short where an upper band does not fit: a top of 12.4 m leaves 4 storeys.
  // Rounding keeps a quotient just under a whole number from losing one.
  storeys = std::min(storeys, static_cast<int>(core::round_to(tiers.back().top_m() / storey_m, 0)));
  if (storeys < 1) return std::nullopt;
  // The ratio applies to the whole lot, not the set-back outline: 2:1 on 600 m2 allows 1200 m2.
  const std::optional<double> allowed = has_ratio(lot) ? std::optional<double>(*lot.fsr() * lot.area_m2())
                                                       : std::nullopt;
  std::string binding = "height";
  // With 1200 m2 allowed, four floors of 300 and two of 200 make 1600, then 1400, then 1200, which
  // is not over, so four storeys stay. The last storey is kept even if it exceeds the allowance.
  while (allowed && storeys > 1 && gfa(tiers, storeys, storey_m) > *allowed) {
    --storeys;
    binding = "fsr";
  }
  const double height = storeys * storey_m;
  const int facing = static_cast<int>(std::count(street.begin(), street.end(), true));
  return Envelope(lot, capped(tiers, height), storeys, height, gfa(tiers, storeys, storey_m), allowed, binding, facing);
}

// The tests run in a fixed order and a lot is counted under the first it fails, so reordering them
// changes the report. Lots with fewer than three points enter no count.
FutureReport envelopes(std::span<const Lot> lots, std::span<const Ring> site_rings, double reach_m,
                       double front_setback_m, double storey_m, std::span<const std::string_view> zones) {
  std::vector<Ring> site;
  for (const Ring& ring : site_rings) {
    if (ring.size() >= 3) site.push_back(anticlockwise(ring));
  }
  std::vector<Ring> rings;
  std::vector<Box> boxes;
  for (const Lot& lot : lots) {
    rings.push_back(anticlockwise(lot.ring()));
    // An unusable ring still gets a blank box, so that rings and boxes share the lots' index; the
    // size checks below keep that box from being read.
    boxes.push_back(rings.back().size() >= 3 ? box_of(rings.back()) : Box{});
  }
  std::vector<Envelope> found;
  int beyond_reach = 0, on_site = 0, other_zones = 0, no_height = 0, too_small = 0;
  for (std::size_t i = 0; i < lots.size(); ++i) {
    const Ring& ring = rings[i];
    if (ring.size() < 3) continue;
    const Point2 centre = ring_centroid(ring);
    // The centroid decides, so a lot that overlaps the site only at its edge is still treated as a
    // surrounding one.
    if (std::any_of(site.begin(), site.end(), [&](const Ring& s) { return point_in_ring(centre[0], centre[1], s); })) {
      ++on_site;
      continue;
    }
    // Without a site there is nothing to measure from, and the reach is not applied.
    if (!site.empty()) {
      double least = std::numeric_limits<double>::infinity();
      for (const Ring& s : site) least = std::min(least, ring_distance(ring, s));
      if (least > reach_m) {
        ++beyond_reach;
        continue;
      }
    }
    if (!permitted(lots[i].zone(), zones)) {
      ++other_zones;
      continue;
    }
    if (!has_height(lots[i])) {
      ++no_height;
      continue;
    }
    std::vector<Ring> neighbours;
    for (std::size_t k = 0; k < lots.size(); ++k) {
      // Neighbours are taken from all the lots, even those on the site or in other zones: leaving
      // one out would make the edge shared with it look like a street.
      if (k != i && rings[k].size() >= 3 && near(boxes[i], boxes[k])) neighbours.push_back(rings[k]);
    }
    std::optional<Envelope> envelope = envelope_of(lots[i].with_ring(ring), neighbours, front_setback_m, storey_m);
    if (envelope) {
      found.push_back(std::move(*envelope));
    } else {
      // Also counts lots whose height control is less than one storey.
      ++too_small;
    }
  }
  return FutureReport(std::move(found), beyond_reach, on_site, other_zones, no_height, too_small);
}

}  // namespace quembra::site
