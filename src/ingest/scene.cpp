/*
 * Turns a model and its settings into the sample points, occluding mesh and recorded counts of a
 * Scene. build_scene runs the steps in a fixed order: check the lengths, cut the height band, sort
 * the Zones, assign windows to apartments, then lay the window, open-space and floor grids. Each
 * step passes its findings on in a small struct, and Zone filters that match nothing throw
 * SceneConfigError. Elements travel as raw pointers into the model, so the model must outlive
 * every list of them. Scene::describe later reads some of its figures back from the provenance by
 * key.
 */
#include "ingest/scene.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "core/text.hpp"
#include "core/vector3.hpp"
#include "ingest/class_family.hpp"
#include "ingest/names.hpp"
#include "ingest/open_space.hpp"
#include "ingest/scene_errors.hpp"
#include "ingest/selection.hpp"
#include "ingest/surface_grids.hpp"

namespace quembra::ingest {

namespace {

using Elements = std::vector<const IfcElement*>;

using ElementSet = std::unordered_set<const IfcElement*>;

ElementSet set_of(const Elements& elements) { return {elements.begin(), elements.end()}; }

// Both sides are case-folded, so the prefix balc takes a slab named BALCONY 01. With an empty list
// of prefixes nothing matches, and no slab counts as a balcony.
bool starts_with_any(const std::string& text, const std::vector<std::string>& prefixes) {
  const std::string folded = case_fold(text);
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return folded.starts_with(case_fold(prefix)); });
}

// A genuine suffix: an ID D06L is not caught by the suffix _L.
bool is_livable_opening(const IfcElement& element, const SceneConfig& config) {
  // The suffix is dereferenced without a test, so call this only when livable_opening_suffix is
  // set, as window_candidates does.
  return is_one_of(element.ifc_class(), config.livable_opening_classes) &&
         case_fold(element.name()).ends_with(case_fold(*config.livable_opening_suffix));
}

// A substring test, so the default also takes a Zone named Living Room/Dining.
bool is_living_room(const IfcElement& apartment, const SceneConfig& config) {
  // No configured names means no filter: every apartment then counts as a living room.
  if (config.living_room_space_names.empty()) return true;
  // Both names are joined by a space and searched as one text, so a match may span the two: long
  // name Living with name Room 3 is found by living room.
  const std::string text = case_fold(apartment.long_name() + " " + apartment.name());
  return std::any_of(config.living_room_space_names.begin(), config.living_room_space_names.end(),
                     [&](const std::string& name) { return text.find(case_fold(name)) != std::string::npos; });
}

// Names the storeys for an error message, sorted and without repeats because they pass through a
// set. Apartments without a storey are shown together as a single None.
std::string storey_list(const Elements& apartments) {
  std::set<std::string> named;
  bool unnamed = false;
  for (const IfcElement* apartment : apartments) {
    if (apartment->storey()) named.insert(*apartment->storey());
    else unnamed = true;
  }
  std::string text = core::quoted_list(std::vector<std::string>(named.begin(), named.end()));
  // None goes in just before the last character, so this counts on quoted_list ending with a
  // closing character even when the list is empty. The comma is left out when no storey has a
  // name.
  if (unnamed) text.insert(text.size() - 1, named.empty() ? "None" : ", None");
  return text;
}

// Keeps the subject building's occluders (those reaching the Zones' plan box
// within SUBJECT_REACH_M) and the context whose centroid lies within the radius,
// in plan, of the mean of every Zone's centroid; a model without Zones keeps them all.
Elements clip_to_radius(const Elements& occluders, const Elements& zones, double radius_m) {
  // Zones without a centroid add nothing to the mean or to the box. If that is true of every Zone
  // there is no centre to measure from, and all occluders are kept just as for a model without
  // Zones.
  double sum_x = 0.0;
  double sum_y = 0.0;
  std::size_t counted = 0;
  std::optional<core::Bounds3> zone_box;
  for (const IfcElement* zone : zones) {
    if (const auto centroid = zone->centroid()) {
      sum_x += (*centroid)[0];
      sum_y += (*centroid)[1];
      ++counted;
      zone_box = core::united(zone_box, zone->bounds());
    }
  }
  if (counted == 0) return occluders;
  const double centre_x = sum_x / static_cast<double>(counted);
  const double centre_y = sum_y / static_cast<double>(counted);
  // Two plan boxes meet only if they overlap on both axes, so a gap wider than the reach on either
  // one rules the element out. Height is not looked at: an element far above or below the Zones
  // still belongs to the subject building if it overlaps them in plan.
  const auto subject = [&](const IfcElement& element) {
    const auto box = element.bounds();
    if (!box || !zone_box) return false;
    for (int axis = 0; axis < 2; ++axis) {
      const auto a = static_cast<std::size_t>(axis);
      if (box->lo[a] > zone_box->hi[a] + SUBJECT_REACH_M || box->hi[a] < zone_box->lo[a] - SUBJECT_REACH_M)
        return false;
    }
    return true;
  };
  Elements kept;
  for (const IfcElement* element : occluders) {
    const auto centroid = element->centroid();
    // The radius is inclusive: a centroid 30 m east and 40 m north of the centre is 50 m away and
    // stays with a radius of 50. An element with neither a box nor a centroid fails both tests and
    // is dropped.
    if (subject(*element) || (centroid && std::hypot((*centroid)[0] - centre_x, (*centroid)[1] - centre_y) <= radius_m))
      kept.push_back(element);
  }
  return kept;
}

