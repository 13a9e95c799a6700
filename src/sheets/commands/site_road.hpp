// What the site command settles in the open project before it draws: the
// project's location, the boundary fit and the frame every bundle is drawn in,
// and whether the location is moved to the site. One road per run; every frame
// asked for after the location moves uses the new location.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sheets/placement/boundary_fit.hpp"
#include "archicad/connection.hpp"
#include "archicad/georeferencing.hpp"
#include "sheets/placement/site_frame.hpp"
#include "cli/printer.hpp"

namespace quembra::sheets {

// Past this, the landing line adds the advice to anchor at the site.
inline constexpr double FAR_LANDING_M = 5000.0;
// A fit further out than this is dropped.
inline constexpr double POOR_FIT_M = 5.0;
// A turn plus convergence smaller than this reads as a grid-bearing north.
inline constexpr double GRID_NORTH_HINT_DEG = 0.25;

// The reference bundle's centre (lon, lat) and its site rings (lon, lat).
struct Reference {
  core::Point2 centre;
  std::vector<std::vector<core::Point2>> rings;
};

// "unset" leaves it to the run; "set" and "keep" force it.
enum class LocationChoice { unset, set, keep };

class SiteRoad {
 public:
  SiteRoad(archicad::ArchicadConnection& connection, std::optional<archicad::GeoLocation> location, std::string anchor,
           std::string north, std::filesystem::path data_folder, cli::Printer& out = cli::printer());

  const archicad::GeoLocation* location() const { return location_ ? &*location_ : nullptr; }
  const std::optional<Fit>& fit() const { return fit_; }

  // The fit's frame, silently; else the unfitted frame of the bundle's centre,
  // and the line saying where that centre lands.
  Frame frame_and_offset(const core::Point2& centre) const;
  // The same frame without the landing line.
  Frame frame_of(const core::Point2& centre) const;

  // The fit to the boundary drawn on `fit_layer` ("auto", a name, or "none" in
  // any case). Archicad failures and an unreadable saved fit cost only the fit.
  void fit_to_boundary(const Reference& reference, const std::string& fit_layer);

  // Writes the location when the choice, the fit or a city preset under
  // --anchor site calls for it; altitude none keeps the project's. A refusal is
  // a yellow line.
  void settle_location(const Reference& reference, LocationChoice choice, const std::optional<double>& ground_m);

 private:
  void fit_on_floor_plan(const Frame& base, const Reference& reference, const std::string& layer);

  archicad::ArchicadConnection& connection_;
  std::optional<archicad::GeoLocation> location_;
  std::string anchor_;
  std::string north_;
  std::filesystem::path fit_path_;
  cli::Printer& out_;
  std::optional<Fit> fit_;
};

// Worksheets this run will make that the Project Map lacks, in yellow with what
// that costs; silent when Archicad cannot say.
void say_which_worksheets_are_missing(archicad::ArchicadConnection& connection, std::span<const std::string> names,
                                      cli::Printer& out = cli::printer());

}  // namespace quembra::sheets
