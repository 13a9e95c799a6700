/*
 * Reads the drawings of a layout, turns the crooked ones upright, gives them one magnification
 * where needed and moves their centres onto grid positions. straighten_and_tile runs these steps
 * in that order, because turning changes the bounds from which size and position are worked out.
 * Its changes go to Archicad in batches through send_checked, which checks the results before the
 * next step begins. assessed_extent stands apart and works on plan coordinates, not paper.
 */
#include "studies/drawing/sheet_drawings.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "archicad/databases.hpp"
#include "archicad/errors.hpp"
#include "archicad/per_item.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

constexpr double QUARTER_TURN = std::numbers::pi / 2.0;
constexpr double EIGHTH_TURN = std::numbers::pi / 4.0;

std::optional<double> number(const archicad::Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_number()) return std::nullopt;
  const double value = object[key].get<double>();
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

archicad::Json point(double x, double y) { return {{"x", x}, {"y", y}}; }

// A row Archicad answered with an error in place of the drawing's details.
bool is_error_row(const archicad::Json& row) {
  return row.is_object() && row.contains("error") && !row.contains("details");
}

// None when the row lacks details or any of the four bounds, since such a drawing can be neither
// sized nor moved.
std::optional<DrawingPlacement> placement_of(const archicad::Json& element, const archicad::Json& row) {
  if (!row.is_object() || !row.contains("details")) return std::nullopt;
  const archicad::Json& details = row["details"];
  if (!details.is_object() || !details.contains("bounds")) return std::nullopt;
  const archicad::Json& b = details["bounds"];
  const auto x0 = number(b, "xMin"), y0 = number(b, "yMin"), x1 = number(b, "xMax"), y1 = number(b, "yMax");
  if (!x0 || !y0 || !x1 || !y1) return std::nullopt;
  double ratio = number(details, "ratio").value_or(1.0);
  // fit_to_page divides by the ratio, so zero is read as full size, like a missing one.
  if (ratio == 0.0) ratio = 1.0;
  return DrawingPlacement(element, frame_angle(details), *x0, *y0, *x1, *y1, ratio, number(details, "drawingScale"));
}

void send_checked(archicad::ArchicadConnection& connection, const std::string& command, const char* key,
                  const archicad::Json& items) {
  // With nothing to change, no request is sent.
  if (items.empty()) return;
  archicad::check_results(connection.run_tapir(command, {{key, items}}), command);
}

int crooked_count(const std::vector<DrawingPlacement>& drawings, double tolerance) {
  return static_cast<int>(std::count_if(drawings.begin(), drawings.end(),
                                        [&](const auto& d) { return std::fabs(d.angle_rad()) > tolerance; }));
}

}  // namespace

std::string SheetReport::describe() const {
  std::string text = "straightened " + std::to_string(straightened_) + ", tiled " + std::to_string(moved_);
  if (shrunk_to_ < 1.0) {
    text += ", and set every drawing to " + core::general(core::round_to(shrunk_to_ * 100.0, 1)) +
            "% to fit the page -- so they are no longer at the scale the run asked for";
  }
  if (shrunk_to_ < 0.25) {
    text +=
        ". A quarter or less is not a page too small, it is the wrong scale for this sheet: raise the scale or use a "
        "bigger master";
  }
  return text;
}

double frame_angle(const archicad::Json& details) {
  std::vector<archicad::PaperPoint> corners;
  if (details.is_object() && details.contains("clipPolygon") && details["clipPolygon"].is_array()) {
    for (const archicad::Json& c : details["clipPolygon"]) {
      const auto x = number(c, "x"), y = number(c, "y");
      // One unreadable corner discards them all: skipping it could join two corners that are not
      // neighbours and give a false edge.
      if (!x || !y) {
        corners.clear();
        break;
      }
      corners.emplace_back(*x, *y);
    }
  }
  if (corners.size() < 3) return number(details, "angle").value_or(0.0);
  const double direction = std::atan2(corners[1].second - corners[0].second, corners[1].first - corners[0].first);
  // The sides of a rectangle repeat every quarter turn, so whichever edge comes first gives the
  // same tilt. Edges at 92 and at 2 degrees both give 2; one at 89 gives -1.
  double angle = std::fmod(direction, QUARTER_TURN);
  // fmod keeps the sign of its input, so an edge at -88 degrees stays at -88 until this brings it
  // to 2.
  if (angle < 0.0) angle += QUARTER_TURN;
  if (angle > EIGHTH_TURN) angle -= QUARTER_TURN;
  return angle;
}

