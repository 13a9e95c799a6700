/*
 * Finds the frame that ties the site to the project, from a boundary fit where there is one and
 * otherwise from the location, anchor and north. The fit held in fit_ is the shared state:
 * fit_to_boundary measures or loads it, and the two frame methods and settle_location read it, so
 * fitting has to come before them. An ArchicadError caught while fitting or settling becomes a
 * warning and the run goes on. The last function stands apart and only reports worksheets the
 * project lacks.
 */
#include "sheets/commands/site_road.hpp"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "archicad/databases.hpp"
#include "sheets/placement/datum_storey.hpp"
#include "sheets/placement/drawn_boundary.hpp"
#include "archicad/navigator.hpp"
#include "sheets/placement/project_location.hpp"
#include "studies/drawing/worksheet_entry.hpp"
#include "core/text.hpp"
#include "site/bundles/bundles.hpp"
#include "site/plane/frames.hpp"

namespace quembra::sheets {

namespace {

using core::Point2;

// Any other kind makes fit_to_boundary bring the floor plan forward first. An empty kind counts as
// readable and is left in front.
bool reads_the_boundary_as_it_stands(const std::string& kind) {
  return kind == "FloorPlan" || kind == "Worksheet" || kind == "Layout" || kind == "Detail" || kind.empty();
}

}  // namespace

SiteRoad::SiteRoad(archicad::ArchicadConnection& connection, std::optional<archicad::GeoLocation> location,
                   std::string anchor, std::string north, std::filesystem::path data_folder, cli::Printer& out)
    : connection_(connection),
      location_(std::move(location)),
      anchor_(std::move(anchor)),
      north_(std::move(north)),
      fit_path_(std::move(data_folder) / FIT_FILE),
      out_(out) {}

// Once a fit is held it decides the frame and the centre is ignored.
Frame SiteRoad::frame_of(const Point2& centre) const {
  if (fit_) return fit_->frame();
  return frame_for(location(), centre, anchor_, north_);
}

// A held fit returns early, with no offset line and no distance warning. Otherwise a centre
// landing at (3000, 4000) m is reported as 5 km from the origin.
Frame SiteRoad::frame_and_offset(const Point2& centre) const {
  if (fit_) return fit_->frame();
  const Frame frame = frame_of(centre);
  const Point2 landing = frame.project(centre[0], centre[1]);
  const double distance = std::hypot(landing[0], landing[1]);
  out_.line(
      fmt::format("  site centre lands at ({}, {}) m in the project frame, {} km from the origin; MGA zone {}, "
                  "project +Y at bearing {:.2f}",
                  core::grouped(landing[0], 1), core::grouped(landing[1], 1), core::fixed(distance / 1000.0, 2),
                  frame.zone(), frame.plus_y_bearing_deg()));
  if (distance > FAR_LANDING_M)
    out_.warning(
        "  that is a long way from the model. If the project location is not this site's, rerun with "
        "--anchor site.");
  return frame;
}

void SiteRoad::fit_to_boundary(const Reference& reference, const std::string& fit_layer) {
  if (core::ascii_iequal(fit_layer, "none")) return;
  // Any spelling of auto is auto; only the exact one reaches the layer search
  // as the word, so "AUTO" never seeks a layer of that name.
  const std::string wanted = core::ascii_iequal(fit_layer, AUTO_BOUNDARY_LAYER) ? std::string{AUTO_BOUNDARY_LAYER}
                                                                                : fit_layer;
  // Built with frame_for, not frame_of, so a fit already held never becomes the base of the next
  // one.
  const Frame base = frame_for(location(), reference.centre, anchor_, north_);
  try {
    archicad::Standing standing = archicad::standing_in(connection_);
    if (!reads_the_boundary_as_it_stands(standing.kind)) {
      on_the_floor_plan(connection_);
      // Read again because the view has just changed; the old kind would miss the floor plan
      // branch below.
      standing = archicad::standing_in(connection_);
    }
    const auto layer = boundary_layer(connection_, wanted);
    if (!layer) {
      // Finding no layer under auto is silent; only a layer asked for by name earns a warning.
      if (wanted != AUTO_BOUNDARY_LAYER) out_.warning("  no layer named " + core::quoted(fit_layer) + "; no fit.");
      return;
    }
    if (standing.kind == "FloorPlan") {
      fit_on_floor_plan(base, reference, *layer);
      return;
    }
    // The error code overload keeps exists from throwing; a failed lookup counts as no saved fit.
    std::error_code missing;
    if (std::filesystem::exists(fit_path_, missing)) {
      try {
        fit_ = load_fit(site::own_file(fit_path_.parent_path(), fit_path_.filename()));
      } catch (const std::invalid_argument& error) {
        out_.warning("  the saved fit at " + fit_path_.string() + " could not be read (" + error.what() +
                     "); the frame is unfitted.");
        return;
      }
      out_.line("  using the fit saved at " + fit_path_.string() + ": " + fit_->describe());
      return;
    }
    const std::string& shown = !standing.name.empty() ? standing.name : standing.kind;
    out_.warning("  the boundary fit reads the floor plan, and " + core::quoted(shown) +
                 " is in front; no saved fit, so the frame is unfitted.");
  } catch (const archicad::ArchicadError& error) {
    // Drops a fit from an earlier call too, so later frames match the warning.
    fit_.reset();
    out_.warning(std::string{"  no fit: "} + error.what());
  }
}

void SiteRoad::fit_on_floor_plan(const Frame& base, const Reference& reference, const std::string& layer) {
  const std::vector<Point2> drawn = boundary_points(connection_, layer);
  if (drawn.size() < 3) {
    out_.warning("  layer " + core::quoted(layer) + " holds no points to fit to.");
    return;
  }
  // Rethrown as ArchicadError so that the catch in fit_to_boundary turns a refused fit into a
  // warning; an invalid_argument would pass it by.
  Fit fit = [&]() -> Fit {
    try {
      return fit_frame(base, reference.rings, drawn);
    } catch (const std::invalid_argument& reason) {
      throw archicad::ArchicadError(reason.what());
    }
  }();
  // A residual exactly at the limit is accepted. A poor fit returns before the save, so the file
  // on disk keeps its earlier content.
  if (fit.residual_m() > POOR_FIT_M) {
    out_.warning("  the fit to " + core::quoted(layer) + " is poor (" + fit.describe() + "); not used.");
    return;
  }
  // Saved before it is adopted, for a later run with a worksheet or layout in front to load.
  save_fit(fit_path_, fit);
  fit_ = fit;
  out_.line("  fitted to " + core::quoted(layer) + ": " + fit.describe());
  // The sum is near zero when the turn cancels the convergence: a turn of -1.2 against a
  // convergence of 1.2 gives 0.
  if (north_ == "true" && std::fabs(fit.turn_deg() + base.convergence_deg()) < GRID_NORTH_HINT_DEG)
    out_.line(
        "  the turn is the grid convergence: this file's north is an MGA grid bearing (--north grid would land "
        "it without the fit).");
}

void SiteRoad::settle_location(const Reference& reference, LocationChoice choice,
                               const std::optional<double>& ground_m) {
  // With unset, a fit is reason enough; without one, both the site anchor and a location that
  // looks like a city preset are needed.
  const bool due = choice == LocationChoice::set ||
                   (choice == LocationChoice::unset &&
                    (fit_ || (anchor_ == "site" && location_ && location_->looks_like_a_city_preset())));
  if (!due) return;
  // With a fit, the point is where the project origin falls on the ground, found by running the
  // fitted frame backwards; without one it is the site centre.
  const Point2 point = fit_ ? fit_->frame().unproject(0.0, 0.0) : reference.centre;
  try {
    // location_ changes only if the call succeeds; on an ArchicadError the old value stays.
    location_ = set_project_location(connection_, location(), point, ground_m);
    out_.line("  project location set to the site: " + location_->describe());
  } catch (const archicad::ArchicadError& error) {
    out_.warning(std::string{"  the project location was not set: "} + error.what());
  }
}

void say_which_worksheets_are_missing(archicad::ArchicadConnection& connection, std::span<const std::string> names,
                                      cli::Printer& out) {
  if (names.empty()) return;
  std::vector<std::string> missing;
  try {
    for (const std::string& name : names)
      if (studies::worksheet_by_name(connection, name).empty()) missing.push_back(core::quoted(name));
  } catch (const archicad::ArchicadError&) {
    // Gives up quietly, dropping names already found missing, so an error on the third name hides
    // the first two.
    return;
  }
  if (missing.empty()) return;
  out.warning("  not in the project yet: " + core::join(missing, ", "));
  out.warning(
      "  The run will create each one and then stop until it is double-clicked in the Project Map -- Archicad "
      "refuses to enter a worksheet the API just made, and a save or a reopen does not lift it. Put these "
      "worksheets in the office template, or make them once by hand, and no run asks again.");
}

}  // namespace quembra::sheets