// Needs floor_patch_spacing_m to be set, since it is dereferenced at once; grid_floors calls this
// only after floor_patches_on() has said yes. A Zone is sampled through zone_floor_grid, and other
// elements on the face that looks straight up.
std::optional<core::SamplePoints> floor_grid(const IfcElement& element, const std::string& parent,
                                             const SceneConfig& config) {
  const double spacing = *config.floor_patch_spacing_m;
  if (is_class(element.ifc_class(), "IfcSpace"))
    return zone_floor_grid(element, parent, spacing, config.floor_patch_height_m, true);
  return planar_face_grid(
      element.mesh(), parent, {0.0, 0.0, 1.0},
      {.spacing_m = spacing, .surface_offset_m = config.floor_patch_height_m, .clip_to_face = true});
}

// A Zone's top face is the underside of whatever is overhead, so it is never gridded.
std::optional<core::SamplePoints> open_space_grid(const IfcElement& element, const std::string& parent,
                                                  const SceneConfig& config) {
  // The spacing here is grid_spacing_m, the same as on the glazing, and not the separate spacing
  // that floor_grid uses. Changing the window grid therefore changes the number of open-space
  // samples too.
  if (is_class(element.ifc_class(), "IfcSpace"))
    return zone_floor_grid(element, parent, config.grid_spacing_m, config.open_space_height_m, false);
  return planar_face_grid(element.mesh(), parent, {0.0, 0.0, 1.0},
                          {.spacing_m = config.grid_spacing_m, .surface_offset_m = config.open_space_height_m});
}

// Counts of routes in the order they were first met.
struct Tally {
  // Kept as a Provenance so that it can be recorded as it stands. Adding level-matched, unresolved
  // and level-matched again leaves level-matched 2, then unresolved 1.
  Provenance counts;
  void add(const std::string& key) {
    for (auto& entry : counts)
      if (entry.first == key) {
        // Reading the count as std::int64_t works because ProvenanceValue stores every integer as
        // that type, including the plain 1 a new key starts with. Asking for another type would
        // throw.
        entry.second = entry.second.as<std::int64_t>() + 1;
        return;
      }
    counts.emplace_back(key, 1);
  }
};

struct Overhead {
  std::size_t count = 0;
  std::size_t triangles = 0;
  double top_m = 0.0;
  double apartments_top_m = 0.0;
};

// Geometry wholly above a building can only shade it; parked unit-type masters export
// as ordinary geometry and make every apartment dark.
std::optional<Overhead> geometry_overhead(const Elements& apartments, const Elements& occluders) {
  // Starting from minus infinity shows whether an apartment had a box at all. If none did, the top
  // stays infinite and the function returns nothing, which differs from a result that counts zero
  // elements.
  double top = -std::numeric_limits<double>::infinity();
  for (const IfcElement* apartment : apartments)
    if (const auto box = apartment->bounds()) top = std::max(top, box->hi[2]);
  if (!std::isfinite(top)) return std::nullopt;
  Overhead overhead;
  overhead.apartments_top_m = top;
  // Stays at minus infinity while the count is zero, so top_m means something only once an element
  // has been counted.
  overhead.top_m = -std::numeric_limits<double>::infinity();
  for (const IfcElement* element : occluders) {
    const auto box = element->bounds();
    // The element's lowest point is compared with the apartments' highest, so a neighbouring tower
    // that rises from the ground past them is not counted. The gap must exceed
    // OVERHEAD_SUSPICION_M; a gap exactly equal to it passes as ordinary.
    if (!box || !(box->lo[2] - top > OVERHEAD_SUSPICION_M)) continue;
    ++overhead.count;
    overhead.triangles += element->mesh().triangle_count();
    overhead.top_m = std::max(overhead.top_m, box->hi[2]);
  }
  return overhead;
}

