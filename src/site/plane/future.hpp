// What the planning controls would permit on the land around a site, in project
// metres: the guide's separation bands, lot envelopes set back from their
// boundaries, stepped on storey lines and trimmed by the floor space ratio. Each
// lot is treated alone; small lots are never merged into one development.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/plane/plane.hpp"

namespace quembra::site {

class SeparationBand {
 public:
  constexpr SeparationBand(std::optional<double> top_m, std::optional<int> storeys_to, std::string_view storeys,
                           double between_m, double boundary_m)
      : top_m_(top_m), storeys_to_(storeys_to), storeys_(storeys), between_m_(between_m), boundary_m_(boundary_m) {}
  constexpr std::optional<double> top_m() const { return top_m_; }
  constexpr std::optional<int> storeys_to() const { return storeys_to_; }
  constexpr std::string_view storeys() const { return storeys_; }
  // Between habitable rooms and balconies of two buildings.
  constexpr double between_m() const { return between_m_; }
  // To a side or rear boundary: half of `between_m`.
  constexpr double boundary_m() const { return boundary_m_; }

 private:
  std::optional<double> top_m_;
  std::optional<int> storeys_to_;
  std::string_view storeys_;
  double between_m_;
  double boundary_m_;
};

// The Apartment Design Guide's building separation (visual privacy).
inline constexpr std::array<SeparationBand, 3> ADG_SEPARATION = {{
    {12.0, 4, "up to 4 storeys", 12.0, 6.0},
    {25.0, 8, "5 to 8 storeys", 18.0, 9.0},
    {std::nullopt, std::nullopt, "9 storeys and over", 24.0, 12.0},
}};

// A council's development control plan sets the front setback; this is a default.
inline constexpr double DEFAULT_FRONT_SETBACK_M = 6.0;
inline constexpr double DEFAULT_REACH_M = 100.0;
// Zones where a residential flat building or shop-top housing may stand.
inline constexpr std::array<std::string_view, 10> DEFAULT_ZONES = {"R1", "R3", "R4", "B1", "B2",
                                                                   "B3", "B4", "E1", "E2", "MU1"};
inline constexpr double STOREY_M = 3.1;
// A set-back ring smaller than this is no building.
inline constexpr double LEAST_TIER_M2 = 20.0;
// An edge whose midpoint lies this close to another lot's boundary is shared.
inline constexpr double SHARED_EDGE_M = 0.3;
// The lattice of the set-back outline, and how exactly its vertices are placed.
inline constexpr double CELL_M = 0.5;
inline constexpr double TOLERANCE_M = 0.01;

class Lot {
 public:
  Lot(std::string identifier, Ring ring, std::optional<std::string> zone = std::nullopt,
      std::optional<double> height_m = std::nullopt, std::optional<double> fsr = std::nullopt)
      : identifier_(std::move(identifier)),
        ring_(std::move(ring)),
        zone_(std::move(zone)),
        height_m_(height_m),
        fsr_(fsr) {}
  // The lot as the cadastre names it.
  const std::string& identifier() const { return identifier_; }
  const Ring& ring() const { return ring_; }
  const std::optional<std::string>& zone() const { return zone_; }
  // The height-of-building control.
  std::optional<double> height_m() const { return height_m_; }
  // The floor space ratio, to one.
  std::optional<double> fsr() const { return fsr_; }
  double area_m2() const;
  Lot with_ring(Ring ring) const { return Lot(identifier_, std::move(ring), zone_, height_m_, fsr_); }

 private:
  std::string identifier_;
  Ring ring_;
  std::optional<std::string> zone_;
  std::optional<double> height_m_;
  std::optional<double> fsr_;
};

class Tier {
 public:
  Tier(std::vector<Ring> rings, double bottom_m, double top_m, double boundary_m)
      : rings_(std::move(rings)), bottom_m_(bottom_m), top_m_(top_m), boundary_m_(boundary_m) {}
  // More than one where the setbacks split the lot into pieces.
  const std::vector<Ring>& rings() const { return rings_; }
  double bottom_m() const { return bottom_m_; }
  double top_m() const { return top_m_; }
  // The side and rear setback of its band.
  double boundary_m() const { return boundary_m_; }
  double area_m2() const;
  Tier capped_at(double height_m) const { return Tier(rings_, bottom_m_, std::min(top_m_, height_m), boundary_m_); }

