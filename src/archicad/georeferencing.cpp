/*
 * Reads the open project's identity and site location from Tapir, and compares that location with
 * the one in an IFC export. Bearings are folded onto one turn before they are compared, so that
 * angles on either side of north count as close. read_geo_location throws on an incomplete
 * location, cross_check_georeferencing gathers the disagreements into a single error, and
 * describe_connection turns failures it can report into lines of text.
 */
#include "archicad/georeferencing.hpp"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "archicad/answer_text.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

double modulo_360(double value) {
  // fmod keeps the sign of its first argument, so -30 stays -30 and needs the extra turn to become
  // 330; 725 gives 5 directly.
  const double folded = std::fmod(value, 360.0);
  return folded < 0.0 ? folded + 360.0 : folded;
}

// a from b, in [-180, 180).
double signed_difference(double a, double b) { return modulo_360(a - b + 180.0) - 180.0; }

// 52.5 degrees is 3150 minutes and counts as whole. The tolerance is in minutes and absorbs the
// rounding of the multiplication.
bool whole_arcminutes(double degrees) {
  const double minutes = degrees * 60.0;
  return std::fabs(minutes - std::round(minutes)) < ARCMINUTE_EPSILON;
}

const char* const CITY_PRESET_WARNING =
    "  WARNING: both coordinates are whole arcminutes, which is what a city preset looks like and what a surveyed "
    "site almost never does. Project Location has probably never been set. Sun angles barely move, but a study "
    "whose stated location is not the site is hard to defend -- and the same dialog holds the north angle.";

}  // namespace

// The offset is in degrees, so it is subtracted after the conversion from radians and before the
// fold.
double north_bearing_deg(double north_radians) {
  return modulo_360(north_radians * 180.0 / std::numbers::pi - NORTH_ANGLE_OFFSET_DEG);
}

std::string ProjectInfo::describe() const {
  // Tested first, so neither the name nor the path is looked at for an unsaved project.
  if (is_untitled_) return "unsaved project (results cannot be traced to a file)";
  const std::string shown = name_.empty() ? std::filesystem::path(path_).filename().string() : name_;
  return shown + " [" + (is_teamwork_ ? "Teamwork" : "solo") + "] " + path_;
}

bool GeoLocation::looks_like_a_city_preset() const {
  // Both have to be whole, as one of them alone can land on a full minute by chance.
  return whole_arcminutes(latitude_deg_) && whole_arcminutes(longitude_deg_);
}

std::string GeoLocation::describe() const {
  return "lat " + core::fixed(latitude_deg_, 6) + " lon " + core::fixed(longitude_deg_, 6) + " altitude " +
         core::fixed(altitude_m_, 3) + " m, north " + core::fixed(north_radians_, 6) + " rad (project +Y at bearing " +
         core::fixed(project_north_bearing_deg(), 3) + " deg)";
}

// A missing or wrongly typed field becomes empty text or false instead of an error, so an answer
// without flags reads as a saved solo project.
ProjectInfo project_info(ArchicadConnection& connection) {
  const Json answer = connection.run_tapir("GetProjectInfo");
  const auto text = [&](const char* key) {
    return answer.is_object() && answer.contains(key) && answer[key].is_string() ? answer[key].get<std::string>() : "";
  };
  const auto flag = [&](const char* key) {
    return answer.is_object() && answer.contains(key) && answer[key].is_boolean() && answer[key].get<bool>();
  };
  return ProjectInfo(text("projectName"), text("projectPath"), flag("isUntitled"), flag("isTeamwork"));
}

GeoLocation read_geo_location(ArchicadConnection& connection) {
  const Json answer = connection.run_tapir("GetGeoLocation");
  if (!answer.is_object() || !answer.contains("projectLocation") || !answer["projectLocation"].is_object()) {
    throw ArchicadError(
        "GetGeoLocation returned no projectLocation. Set the project location in Options > Project Preferences > "
        "Project Location.");
  }
  const Json& location = answer["projectLocation"];
  std::vector<double> values;
  // The order of the keys matters: the values are handed to GeoLocation by position below.
  for (const char* key : {"latitude", "longitude", "altitude", "north"}) {
    if (!location.contains(key) || !location[key].is_number() || !std::isfinite(location[key].get<double>())) {
      throw ArchicadError("GetGeoLocation returned an unreadable location: " + answer_text(location));
    }
    values.push_back(location[key].get<double>());
  }
  return GeoLocation(values[0], values[1], values[2], values[3]);
}