// A grid or offset two orders of magnitude beyond the whole model cannot mean a
// sample spacing or an offset from glazing (1e308 would print as "inf mm").
void check_lengths_against(const IfcModel& model, const SceneConfig& config) {
  // The limit is this many times the largest side of the model's box. For a model 80 by 30 by 20 m
  // it is 8000 m: a grid of 9000 is refused and one of exactly 8000 passes this check.
  constexpr double ORDERS = 100.0;
  std::optional<core::Bounds3> box;
  for (const IfcElement& element : model.elements()) box = core::united(box, element.bounds());
  // A model without geometry has no extent to compare with, so the lengths go unchecked here.
  if (!box) return;
  double extent = 0.0;
  for (std::size_t axis = 0; axis < 3; ++axis) extent = std::max(extent, box->hi[axis] - box->lo[axis]);
  const auto check = [&](const char* option, double value, const char* meaning, double default_value) {
    if (!(value > ORDERS * extent)) return;
    throw SceneConfigError(
        fmt::format("{} {} m is more than {} times the model's extent of {} m, so it cannot be {}. "
                    "Give a value of a few centimetres (the default is {}).",
                    option, core::general(value), core::general(ORDERS), core::fixed(extent, 1), meaning,
                    core::general(default_value)));
  };
  check("--grid", config.grid_spacing_m, "a spacing of samples on glazing", core::DEFAULT_GRID_SPACING_M);
  check("--offset", config.surface_offset_m, "an offset of samples from their glazing", core::DEFAULT_SURFACE_OFFSET_M);
}

// The model's Zones sorted: private open space first, then the assessed
// apartments, the rest unassessed.
struct ZoneSorting {
  // Holds every Zone of the model; each of them is also in exactly one of the three lists below,
  // in the model's order. The unassessed ones are kept because they still own windows and open
  // spaces that must not pass to an apartment.
  Elements zones;
  Elements open_zones;
  Elements apartments;
  Elements unassessed;
};

// The apartments the layer, name and storey filters keep, refused where a filter matches nothing.
Elements apartment_zones(const Elements& zones, const ElementSet& open_set, const IfcModel& model,
                         const SceneConfig& config) {
  const NameFilter apartment_layers(config.apartment_zone_layers);
  const NameFilter apartment_names(config.apartment_zone_names);
  const NameFilter apartment_storeys(config.apartment_storeys);
  Elements apartments;
  // Remembers that a layer was found even if the Zones on it then fail the name filter. That case
  // goes on to the messages below instead of being reported as a missing layer. Open-space Zones
  // are passed over first, so a layer holding nothing else counts as not met.
  bool apartment_layer_met = false;
  for (const IfcElement* zone : zones) {
    if (open_set.count(zone)) continue;
    const bool layer_ok = apartment_layers.empty() || on_layer(*zone, apartment_layers);
    apartment_layer_met = apartment_layer_met || (!apartment_layers.empty() && layer_ok);
    if (layer_ok && named_one_of(*zone, apartment_names)) apartments.push_back(zone);
  }
  if (!apartment_layers.empty() && !apartment_layer_met)
    throw SceneConfigError(layers_matched_nothing("apartment zone layers", config.apartment_zone_layers, model));
  if (!apartment_storeys.empty()) {
    // Taken before erase_if runs, because the message must name the storeys the apartments were on
    // and the erased list no longer knows them.
    const std::string found = storey_list(apartments);
    std::erase_if(apartments, [&](const IfcElement* zone) { return !on_storey(*zone, apartment_storeys); });
    if (apartments.empty())
      throw SceneConfigError("No apartments are on storeys " + core::quoted_list(config.apartment_storeys) +
                             ". The apartments found are on: " + found + ".");
  }
  // With a storey filter an empty list has already thrown above, so this message is reached only
  // when no storey filter is set.
  if (!apartment_names.empty() && apartments.empty())
    throw SceneConfigError("No zones are named any of " + core::quoted_list(config.apartment_zone_names) +
                           ". Run 'orvant archicad-info' to see the zone names on each layer.");
  return apartments;
}

