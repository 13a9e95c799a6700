/*
 * Snaps lit samples to integer cells and turns those cells into rectangles or traced outlines.
 * Rectangles come from a row-by-row sweep; outlines come from a flood fill into patches, whose
 * boundary edges are then walked into rings. Shapes are worked out in whole cell indices and
 * become coordinates only at the end, so comparisons and winding tests are exact. Drawing uses
 * both routes: outlines for patches without holes, rectangles for the rest.
 */
#include "core/patches.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/text.hpp"

namespace quembra::core {

namespace {

using Cell = std::pair<std::int64_t, std::int64_t>;  // (column, row)
using Step = std::pair<std::int64_t, std::int64_t>;

// Lit samples snapped to whole cell indices, with the origin taken from the whole
// grid so one floor lands in the same place at every instant.
struct Snapped {
  double origin_x = 0.0;
  double origin_y = 0.0;
  std::map<Cell, std::vector<std::size_t>> cells;  // lit cell -> its samples
};

template <typename P>
Snapped snap(std::span<const P> positions, const std::vector<bool>& lit, double spacing_m) {
  // Written as a negated test so that NaN is refused along with zero and negative spacing.
  if (!(spacing_m > 0.0)) throw std::invalid_argument("spacing_m must be positive, got " + real_text(spacing_m));
  if (positions.size() != lit.size()) {
    throw std::invalid_argument(std::to_string(positions.size()) + " positions but " + std::to_string(lit.size()) +
                                " flags");
  }
  Snapped out;
  // With nothing lit the cell map stays empty, and the merging and tracing that follow return
  // empty results.
  if (std::find(lit.begin(), lit.end(), true) == lit.end()) return out;
  out.origin_x = std::numeric_limits<double>::infinity();
  out.origin_y = std::numeric_limits<double>::infinity();
  for (const P& p : positions) {
    out.origin_x = std::min(out.origin_x, p[0]);
    out.origin_y = std::min(out.origin_y, p[1]);
  }
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (!lit[k]) continue;
    // Rounding to the nearest index absorbs small coordinate errors: with origin 2.0 and spacing
    // 0.5, x = 3.49 gives 2.98 and lands in column 3.
    const auto column = static_cast<std::int64_t>(std::nearbyint((positions[k][0] - out.origin_x) / spacing_m));
    const auto row = static_cast<std::int64_t>(std::nearbyint((positions[k][1] - out.origin_y) / spacing_m));
    // Samples that round to the same cell share one entry, so a duplicate adds no area but its
    // index is kept.
    out.cells[{column, row}].push_back(k);
  }
  return out;
}

// Sweeps the rows upwards and grows a block while the next row repeats exactly the same run of
// columns. Columns 0 to 2 in row 0 under columns 0 to 1 in row 1 therefore give two rectangles,
// one per row.
std::vector<Rectangle> merge(const Snapped& s, double spacing_m) {
  struct Block {
    std::int64_t first, last, start, end;
  };
  std::map<std::int64_t, std::vector<std::int64_t>> rows;
  for (const auto& [cell, samples] : s.cells) rows[cell.second].push_back(cell.first);

  std::vector<Rectangle> out;
  const double half = spacing_m / 2.0;
  // Block bounds are indices of cell centres, so each side moves out by half a cell; a single cell
  // is then one spacing wide.
  auto close = [&](const Block& b) {
    out.push_back({s.origin_x + static_cast<double>(b.first) * spacing_m - half,
                   s.origin_y + static_cast<double>(b.start) * spacing_m - half,
                   s.origin_x + static_cast<double>(b.last) * spacing_m + half,
                   s.origin_y + static_cast<double>(b.end) * spacing_m + half});
  };
  std::vector<Block> open;
  for (auto& [row, columns] : rows) {
    // Columns come sorted and distinct from the ordered cell map.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    for (const std::int64_t c : columns) {
      // Columns 0, 1, 3 become the runs (0, 1) and (3, 3).
      if (!runs.empty() && runs.back().second + 1 == c) {
        runs.back().second = c;
      } else {
        runs.emplace_back(c, c);
      }
    }
    std::vector<bool> used(runs.size(), false);
    std::vector<Block> still;
    for (Block& b : open) {
      bool extended = false;
      // Rows without lit cells are absent from the map, so the previous entry need not be the row
      // just below. Without this test a block would grow across an unlit gap.
      if (b.end == row - 1) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
          if (!used[k] && runs[k].first == b.first && runs[k].second == b.last) {
            // A claimed run belongs to the block it extended and must not start another below, or
            // its cells would be covered twice.
            used[k] = true;
            b.end = row;
            extended = true;
            break;
          }
        }
      }
      if (extended) {
        still.push_back(b);
      } else {
        close(b);
      }
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
      if (!used[k]) still.push_back({runs[k].first, runs[k].second, row, row});
    }
    open = std::move(still);
  }
  // Blocks that reach the last row have had no later row to close them.
  for (const Block& b : open) close(b);
  // Blocks close in the order they end, so sorting gives an order that depends on the shapes
  // alone.
  std::sort(out.begin(), out.end());
  return out;
}

