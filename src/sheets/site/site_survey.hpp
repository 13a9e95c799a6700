// What the Site Analysis sheet writes about the site itself and its sky: survey
// corners, boundary dimensions, surface levels, the fall and area, the sun's
// paths and the prevailing winds.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "sheets/drawing/drawing.hpp"
#include "studies/drawing/placer.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/plane/frames.hpp"
#include "site/plane/ground.hpp"

namespace quembra::sheets {

// Corners whose levels differ by less show no fall.
inline constexpr double LEAST_FALL_M = 0.3;
// The sun's arcs, rays and legend contour.
inline constexpr std::string_view SUN_LINE = "#e0c860";

// Corners, dimensions, levels (from the ground when there is one), the fall
// arrow and, at the centroid, the fall and area: the lots' area when known, as
// the summary states it, else the ring's. site: the boundary ring, or empty
// when there is no site; the area line then says 0.
void survey(Drawing& drawing, studies::Placer& placer, std::span<const Point2> site, const Point2& centroid,
            const site::Ground* ground, std::optional<double> lots_area_m2 = std::nullopt);

// The winter and summer arcs about the centroid with their four markers and
// north; latitude in degrees; field_m the map field's smaller side.
void sun_path(Drawing& drawing, studies::Placer& placer, const Frame& frame, const Point2& centroid,
              double latitude_deg, double field_m);

// The three banners at their places of the map field, each pointing at the centroid.
void winds(Drawing& drawing, studies::Placer& placer, const site::Extent& extent, const Frame& frame,
           const Point2& centroid);

}  // namespace quembra::sheets