// A quarter turn about (2, 3) begins at (3, 3) and ends at (2, 4); a negative angle puts the end
// below the centre and turns clockwise.
archicad::Json turn_by(archicad::PaperPoint centre, double angle_rad) {
  const auto [x, y] = centre;
  return {{"origin", point(x, y)},
          {"beginPoint", point(x + 1.0, y)},
          {"endPoint", point(x + std::cos(angle_rad), y + std::sin(angle_rad))}};
}

std::vector<DrawingPlacement> measure_drawings(archicad::ArchicadConnection& connection,
                                               const std::string& layout_database_id) {
  // The requests below name no layout and answer for the current database, so this has to come
  // first.
  activate(connection, layout_database_id, "Layout");
  const archicad::Json listed = connection.run_tapir("GetElementsByType", {{"elementType", "Drawing"}});
  if (!listed.is_object() || !listed.contains("elements") || !listed["elements"].is_array() ||
      listed["elements"].empty())
    return {};
  const archicad::Json& elements = listed["elements"];
  const archicad::Json answer = connection.run_tapir("GetDetailsOfElements", {{"elements", elements}});
  // Rows are matched to elements by index alone, so a differing count would pin bounds on the
  // wrong drawing.
  const bool parallel = answer.is_object() && answer.contains("detailsOfElements") &&
                        answer["detailsOfElements"].is_array() && answer["detailsOfElements"].size() == elements.size();
  // Error rows mean the same as a short list: reading the layout needs a save since it was made.
  if (!parallel || std::any_of(answer["detailsOfElements"].begin(), answer["detailsOfElements"].end(), is_error_row)) {
    throw archicad::ArchicadError(
        "The layout would not describe its drawings. It has probably not been saved since it was created, which is "
        "what makes a layout readable at all.");
  }
  std::vector<DrawingPlacement> out;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // The result can be shorter than the list of elements, so later steps use the element held in
    // each placement, never its index in that list.
    if (auto placed = placement_of(elements[i], answer["detailsOfElements"][i])) out.push_back(std::move(*placed));
  }
  return out;
}

// Expects at least one drawing, since the first one's scale is read below; straighten_and_tile
// returns early for an empty layout.
PageFit fit_to_page(const std::vector<DrawingPlacement>& drawings, const archicad::LayoutSheet& sheet, int cells,
                    double gap) {
  // A larger `cells` keeps room in the grid for places that no drawing fills yet.
  const int count = std::max(cells, static_cast<int>(drawings.size()));
  const bool fitted_before = std::any_of(drawings.begin(), drawings.end(),
                                         [](const auto& d) { return d.ratio() < 1.0; });
  double widest = 0.0, tallest = 0.0;
  for (const auto& d : drawings) {
    // Dividing by the ratio gives the size at full scale: 0.6 m wide at ratio 2 counts as 0.3 m.
    // After an earlier fit the bounds are taken as they stand.
    const double scale = fitted_before ? 1.0 : d.ratio();
    widest = std::max(widest, d.width() / scale);
    tallest = std::max(tallest, d.height() / scale);
  }
  // The cell takes its width and height from possibly different drawings, so that one size holds
  // them all.
  archicad::Tiling grid = tile_positions(sheet, count, {widest, tallest}, gap);
  if (fitted_before) return {std::move(grid), std::nullopt};
  const bool all_full = std::all_of(drawings.begin(), drawings.end(), [](const auto& d) { return d.ratio() == 1.0; });
  // A drawing above full size goes on even when the grid fits, so that its ratio is set anew.
  if (grid.fits() && all_full) return {std::move(grid), std::nullopt};
  // Shrunk, a drawing prints at the next scale of the series, never at one between.
  double fit = grid.fit();
  const std::optional<double> scale = drawings.front().drawing_scale();
  // Rounding to the series needs one positive scale shared by all the drawings; with mixed or
  // unknown scales the plain fit stands.
  const bool one_scale = scale && *scale > 0.0 && std::all_of(drawings.begin(), drawings.end(), [&](const auto& d) {
                           return d.drawing_scale() && std::abs(*d.drawing_scale() - *scale) <= 1e-9 * *scale;
                         });
  // At 1:100 a fit of 0.7 asks for about 1:143; were 200 the next in the series, the magnification
  // would become 0.5. Going to a scale at least that large keeps the drawings within the room
  // found.
  if (one_scale && fit < 1.0) fit = *scale / archicad::series_scale_at_least(*scale / fit);
  // The first grid was laid for another size, so the positions are worked out again for the size
  // that will be set.
  if (fit != grid.fit()) grid = tile_positions(sheet, count, {widest * fit, tallest * fit}, gap);
  return {std::move(grid), fit};
}

