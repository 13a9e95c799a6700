// Which apartment each candidate opening serves: by the model's space boundaries
// where the export has them, else by distance.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ingest/ifc_model.hpp"

namespace quembra::ingest {

// A window is tied by distance only to an apartment whose box lies this near its centroid.
inline constexpr double WINDOW_MAX_DISTANCE_M = 2.0;
// An unassessed room must be this much nearer than the window's apartment to take it away.
inline constexpr double UNASSESSED_OWNER_MARGIN_M = 0.5;

struct WindowAssignment {
  std::string window_id;
  std::string window_name;
  std::optional<std::string> space_id;
  // The apartment's Name.
  std::optional<std::string> space_name;
  // "space-boundary", "geometric" or "unresolved".
  std::string method;

  friend bool operator==(const WindowAssignment&, const WindowAssignment&) = default;
};

// One assignment per candidate, in candidate order.
std::vector<WindowAssignment> assign_windows(std::span<const IfcElement* const> candidates,
                                             std::span<const IfcElement* const> apartments,
                                             const std::map<std::string, std::string>& space_boundaries);

// Drops the assignments of openings that serve a room outside the run: one the
// space boundaries give to an unassessed room, or one an unassessed room is clearly
// nearer to. Narrowing a run to some apartments must never hand the others' glazing
// to those that remain. Assignments without an apartment, or whose opening is not in
// the model, stay: that no room was found is itself a fact about the model.
std::vector<WindowAssignment> drop_other_rooms_windows(std::vector<WindowAssignment> assignments, const IfcModel& model,
                                                       std::span<const IfcElement* const> apartments,
                                                       std::span<const IfcElement* const> unassessed);

// Distance from `point` to the element's box; none for an element without vertices.
std::optional<double> box_distance(const core::Point3& point, const IfcElement& element);

}  // namespace quembra::ingest
