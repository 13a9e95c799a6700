/*
 * Files each room under every plan cell its box touches, then answers a query by gathering the
 * cells around the point and measuring the exact box distance of the rooms found there. The cells
 * only narrow the search and the distance test decides, so the grid and the full scan give the
 * same result. The constructor fills rooms_ once; cells_ and everywhere_ hold indices into it.
 */
#include "ingest/room_index.hpp"

#include <algorithm>
#include <cmath>

#include "ingest/selection.hpp"

namespace quembra::ingest {

namespace {

// About a room's width: a flat covers a few cells and a query of a few metres a few more.
constexpr double CELL_M = 4.0;
// A room spanning more cells than this is measured on every query instead.
constexpr double MOST_CELLS = 1024.0;
// Cell numbers stay well inside 32 bits.
constexpr double FARTHEST_CELL = 1.0e9;

// Turns away infinite, NaN and very distant coordinates before cell_of casts them, because
// converting a double that does not fit the integer is undefined.
bool on_grid(double lo, double hi) {
  return std::isfinite(lo) && std::isfinite(hi) && std::abs(lo / CELL_M) < FARTHEST_CELL &&
         std::abs(hi / CELL_M) < FARTHEST_CELL;
}

// Rounds down rather than towards zero, so cells are equally wide on both sides of it: -1.0 falls
// in cell -1 and 1.0 in cell 0.
std::int64_t cell_of(double coordinate) { return static_cast<std::int64_t>(std::floor(coordinate / CELL_M)); }

std::uint64_t key_of(std::int64_t x, std::int64_t y) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(y));
}

}  // namespace

RoomIndex::RoomIndex(std::span<const IfcElement* const> rooms) {
  for (const IfcElement* room : rooms) {
    const auto box = room->bounds();
    if (!box) continue;
    const auto index = static_cast<std::uint32_t>(rooms_.size());
    rooms_.push_back({room, *box});
    if (!on_grid(box->lo[0], box->hi[0]) || !on_grid(box->lo[1], box->hi[1])) {
      everywhere_.push_back(index);
      continue;
    }
    const std::int64_t x0 = cell_of(box->lo[0]), x1 = cell_of(box->hi[0]);
    const std::int64_t y0 = cell_of(box->lo[1]), y1 = cell_of(box->hi[1]);
    if (static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) > MOST_CELLS) {
      everywhere_.push_back(index);
      continue;
    }
    for (std::int64_t x = x0; x <= x1; ++x)
      for (std::int64_t y = y0; y <= y1; ++y) cells_[key_of(x, y)].push_back(index);
  }
}

std::vector<RoomIndex::Near> RoomIndex::within(const core::Point3& point, double limit) const {
  std::vector<std::uint32_t> candidates;
  const bool gridded = on_grid(point[0] - limit, point[0] + limit) && on_grid(point[1] - limit, point[1] + limit);
  const std::int64_t x0 = gridded ? cell_of(point[0] - limit) : 0, x1 = gridded ? cell_of(point[0] + limit) : 0;
  const std::int64_t y0 = gridded ? cell_of(point[1] - limit) : 0, y1 = gridded ? cell_of(point[1] + limit) : 0;
  // Visiting more cells than there are rooms would cost more than measuring every room: with 10
  // rooms, a query over 4 by 4 cells takes the full scan.
  if (!gridded ||
      static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) > static_cast<double>(rooms_.size())) {
    candidates.resize(rooms_.size());
    for (std::uint32_t i = 0; i < candidates.size(); ++i) candidates[i] = i;
  } else {
    // A room within `limit` in space is within it on plan, so its cells meet the query's.
    candidates = everywhere_;
    for (std::int64_t x = x0; x <= x1; ++x)
      for (std::int64_t y = y0; y <= y1; ++y)
        if (const auto cell = cells_.find(key_of(x, y)); cell != cells_.end())
          candidates.insert(candidates.end(), cell->second.begin(), cell->second.end());
    // A room covering several cells is gathered once for each. Sorting brings the copies together
    // for unique and restores the rooms' order, which settles ties in nearest.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }
  std::vector<Near> found;
  for (const std::uint32_t i : candidates) {
    const Room& room = rooms_[i];
    const double distance = distance_to_box(point, room.box.lo, room.box.hi);
    if (distance <= limit) found.push_back({room.element, distance, room.box});
  }
  return found;
}

RoomIndex::Near RoomIndex::nearest(const core::Point3& point, double limit) const {
  Near best;
  for (const Near& near : within(point, limit))
    if (near.distance < best.distance) best = near;
  return best;
}

}  // namespace quembra::ingest
