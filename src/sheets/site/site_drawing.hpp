// The Site Analysis sheet: the site's boundary with its survey corners,
// dimensions, levels and fall, the contours, neighbours, street furniture,
// noise, the future context, stops, street names, sun paths and winds, with the
// sheet's frame, title, credit and legend.
#pragma once

#include <optional>
#include <span>

#include "sheets/drawing/drawing.hpp"
#include "studies/drawing/placer.hpp"
#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"
#include "site/plane/future.hpp"

namespace quembra::sheets {

// The nearest a neighbour may be labelled from, metres from the site's boundary.
inline constexpr double NEIGHBOUR_REACH_M = 70.0;

// future: the envelopes in this frame's project metres, never reprojected;
// none when no future context was asked for. placer: the sheet's own, for a
// caller that looks at what it granted.
Drawing site_drawing(const site::SiteBundle& bundle, const Frame& frame,
                     std::optional<std::span<const site::Envelope>> future = std::nullopt,
                     studies::Placer* placer = nullptr);

}  // namespace quembra::sheets
