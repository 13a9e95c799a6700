// Busy synthetic context and site bundles, the same every time, for the SVG
// review of crowded sheets and for the sheets' benchmark: 3,000 lots, 600 road
// pieces, 2,000 buildings, 1,500 trees, 300 stops and 200 neighbours within
// 70 m of the site. Header-only, so the benchmark builds it without the tests.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sheets/placement/site_frame.hpp"
#include "site/bundles/bundles.hpp"

namespace quembra::sheets::dense {

inline constexpr double LON = 151.2093;
inline constexpr double LAT = -33.8688;
// The count matches the 60 x 50 grid in Maker::lots(). More lots would start a fifty-first row
// above the top of the field; fewer would leave the last rows short.
inline constexpr int LOTS = 3000;
// Ten pieces to a street make 60 streets, 30 each way, and the offsets in Maker::roads() divide
// the field by that 30.
inline constexpr int ROAD_PIECES = 600;
inline constexpr int BUILDINGS = 2000;
inline constexpr int TREES = 1500;
inline constexpr int STOPS = 300;
inline constexpr int NEIGHBOURS = 200;

inline Frame frame() { return frame_for(nullptr, {LON, LAT}, "site"); }

// Builds shapes in project metres about the address and turns them into longitude and latitude
// through the frame. The random points come from one generator, so a draw added, dropped or moved
// shifts every later one, while lots() and roads() draw nothing.
class Maker {
 public:
  Maker(const Frame& frame, double scale) : frame_(frame) {
    // Paper millimetres times the scale, over 1000, give the field in metres: at 1:3000 a
    // millimetre of the map covers 3 m of ground.
    width_ = site::MAP_WIDTH_MM * scale / 1000.0;
    height_ = site::MAP_HEIGHT_MM * scale / 1000.0;
  }

  Point2 ll(double x, double y) const { return frame_.unproject(x, y); }
  site::Ring ring(const std::vector<Point2>& xy) const {
    site::Ring out;
    for (const Point2& p : xy) out.push_back(ll(p[0], p[1]));
    return out;
  }
  // The first corner comes again at the end, five points in all, because a GeoJSON polygon needs a
  // closed ring.
  static std::vector<Point2> box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  }
  site::Feature feature(const std::vector<Point2>& xy,
                        nlohmann::ordered_json properties = nlohmann::ordered_json::object()) const {
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const Point2& p : ring(xy)) points.push_back({p[0], p[1]});
    // A polygon's coordinates are a list of rings, so the explicit array() keeps a level around
    // the single ring. There are no holes.
    return {{"type", "Feature"},
            {"geometry", {{"type", "Polygon"}, {"coordinates", nlohmann::ordered_json::array({points})}}},
            {"properties", std::move(properties)}};
  }
  static site::FeatureCollection collection(std::vector<site::Feature> features) {
    return {{"type", "FeatureCollection"}, {"features", std::move(features)}};
  }
  // A point of the field, from its centre.
  Point2 anywhere() {
    // Values in a braced list are evaluated left to right, so x is always drawn before y. A plain
    // function call would not promise that order.
    return {std::uniform_real_distribution<double>(-width_ / 2, width_ / 2)(random_),
            std::uniform_real_distribution<double>(-height_ / 2, height_ / 2)(random_)};
  }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }

  // Lots on a 60 x 50 grid over the field, each a little inside its cell.
  site::FeatureCollection lots() {
    std::vector<site::Feature> out;
    const double cw = width_ / 60.0, ch = height_ / 50.0;
    for (int i = 0; i < LOTS; ++i) {
      // Integer division picks the row and the remainder the column, both from the lower-left
      // corner: lot 61 falls in column 1 of row 1.
      const double x = -width_ / 2 + (i % 60) * cw, y = -height_ / 2 + (i / 60) * ch;
      // Five per cent is left free on each side, so a tenth of a cell separates one lot from the
      // next.
      out.push_back(feature(box(x + 0.05 * cw, y + 0.05 * ch, x + 0.95 * cw, y + 0.95 * ch),
                            {{"lotidstring", std::to_string(i) + "//DP1"}}));
    }
    return collection(std::move(out));
  }
  // Ten pieces to a street along the grid's lines, alternately east-west and north-south.
  std::vector<site::Road> roads() {
    std::vector<site::Road> out;
    for (int i = 0; i < ROAD_PIECES; ++i) {
      // Name, direction and the other values all derive from the street number, so the ten pieces
      // of a street agree on them.
      const int street = i / 10, piece = i % 10;
      const bool across = street % 2 == 0;
      // Streets pair up, an even one across and the next one down, at the same step from -15 to 14
      // thirtieths of the field. Streets 0 and 1 lie on its lower and left edges, 30 and 31
      // through the centre.
      const double at = (street / 2 - 15) * (across ? height_ : width_) / 30.0;
      const double length = (across ? width_ : height_) / 10.0;
      const double from = (across ? -width_ : -height_) / 2 + piece * length;
      std::vector<site::Point2> points;
      // Five points at the quarters of the piece, both ends included, so a piece ends where the
      // next one starts.
      for (int k = 0; k <= 4; ++k) {
        const double s = from + length * k / 4.0;
        points.push_back(across ? ll(s, at) : ll(at, s));
      }
      // The two numbers vary by street, and every fourth street goes without the second. Street 5
      // becomes "Street 5 Road" with 7 and 1; street 6 becomes "Street 6 Lane" with 2 and 1;
      // street 8 has 4 and none.
      out.emplace_back("Street " + std::to_string(street) + (street % 3 ? " Road" : " Lane"), 2 + street % 6,
                       street % 4 ? std::optional<int>(1 + street % 5) : std::nullopt, std::move(points));
    }
    return out;
  }
  std::vector<site::Stop> stops() {
    std::vector<site::Stop> out;
    for (int i = 0; i < STOPS; ++i) {
      const Point2 p = anywhere();
      const Point2 q = ll(p[0], p[1]);
      out.emplace_back(q[0], q[1], "Stop " + std::to_string(i));
    }
    return out;
  }

 private:
  // A reference, not a copy: the frame has to outlive the Maker.
  const Frame& frame_;
  double width_, height_;
  // The fixed seed starts each Maker on the same sequence, so two bundles built alike get the same
  // points.
  std::mt19937 random_{1234};
};

