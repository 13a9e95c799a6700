// The measured marks of the Site Analysis sheet, kept apart from its order of
// drawing: arrows, the noise zigzag, survey corners, the sun's arcs, the wind
// banners and the words a tree is described by.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/drawing/drawing.hpp"
#include "site/services/trees.hpp"

namespace quembra::sheets {

inline constexpr double SOLSTICE_DECLINATION_DEG = 23.44;

// a + v k.
inline Point2 plus(const Point2& a, const Point2& v, double k) { return {a[0] + v[0] * k, a[1] + v[1] * k}; }
double distance(const Point2& a, const Point2& b);

// A shaft from tail to head, dashed when asked, and two solid head strokes of
// head_m back from the head at +-0.42 rad; all 0.5 mm.
void arrow(Drawing& drawing, std::string_view part, const Point2& tail, const Point2& head, double head_m,
           std::string_view colour, bool dashed = false);

// The line as a zigzag: every segment cut into max(1, length div step) pieces,
// each adding its middle pushed sideways by the amplitude and then its end; the
// side starts on the left of the segment's direction and flips after every
// piece, across segments. Zero-length segments add nothing.
std::vector<Point2> zigzag(std::span<const Point2> points, double amplitude_m, double step_m);

// Indices of the vertices where the ring turns by more than turn_deg; every
// vertex when fewer than three do. A closing point equal to the first is ignored.
std::vector<std::size_t> significant_corners(std::span<const Point2> ring, double turn_deg = 12.0);

// Bearing in degrees of sunrise at a solstice: acos(sin(declination) / cos|lat|),
// the cosine held to [-1, 1]; +23.44 gives the winter rise, -23.44 the summer one.
double rise_bearing(double latitude_deg, double declination_deg);
// rise, rise - 4, ... down to the last bearing not below -rise.
std::vector<double> arc_bearings(double rise_deg, double step_deg = 4.0);

// The five corners of a wind banner at `place` pointing towards `target`,
// length by height, turned so its text reads left to right. angle_rad is the
// text's angle.
struct Banner {
  std::array<Point2, 5> corners;
  double angle_rad;
  Point2 label_at;
};
Banner wind_banner(const Point2& place, const Point2& target, double length_m, double height_m, double point_m,
                   double label_drop_m);

// "SA TREE {common} ({species})", the canopy, height and trunk in words:
// "SA TREE Plane (Platanus), canopy 6 m, 12.5 m high, trunk 40 cm".
std::string tree_description(const site::Tree& tree);

}  // namespace quembra::sheets
