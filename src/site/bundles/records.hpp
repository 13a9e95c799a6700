// The small immutable records the NSW layers turn into, in longitude and
// latitude, each with the JSON object a saved site holds.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/bundles/features.hpp"
#include "site/sources.hpp"

namespace quembra::site {

// The register's function hierarchy of a road that has none.
inline constexpr int UNCLASSIFIED_HIERARCHY = 6;
// A plain character pointer, so == between two such constants compares addresses; compare against
// Contour::source(), a std::string, to compare the text.
inline constexpr const char* NSW_SPATIAL = SPATIAL;

class Road {
 public:
  // Stores the hierarchy as given, 0 included; the fallback to UNCLASSIFIED_HIERARCHY is applied
  // in from_dict alone.
  Road(std::string name, int hierarchy, std::optional<int> lanes, Line coords);
  const std::string& name() const { return name_; }
  int hierarchy() const { return hierarchy_; }
  const std::optional<int>& lanes() const { return lanes_; }
  const Line& coords() const { return coords_; }
  nlohmann::ordered_json to_json() const;
  // "hierarchy" missing, null or 0 reads as 6.
  static Road from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const Road&, const Road&) = default;

 private:
  std::string name_;
  // The fallback of 6 lies just below the 7 from which is_laneway calls any road a lane, so a road
  // without a hierarchy is not a lane on that ground alone.
  int hierarchy_;
  std::optional<int> lanes_;
  Line coords_;
};

class NamedPoint {
 public:
  // The category may be left out, and is then saved as null rather than dropped from the object.
  NamedPoint(std::string name, double lon, double lat, std::optional<std::string> category = std::nullopt);
  const std::string& name() const { return name_; }
  double lon() const { return lon_; }
  double lat() const { return lat_; }
  const std::optional<std::string>& category() const { return category_; }
  nlohmann::ordered_json to_json() const;
  static NamedPoint from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const NamedPoint&, const NamedPoint&) = default;

 private:
  std::string name_;
  double lon_;
  double lat_;
  std::optional<std::string> category_;
};

class NamedArea {
 public:
  // Three doubles in a row: longitude, latitude, then area. A call with them in another order
  // compiles, so check the order at each call.
  NamedArea(std::string name, double lon, double lat, double area_m2);
  const std::string& name() const { return name_; }
  double lon() const { return lon_; }
  double lat() const { return lat_; }
  double area_m2() const { return area_m2_; }
  nlohmann::ordered_json to_json() const;
  static NamedArea from_dict(const nlohmann::ordered_json& object);
  // Compares the area and the coordinates exactly, without a tolerance, so a recomputed area may
  // make an otherwise identical record unequal.
  friend bool operator==(const NamedArea&, const NamedArea&) = default;

 private:
  std::string name_;
  double lon_;
  double lat_;
  double area_m2_;
};

class RailLines {
 public:
  // Both lists empty, which is equal to a RailLines built from two empty lists.
  RailLines() = default;
  RailLines(std::vector<Line> train, std::vector<Line> tram);
  const std::vector<Line>& train() const { return train_; }
  const std::vector<Line>& tram() const { return tram_; }
  nlohmann::ordered_json to_json() const;
  static RailLines from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const RailLines&, const RailLines&) = default;

 private:
  std::vector<Line> train_;
  std::vector<Line> tram_;
};

class Contour {
 public:
  // The default is copied into a std::string of the record's own. An empty source passed
  // explicitly is kept and saved as "", but reads back as the default, so it does not survive a
  // round trip.
  Contour(double elevation, Line coords, std::string source = NSW_SPATIAL);
  double elevation() const { return elevation_; }
  const Line& coords() const { return coords_; }
  const std::string& source() const { return source_; }
  nlohmann::ordered_json to_json() const;
  // A missing or empty "source" reads as "nsw-spatial".
  static Contour from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const Contour&, const Contour&) = default;

 private:
  // One value for the whole line: the points in coords share it.
  double elevation_;
  Line coords_;
  std::string source_;
};

class Neighbour {
 public:
  Neighbour(std::string house_number, double lon, double lat);
  const std::string& house_number() const { return house_number_; }
  double lon() const { return lon_; }
  double lat() const { return lat_; }
  nlohmann::ordered_json to_json() const;
  static Neighbour from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const Neighbour&, const Neighbour&) = default;

 private:
  // Text rather than a number, so a value such as "12A" keeps its letter; sorting it as text would
  // put "10" before "9".
  std::string house_number_;
  double lon_;
  double lat_;
};

// (item name, significance or nothing).
using HeritageItem = std::pair<std::string, std::optional<std::string>>;

// The planning controls at the site's point; every member may be unmapped.
class SiteControls {
 public:
  // An open struct to fill in by member name; once passed to SiteControls it can be read only
  // through the accessors. A new control needs a member here, an accessor below, and a line in
  // both to_json and from_dict, or it is lost when a site is saved and loaded.
  struct Values {
    std::optional<std::string> epi_name;
    std::optional<std::string> lga_name;
    std::optional<std::string> zone_code;
    std::optional<std::string> zone_purpose;
    std::optional<double> max_height_m;
    std::optional<double> fsr;
    std::optional<double> min_lot_size_m2;
    // The one member that is not optional: an empty list stands both for no items and for a
    // missing or null "heritage" in the saved object.
    std::vector<HeritageItem> heritage;
    // SiteControls' own defaulted comparison compares values_ and so relies on this one; without
    // it that comparison would be deleted.
    friend bool operator==(const Values&, const Values&) = default;
  };

  SiteControls() = default;
  // Takes the values by copy or move and then moves them in, so a caller who is done with them can
  // pass std::move and avoid copying the texts. Being explicit, it stops a Values from turning
  // into a SiteControls unasked.
  explicit SiteControls(Values values) : values_(std::move(values)) {}
  const std::optional<std::string>& epi_name() const { return values_.epi_name; }
  const std::optional<std::string>& lga_name() const { return values_.lga_name; }
  const std::optional<std::string>& zone_code() const { return values_.zone_code; }
  const std::optional<std::string>& zone_purpose() const { return values_.zone_purpose; }
  const std::optional<double>& max_height_m() const { return values_.max_height_m; }
  const std::optional<double>& fsr() const { return values_.fsr; }
  const std::optional<double>& min_lot_size_m2() const { return values_.min_lot_size_m2; }
  const std::vector<HeritageItem>& heritage() const { return values_.heritage; }
  nlohmann::ordered_json to_json() const;
  // Every missing member is nothing; each heritage name is read as text.
  static SiteControls from_dict(const nlohmann::ordered_json& object);
  friend bool operator==(const SiteControls&, const SiteControls&) = default;

 private:
  Values values_;
};

}  // namespace quembra::site