// Layers are tested against all the Zones, names against those already picked as open space. A
// layer that exists but holds no Zone of the wanted name therefore gets the second message, which
// lists the layers searched as well as the names.
void check_open_space_zones(const ZoneSorting& sorting, const IfcModel& model, const SceneConfig& config) {
  const NameFilter open_layers(config.open_space_zone_layers);
  const NameFilter open_names(config.open_space_zone_names);
  const Elements& zones = sorting.zones;
  if (!open_layers.empty() &&
      std::none_of(zones.begin(), zones.end(), [&](const IfcElement* zone) { return on_layer(*zone, open_layers); }))
    throw SceneConfigError(layers_matched_nothing("open space zone layers", config.open_space_zone_layers, model));
  if (!open_names.empty() && sorting.open_zones.empty())
    throw SceneConfigError("No zones on " + core::quoted_list(config.open_space_zone_layers) + " are named any of " +
                           core::quoted_list(config.open_space_zone_names) +
                           ". Run 'orvant archicad-info' to see the zone names on each layer.");
}

// Runs last in sorted_zones, after the filters have refused their own empty results, so what
// remains is a model with no Zones or one whose Zones are all open space. The two get different
// messages because the remedy differs.
void check_some_apartment(const ZoneSorting& sorting, std::size_t elements_above_cut) {
  if (!sorting.apartments.empty()) return;
  // The band is mentioned only if it removed something, as the cut itself may have taken the Zones
  // away. With 12 elements dropped the message reads: holds no zones (IfcSpace) once the height
  // band dropped 12 elements.
  const std::string band = elements_above_cut > 0
                               ? " once the height band dropped " + std::to_string(elements_above_cut) + " elements"
                               : "";
  if (sorting.zones.empty()) {
    throw SceneConfigError("The model holds no zones (IfcSpace)" + band +
                           ", so there is no apartment to assess. Export the model with its Zones and run again.");
  }
  throw SceneConfigError("All " + std::to_string(sorting.zones.size()) + " zones of the model" + band +
                         " are private open space, so there is no apartment to assess. Check "
                         "--open-space-zone-layer and --open-space-zone-name.");
}

ZoneSorting sorted_zones(const IfcModel& model, const SceneConfig& config, std::size_t elements_above_cut) {
  ZoneSorting out;
  for (const IfcElement& element : model.elements())
    if (is_class(element.ifc_class(), "IfcSpace")) out.zones.push_back(&element);
  const NameFilter open_layers(config.open_space_zone_layers);
  const NameFilter open_names(config.open_space_zone_names);
  for (const IfcElement* zone : out.zones)
    if (on_layer(*zone, open_layers) && named_one_of(*zone, open_names)) out.open_zones.push_back(zone);
  // Open space is settled first and withheld from the apartment filters, so a Zone that satisfies
  // both sets of filters is open space and is never assessed as an apartment.
  const ElementSet open_set = set_of(out.open_zones);
  out.apartments = apartment_zones(out.zones, open_set, model, config);
  // Comes after apartment_zones, so when the apartment and the open-space filters both match
  // nothing, the apartment message is the one the user sees.
  check_open_space_zones(out, model, config);
  check_some_apartment(out, elements_above_cut);
  const ElementSet assessed = set_of(out.apartments);
  for (const IfcElement* zone : out.zones)
    if (!assessed.count(zone) && !open_set.count(zone)) out.unassessed.push_back(zone);
  return out;
}

// With a suffix, the configured classes and the end of the name decide, so an element need not be
// an IfcWindow to count. Without one, every IfcWindow is a candidate whatever its name.
Elements window_candidates(const IfcModel& model, const SceneConfig& config) {
  Elements candidates;
  for (const IfcElement& element : model.elements()) {
    const bool candidate = config.livable_opening_suffix ? is_livable_opening(element, config)
                                                         : is_class(element.ifc_class(), "IfcWindow");
    if (candidate) candidates.push_back(&element);
  }
  return candidates;
}

