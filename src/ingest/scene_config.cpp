/*
 * Renders an assessment's settings as the single line printed ahead of its results. `describe`
 * appends fragments left to right, and optional ones carry their own trailing " | ", so leaving
 * one out needs no change to its neighbours.
 */
#include "ingest/scene_config.hpp"

#include "core/text.hpp"
#include "ingest/selection.hpp"

namespace quembra::ingest {

namespace {

std::string millimetres(double metres) { return core::fixed(metres * 1000.0, 0); }

// A suffix overrides the names altogether, so they go unprinted when it is set. The default
// classes lose their "Ifc" and read "(Window/Door)".
std::string living_room_rule(const SceneConfig& config) {
  if (config.livable_opening_suffix) {
    std::vector<std::string> classes;
    for (const auto& name : config.livable_opening_classes)
      classes.push_back(name.starts_with("Ifc") ? name.substr(3) : name);
    return "openings whose ID ends " + core::quoted(*config.livable_opening_suffix) + " (" + core::join(classes, "/") +
           ")";
  }
  if (config.living_room_space_names.empty()) return "all spaces";
  return core::join(config.living_room_space_names, ", ");
}

}  // namespace

std::string SceneConfig::describe() const {
  using core::quoted_list;
  std::string line = "timezone " + timezone + " | living rooms matched by [" + living_room_rule(*this) + "] | ";
  if (!apartment_zone_layers.empty()) line += "apartment zones on layers " + quoted_list(apartment_zone_layers) + " | ";
  if (!apartment_zone_names.empty()) line += "named " + quoted_list(apartment_zone_names) + " | ";
  if (!apartment_storeys.empty()) line += "on storeys " + quoted_list(apartment_storeys) + " | ";
  if (!context_layers.empty()) line += "context layers " + quoted_list(context_layers) + " | ";
  line += "private open space from ";
  // Names only narrow Zones picked by layer. Without layers the balcony prefixes are stated, and
  // any Zone names given are left out.
  if (!open_space_zone_layers.empty()) {
    line += "zones on layers " + quoted_list(open_space_zone_layers);
    if (!open_space_zone_names.empty()) line += " named " + quoted_list(open_space_zone_names);
  } else {
    line += "slabs by prefix " + quoted_list(balcony_name_prefixes);
  }
  line += " | grid " + millimetres(grid_spacing_m) + " mm | surface offset " + millimetres(surface_offset_m) +
          " mm | open space at " + core::general(open_space_height_m) + " m | context radius " +
          (context_radius_m ? core::general(*context_radius_m) + " m" : std::string("unlimited")) + " | ";
  // The dereference relies on floor_patches_on() being true only for a spacing that is present and
  // non-zero.
  if (floor_patches_on()) line += "floor patch at " + core::general(*floor_patch_spacing_m) + " m | ";
  // Joined without a separator because describe_band supplies one, or returns nothing when no
  // limit is set.
  line += describe_band(exclude_above_m, exclude_below_m);
  line += include_vegetation ? "vegetation included" : "vegetation excluded";
  return line;
}

}  // namespace quembra::ingest