SheetReport straighten_and_tile(archicad::ArchicadConnection& connection, const std::string& layout_database_id,
                                const archicad::LayoutSheet& sheet, double gap, double tolerance, int cells) {
  std::vector<DrawingPlacement> drawings = measure_drawings(connection, layout_database_id);
  if (drawings.empty()) return SheetReport(0, 0);
  const int crooked = crooked_count(drawings, tolerance);
  if (crooked > 0) {
    archicad::Json turns = archicad::Json::array();
    for (const auto& d : drawings) {
      // Drawings within the tolerance are left alone; the rest turn by the negative of their tilt.
      if (std::fabs(d.angle_rad()) <= tolerance) continue;
      turns.push_back({{"elementId", d.element().at("elementId")}, {"rotation", turn_by(d.centre(), -d.angle_rad())}});
    }
    send_checked(connection, "RotateElements", "elementsWithRotations", turns);
    // Measured afresh for two reasons: the turn changes the bounds used below, and an accepted
    // request does not prove that the drawing turned.
    drawings = measure_drawings(connection, layout_database_id);
    if (const int still = crooked_count(drawings, tolerance); still > 0) {
      throw archicad::ArchicadError(
          std::to_string(still) + " of " + std::to_string(crooked) +
          " drawings would not straighten. They are on a locked layout, or the layout has not been "
          "saved since it was made.");
    }
  }
  // The master's title block stays clear of the drawings.
  const archicad::LayoutSheet room(sheet.width_mm(), sheet.height_mm(), sheet.left_mm(), sheet.top_mm(),
                                   sheet.right_mm() + archicad::TITLE_BLOCK_MM, sheet.bottom_mm());
  const PageFit fit = fit_to_page(drawings, room, cells, gap);
  if (fit.magnification) {
    archicad::Json sizes = archicad::Json::array();
    // The same ratio goes to all the drawings, including those that would have fitted alone, so
    // they stay comparable on the sheet.
    for (const auto& d : drawings) {
      archicad::Json specific = {{"ratio", *fit.magnification}};
      if (d.drawing_scale()) specific["drawingScale"] = *d.drawing_scale();
      sizes.push_back({{"elementId", d.element().at("elementId")}, {"details", {{"typeSpecificDetails", specific}}}});
    }
    send_checked(connection, "SetDetailsOfElements", "elementsWithDetails", sizes);
  }
  archicad::Json moves = archicad::Json::array();
  const auto& cells_at = fit.grid.positions();
  // The grid may have more positions than there are drawings; the spare ones stay empty.
  for (std::size_t i = 0; i < drawings.size() && i < cells_at.size(); ++i) {
    const auto [cx, cy] = drawings[i].centre();
    // Moves are relative: a centre at (0.10, 0.20) bound for (0.15, 0.18) is sent (0.05, -0.02).
    // The centres are those measured before the magnification was sent.
    moves.push_back({{"elementId", drawings[i].element().at("elementId")},
                     {"moveVector", {{"x", cells_at[i].first - cx}, {"y", cells_at[i].second - cy}, {"z", 0.0}}}});
  }
  send_checked(connection, "MoveElements", "elementsWithMoveVectors", moves);
  return SheetReport(crooked, static_cast<int>(moves.size()), fit.magnification.value_or(1.0));
}

std::optional<archicad::Zoom> assessed_extent(const std::vector<archicad::ArchicadZone>& zones,
                                              const archicad::ApartmentMatch& match, double margin) {
  std::set<std::string> matched;
  // A set, so apartments matched to the same Zone count once and the lookup below is by guid.
  for (const auto& [apartment, zone] : match.by_apartment()) matched.insert(zone);
  std::optional<archicad::Zoom> box;
  for (const auto& zone : zones) {
    if (!matched.count(zone.guid())) continue;
    for (const auto& [x, y] : zone.outline()) grow(box, x, y);
  }
  // Matched Zones without an outline add no points; if that holds for all of them there is no box
  // to widen.
  if (!box) return std::nullopt;
  return widened(*box, margin);
}

}  // namespace quembra::studies
