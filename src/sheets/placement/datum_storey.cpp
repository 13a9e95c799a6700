/*
 * Asks Archicad for the heights the site model is placed by, and brings the floor plan to the
 * front before anything is created. The two readers fall back to zero values when the project
 * gives no usable answer, whereas on_the_floor_plan throws, because creation cannot go on without
 * it.
 */
#include "sheets/placement/datum_storey.hpp"

#include <cmath>
#include <optional>

#include "archicad/answer_fields.hpp"
#include "archicad/databases.hpp"
#include "archicad/georeferencing.hpp"

namespace quembra::sheets {

double project_datum(archicad::ArchicadConnection& connection) {
  try {
    const double altitude = read_geo_location(connection).altitude_m();
    // A value that is not finite would spread through any height worked out from it, so it counts
    // as unreadable.
    return std::isfinite(altitude) ? altitude : 0.0;
  } catch (const std::exception&) {
    return 0.0;
  }
}

DatumStorey datum_storey(archicad::ArchicadConnection& connection) {
  archicad::Json answer;
  try {
    answer = connection.run_tapir("GetStories");
  } catch (const archicad::ArchicadError&) {
    return {0, 0.0};
  }
  const archicad::Json* stories = archicad::list_in(answer, "stories");
  if (!stories) return {0, 0.0};
  std::optional<DatumStorey> best;
  for (const archicad::Json& s : *stories) {
    if (!s.is_object() || !s.contains("index") || !s["index"].is_number()) continue;
    const double index = s["index"].get<double>();
    // The index is later cast to int, so a fractional one is passed over rather than cut down to
    // another storey's number.
    if (index != std::floor(index)) continue;
    double level = 0.0;
    // A storey without a level is taken to stand at 0, but one whose level is not a number is
    // skipped.
    if (s.contains("level")) {
      if (!s["level"].is_number()) continue;
      level = s["level"].get<double>();
    }
    // Distance from 0 decides, not sign: of levels 3.2, -0.4 and 0.4 the storey at -0.4 is kept.
    if (!std::isfinite(level)) continue;
    // Strictly nearer, so the first wins a tie.
    if (!best || std::abs(level) < std::abs(best->level_m())) best = DatumStorey(static_cast<int>(index), level);
  }
  return best.value_or(DatumStorey(0, 0.0));
}

namespace {

archicad::Json current_database(archicad::ArchicadConnection& connection) {
  return connection.run_quembra("GetCurrentDatabase");
}

}  // namespace

void on_the_floor_plan(archicad::ArchicadConnection& connection) {
  const archicad::Json answer = current_database(connection);
  archicad::Standing here{archicad::text_in(answer, "windowType"), archicad::text_in(answer, "name"),
                          archicad::guid_in(answer, "databaseId")};
  // Only the add-on's answer after the move says where the project stands.
  if (here.kind != "FloorPlan") here = change_window(connection, {{"windowType", "FloorPlan"}}).here;
  // The database id is noted only once the floor plan is confirmed, whether it was in front
  // already or has just been brought there.
  if (here.kind == "FloorPlan") {
    connection.note_model_database(here.database_id);
    return;
  }
  throw archicad::ArchicadError(
      "The floor plan could not be made the current database, and a slab or a mesh cannot be created anywhere else. "
      "Click a storey in the Project Map and run again.");
}

}  // namespace quembra::sheets
