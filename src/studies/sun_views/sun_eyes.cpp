/*
 * Works out from instants and a location where the sun stands in the project's frame, aims the 3D
 * window along it, and takes storey filters off the window and the 3D Documents. The labels, the
 * stamps and the sun record all read the time through clock_of, so a View's name and the sun it
 * was saved with state the same minute. A refused aim is thrown as an error, while a storey filter
 * that stays on is reported as a note, because the run can go on without it.
 */
#include "studies/sun_views/sun_eyes.hpp"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "archicad/errors.hpp"
#include "cli/naming.hpp"
#include "archicad/views.hpp"
#include "core/solar.hpp"

namespace quembra::studies {

namespace {

// Indexed with the month less one. These words end up in View and document names that later runs
// look up, so a changed spelling would no longer match the earlier ones.
constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Clock {
  int year;
  unsigned month, day;
  long hour, minute;
};

Clock clock_of(const core::Instant& when) {
  const auto local = when.local();
  // Rounding down, not towards zero, keeps the remainder positive before 1970 too: 18:00 on 31 Dec
  // 1969 is minus 6 hours, which gives day minus 1 and leaves 18 hours.
  const auto days = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day date{days};
  // Seconds are cut off and not rounded, so 09:00:59 reads as 09:00.
  const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::minutes>(local - days)};
  return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
          static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count())};
}

// Brings a bearing back into one turn. fmod keeps the sign of its input, so minus 30 stays minus
// 30 and then becomes 330, while 370 becomes 10.
double turned(double degrees) {
  const double r = std::fmod(degrees, 360.0);
  return r < 0 ? r + 360.0 : r;
}

}  // namespace

archicad::Json sun_for_archicad(const core::Instant& when) {
  const Clock c = clock_of(when);
  // The hour is the local reading as it stands, with no daylight saving hour taken off; summerTime
  // carries that fact separately.
  return {{"year", c.year},
          {"month", c.month},
          {"day", c.day},
          {"hour", c.hour},
          {"minute", c.minute},
          {"second", 0},
          {"summerTime", when.daylight_saving()}};
}

std::string day_stamp(const core::Instant& when) {
  const Clock c = clock_of(when);
  std::string text = fmt::format("{:02} {} {:02}:{:02}", c.day, MONTHS[c.month - 1], c.hour, c.minute);
  // Touches only the first character, so the day loses its zero while the hour keeps both digits.
  // The sheet titles rely on this when they cut the time off the end of the label.
  if (text.front() == '0') text.erase(0, 1);
  return text;
}

// Holds the time alone, so 09:05 gives "0905" on any date; two eyes at the same time on different
// days share a stamp.
std::string SunEye::stamp() const {
  const Clock c = clock_of(when_);
  return fmt::format("{:02}{:02}", c.hour, c.minute);
}

std::vector<SunEye> sun_eyes(const std::vector<core::Instant>& instants, double latitude_deg, double longitude_deg,
                             double plus_y_bearing_deg) {
  if (instants.empty()) return {};
  const core::SolarPosition sun = core::solar_position(instants, latitude_deg, longitude_deg);
  std::vector<SunEye> eyes;
  for (std::size_t i = 0; i < instants.size(); ++i) {
    const double altitude = sun.elevation_deg()[i];
    // Written as a negated test so that a NaN altitude is dropped along with zero and below. The
    // result can be shorter than `instants`, which is why each eye carries its own instant.
    if (!(altitude > 0.0)) continue;
    const double azimuth = sun.azimuth_deg()[i];
    // With project +Y bearing 90 and the sun at azimuth 60, the project bearing is 60 - 90 = -30,
    // turned to 330.
    eyes.emplace_back(instants[i], turned(azimuth), turned(azimuth - plus_y_bearing_deg), altitude);
  }
  return eyes;
}

void aim(archicad::ArchicadConnection& connection, const SunEye& eye) {
  const archicad::Json answer = connection.run_quembra("SetProjection", {{"viewAzimuth", eye.project_bearing_deg()},
                                                                         {"viewAltitude", eye.altitude_deg()},
                                                                         {"sun", eye.sun_for_archicad()}});
  // Throwing here keeps make_sun_eye_views from saving a View with the aim of the eye before.
  if (!archicad::flag_in(answer, "success"))
    throw archicad::ArchicadError(
        fmt::format("SetProjection for {} answered {}", eye.label(), archicad::answer_text(answer)));
}

std::string show_every_storey(archicad::ArchicadConnection& connection) {
  archicad::Json answer;
  try {
    answer = connection.run_quembra("Set3DFilter", {{"allStories", true}});
  } catch (const archicad::ArchicadError& error) {
    // Only an add-on without the command is turned into a note; any other error goes on to the
    // caller.
    if (!lacks_command(error)) throw;
    return "the installed Quembra add-on has no Set3DFilter, so the 3D window keeps whatever storey filter the "
           "project is set to; a view filtered to one storey carries half the model";
  }
  // The filter counts as off only when the answer itself says allStories, not merely because the
  // call went through.
  if (archicad::flag_in(answer, "allStories")) return "";
  return "the 3D storey filter would not come off: " + archicad::answer_text(answer);
}

MendedFilters mend_document_filters(archicad::ArchicadConnection& connection) {
  // The blank ends the prefix as a whole word: with the prefix "14", a document named "140 Plan"
  // is left alone.
  const std::string start = cli::prefix() + " ";
  std::vector<archicad::ModelSource> documents;
  for (const archicad::ModelSource& source : three_d_sources(connection))
    if (source.kind() == "DocumentFrom3DItem" && source.name().starts_with(start)) documents.push_back(source);
  MendedFilters out;
  out.looked = static_cast<int>(documents.size());
  if (documents.empty()) return out;
  for (const archicad::ModelSource& document : documents) {
    // Set3DFilter is given the document's database id, which differs from the navigator id that
    // three_d_sources lists.
    const std::string database = database_of(connection, document.identifier());
    archicad::Json answer;
    try {
      answer = connection.run_quembra("Set3DFilter",
                                      {{"allStories", true}, {"databaseId", archicad::guid_ref(database)}});
    } catch (const archicad::ArchicadError& error) {
      if (!lacks_command(error)) throw;
      // Returns at the first document, since an add-on without the command lacks it for the others
      // as well.
      return {0, out.looked,
              "the installed Quembra add-on has no Set3DFilter, so the documents already in the project keep the "
              "storey filter they were made under"};
    }
    if (archicad::flag_in(answer, "allStories")) ++out.mended;
  }
  // With 5 looked at and 3 mended the note says 2 of 5 kept their filter; when all were mended it
  // stays empty.
  if (out.mended < out.looked)
    out.note = fmt::format("{} of {} documents kept their storey filter", out.looked - out.mended, out.looked);
  return out;
}

}  // namespace quembra::studies
