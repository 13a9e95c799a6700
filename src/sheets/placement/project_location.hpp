// Writing Project Location for a point on the ground: the longitude, latitude
// and altitude, and the MGA2020 survey point with its reference system, so the
// sun and the georeference both follow the site. North is a design choice the
// point cannot settle, so it is carried over.
#pragma once

#include <optional>

#include "archicad/connection.hpp"
#include "archicad/georeferencing.hpp"
#include "sheets/placement/site_frame.hpp"

namespace quembra::sheets {

// Project +Y at bearing 0 in Archicad's north angle: what a run without a
// readable location draws in, so the sun stays with the sheets.
inline constexpr double NORTH_UP_RADIANS = 1.5707963267948966;

// The parameters of Tapir's SetGeoLocation for the point (lon, lat).
archicad::Json geo_location_request(const Point2& lonlat, double altitude_m, double north_radians);

// Altitude: ground_m, else the current's, else 0. North: the current's, else
// NORTH_UP_RADIANS. The location as written (not read back); ArchicadError
// "SetGeoLocation answered {answer}" when the answer's success is false.
archicad::GeoLocation set_project_location(archicad::ArchicadConnection& connection,
                                           const archicad::GeoLocation* current, const Point2& lonlat,
                                           std::optional<double> ground_m = std::nullopt);

}  // namespace quembra::sheets