// The address and the field at the scale around it.
template <class Bundle>
Bundle head(double scale) {
  // Works for a bundle type with these five members. The scale has to be the one given to the
  // Maker, or the shapes will not fit the extent.
  Bundle b;
  b.address = "1 Dense Street, Sampleville";
  b.matched = {"1 DENSE STREET SAMPLEVILLE 2000"};
  b.centre = site::lonlat_to_mercator(LON, LAT);
  b.extent = site::extent_for(b.centre, site::MAP_WIDTH_MM, site::MAP_HEIGHT_MM, scale);
  b.scale = scale;
  return b;
}

inline site::ContextBundle context(const Frame& frame, double scale = 3000.0) {
  Maker m(frame, scale);
  auto b = head<site::ContextBundle>(scale);
  b.all_lots = m.lots();
  // The site's lower-left corner is on the origin, and its lot lies over the grid's lots without
  // replacing them.
  b.site_lots = Maker::collection({m.feature(Maker::box(0, 0, 40, 30))});
  const char* codes[] = {"R2", "R3", "R4", "B2", "B4", "RE1", "SP2", "IN1", "E1", "MU1"};
  std::vector<site::Feature> zones;
  for (int i = 0; i < 40; ++i) {
    const Point2 p = m.anywhere();
    // The random point is the lower-left corner, so a zone near the right or top edge runs out of
    // the field. Each of the ten codes comes four times.
    zones.push_back(m.feature(Maker::box(p[0], p[1], p[0] + 150, p[1] + 120), {{"SYM_CODE", codes[i % 10]}}));
  }
  b.zoning = Maker::collection(std::move(zones));
  std::vector<site::Feature> heritage;
  for (int i = 0; i < 20; ++i) {
    const Point2 p = m.anywhere();
    heritage.push_back(m.feature(Maker::box(p[0], p[1], p[0] + 30, p[1] + 25),
                                 {{"LAY_CLASS", i % 4 ? "Item - General" : "Conservation Area"}}));
  }
  b.heritage = Maker::collection(std::move(heritage));
  // The strip runs from y 300 to 330, so the first rail line below, at 315 to 318, stays inside
  // it, while the second, near -400, has no corridor.
  b.rail_corridors = Maker::collection({m.feature(Maker::box(-1000, 300, 1000, 330))});
  b.roads = m.roads();
  b.rail_lines = site::RailLines({m.ring({{-1000, 315}, {0, 316}, {1000, 318}})},
                                 {m.ring({{-1000, -400}, {1000, -380}})});
  std::vector<site::Stop> stops = m.stops();
  // The last 20 stops are copied out before they are erased, which leaves 280 for the buses and 20
  // for the trams.
  std::vector<site::Stop> tram(stops.end() - 20, stops.end());
  stops.erase(stops.end() - 20, stops.end());
  std::vector<site::Line> routes;
  for (int i = 0; i < 12; ++i) routes.push_back(m.ring({m.anywhere(), m.anywhere(), m.anywhere()}));
  // The routes are passed without a move because the tram route reads routes.front() in the same
  // call, where the order of evaluation is not fixed. The tram thus shares the first bus route's
  // line.
  b.bus = site::BusData(std::move(stops), routes, std::move(tram), {routes.front()});
  for (int i = 0; i < 20; ++i) {
    const Point2 p = m.anywhere();
    const Point2 q = m.ll(p[0], p[1]);
    b.stations.emplace_back(i % 5 ? "Dense Station " + std::to_string(i) : "Dense Light Rail " + std::to_string(i),
                            q[0], q[1]);
    // A thousandth of a degree is about 111 m north or 92 m east at this latitude, which keeps the
    // markers around one station close but apart.
    b.park_points.emplace_back("Pocket Park " + std::to_string(i), q[0] + 0.001, q[1]);
    b.park_areas.emplace_back("Reserve " + std::to_string(i), q[0], q[1] + 0.001, 4000.0);
    b.complexes.emplace_back("Public School " + std::to_string(i), q[0] - 0.001, q[1],
                             i % 2 ? std::optional<std::string>("education") : std::nullopt);
    b.institutions.emplace_back(i % 2 ? "medical" : "education", "Institution " + std::to_string(i),
                                std::vector<site::Ring>{m.ring(Maker::box(p[0], p[1], p[0] + 60, p[1] + 40))});
  }
  b.isochrones = {site::Isochrone(5, {m.ring({{-400, -400}, {400, -400}, {420, 380}, {-380, 400}})}),
                  site::Isochrone(10, {m.ring({{-800, -800}, {800, -780}, {820, 800}, {-790, 790}})})};
  return b;
}

