// The rooms of a run with their boxes worked out once and bucketed on a plan grid,
// so that a point finds the rooms near it without measuring every room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/bounds.hpp"
#include "ingest/ifc_model.hpp"

namespace quembra::ingest {

class RoomIndex {
 public:
  struct Near {
    const IfcElement* room = nullptr;
    double distance = std::numeric_limits<double>::infinity();
    core::Bounds3 box{};
  };

  explicit RoomIndex(std::span<const IfcElement* const> rooms);

  // Every room whose box lies within `limit` of the point, with its distance, in
  // the rooms' order; rooms without geometry never are.
  std::vector<Near> within(const core::Point3& point, double limit) const;
  // The nearest room within `limit`, the first in the rooms' order on a tie.
  Near nearest(const core::Point3& point, double limit) const;
  bool empty() const { return rooms_.empty(); }

 private:
  struct Room {
    const IfcElement* element;
    core::Bounds3 box;
  };
  using Key = std::uint64_t;

  std::vector<Room> rooms_;
  // Rooms too large or too far out for the grid, measured on every query.
  std::vector<std::uint32_t> everywhere_;
  std::unordered_map<Key, std::vector<std::uint32_t>> cells_;
};

}  // namespace quembra::ingest