// With a livable-opening suffix, an apartment with such an opening; without,
// one named as a living room.
std::set<std::string> living_room_ids(const Elements& apartments, const std::vector<WindowAssignment>& assignments,
                                      const SceneConfig& config) {
  std::set<std::string> living_ids;
  for (const IfcElement* apartment : apartments) {
    const bool living = config.livable_opening_suffix ? std::any_of(assignments.begin(), assignments.end(),
                                                                    [&](const WindowAssignment& a) {
                                                                      // An optional equals a string only when it holds
                                                                      // one, so an opening that was given no room makes no
                                                                      // apartment a living room.
                                                                      return a.space_id == apartment->global_id();
                                                                    })
                                                      : is_living_room(*apartment, config);
    if (living) living_ids.insert(apartment->global_id());
  }
  return living_ids;
}

// Each assignment ends up either assessed or skipped, so the two counts add up to the number of
// assignments, and assessed equals the number of grids. A grid with no points still counts as
// assessed.
struct WindowGrids {
  std::vector<core::SamplePoints> grids;
  std::size_t assessed = 0;
  std::size_t skipped = 0;
};

// A grid on each opening of a living room, facing away from the room.
WindowGrids grid_windows(const IfcModel& model, const Elements& apartments,
                         const std::vector<WindowAssignment>& assignments, const std::set<std::string>& living_ids,
                         const SceneConfig& config, const core::StopProbe& stop) {
  const ElementIndex element_index(model);
  const ElementIndex apartment_index(apartments);
  WindowGrids out;
  for (const WindowAssignment& assignment : assignments) {
    core::poll(stop);
    const IfcElement* opening = element_index.find(assignment.window_id);
    const IfcElement* apartment = assignment.space_id ? apartment_index.find(*assignment.space_id) : nullptr;
    // The opening is looked up in the whole model but the room only among the assessed apartments,
    // so an opening assigned to no room, to a room outside them, or to an apartment that is not a
    // living room is skipped.
    if (!opening || !apartment || !living_ids.count(apartment->global_id())) {
      ++out.skipped;
      continue;
    }
    // Without a centroid on either side the hint is zero.
    const auto from = opening->centroid();
    const auto to = apartment->centroid();
    // Runs from the room to the opening, which makes it point outwards: an opening at (5, 0, 1)
    // and a room centred at (2, 0, 1) give (3, 0, 0). Swapping the two would turn the hint towards
    // the room.
    const core::Point3 hint = from && to ? core::subtract(*from, *to) : core::Point3{0.0, 0.0, 0.0};
    auto grid = planar_face_grid(opening->mesh(), apartment->global_id(), hint,
                                 {.spacing_m = config.grid_spacing_m, .surface_offset_m = config.surface_offset_m});
    if (!grid) {
      ++out.skipped;
      continue;
    }
    out.grids.push_back(std::move(*grid));
    ++out.assessed;
  }
  return out;
}

// The open-space Zones when their layers are given, else the balcony slabs.
Elements open_space_elements(const IfcModel& model, const ZoneSorting& sorting, const SceneConfig& config) {
  // The two sources are never mixed: once layers are given, balcony slabs are not gathered, so a
  // balcony modelled both as a slab and as a Zone is not sampled twice.
  if (!NameFilter(config.open_space_zone_layers).empty()) return sorting.open_zones;
  Elements out;
  for (const IfcElement& element : model.elements())
    if (is_class(element.ifc_class(), "IfcSlab") && starts_with_any(element.name(), config.balcony_name_prefixes))
      out.push_back(&element);
  return out;
}

struct OpenSpaces {
  std::vector<core::SamplePoints> grids;
  std::vector<std::pair<const IfcElement*, const IfcElement*>> owned;  // element, its apartment
  Tally routes;
  std::size_t unattached = 0;
};

// Each open space given to the room that owns it; one owned by an unassessed
// room is counted and left out.
OpenSpaces grid_open_spaces(const Elements& open_elements, const ZoneSorting& sorting, const SceneConfig& config,
                            const core::StopProbe& stop) {
  // Unassessed rooms compete as well, so the balcony of a room the filters left out goes to that
  // room and not to the nearest assessed apartment. The apartments come first because
  // open_space_owner keeps the earlier room when two are equally near.
  Elements rooms = sorting.apartments;
  rooms.insert(rooms.end(), sorting.unassessed.begin(), sorting.unassessed.end());
  const RoomIndex room_index(rooms);
  const ElementSet assessed = set_of(sorting.apartments);
  OpenSpaces out;
  for (const IfcElement* element : open_elements) {
    core::poll(stop);
    const OpenSpaceOwner found = open_space_owner(*element, room_index, config.open_space_max_distance_m,
                                                  config.open_space_level_tolerance_m);
    // The route found is replaced by another-room, so every open space adds exactly one to the
    // tally and the counts add up to the number of elements. It is not added to unattached, which
    // is for those with no owner at all.
    if (found.owner && !assessed.count(found.owner)) {
      out.routes.add("another-room");
      continue;
    }
    out.routes.add(found.route);
    if (!found.owner) {
      ++out.unattached;
      continue;
    }
    if (auto grid = open_space_grid(*element, found.owner->global_id(), config)) out.grids.push_back(std::move(*grid));
    // Recorded even where no grid came out, so owned can be longer than grids. grid_floors goes
    // through this list and may still lay floor samples on such an element.
    out.owned.emplace_back(element, found.owner);
  }
  return out;
}

