// The sun as Archicad is handed it: instants seen from the project's frame, the
// date record its sun takes, the 3D window aimed along the sun, and the storey
// filters that would leave half the model out of a view.
#pragma once

#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "studies/sun_views/view_settings.hpp"
#include "core/instant.hpp"

namespace quembra::studies {

// The date record Archicad works its sun out from: the local clock reading, no
// seconds, and whether daylight saving is in force then.
archicad::Json sun_for_archicad(const core::Instant& when);

// "21 Jun 09:00", any leading zero of the whole text dropped ("5 Sep 09:00").
std::string day_stamp(const core::Instant& when);

class SunEye {
 public:
  SunEye(core::Instant when, double true_bearing_deg, double project_bearing_deg, double altitude_deg)
      : when_(when),
        true_bearing_deg_(true_bearing_deg),
        project_bearing_deg_(project_bearing_deg),
        altitude_deg_(altitude_deg) {}
  const core::Instant& when() const { return when_; }
  double true_bearing_deg() const { return true_bearing_deg_; }        // clockwise from true north
  double project_bearing_deg() const { return project_bearing_deg_; }  // clockwise from project +Y
  double altitude_deg() const { return altitude_deg_; }
  std::string label() const { return day_stamp(when_); }
  std::string stamp() const;  // HHMM
  archicad::Json sun_for_archicad() const { return studies::sun_for_archicad(when_); }

 private:
  core::Instant when_;
  double true_bearing_deg_, project_bearing_deg_, altitude_deg_;
};

// The eyes of the instants with the sun above the horizon, in order; `plus_y_bearing_deg`
// is the true bearing of project +Y.
std::vector<SunEye> sun_eyes(const std::vector<core::Instant>& instants, double latitude_deg, double longitude_deg,
                             double plus_y_bearing_deg);

// Points the 3D window along the eye and sets its sun.
void aim(archicad::ArchicadConnection& connection, const SunEye& eye);

// Takes the storey filter off the 3D window; a note, empty when it worked.
std::string show_every_storey(archicad::ArchicadConnection& connection);

struct MendedFilters {
  int mended = 0;
  int looked = 0;
  std::string note;
};

// Takes the storey filter off the 3D Documents under the run's prefix.
MendedFilters mend_document_filters(archicad::ArchicadConnection& connection);

}  // namespace quembra::studies