// Breadth-first fill over the four edge neighbours; cells that touch only at a corner fall into
// separate components unless other cells join them.
std::vector<std::vector<Cell>> components(const Snapped& s) {
  std::map<Cell, bool> visited;
  for (const auto& [cell, samples] : s.cells) visited[cell] = false;
  std::vector<std::vector<Cell>> out;
  for (auto& [seed, seen] : visited) {
    if (seen) continue;
    seen = true;
    std::vector<Cell> component;
    std::deque<Cell> frontier = {seed};
    while (!frontier.empty()) {
      const Cell c = frontier.front();
      frontier.pop_front();
      component.push_back(c);
      const Cell neighbours[] = {
          {c.first + 1, c.second}, {c.first - 1, c.second}, {c.first, c.second + 1}, {c.first, c.second - 1}};
      for (const Cell& n : neighbours) {
        const auto it = visited.find(n);
        if (it == visited.end() || it->second) continue;
        // Marked when queued rather than when taken out, so a cell reached from two neighbours
        // enters the component once.
        it->second = true;
        frontier.push_back(n);
      }
    }
    out.push_back(std::move(component));
  }
  return out;
}

using Vertex = std::pair<std::int64_t, std::int64_t>;

// The boundary rings of one component, as lattice-vertex corners only.
std::vector<std::vector<Vertex>> boundary_rings(const std::vector<Cell>& component) {
  std::map<Cell, bool> member;
  for (const Cell& c : component) member[c] = true;
  auto in = [&](std::int64_t c, std::int64_t r) { return member.count({c, r}) > 0; };
  // Cell (c, r) spans vertices (c, r) to (c + 1, r + 1). Only sides facing an unlit cell are
  // stored, each directed with the lit cell on its left, which makes outlines run anticlockwise
  // and holes clockwise.
  std::map<Vertex, std::vector<Step>> outgoing;
  for (const auto& [c, r] : component) {
    if (!in(c, r - 1)) outgoing[{c, r}].push_back({1, 0});
    if (!in(c + 1, r)) outgoing[{c + 1, r}].push_back({0, 1});
    if (!in(c, r + 1)) outgoing[{c + 1, r + 1}].push_back({-1, 0});
    if (!in(c - 1, r)) outgoing[{c, r + 1}].push_back({0, -1});
  }
  std::vector<std::vector<Vertex>> rings;
  while (true) {
    auto start = std::find_if(outgoing.begin(), outgoing.end(), [](const auto& v) { return !v.second.empty(); });
    if (start == outgoing.end()) break;
    Vertex at = start->first;
    Step step = *std::min_element(start->second.begin(), start->second.end());
    std::vector<Vertex> vertices;
    std::vector<Step> leaving;
    while (true) {
      // Where two lit cells meet only at a corner, two edges leave the same vertex. The left turn
      // makes unlit space connect diagonally: two holes touching at a corner become one ring, and
      // a hole touching the outside at a corner becomes part of the outline.
      std::vector<Step>& steps = outgoing[at];
      // Turning left first keeps a lit cell's corner with that cell.
      const Step preferred[] = {{-step.second, step.first}, step, {step.second, -step.first}};
      std::optional<Step> taken;
      for (const Step& p : preferred) {
        const auto it = std::find(steps.begin(), steps.end(), p);
        if (it == steps.end()) continue;
        // Each edge is used up as it is walked, so both loops end and no edge appears in two
        // rings.
        steps.erase(it);
        taken = p;
        break;
      }
      if (!taken) break;
      vertices.push_back(at);
      leaving.push_back(*taken);
      at = {at.first + taken->first, at.second + taken->second};
      step = *taken;
    }
    std::vector<Vertex> corners;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      // The index wraps so that the first vertex is compared with the last step. Two cells side by
      // side have six boundary vertices, of which four remain as corners.
      const Step& arriving = leaving[(k + leaving.size() - 1) % leaving.size()];
      if (arriving != leaving[k]) corners.push_back(vertices[k]);
    }
    rings.push_back(std::move(corners));
  }
  return rings;
}