 private:
  std::vector<Ring> rings_;
  double bottom_m_;
  double top_m_;
  double boundary_m_;
};

class Envelope {
 public:
  Envelope(Lot lot, std::vector<Tier> tiers, int storeys, double height_m, double gfa_m2,
           std::optional<double> allowed_gfa_m2, std::string binding, int street_edges)
      : lot_(std::move(lot)),
        tiers_(std::move(tiers)),
        storeys_(storeys),
        height_m_(height_m),
        gfa_m2_(gfa_m2),
        allowed_gfa_m2_(allowed_gfa_m2),
        binding_(std::move(binding)),
        street_edges_(street_edges) {}
  const Lot& lot() const { return lot_; }
  // Lowest first.
  const std::vector<Tier>& tiers() const { return tiers_; }
  int storeys() const { return storeys_; }
  double height_m() const { return height_m_; }
  double gfa_m2() const { return gfa_m2_; }
  // What the ratio allows; none without a ratio.
  std::optional<double> allowed_gfa_m2() const { return allowed_gfa_m2_; }
  // "height" or "fsr".
  const std::string& binding() const { return binding_; }
  int street_edges() const { return street_edges_; }
  // The largest ring of the lowest tier: where the caption goes.
  const Ring& footprint() const;
  std::string caption() const;

 private:
  Lot lot_;
  std::vector<Tier> tiers_;
  int storeys_;
  double height_m_;
  double gfa_m2_;
  std::optional<double> allowed_gfa_m2_;
  std::string binding_;
  int street_edges_;
};

class FutureReport {
 public:
  FutureReport(std::vector<Envelope> envelopes, int beyond_reach, int on_site, int other_zones, int no_height,
               int too_small, int at_limit = 0, bool raised = false)
      : envelopes_(std::move(envelopes)),
        beyond_reach_(beyond_reach),
        on_site_(on_site),
        other_zones_(other_zones),
        no_height_(no_height),
        too_small_(too_small),
        at_limit_(at_limit),
        raised_(raised) {}
  const std::vector<Envelope>& envelopes() const { return envelopes_; }
  int beyond_reach() const { return beyond_reach_; }
  int on_site() const { return on_site_; }
  int other_zones() const { return other_zones_; }
  int no_height() const { return no_height_; }
  int too_small() const { return too_small_; }
  int at_limit() const { return at_limit_; }
  // Existing buildings raised to their control rather than lot envelopes.
  bool raised() const { return raised_; }
  // The printed summary: a headline, and the lots passed over when there are any.
  std::string describe() const;

 private:
  std::vector<Envelope> envelopes_;
  int beyond_reach_;
  int on_site_;
  int other_zones_;
  int no_height_;
  int too_small_;
  int at_limit_;
  bool raised_;
};

// The least distance between two rings' boundaries.
double ring_distance(const Ring& ring, const Ring& other);

// Whether a zone code, trimmed and upper-cased, is not empty and equals or
// begins with one of the zones.
bool permitted(const std::optional<std::string>& zone, std::span<const std::string_view> zones = DEFAULT_ZONES);

// For each edge of the ring (the closing edge last), whether it faces the
// street: an edge no other lot shares borders a road reserve, a park or the
// railway, so the street follows from the cadastre alone.
std::vector<bool> street_edges(const Ring& ring, std::span<const Ring> others);

// The lot eroded by each edge's setback: an exact erosion on a lattice, traced
// to `tolerance_m`, so a battleaxe lot keeps its wide part and a concave corner
// rounds. Anticlockwise outlines without closing points.
std::vector<Ring> inset(const Ring& ring, std::span<const double> setbacks, double cell_m = CELL_M,
                        double tolerance_m = TOLERANCE_M);

// The envelope on one lot, or none when nothing fits once set back.
std::optional<Envelope> envelope_of(const Lot& lot, std::span<const Ring> neighbours,
                                    double front_setback_m = DEFAULT_FRONT_SETBACK_M, double storey_m = STOREY_M);

FutureReport envelopes(std::span<const Lot> lots, std::span<const Ring> site_rings, double reach_m = DEFAULT_REACH_M,
                       double front_setback_m = DEFAULT_FRONT_SETBACK_M, double storey_m = STOREY_M,
                       std::span<const std::string_view> zones = DEFAULT_ZONES);

// The ring as floats anticlockwise, a last point within 1e-9 of the first dropped.
Ring anticlockwise(const Ring& ring);

}  // namespace quembra::site
