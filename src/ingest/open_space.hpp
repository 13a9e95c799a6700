// Which apartment a private open space (a balcony slab or an open-space Zone) belongs to.
#pragma once

#include <span>
#include <string>

#include "ingest/ifc_model.hpp"
#include "ingest/room_index.hpp"

namespace quembra::ingest {

struct OpenSpaceOwner {
  // None when no room qualifies.
  const IfcElement* owner = nullptr;
  // "level-matched", "nearest-fallback" or "unresolved".
  std::string route;
};

// Among the rooms whose box lies within `max_distance_m` of the element's centroid,
// the nearest one standing within `level_tolerance_m` of the element's standing
// level (a Zone's lowest point, a slab's highest: its walking surface), else the
// nearest of them. Level decides before distance because a balcony is level with
// its own apartment's floor and also flush under the apartment below, at exactly
// the same box distance.
OpenSpaceOwner open_space_owner(const IfcElement& element, std::span<const IfcElement* const> rooms,
                                double max_distance_m, double level_tolerance_m);
OpenSpaceOwner open_space_owner(const IfcElement& element, const RoomIndex& rooms, double max_distance_m,
                                double level_tolerance_m);

}  // namespace quembra::ingest