// The samples and their flags are set together or not at all, with one flag for each sample in the
// same order. The glazed occluders are filled whenever floor patches are on, even if no floor gave
// a sample.
struct FloorPatches {
  std::optional<core::SamplePoints> samples;
  std::optional<std::vector<bool>> is_open_space;
  std::optional<core::TriangleMesh> glazed_occluders;
};

// Floor samples of the apartments, then of their open spaces; none unless asked.
FloorPatches grid_floors(const IfcModel& model, const Elements& apartments, const OpenSpaces& open_spaces,
                         const SceneConfig& config, const core::StopProbe& stop) {
  FloorPatches out;
  if (!config.floor_patches_on()) return out;
  std::vector<core::SamplePoints> floors;
  std::vector<bool> on_open_space;
  const auto add = [&](std::optional<core::SamplePoints> grid, bool open_space) {
    core::poll(stop);
    if (!grid) return;
    // The flags must be added before the grid is moved away, since its size is read here. An
    // apartment grid of 12 points followed by a balcony grid of 4 gives 12 times false, then 4
    // times true.
    on_open_space.insert(on_open_space.end(), grid->size(), open_space);
    floors.push_back(std::move(*grid));
  };
  for (const IfcElement* apartment : apartments) add(floor_grid(*apartment, apartment->global_id(), config), false);
  for (const auto& [element, owner] : open_spaces.owned) add(floor_grid(*element, owner->global_id(), config), true);
  if (!floors.empty()) {
    out.samples = core::SamplePoints::concatenate(floors);
    out.is_open_space = std::move(on_open_space);
  }
  out.glazed_occluders = model.occluder_mesh({.transparent = config.livable_opening_classes});
  return out;
}

// How many living rooms have one opening, two, and so on.
Provenance openings_per_apartment(const std::vector<WindowAssignment>& assignments,
                                  const std::set<std::string>& living_ids) {
  // Counts twice: openings for each room, then rooms for each number of openings. Rooms with 1, 2
  // and 2 openings give 1 against one room and 2 against two. The second map is keyed by number,
  // so 10 is listed after 2 and not before it as text would be. Rooms without an assigned opening
  // do not appear.
  std::map<std::string, std::size_t> per_apartment;
  for (const WindowAssignment& assignment : assignments)
    if (assignment.space_id && living_ids.count(*assignment.space_id)) ++per_apartment[*assignment.space_id];
  std::map<std::size_t, std::size_t> histogram;
  for (const auto& entry : per_apartment) ++histogram[entry.second];
  Provenance out;
  for (const auto& [openings, count] : histogram) out.emplace_back(std::to_string(openings), count);
  return out;
}

// What a scene was built from, and what each step found.
struct SceneParts {
  // Everything but the two counts is held by reference, so the struct is meant to live only for
  // the one call that reads it, while build_scene's own variables still exist.
  const IfcModel& model;
  const core::SiteOrientation& orientation;
  const SceneConfig& config;
  std::size_t elements_above_cut;
  const ZoneSorting& sorting;
  std::size_t candidates;
  const std::vector<WindowAssignment>& assignments;
  const std::set<std::string>& living_ids;
  const Elements& occluder_elements;
  const core::TriangleMesh& occluders;
  const WindowGrids& windows;
  const OpenSpaces& open_spaces;
  const FloorPatches& floors;
};

