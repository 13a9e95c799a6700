// Projects of the site road, made from the example project: on Archicad's Sydney
// preset, located near the sampleville site, or with no readable location; and
// the site boundary drawn on a layer of its own, as a polyline or as markers, a
// fill and an arc.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "sim_support.hpp"

namespace quembra::testing::site_projects {

using XY = std::array<double, 2>;

inline constexpr double PRESET_LATITUDE = -(33.0 + 52.0 / 60.0);
inline constexpr double PRESET_LONGITUDE = 151.0 + 13.0 / 60.0;
// A little way from the sampleville lots, off whole arcminutes.
inline constexpr double NEAR_LATITUDE = -33.89213;
inline constexpr double NEAR_LONGITUDE = 151.20497;
inline constexpr double NEAR_ALTITUDE = 21.5;
// Project +Y at bearing 10: Archicad's north angle is the bearing plus 90.
inline constexpr double NEAR_NORTH = (10.0 + 90.0) * std::numbers::pi / 180.0;
inline const std::string BOUNDARY_LAYER = "A-SITE BOUNDARY";
inline constexpr int BOUNDARY_LAYER_INDEX = 40;

inline void place(Json& fixture, double latitude, double longitude, double altitude, double north) {
  fixture["location"] = {{"latitude", latitude}, {"longitude", longitude}, {"altitude", altitude}, {"north", north}};
}
inline void on_city_preset(Json& fixture) {
  place(fixture, PRESET_LATITUDE, PRESET_LONGITUDE, 0.0, std::numbers::pi / 2);
}
inline void near_sampleville(Json& fixture) {
  place(fixture, NEAR_LATITUDE, NEAR_LONGITUDE, NEAR_ALTITUDE, NEAR_NORTH);
}
inline void nowhere(Json& fixture) { fixture["location"] = nullptr; }

// The ring turned by `degrees` anticlockwise about the origin, then moved.
inline std::vector<XY> turned_and_moved(const std::vector<XY>& ring, double degrees, XY shift) {
  const double a = degrees * std::numbers::pi / 180.0;
  std::vector<XY> out;
  for (const XY& p : ring)
    out.push_back(
        {p[0] * std::cos(a) - p[1] * std::sin(a) + shift[0], p[0] * std::sin(a) + p[1] * std::cos(a) + shift[1]});
  return out;
}

inline Json xy(const XY& p) { return {{"x", p[0]}, {"y", p[1]}}; }

// The markers' libraries, the fill and the polyline answer in Tapir's shapes; an arc's
// details, which Tapir's published answers give no shape, either as an Archicad that
// details arcs gives them or as Tapir's schema has it.
enum class Drawn { polyline, markers_fill_and_arc, markers_fill_and_undetailed_arc };

// A layer `name` holding the ring (project metres, not closed) on the ground floor.
inline void draw_boundary(Json& fixture, const std::vector<XY>& ring, Drawn form,
                          const std::string& name = BOUNDARY_LAYER) {
  fixture["layers"].push_back({{"index", BOUNDARY_LAYER_INDEX},
                               {"guid", fixture_guid(1, BOUNDARY_LAYER_INDEX)},
                               {"name", name},
                               {"isHidden", false},
                               {"isLocked", false},
                               {"isWireframe", false},
                               {"intersectionGroupNr", 1}});
  int serial = 900;
  const auto add = [&](const char* type, Json details) {
    fixture["elements"].push_back({{"guid", fixture_guid(9, serial++)},
                                   {"type", type},
                                   {"floor", 0},
                                   {"layer", BOUNDARY_LAYER_INDEX},
                                   {"details", std::move(details)},
                                   {"classifications", Json::array()}});
  };
  Json corners = Json::array();
  for (const XY& p : ring) corners.push_back(xy(p));
  if (form == Drawn::polyline) {
    Json closed = corners;
    closed.push_back(corners.front());
    add("PolyLine", {{"coordinates", closed}, {"zCoordinate", 0.0}});
    return;
  }
  for (std::size_t i = 0; i + 1 < ring.size(); ++i)
    add("Object", {{"libPart",
                    {{"name", "Survey Marker"},
                     {"parentUnID", {{"guid", fixture_guid(10, 900)}}},
                     {"ownUnID", {{"guid", fixture_guid(10, 901)}}}}},
                   {"origin", {{"x", ring[i][0]}, {"y", ring[i][1]}, {"z", 0.0}}},
                   {"dimensions", {{"x", 0.2}, {"y", 0.2}, {"z", 0.2}}},
                   {"angle", 0.0}});
  add("Hatch", {{"coordinates", corners}, {"zCoordinate", 0.0}});
  if (form == Drawn::markers_fill_and_undetailed_arc) {
    // As Tapir's published answers have it: no shape for an arc's details, only a type not yet supported.
    add("Arc", {{"error", "Not yet supported element type"}});
    return;
  }
  // An arc's only point is its centre: here, the last corner.
  add("Arc", {{"origin", xy(ring.back())},
              {"radius", 0.5},
              {"angle", 0.0},
              {"ratio", 1.0},
              {"reflected", false},
              {"zCoordinate", 0.0}});
}

}  // namespace quembra::testing::site_projects
