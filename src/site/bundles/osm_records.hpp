// What OpenStreetMap gives the sheets and the neighbourhood model: stops and
// routes, building footprints, utilities and the street furniture, in longitude
// and latitude, each with the JSON object a saved site holds.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/bundles/features.hpp"
#include "site/services/trees.hpp"

namespace quembra::site {

// There are no setters, so a changed stop is a new Stop. Longitude comes before latitude, and as
// both are plain doubles the compiler will not notice a swap.
class Stop {
 public:
  Stop(double lon, double lat, std::optional<std::string> name = std::nullopt);
  double lon() const { return lon_; }
  double lat() const { return lat_; }
  const std::optional<std::string>& name() const { return name_; }
  nlohmann::ordered_json to_json() const;
  static Stop from_dict(const nlohmann::ordered_json& object);
  // Coordinates are compared exactly as doubles, so stops that differ in the last digit are
  // unequal, and a stop without a name differs from one whose name is an empty text.
  friend bool operator==(const Stop&, const Stop&) = default;

 private:
  double lon_;
  double lat_;
  std::optional<std::string> name_;
};

class BusData {
 public:
  BusData() = default;
  // Bus and tram stops share one type, as do bus and tram routes, so lists passed in the wrong
  // order still compile.
  BusData(std::vector<Stop> stops, std::vector<Line> routes, std::vector<Stop> tram_stops,
          std::vector<Line> tram_routes);
  // The reference points into this object. Before C++23, a range-for over
  // from_dict(object).stops() would walk a list whose owner is already gone, so keep the BusData
  // in a variable first.
  const std::vector<Stop>& stops() const { return stops_; }
  const std::vector<Line>& routes() const { return routes_; }
  const std::vector<Stop>& tram_stops() const { return tram_stops_; }
  const std::vector<Line>& tram_routes() const { return tram_routes_; }
  nlohmann::ordered_json to_json() const;
  static BusData from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const BusData&, const BusData&) = default;

 private:
  std::vector<Stop> stops_;
  std::vector<Line> routes_;
  std::vector<Stop> tram_stops_;
  std::vector<Line> tram_routes_;
};

class Building {
 public:
  // The point is the mean of the outline's points as fetched, a repeated
  // closing point counted again.
  Building(Ring ring, std::optional<int> levels = std::nullopt, std::optional<double> height_m = std::nullopt,
           std::vector<Ring> holes = {});
  // Takes the point from the caller instead of working it out from the ring, so a point stored
  // earlier can be passed in unchanged.
  Building(double lon, double lat, Ring ring, std::optional<int> levels, std::optional<double> height_m,
           std::vector<Ring> holes);
  double lon() const { return lon_; }
  double lat() const { return lat_; }
  const Ring& ring() const { return ring_; }
  // Whole storeys above ground.
  const std::optional<int>& levels() const { return levels_; }
  // Independent of levels: either, both or neither may be present, and nothing is distinct from 0.
  const std::optional<double>& height_m() const { return height_m_; }
  const std::vector<Ring>& holes() const { return holes_; }
  nlohmann::ordered_json to_json() const;
  static Building from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const Building&, const Building&) = default;

 private:
  // Held beside the ring rather than worked out on request. By the mean rule above, a square with
  // corners at 0 and 4 that repeats its first corner gives (0+4+4+0+0)/5 = 1.6, not 2.
  double lon_;
  double lat_;
  Ring ring_;
  std::optional<int> levels_;
  std::optional<double> height_m_;
  std::vector<Ring> holes_;
};

class Utility {
 public:
  Utility(std::string kind, Line coords);
  // "power", "water", "sewer" or "gas".
  const std::string& kind() const { return kind_; }
  const Line& coords() const { return coords_; }
  nlohmann::ordered_json to_json() const;
  static Utility from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const Utility&, const Utility&) = default;

 private:
  // Plain text, so two utilities are equal only if the kind matches in spelling and case.
  std::string kind_;
  Line coords_;
};

// A street's name (or none) and its line.
using NamedLine = std::pair<std::optional<std::string>, Line>;
// "left", "right" or "both", as tagged against the line's direction, and the line.
using SidedLine = std::pair<std::string, Line>;

class Furniture {
 public:
  Furniture() = default;
  // Hydrants, power poles and street lamps follow one another with the same type, so a swapped
  // pair compiles; callers must keep this order.
  Furniture(std::vector<Tree> trees, std::vector<Point2> hydrants, std::vector<Point2> power_poles,
            std::vector<Point2> street_lamps, std::vector<NamedLine> oneway_roads, std::vector<Building> buildings,
            std::vector<Utility> utilities, std::vector<Line> driveways, std::vector<SidedLine> parking_lanes);
  const std::vector<Tree>& trees() const { return trees_; }
  const std::vector<Point2>& hydrants() const { return hydrants_; }
  const std::vector<Point2>& power_poles() const { return power_poles_; }
  const std::vector<Point2>& street_lamps() const { return street_lamps_; }
  const std::vector<NamedLine>& oneway_roads() const { return oneway_roads_; }
  const std::vector<Building>& buildings() const { return buildings_; }
  const std::vector<Utility>& utilities() const { return utilities_; }
  const std::vector<Line>& driveways() const { return driveways_; }
  const std::vector<SidedLine>& parking_lanes() const { return parking_lanes_; }
  nlohmann::ordered_json to_json() const;
  static Furniture from_dict(const nlohmann::ordered_json& object);
  // Lists are compared element by element in order, so the same trees in another order make two
  // objects unequal.
  friend bool operator==(const Furniture&, const Furniture&) = default;

 private:
  std::vector<Tree> trees_;
  std::vector<Point2> hydrants_;
  std::vector<Point2> power_poles_;
  std::vector<Point2> street_lamps_;
  std::vector<NamedLine> oneway_roads_;
  std::vector<Building> buildings_;
  std::vector<Utility> utilities_;
  std::vector<Line> driveways_;
  // Sides are relative to the order of the line's points: code that reverses a line must also
  // exchange "left" and "right", while "both" stays.
  std::vector<SidedLine> parking_lanes_;
};

}  // namespace quembra::site