inline site::SiteBundle site_bundle(const Frame& frame, double scale = 1000.0) {
  Maker m(frame, scale);
  auto b = head<site::SiteBundle>(scale);
  // The east side bulges to x = 22, while the two lots below meet at x = 0 and stop at 20, so
  // outline and lots differ by that sliver.
  const std::vector<Point2> site{{-20, -15}, {20, -15}, {22, 0}, {20, 15}, {-20, 15}};
  b.site_rings = {m.ring(site)};
  b.site_lots = Maker::collection({m.feature(Maker::box(-20, -15, 0, 15)), m.feature(Maker::box(0, -15, 20, 15))});
  b.all_lots = m.lots();
  b.zoning = Maker::collection({m.feature(Maker::box(-300, -300, 0, 300), {{"SYM_CODE", "R3"}}),
                                m.feature(Maker::box(0, -300, 300, 300), {{"SYM_CODE", "R4"}})});
  for (int i = 0; i < 30; ++i) {
    // Thirty contours 19 m apart climb from y = -280 at height 20.0 to y = 271 at 34.5.
    const double y = -280 + i * 19.0;
    b.contours.emplace_back(20.0 + i * 0.5, m.ring({{-340, y}, {0, y + 6}, {340, y + 2}}));
  }
  b.roads = m.roads();
  b.rail_lines = site::RailLines({m.ring({{-340, 200}, {340, 210}})}, {m.ring({{-340, -220}, {340, -215}})});
  std::vector<site::Building> buildings;
  for (int i = 0; i < BUILDINGS; ++i) {
    const Point2 p = m.anywhere();
    buildings.emplace_back(m.ring(Maker::box(p[0], p[1], p[0] + 8, p[1] + 6)),
                           i % 3 ? std::optional<int>(1 + i % 8) : std::nullopt);
  }
  std::vector<site::Tree> trees;
  for (int i = 0; i < TREES; ++i) {
    const Point2 p = m.anywhere();
    const Point2 q = m.ll(p[0], p[1]);
    // A third of the trees have a position alone; the others carry sizes too, split evenly between
    // measured and estimated.
    if (i % 3 == 0) trees.emplace_back(q[0], q[1]);
    else
      trees.emplace_back(q[0], q[1], m.uniform(2, 18), i % 3 == 1 ? site::MEASURED : site::ESTIMATED, m.uniform(4, 20),
                         m.uniform(10, 90), "Platanus", "Plane");
  }
  std::vector<Point2> hydrants, poles, lamps;
  for (int i = 0; i < 100; ++i) {
    const Point2 p = m.anywhere();
    (i % 3 == 0 ? hydrants : i % 3 == 1 ? poles : lamps).push_back(m.ll(p[0], p[1]));
  }
  std::vector<site::NamedLine> oneway;
  std::vector<site::Utility> utilities;
  std::vector<site::Line> driveways;
  std::vector<site::SidedLine> parking;
  const char* kinds[] = {"power", "water", "sewer", "gas", "telecom"};
  for (int i = 0; i < 40; ++i) {
    const Point2 p = m.anywhere();
    oneway.emplace_back("Oneway " + std::to_string(i), m.ring({p, {p[0] + 30, p[1]}, {p[0] + 60, p[1] + 5}}));
    utilities.emplace_back(kinds[i % 5], m.ring({p, {p[0] + 80, p[1] + 10}}));
    driveways.push_back(m.ring({p, {p[0], p[1] + 8}}));
    parking.emplace_back(i % 3 == 0 ? "left" : i % 3 == 1 ? "right" : "both", m.ring({p, {p[0] + 40, p[1]}}));
  }
  b.furniture = site::Furniture(std::move(trees), hydrants, poles, lamps, oneway, std::move(buildings), utilities,
                                driveways, parking);
  for (int i = 0; i < NEIGHBOURS; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / NEIGHBOURS;
    // The radius cycles through seven steps of 7.5 m, so bearings next to each other get different
    // distances. Neighbour 50 lies due north at 37.5 m.
    const double r = 30.0 + 45.0 * (i % 7) / 6.0;  // 30 to 75 m from the centre: within 70 m of the site
    const Point2 q = m.ll(r * std::cos(a), r * std::sin(a));
    b.neighbours.emplace_back(std::to_string(2 * i + 1), q[0], q[1]);
  }
  b.bus_stops = m.stops();
  return b;
}

}  // namespace quembra::sheets::dense
