/*
 * Works out how far neighbouring buildings could rise under the height control and stands the
 * result as slabs. future_envelopes sifts the bundle's buildings through a run of tests and raises
 * the survivors, naming them from lots_of; model_future then sets each envelope on the ground read
 * from the contours and sends its tiers to the add-on. Plan geometry is in projected metres, but
 * the planning controls are looked up by longitude and latitude, so a centroid is unprojected
 * before the lookups. The last run's slabs are deleted before new ones are made, because both
 * answer to the same ID prefix.
 */
#include "sheets/neighbourhood/future_context.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "cli/naming.hpp"
#include "core/text.hpp"
#include "sheets/drawing/sheet_rings.hpp"
#include "sheets/neighbourhood/context_slabs.hpp"
#include "sheets/neighbourhood/street_blocks.hpp"
#include "sheets/placement/datum_storey.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/plane/plane.hpp"
#include "studies/drawing/drawing_layers.hpp"

namespace quembra::sheets {

namespace {

using RingKey = std::vector<std::pair<std::int64_t, std::int64_t>>;

}  // namespace

std::vector<site::Lot> lots_of(const site::SiteBundle& bundle, const Frame& frame) {
  const PolygonControl height(bundle.height_of_building, "MAX_B_H");
  const PolygonControl ratio(bundle.floor_space_ratio, "FSR");
  const PolygonControl zone(bundle.zoning, "SYM_CODE");
  std::vector<site::Lot> lots;
  std::set<RingKey> seen;
  for (const site::Feature& feature : site::member_or_null(bundle.all_lots, "features")) {
    const archicad::Json& id = site::member_or_null(site::member_or_null(feature, "properties"), "lotidstring");
    const std::string name = id.is_null() ? std::string{} : std::string(core::trimmed_view(site::text_of(id)));
    for (const Ring& ring : site::rings_of(site::member_or_null(feature, "geometry"))) {
      Ring projected = clean_ring(frame.ring(ring));
      if (projected.size() < 3) continue;
      // The first lot on a footprint wins; a later one with the same grid_key is dropped, whatever
      // its name.
      if (!seen.insert(grid_key(projected)).second) continue;
      const Point2 centre = site::ring_centroid(projected);
      const Point2 lonlat = frame.unproject(centre[0], centre[1]);
      // An unnamed lot is numbered after those already kept, so with four in the list it becomes
      // LOT 5.
      lots.emplace_back(name.empty() ? "LOT " + std::to_string(lots.size() + 1) : name, std::move(projected),
                        zone.text_at(lonlat[0], lonlat[1]), height.positive_at(lonlat[0], lonlat[1]),
                        ratio.positive_at(lonlat[0], lonlat[1]));
    }
  }
  return lots;
}

site::FutureReport future_envelopes(const site::SiteBundle& bundle, const Frame& frame, const FutureOptions& options) {
  const PolygonControl height(bundle.height_of_building, "MAX_B_H");
  const PolygonControl zone(bundle.zoning, "SYM_CODE");
  const std::vector<Ring> site_rings = projected_site(bundle, frame);
  const std::vector<site::Lot> lots = lots_of(bundle, frame);
  std::vector<std::string_view> zones(options.zones.begin(), options.zones.end());
  std::vector<site::Envelope> raised;
  int beyond_reach = 0, on_site = 0, other_zones = 0, no_height = 0, too_small = 0, at_limit = 0;
  int number = 0;
  for (const site::Building& building : bundle.furniture.buildings()) {
    // Counted before any test, so BUILDING n follows the place in the bundle and does not shift
    // when other buildings drop out.
    ++number;
    // Tidied now, so the size test, centroid and distance all use the cleaned outline that goes
    // into the envelope.
    const Ring footprint = slab_outline(frame.ring(building.ring()));
    const double area = std::abs(site::ring_area(footprint));
    if (footprint.size() < 3 || area < LEAST_FOOTPRINT_M2) {
      ++too_small;
      continue;
    }
    const Point2 centre = site::ring_centroid(footprint);
    if (inside_any(centre, site_rings)) {
      ++on_site;
      continue;
    }
    // With no site ring there is nothing to measure from, and the reach test is skipped instead of
    // rejecting everything at infinite distance.
    if (!site_rings.empty()) {
      double least = std::numeric_limits<double>::infinity();
      for (const Ring& s : site_rings) least = std::min(least, site::ring_distance(footprint, s));
      if (least > options.reach_m) {
        ++beyond_reach;
        continue;
      }
    }
    const Point2 lonlat = frame.unproject(centre[0], centre[1]);
    const std::optional<std::string> zone_here = zone.text_at(lonlat[0], lonlat[1]);
    if (!zones.empty() && !site::permitted(zone_here, zones)) {
      ++other_zones;
      continue;
    }
    const std::optional<double> control = height.positive_at(lonlat[0], lonlat[1]);
    if (!control) {
      ++no_height;
      continue;
    }
    // Rounded down to whole storeys: a quotient of 6.67 allows 6, which at 3 m a storey makes the
    // top 18 m rather than the full 20 m of the control.
    const int allowed = static_cast<int>(std::floor(storey_quotient(*control, options.storey_m)));
    const int standing = storeys_of(building.levels(), building.height_m(), std::nullopt, options.storey_m).first;
    // Equal counts as at the limit, so a building is raised by at least one storey or left out.
    if (allowed <= standing) {
      ++at_limit;
      continue;
    }
    const double top = allowed * options.storey_m;
    std::string identifier = "BUILDING " + std::to_string(number);
    // The first lot holding the centroid names the building; outside every lot it keeps BUILDING
    // n.
    for (const site::Lot& lot : lots) {
      if (site::point_in_ring(centre[0], centre[1], lot.ring())) {
        identifier = lot.identifier();
        break;
      }
    }
    site::Lot lot(identifier, footprint, zone_here, control, std::nullopt);
    // One tier from ground to top on the whole footprint; the floor area is the footprint times
    // the storeys, so 200 m² at 6 storeys is 1200 m².
    raised.emplace_back(std::move(lot), std::vector<site::Tier>{site::Tier({footprint}, 0.0, top, 0.0)}, allowed,
                        core::round_to(top, 2), area * allowed, std::nullopt, "height", 0);
  }
  return site::FutureReport(std::move(raised), beyond_reach, on_site, other_zones, no_height, too_small, at_limit,
                            true);
}

// It must open with FUTURE_ID_PREFIX and a blank, the form clear_previous looks for on the next
// run.
std::string future_identifier(const site::Envelope& envelope, const site::Tier& tier) {
  return std::string(FUTURE_ID_PREFIX) + " " + envelope.lot().identifier() + " " + std::to_string(envelope.storeys()) +
         " STOREY " + core::general(tier.bottom_m()) + "-" + core::general(tier.top_m()) + " m";
}

std::string FutureModelReport::describe() const {
  std::string out = future_.describe() + "\n  " + std::to_string(slabs_) + " slabs on " + core::quoted(layer_);
  for (const std::string& note : notes_) out += "\n    " + note;
  return out;
}

FutureModelReport model_future(archicad::ArchicadConnection& connection, const site::SiteBundle& bundle,
                               const Frame& frame, const FutureOptions& options,
                               const std::optional<site::FutureReport>& found, const archicad::Say& say) {
  on_the_floor_plan(connection);
  const archicad::LayerState layer = studies::ensure_layer(connection, cli::future_layer());
  std::vector<std::string> notes;
  const std::array<std::string_view, 1> prefixes = {FUTURE_ID_PREFIX};
  // Runs even when no envelope follows, so a rerun that raises nothing leaves no stale slabs.
  const int removed = clear_previous(connection, prefixes);
  if (removed > 0) notes.push_back(std::to_string(removed) + " slabs from the last run removed first.");
  const site::FutureReport future = found ? *found : future_envelopes(bundle, frame, options);
  const double datum = options.datum_m ? *options.datum_m : project_datum(connection);
  if (auto note = datum_note(datum)) notes.push_back(*note);
  std::vector<site::LevelLine> contours = projected_contours(bundle, frame);
  if (contours.empty()) notes.push_back("no contours in the bundle; the envelopes stand at level zero.");
  const ContextGround ground(contours, contour_interval(bundle, contours));

  std::vector<Slab> slabs;
  std::optional<DatumStorey> storey;
  for (const site::Envelope& envelope : future.envelopes()) {
    // Looked up on the first envelope only. Ground at 32.5 m, a datum of 30 m and a storey at 0.5
    // m give a base of 2 m, shared by every tier of the envelope.
    if (!storey) storey = datum_storey(connection);
    // No kerb lift; the storey's level comes off as for every height sent with it.
    const double base = ground.at(site::ring_centroid(envelope.footprint())) - datum - storey->level_m();
    for (const site::Tier& tier : envelope.tiers()) {
      for (const Ring& ring : tier.rings()) {
        Ring outline = slab_outline(ring);
        if (outline.size() < 3) continue;
        // Level and thickness both come from the tier, so a tier from 3 to 18 m is 15 m thick and
        // starts 3 m above the base.
        slabs.emplace_back(std::move(outline), std::vector<Ring>{}, base + tier.bottom_m(),
                           tier.top_m() - tier.bottom_m(), future_identifier(envelope, tier));
      }
    }
  }
  int made = 0;
  // Slabs exist only if the loop met an envelope, so the storey is set wherever it is read here.
  if (!slabs.empty()) {
    const std::optional<Created> created = create_slabs(
        send_through_the_addon(connection, layer.index(), storey->index()), slabs);
    if (!created) {
      notes.push_back(
          "the add-on has no CreateSlabs; the future context needs a Quembra build that does, and was not modelled.");
    } else {
      made = static_cast<int>(created->made.size());
      for (std::string& note : created->describe()) notes.push_back(std::move(note));
      const std::vector<std::pair<archicad::Json, std::string>> sets = {{created->elements(), "future buildings"}};
      for (std::string& note : grouped(connection, sets)) notes.push_back(std::move(note));
    }
  }
  if (say)
    say("  " + std::to_string(made) + " future slabs, " + std::to_string(future.envelopes().size()) + " envelopes");
  return FutureModelReport(future, made, layer.name(), std::move(notes));
}

}  // namespace quembra::sheets
