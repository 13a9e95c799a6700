// The settings of an apartment assessment's scene. Every assumption that moves the
// headline percentage is a field here with its default, and `describe` echoes them
// all, so a run's assumptions travel with its numbers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ingest/errors.hpp"
#include "core/sampling.hpp"

namespace quembra::ingest {

// A setting this model cannot satisfy: a request that does not fit the model, not a
// damaged file. The message lists what the model does contain.
class SceneConfigError : public IngestError {
 public:
  using IngestError::IngestError;
};

struct SceneConfig {
  // IANA zone name; required, there is no default.
  const std::string timezone{};
  // An apartment is a living room when one of these occurs, case folded, in its
  // long name and name; empty makes every apartment a living room.
  const std::vector<std::string> living_room_space_names{"Living Room"};
  // When set, the glazing assessed is chosen by this ID suffix instead.
  const std::optional<std::string> livable_opening_suffix{};
  // The classes an opening needs to be chosen by suffix; also the classes that let
  // sun through onto floors.
  const std::vector<std::string> livable_opening_classes{"IfcWindow", "IfcDoor"};
  const std::vector<std::string> balcony_name_prefixes{"Balcony"};
  const std::vector<std::string> apartment_zone_layers{};
  const std::vector<std::string> apartment_zone_names{};
  const std::vector<std::string> apartment_storeys{};
  // When given, these Zones replace the balcony slabs as private open space.
  const std::vector<std::string> open_space_zone_layers{};
  const std::vector<std::string> open_space_zone_names{};
  // None or 0 makes no floor patches.
  const std::optional<double> floor_patch_spacing_m{};
  const double floor_patch_height_m = 0.05;
  const std::optional<double> exclude_below_m{};
  const std::optional<double> exclude_above_m{};
  // Stated in the settings line only; selects nothing here.
  const std::vector<std::string> context_layers{};
  const double open_space_level_tolerance_m = 0.5;
  const double open_space_max_distance_m = 3.0;
  const double grid_spacing_m = core::DEFAULT_GRID_SPACING_M;
  const double surface_offset_m = core::DEFAULT_SURFACE_OFFSET_M;
  const double open_space_height_m = 1.0;
  // Occluders farther than this in plan from the centre of the Zones are left out.
  const std::optional<double> context_radius_m{};
  // Stated in the settings line and provenance only.
  const bool include_vegetation = false;

  bool floor_patches_on() const { return floor_patch_spacing_m && *floor_patch_spacing_m != 0.0; }

  // The one-line settings statement printed before any result.
  std::string describe() const;
};

}  // namespace quembra::ingest