// Shoelace sum left undivided to stay in integers: one cell walked anticlockwise gives 2, and
// clockwise -2.
std::int64_t doubled_area(const std::vector<Vertex>& ring) {
  std::int64_t sum = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Vertex& a = ring[k];
    const Vertex& b = ring[(k + 1) % ring.size()];
    sum += a.first * b.second - b.first * a.second;
  }
  return sum;
}

// Start at the smallest vertex; at a pinch, where it occurs twice, the smaller
// rotation wins, so the same cells always give the same ring.
std::vector<Vertex> canonical(const std::vector<Vertex>& ring) {
  // The ring must not be empty; callers pass only rings with a nonzero area.
  const Vertex smallest = *std::min_element(ring.begin(), ring.end());
  std::optional<std::vector<Vertex>> best;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    if (ring[k] != smallest) continue;
    std::vector<Vertex> rotated(ring.begin() + static_cast<std::ptrdiff_t>(k), ring.end());
    rotated.insert(rotated.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(k));
    if (!best || rotated < *best) best = std::move(rotated);
  }
  return *best;
}

}  // namespace

std::vector<Rectangle> merge_lit_cells(std::span<const Point3> positions, const std::vector<bool>& lit,
                                       double spacing_m) {
  return merge(snap(positions, lit, spacing_m), spacing_m);
}

std::vector<Rectangle> merge_lit_cells(std::span<const PlanPoint> positions, const std::vector<bool>& lit,
                                       double spacing_m) {
  return merge(snap(positions, lit, spacing_m), spacing_m);
}

std::vector<CellRegion> trace_lit_regions(std::span<const Point3> positions, const std::vector<bool>& lit,
                                          double spacing_m) {
  const Snapped s = snap(positions, lit, spacing_m);
  const double half = spacing_m / 2.0;
  auto place = [&](const std::vector<Vertex>& ring) {
    Ring out;
    out.reserve(ring.size());
    for (const auto& [vx, vy] : ring) {
      // A vertex index names the low corner of the cell with that index, so half a cell is
      // subtracted for every vertex, unlike the two-way shift in merge.
      out.push_back({s.origin_x + static_cast<double>(vx) * spacing_m - half,
                     s.origin_y + static_cast<double>(vy) * spacing_m - half});
    }
    return out;
  };
  std::vector<CellRegion> regions;
  for (const std::vector<Cell>& component : components(s)) {
    CellRegion region;
    bool have_outline = false;
    for (const std::vector<Vertex>& ring : boundary_rings(component)) {
      const std::int64_t area = doubled_area(ring);
      // The sign of the area tells the outline from the holes.
      if (area > 0 && !have_outline) {
        region.outer = place(canonical(ring));
        have_outline = true;
      } else if (area < 0) {
        region.holes.push_back(place(canonical(ring)));
      }
    }
    std::sort(region.holes.begin(), region.holes.end());
    for (const Cell& c : component) {
      const auto& samples = s.cells.at(c);
      region.cells.insert(region.cells.end(), samples.begin(), samples.end());
    }
    std::sort(region.cells.begin(), region.cells.end());
    regions.push_back(std::move(region));
  }
  std::sort(regions.begin(), regions.end(), [](const CellRegion& a, const CellRegion& b) { return a.outer < b.outer; });
  return regions;
}

std::vector<Ring> drawable_contours(std::span<const Point3> positions, const std::vector<bool>& lit, double spacing_m) {
  const std::vector<CellRegion> regions = trace_lit_regions(positions, lit, spacing_m);
  std::vector<Ring> out;
  // One flag per position, not per lit sample, so merge_lit_cells sees the full grid and finds the
  // same origin; its rectangles line up with the outlines already added. A 3 by 3 patch with an
  // unlit centre yields four rectangles covering 8 cells.
  std::vector<bool> holed(positions.size(), false);
  bool any_holed = false;
  for (const CellRegion& r : regions) {
    if (r.holes.empty()) {
      out.push_back(r.outer);
      continue;
    }
    any_holed = true;
    for (const std::size_t k : r.cells) holed[k] = true;
  }
  if (!any_holed) return out;
  // A patch with a courtyard is never one filled outline: that would claim sun
  // (or shade) on the courtyard.
  for (const Rectangle& rect : merge_lit_cells(positions, holed, spacing_m)) out.push_back(rect.corners());
  return out;
}

}  // namespace quembra::core