Provenance scene_provenance(const SceneParts& p) {
  const auto method_count = [&](const char* method) {
    return std::count_if(p.assignments.begin(), p.assignments.end(),
                         [&](const WindowAssignment& a) { return a.method == method; });
  };
  // The order of this list is the order in which the results show it. Scene::describe looks up
  // openings_per_apartment by name, so a key changed here has to change there too.
  Provenance provenance{
      {"source", p.model.path().filename().string()},
      {"schema", p.model.schema()},
      {"length_unit_scale", p.model.length_unit_scale()},
      {"site_elevation_m", p.model.site_elevation_m()},
      {"true_north_bearing_deg", p.orientation.normalised_bearing_deg()},
      {"windows_total", p.candidates},
      {"windows_assessed", p.windows.assessed},
      {"windows_skipped", p.windows.skipped},
      {"spaces_total", p.sorting.apartments.size()},
      {"elements_above_cut", p.elements_above_cut},
      {"floor_samples", p.floors.samples ? p.floors.samples->size() : 0},
      {"living_rooms_matched", p.living_ids.size()},
      {"openings_per_apartment", openings_per_apartment(p.assignments, p.living_ids)},
      {"balconies_matched", p.open_spaces.grids.size()},
      {"open_space_unattached", p.open_spaces.unattached},
      {"open_space_resolution", p.open_spaces.routes.counts},
      {"resolved_by_space_boundary", method_count("space-boundary")},
      {"resolved_geometrically", method_count("geometric")},
      {"unresolved", method_count("unresolved")},
      {"occluder_triangles", p.occluders.triangle_count()},
      {"vegetation_included", p.config.include_vegetation},
  };
  // A count of zero is recorded as a finding, while the triangles and heights follow only a count
  // above zero. Scene::describe relies on this: it reads those three without testing for them once
  // the count is positive.
  if (const auto overhead = geometry_overhead(p.sorting.apartments, p.occluder_elements)) {
    provenance.emplace_back("geometry_above_building", overhead->count);
    if (overhead->count > 0) {
      provenance.emplace_back("geometry_above_building_triangles", overhead->triangles);
      provenance.emplace_back("geometry_above_building_top_m", core::round_to(overhead->top_m, 1));
      provenance.emplace_back("top_of_apartments_m", core::round_to(overhead->apartments_top_m, 1));
    }
  }
  return provenance;
}

}  // namespace

Scene build_scene(const IfcModel& source, const SceneConfig& config, const core::StopProbe& stop) {
  // Measured against the uncut source, so a narrow height band cannot shrink the extent and cause
  // a spacing to be refused.
  check_lengths_against(source, config);
  core::SiteOrientation orientation = source.orientation(config.timezone);
  // Without a band the source serves as it is, rather than as a copy.
  std::optional<HeightCut> cut;
  if (config.exclude_above_m || config.exclude_below_m)
    cut = cut_above(source, config.exclude_above_m, config.exclude_below_m);
  // Refers either to the cut copy or to the caller's source. All element pointers below lead into
  // it, so the cut has to stay alive until the owners have been copied out as ID strings.
  const IfcModel& model = cut ? cut->model : source;
  const std::size_t elements_above_cut = cut ? cut->elements_above_cut : 0;

  const ZoneSorting sorting = sorted_zones(model, config, elements_above_cut);
  const Elements& apartments = sorting.apartments;
  const Elements candidates = window_candidates(model, config);
  // Windows are matched against the assessed apartments alone; the unassessed Zones come in only
  // at the second step, drop_other_rooms_windows, and everything below uses the list that step
  // returns.
  const auto assignments = drop_other_rooms_windows(assign_windows(candidates, apartments, model.space_boundaries()),
                                                    model, apartments, sorting.unassessed);
  const std::set<std::string> living_ids = living_room_ids(apartments, assignments, config);

  Elements occluder_elements = model.occluders();
  // Centred on all the Zones, open and unassessed ones included, so that choosing other apartments
  // by layer, name or storey does not move the circle and change the surroundings.
  if (config.context_radius_m)
    occluder_elements = clip_to_radius(occluder_elements, sorting.zones, *config.context_radius_m);
  core::TriangleMesh occluders = merged_mesh(occluder_elements);

  WindowGrids windows = grid_windows(model, apartments, assignments, living_ids, config, stop);
  // Looks at the number of points, because a grid may exist and be empty. With no grids at all the
  // test is true as well, so a scene without a single window sample is never returned.
  if (std::none_of(windows.grids.begin(), windows.grids.end(),
                   [](const core::SamplePoints& g) { return g.size() > 0; }))
    throw SceneConfigError(
        no_window_samples(config, apartments.size(), living_ids.size(), candidates.size(), elements_above_cut));
  const OpenSpaces open_spaces = grid_open_spaces(open_space_elements(model, sorting, config), sorting, config, stop);
  FloorPatches floors = grid_floors(model, apartments, open_spaces, config, stop);

  std::vector<std::pair<std::string, std::string>> open_space_owners;
  for (const auto& [element, owner] : open_spaces.owned)
    open_space_owners.emplace_back(element->global_id(), owner->global_id());
  // Must be done before the return below, which moves the orientation, occluders and floors into
  // the Scene; afterwards their counts could no longer be read.
  Provenance provenance = scene_provenance({model, orientation, config, elements_above_cut, sorting, candidates.size(),
                                            assignments, living_ids, occluder_elements, occluders, windows, open_spaces,
                                            floors});
  return Scene{
      .orientation = std::move(orientation),
      .occluders = std::move(occluders),
      .window_samples = core::SamplePoints::concatenate(windows.grids),
      .open_space_samples = core::SamplePoints::concatenate(open_spaces.grids),
      .assignments = assignments,
      .config = config,
      .provenance = std::move(provenance),
      .floor_samples = std::move(floors.samples),
      .floor_is_open_space = std::move(floors.is_open_space),
      .open_space_owners = std::move(open_space_owners),
      .glazed_occluders = std::move(floors.glazed_occluders),
  };
}