// Differences are collected first and thrown together, so one run shows the user everything that
// disagrees.
void cross_check_georeferencing(const GeoLocation& location, const ingest::IfcModel& model) {
  std::vector<std::string> problems;
  const struct {
    const char* label;
    double live;
    double exported;
  } coordinates[] = {{"latitude", location.latitude_deg(), model.latitude_deg()},
                     {"longitude", location.longitude_deg(), model.longitude_deg()}};
  for (const auto& c : coordinates) {
    const double difference = std::fabs(c.live - c.exported);
    if (difference > COORDINATE_TOLERANCE_DEG) {
      problems.push_back(std::string(c.label) + ": Archicad says " + core::fixed(c.live, 6) + ", the IFC export says " +
                         core::fixed(c.exported, 6) + " (difference " + core::fixed(difference, 6) + " deg)");
    }
  }
  // The difference of true north and the site placement carries the same total
  // turn whichever model-position option the export used.
  const double live = location.project_north_bearing_deg();
  // A true north of 30 with a site turn of 10 gives 20, and a true north of 0 with a site turn of
  // 340 folds from -340 to the same 20.
  const double exported = modulo_360(model.true_north_bearing_deg() - model.site_rotation_deg());
  // Live 359.9 against exported 0.1 gives -0.2 and not 359.8, so a small turn across north stays
  // small.
  const double turn = signed_difference(live, exported);
  if (std::fabs(turn) > NORTH_TOLERANCE_DEG) {
    std::string hint;
    // Tells a mirrored angle from a real mismatch: live 30 and exported 330 are 60 apart, but -30
    // against 330 gives 0. The hint only extends the message; the mismatch is still raised.
    if (std::fabs(signed_difference(-live, exported)) <= NORTH_TOLERANCE_DEG) {
      hint =
          "\n  The two agree once the sign is flipped, so the north convention in src/archicad/georeferencing.hpp "
          "is wrong for this Archicad build. The analysis is unaffected -- it uses the IFC value -- but please "
          "report this so NORTH_ANGLE_OFFSET_DEG can be corrected.";
    }
    problems.push_back("true north: Archicad puts project +Y at bearing " + core::fixed(live, 3) +
                       " deg; the IFC export puts it at " + core::fixed(exported, 3) + " deg (TrueNorth " +
                       core::fixed(modulo_360(model.true_north_bearing_deg()), 3) + " minus site placement " +
                       core::fixed(model.site_rotation_deg(), 3) + "), a difference of " +
                       core::fixed(std::fabs(turn), 3) + " deg" + hint);
  }
  if (problems.empty()) return;
  std::string message =
      "The live Archicad project and its IFC export disagree about the site. Nothing computed from this pair can be "
      "trusted:";
  for (const std::string& p : problems) message += "\n  " + p;
  message +=
      "\n  Re-export the IFC from the currently open project, and check that the IFC translator writes the site "
      "location and true north.";
  throw GeoreferencingMismatchError(message);
}

std::string describe_connection(ArchicadConnection& connection) {
  std::string text = connection.describe();
  try {
    text += "\n  project: " + project_info(connection).describe();
  } catch (const CommandFailedError& refused) {
    // Only a refused command is turned into text here; other failures, such as a request left
    // without an answer, go on to the caller.
    text += "\n  project: unavailable (" + std::string(refused.what()) + ")";
  }
  try {
    const GeoLocation location = read_geo_location(connection);
    text += "\n  location: " + location.describe();
    // The warning comes after the location line and does not stop the report, since a preset is a
    // suspicion and not an error.
    if (location.looks_like_a_city_preset()) text += "\n" + std::string(CITY_PRESET_WARNING);
  } catch (const ArchicadError& unreadable) {
    // Catches the wider type because read_geo_location throws a plain ArchicadError when the
    // location is missing or unreadable.
    text += "\n  location: unavailable (" + std::string(unreadable.what()) + ")";
  }
  return text;
}

}  // namespace quembra::archicad
