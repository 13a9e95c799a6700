/*
 * Makes one pass over the rooms a RoomIndex returns, keeping both the nearest room on the
 * element's level and the nearest of all. The span overload builds an index for that one call, so
 * a caller with many elements should build its own and reuse it.
 */
#include "ingest/open_space.hpp"

#include <cmath>
#include <limits>

#include "ingest/class_family.hpp"

namespace quembra::ingest {

OpenSpaceOwner open_space_owner(const IfcElement& element, std::span<const IfcElement* const> rooms,
                                double max_distance_m, double level_tolerance_m) {
  return open_space_owner(element, RoomIndex(rooms), max_distance_m, level_tolerance_m);
}

OpenSpaceOwner open_space_owner(const IfcElement& element, const RoomIndex& rooms, double max_distance_m,
                                double level_tolerance_m) {
  const auto centroid = element.centroid();
  const auto box = element.bounds();
  if (rooms.empty() || !centroid || !box) return {nullptr, "unresolved"};
  // With a tolerance of 0.5 m, a slab whose top is at 6.0 matches rooms whose lowest point lies
  // from 5.5 to 6.5, both ends included.
  const double standing = is_class(element.ifc_class(), "IfcSpace") ? box->lo[2] : box->hi[2];

  const IfcElement* level_owner = nullptr;
  double level_distance = std::numeric_limits<double>::infinity();
  const IfcElement* nearest = nullptr;
  double nearest_distance = std::numeric_limits<double>::infinity();
  for (const auto& [room, distance, room_box] : rooms.within(*centroid, max_distance_m)) {
    if (distance < nearest_distance) {
      nearest = room;
      nearest_distance = distance;
    }
    const double floor = room_box.lo[2];
    if (std::abs(floor - standing) <= level_tolerance_m && distance < level_distance) {
      level_owner = room;
      level_distance = distance;
    }
  }
  if (level_owner) return {level_owner, "level-matched"};
  if (nearest) return {nearest, "nearest-fallback"};
  return {nullptr, "unresolved"};
}

}  // namespace quembra::ingest
