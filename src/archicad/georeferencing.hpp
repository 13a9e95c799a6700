// Which project is open and where Archicad puts it on the earth, read only to
// contradict the export: every number of a study comes from the export, so a
// lost, rounded or re-read georeference must stop a run, not turn a building.
#pragma once

#include <string>

#include "archicad/connection.hpp"
#include "core/orientation.hpp"
#include "ingest/ifc_model.hpp"

namespace quembra::archicad {

// Archicad's north angle, in degrees, less this is the bearing of project +Y.
inline constexpr double NORTH_ANGLE_OFFSET_DEG = 90.0;
// Archicad's city presets sit on whole arcminutes.
inline constexpr double ARCMINUTE_EPSILON = 0.0001;
inline constexpr double COORDINATE_TOLERANCE_DEG = 0.01;
inline constexpr double NORTH_TOLERANCE_DEG = 0.01;

// The bearing of project +Y, clockwise from true north, in [0, 360), from
// Archicad's north angle in radians.
double north_bearing_deg(double north_radians);

class ProjectInfo {
 public:
  ProjectInfo(std::string name, std::string path, bool is_untitled, bool is_teamwork)
      : name_(std::move(name)), path_(std::move(path)), is_untitled_(is_untitled), is_teamwork_(is_teamwork) {}
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  bool is_untitled() const { return is_untitled_; }
  bool is_teamwork() const { return is_teamwork_; }
  std::string describe() const;

 private:
  std::string name_;
  std::string path_;
  bool is_untitled_;
  bool is_teamwork_;
};

class GeoLocation {
 public:
  GeoLocation(double latitude_deg, double longitude_deg, double altitude_m, double north_radians)
      : latitude_deg_(latitude_deg),
        longitude_deg_(longitude_deg),
        altitude_m_(altitude_m),
        north_radians_(north_radians) {}
  double latitude_deg() const { return latitude_deg_; }
  double longitude_deg() const { return longitude_deg_; }
  double altitude_m() const { return altitude_m_; }
  // Raw, as Archicad reports it, so raw and derived can be printed side by side.
  double north_radians() const { return north_radians_; }
  double project_north_bearing_deg() const { return north_bearing_deg(north_radians_); }
  // Both coordinates on whole arcminutes: a Project Location left at a preset,
  // since a surveyed site lands there about once in 3,600 cases.
  bool looks_like_a_city_preset() const;
  std::string describe() const;

 private:
  double latitude_deg_;
  double longitude_deg_;
  double altitude_m_;
  double north_radians_;
};

ProjectInfo project_info(ArchicadConnection& connection);
GeoLocation read_geo_location(ArchicadConnection& connection);

// Every disagreement between the live project and its export at once, as a
// GeoreferencingMismatchError; both limits are strict (0.01 passes).
void cross_check_georeferencing(const GeoLocation& location, const ingest::IfcModel& model);

// The banner of archicad-info: the connection line, the project, the location.
std::string describe_connection(ArchicadConnection& connection);

}  // namespace quembra::archicad
