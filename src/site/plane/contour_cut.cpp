/*
 * Picks the contour sources for an extent, measures how much of it lines or rings cover, and cuts
 * lines along a boundary, all in plain degrees of longitude and latitude. A cut adds points to
 * each line, tests every point against the rings and the optional box, and gathers neighbouring
 * wanted points into runs that end on the boundary. Each run keeps its line's elevation and source
 * slug, and the legend is later found by looking that slug up in the register.
 */
#include "site/plane/contour_cut.hpp"

#include <algorithm>
#include <cmath>

#include "core/text.hpp"
#include "site/plane/edges.hpp"

namespace quembra::site {
namespace {

const ContourSource& entry_of(std::string_view slug) {
  for (const ContourSource& council : COUNCIL_CONTOURS) {
    if (council.slug() == slug) return council;
  }
  return STATE_CONTOURS;
}

bool in_box(const Point2& p, const LonLatBox& box) {
  return p[0] >= box[0] && p[0] <= box[2] && p[1] >= box[1] && p[1] <= box[3];
}

Edges sides_of(const LonLatBox& b) {
  return {{b[0], b[1], b[2], b[1]}, {b[2], b[1], b[2], b[3]}, {b[2], b[3], b[0], b[3]}, {b[0], b[3], b[0], b[1]}};
}

// Splits long segments evenly and keeps every original point. A segment of 12 m at a 5 m limit
// gives ceil(2.4) = 3 parts, so two points are added, at one and two thirds.
Line densified(const Line& line) {
  Line out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0) {
      const Point2& a = line[i - 1];
      const Point2& b = line[i];
      const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
      if (length > DENSIFY_DEGREES) {
        const auto parts = static_cast<int>(std::ceil(length / DENSIFY_DEGREES));
        for (int k = 1; k < parts; ++k) {
          const double t = static_cast<double>(k) / parts;
          out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
        }
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

}  // namespace

std::string terrain_contours(const ServiceSettings& settings) {
  return settings.council_sydney() + "/Terrain_Contours/FeatureServer";
}

std::string ContourSource::layer(const ServiceSettings& settings) const {
  return site::layer(root_(settings), layer_number_);
}

LonLatBox lonlat_box(const Extent& extent) {
  const auto [south, west, north, east] = extent.lonlat_bbox();
  // The extent gives south first, while a LonLatBox starts with west.
  return {west, south, east, north};
}

bool boxes_touch(const LonLatBox& a, const LonLatBox& b) {
  return a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1];
}

std::vector<ContourSource> councils_for(const Extent& extent) {
  const LonLatBox x = lonlat_box(extent);
  std::vector<ContourSource> out;
  // The box is dereferenced unchecked, so every council entry in the register must have one.
  for (const ContourSource& council : COUNCIL_CONTOURS)
    if (boxes_touch(*council.bbox(), x)) out.push_back(council);
  return out;
}

double coverage(std::span<const Contour> lines, const Extent& extent) {
  bool any = false;
  // Starts inside out, so the first point sets all four sides.
  LonLatBox l{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Contour& line : lines) {
    for (const Point2& p : line.coords()) {
      any = true;
      l = {std::min(l[0], p[0]), std::min(l[1], p[1]), std::max(l[2], p[0]), std::max(l[3], p[1])};
    }
  }
  const LonLatBox x = lonlat_box(extent);
  const double width = x[2] - x[0], height = x[3] - x[1];
  // Written as negated comparisons so that a NaN size also gives 0.
  if (!any || !(width > 0.0) || !(height > 0.0)) return 0.0;
  const double across = (std::min(l[2], x[2]) - std::max(l[0], x[0])) / width;
  const double up = (std::min(l[3], x[3]) - std::max(l[1], x[1])) / height;
  // Each factor is clamped by itself, since two negative overlaps would multiply to a positive
  // share. Lines reaching over 90% of the width and the full height give 0.9.
  return std::max(0.0, across) * std::max(0.0, up);
}

double share_inside(std::span<const Ring> rings, const Extent& extent) {
  const LonLatBox x = lonlat_box(extent);
  const double area = (x[2] - x[0]) * (x[3] - x[1]);
  if (!(area > 0.0)) return 0.0;
  double sum = 0.0;
  for (const Ring& ring : rings) sum += ring_area(clip_ring(ring, x[0], x[1], x[2], x[3]));
  // The areas are summed with their signs, so a hole wound against its outer ring subtracts; abs
  // then makes the outer ring's own direction irrelevant.
  return std::min(1.0, std::abs(sum) / area);
}

std::vector<Contour> cut(std::span<const Contour> lines, std::span<const Ring> rings, bool keep_inside,
                         const std::optional<LonLatBox>& box) {
  std::vector<Contour> out;
  if (lines.empty()) return out;
  // With no rings no point counts as inside: keep_inside then returns nothing, and its opposite
  // keeps all that the box allows.
  const Edges ring_edges = edges_of(rings);
  const Edges box_edges = box ? sides_of(*box) : Edges{};
  for (const Contour& line : lines) {
    // Only points are tested, so a long segment could pass through the area unnoticed; after this
    // step, what goes unseen lies within one short piece.
    const Line points = densified(line.coords());
    const std::vector<bool> inside = points_in_rings(points, ring_edges);
    auto boxed = [&](std::size_t i) { return !box || in_box(points[i], *box); };
    auto wanted = [&](std::size_t i) { return inside[i] == keep_inside && boxed(i); };
    Line run;
    bool open = false;
    auto close = [&] {
      // A single point makes no line and is dropped.
      if (run.size() >= 2) out.emplace_back(line.elevation(), run, line.source());
      run.clear();
      open = false;
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (wanted(i)) {
        if (!open && i > 0) {
          // If the unwanted neighbour lies in the box, the rings must have refused it, so the
          // crossing is sought on them; otherwise the line came in over the box's side.
          const Edges& edges = boxed(i - 1) ? ring_edges : box_edges;
          // Entering takes the crossing nearest the wanted point and leaving does the same from
          // the other end, so the added piece does not run over a further crossing. With only
          // points 1 and 2 of 0 to 3 wanted, the run is crossing, 1, 2, crossing.
          run.push_back(boundary_crossing(points[i - 1], points[i], edges, false));
        }
        open = true;
        run.push_back(points[i]);
      } else if (open) {
        const Edges& edges = boxed(i) ? ring_edges : box_edges;
        run.push_back(boundary_crossing(points[i - 1], points[i], edges, true));
        close();
      }
    }
    // Ends a run that reaches the line's last point, which needs no crossing.
    close();
  }
  return out;
}

std::optional<ContourLegend> described(std::span<const Contour> lines) {
  if (lines.empty()) return std::nullopt;
  std::vector<std::string> slugs;
  for (const Contour& line : lines) {
    if (std::find(slugs.begin(), slugs.end(), line.source()) == slugs.end()) slugs.push_back(line.source());
  }
  double interval = INFINITY;
  std::vector<std::string> legends;
  for (const std::string& slug : slugs) {
    const ContourSource& entry = entry_of(slug);
    interval = std::min(interval, entry.interval_m());
    const std::string legend(entry.legend());
    // Different slugs can share a legend, as unknown ones all fall back to the state's entry; the
    // legend is then named once while both slugs stay listed.
    if (std::find(legends.begin(), legends.end(), legend) == legends.end()) legends.push_back(legend);
  }
  return ContourLegend{interval, core::join(legends, " / "), slugs};
}

}  // namespace quembra::site
