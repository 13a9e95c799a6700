/*
 * Ties openings to apartments, then takes back those that belong to rooms left out of the run.
 * Assignment tries the space boundary first and falls back to the nearest room within a limit; the
 * second pass reads its output and tests each assigned opening against the unassessed rooms, again
 * by boundary and then by distance. Indexes and room lookups are built once per call, before the
 * openings are walked.
 */
#include "ingest/window_assignment.hpp"

#include <algorithm>
#include <limits>

#include "ingest/room_index.hpp"
#include "ingest/selection.hpp"

namespace quembra::ingest {

std::optional<double> box_distance(const core::Point3& point, const IfcElement& element) {
  const auto box = element.bounds();
  if (!box) return std::nullopt;
  return distance_to_box(point, box->lo, box->hi);
}

std::vector<WindowAssignment> assign_windows(std::span<const IfcElement* const> candidates,
                                             std::span<const IfcElement* const> apartments,
                                             const std::map<std::string, std::string>& space_boundaries) {
  const ElementIndex apartment_index(apartments);
  const RoomIndex rooms(apartments);
  std::vector<WindowAssignment> out;
  out.reserve(candidates.size());
  for (const IfcElement* opening : candidates) {
    // Starts as unresolved and is pushed even if nothing below matches, which keeps the output in
    // step with the candidates.
    WindowAssignment assignment{opening->global_id(), opening->name(), std::nullopt, std::nullopt, "unresolved"};
    const IfcElement* apartment = nullptr;
    if (const auto bounded = space_boundaries.find(opening->global_id()); bounded != space_boundaries.end())
      apartment = apartment_index.find(bounded->second);
    // A boundary naming a space outside the given apartments finds nothing here, so that opening
    // still goes on to the distance test.
    if (apartment) {
      assignment.method = "space-boundary";
    } else if (const auto centroid = opening->centroid(); centroid && !apartments.empty()) {
      // The limit keeps stairwell windows and communal terraces from going to
      // whichever apartment happens to be nearest.
      const RoomIndex::Near nearest = rooms.nearest(*centroid, WINDOW_MAX_DISTANCE_M);
      if (nearest.room) {
        apartment = nearest.room;
        assignment.method = "geometric";
      }
    }
    if (apartment) {
      assignment.space_id = apartment->global_id();
      assignment.space_name = apartment->name();
    }
    out.push_back(std::move(assignment));
  }
  return out;
}

std::vector<WindowAssignment> drop_other_rooms_windows(std::vector<WindowAssignment> assignments, const IfcModel& model,
                                                       std::span<const IfcElement* const> apartments,
                                                       std::span<const IfcElement* const> unassessed) {
  // Without unassessed rooms nothing can be taken away, so the indexes are not built.
  if (unassessed.empty()) return assignments;
  const ElementIndex elements(model);
  const ElementIndex apartment_index(apartments);
  const ElementIndex unassessed_index(unassessed);
  const RoomIndex unassessed_rooms(unassessed);
  const auto belongs_elsewhere = [&](const WindowAssignment& assignment) {
    // Runs for each assignment; true means drop. Missing data (no apartment, opening, centroid or
    // box) answers false, so only positive evidence removes an assignment.
    if (!assignment.space_id) return false;
    const IfcElement* opening = elements.find(assignment.window_id);
    if (!opening) return false;
    if (const auto bounded = model.space_boundaries().find(assignment.window_id);
        bounded != model.space_boundaries().end() && unassessed_index.find(bounded->second))
      return true;
    // Clearly nearer rather than merely nearer: a living-room slider sits in the
    // wall between its unit's Zone and its balcony's Zone, nearly equidistant.
    const auto centroid = opening->centroid();
    const IfcElement* own = apartment_index.find(*assignment.space_id);
    if (!centroid || !own) return false;
    const auto own_distance = box_distance(*centroid, *own);
    if (!own_distance) return false;
    // The apartment's own distance serves as the search limit, since a room farther off could not
    // win.
    const RoomIndex::Near other = unassessed_rooms.nearest(*centroid, *own_distance);
    // With the apartment at 1.2 m, a room at 0.6 m takes the window (1.1 < 1.2), while one at 0.8
    // m does not (1.3). An apartment within 0.5 m keeps its window on this test.
    return other.room && other.distance + UNASSESSED_OWNER_MARGIN_M < *own_distance;
  };
  std::erase_if(assignments, belongs_elsewhere);
  return assignments;
}

}  // namespace quembra::ingest
