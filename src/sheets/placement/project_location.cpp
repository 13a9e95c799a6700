/*
 * Sends a ground point to Archicad through Tapir and returns the location that was sent. The
 * request states the point twice, as degrees and as MGA grid metres, with one altitude in both
 * places. A refusal that carries an answer joins the ordinary path, so both meet the same success
 * test.
 */
#include "sheets/placement/project_location.hpp"

#include <string>

#include "archicad/answer_text.hpp"
#include "site/plane/frames.hpp"

namespace quembra::sheets {

archicad::Json geo_location_request(const Point2& lonlat, double altitude_m, double north_radians) {
  // One zone feeds the grid position, the EPSG code and mapZone, so they cannot disagree: zone 56
  // gives EPSG:7856.
  const int zone = site::mga_zone(lonlat[0]);
  const Point2 grid = site::lonlat_to_mga(lonlat[0], lonlat[1], zone);
  const std::string zone_text = std::to_string(zone);
  return {{"projectLocation",
           {{"longitude", lonlat[0]}, {"latitude", lonlat[1]}, {"altitude", altitude_m}, {"north", north_radians}}},
          {"surveyPoint",
           {{"position", {{"eastings", grid[0]}, {"northings", grid[1]}, {"elevation", altitude_m}}},
            {"geoReferencingParameters",
             {{"crsName", "EPSG:" + std::to_string(7800 + zone)},
              {"description", "GDA2020 / MGA zone " + zone_text},
              {"geodeticDatum", "GDA2020"},
              {"verticalDatum", "AHD"},
              {"mapProjection", "Transverse Mercator"},
              {"mapZone", zone_text}}}}}};
}

archicad::GeoLocation set_project_location(archicad::ArchicadConnection& connection,
                                           const archicad::GeoLocation* current, const Point2& lonlat,
                                           std::optional<double> ground_m) {
  const double altitude = ground_m ? *ground_m : current ? current->altitude_m() : 0.0;
  const double north = current ? current->north_radians() : NORTH_UP_RADIANS;
  archicad::Json answer;
  try {
    answer = connection.run_tapir("SetGeoLocation", geo_location_request(lonlat, altitude, north));
  } catch (const archicad::CommandFailedError& refused) {
    // A failed execution result arrives as a refusal carrying the answer.
    if (!refused.answer()) throw;
    answer = *refused.answer();
  }
  // An explicit false is what counts as failure; an answer without a success member passes.
  if (answer.is_object() && answer.contains("success") && answer["success"] == false)
    throw archicad::ArchicadError("SetGeoLocation answered " + archicad::answer_text(answer));
  // GeoLocation takes latitude first, while lonlat holds longitude first.
  return archicad::GeoLocation(lonlat[1], lonlat[0], altitude, north);
}

}  // namespace quembra::sheets