std::string Scene::describe() const {
  std::string text = orientation.describe() + "\n  " + config.describe() + "\n  occluders " +
                     std::to_string(occluders.triangle_count()) + " triangles | " +
                     std::to_string(window_samples.size()) + " window samples | " +
                     std::to_string(open_space_samples.size()) + " open space samples";
  if (floor_samples && floor_samples->size() > 0)
    text += " | " + std::to_string(floor_samples->size()) + " floor samples";

  // The map sorts the methods by name, so the line reads the same whatever order the windows came
  // in: geometric 3, space-boundary 12, unresolved 1.
  std::map<std::string, std::size_t> methods;
  for (const WindowAssignment& assignment : assignments) ++methods[assignment.method];
  std::vector<std::string> routes;
  for (const auto& [method, count] : methods) routes.push_back(method + " " + std::to_string(count));
  text += "\n  window to space resolution: " + (routes.empty() ? std::string("none") : core::join(routes, ", "));

  const ProvenanceValue* histogram = find(provenance, "openings_per_apartment");
  // An empty histogram is dealt with here because the mean below divides by the number of
  // apartments, which would be zero.
  if (!histogram || histogram->as<Provenance>().empty()) {
    text += "\n  openings per apartment: none assessed";
  } else {
    std::vector<std::string> spread;
    std::int64_t apartments = 0;
    std::int64_t openings = 0;
    // Each key is a number of openings written as text, hence the conversion back. Entries of 1
    // with 4 apartments and 2 with 3 give 1x4, 2x3: 10 openings over 7 apartments, a mean of 1.43.
    for (const auto& [count, with] : histogram->as<Provenance>()) {
      spread.push_back(count + "x" + std::to_string(with.as<std::int64_t>()));
      apartments += with.as<std::int64_t>();
      openings += std::stoll(count) * with.as<std::int64_t>();
    }
    text += "\n  openings per apartment: " + core::join(spread, ", ") + " (mean " +
            core::fixed(static_cast<double>(openings) / static_cast<double>(apartments), 2) + " across " +
            std::to_string(apartments) + " apartments)";
  }

  // Missing when no apartment had a box to measure from, and zero when nothing was found overhead;
  // neither case prints the warning.
  const ProvenanceValue* overhead = find(provenance, "geometry_above_building");
  if (overhead && overhead->as<std::int64_t>() > 0) {
    text += "\n  WARNING: " + std::to_string(overhead->as<std::int64_t>()) + " elements (" +
            std::to_string(find(provenance, "geometry_above_building_triangles")->as<std::int64_t>()) +
            " triangles) sit entirely above the apartments -- up to " +
            core::fixed(find(provenance, "geometry_above_building_top_m")->as<double>(), 1) +
            " m against a top-of-apartments of " +
            core::fixed(find(provenance, "top_of_apartments_m")->as<double>(), 1) +
            " m.\n    Geometry above a building can only shade it. Hotlinked unit-type masters are parked overhead and "
            "export as ordinary geometry, which makes every apartment dark and reads as a badly oriented scheme. "
            "Exclude the hotlink layers from the export.";
  }
  return text;
}

}  // namespace quembra::ingest
