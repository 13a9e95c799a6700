/*
 * Chooses between council contours and the state's for an extent, and joins the two where a
 * council reaches only part of it. Both entry points walk councils_for in order and stop at the
 * first council that is good enough, so that order is the order of preference; with none left they
 * return the state's lines. Council lines and boundaries are fetched through softly, so a failure
 * costs a warning and not the run. Each step assigns its result only on success, so after a
 * failure the variable is still empty.
 */
#include "site/services/contour_sources.hpp"

#include <cmath>
#include <string>

#include "core/text.hpp"
#include "core/stop_probe.hpp"
#include "site/http/fetch_error.hpp"
#include "site/services/nsw_layers.hpp"

namespace quembra::site {
namespace {

// Share of the square at or above which the council's lines are taken uncut,
// and at or below which the council is passed over.
constexpr double WHOLLY_INSIDE = 0.999;
constexpr double HARDLY_INSIDE = 0.001;
// Two lines alone can have a box as large as the extent, so coverage is not enough to accept a
// council by its lines.
constexpr std::size_t LEAST_LINES = 3;

std::optional<double> level_of(const nlohmann::ordered_json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string text = core::trimmed(value.get<std::string>());
    try {
      std::size_t used = 0;
      const double level = std::stod(text, &used);
      // The whole text must be the number: "12.5" gives 12.5, while "12 m" is read only as far as
      // the 12 and gives nothing. stod also reads "inf" and "nan", which isfinite turns away.
      if (used == text.size() && std::isfinite(level)) return level;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

std::string name_of(const ContourSource& source) { return std::string(source.name()); }

std::string taken(const ContourSource& source, std::size_t lines) {
  return "  contours: " + name_of(source) + " (" + std::to_string(lines) + " lines)";
}

std::string passed_over(const ContourSource& source, double share, const char* where) {
  return "  " + name_of(source) + " cover " + core::percent(share, 0) + " of the " + where + " -- the state's instead";
}

// Runs a council step; a failure other than a stop is logged as a warning under
// `what` and answers false.
template <typename Step>
bool softly(const Log& log, const std::string& what, Step step) {
  try {
    step();
    // Stands ahead of the general handler so that a stop ends the run instead of being logged as a
    // failed step.
    return true;
  } catch (const core::Stopped&) {
    throw;
  } catch (const std::exception& e) {
    log("  WARN " + what + " failed: " + e.what());
    return false;
  }
}

}  // namespace

LonLatBox widened_box(const Extent& extent) {
  const LonLatBox b = lonlat_box(extent);
  // A box from 151.0, -34.0 to 151.2, -33.9 grows by 0.02 and 0.01 degrees a side, to 150.98,
  // -34.01, 151.22, -33.89.
  const double dx = (b[2] - b[0]) / 10.0, dy = (b[3] - b[1]) / 10.0;
  return {b[0] - dx, b[1] - dy, b[2] + dx, b[3] + dy};
}

std::vector<Contour> fetch_source(const Http& http, const ContourSource& source, const Extent& extent,
                                  std::optional<double> generalise_m) {
  Params extra;
  // query_by_extent asks for output in longitude and latitude, so the offset goes out in degrees.
  // A metre is only about 0.000009 of a degree, hence the many decimals.
  if (generalise_m) extra.emplace_back("maxAllowableOffset", core::fixed(*generalise_m * DEGREES_PER_METRE, 12));
  const std::string field(source.field());
  const FeatureCollection answer = query_by_extent(http, source.layer(http.settings()), extent, field, "1=1", extra);
  std::vector<Contour> out;
  for (const auto& feature : answer["features"]) {
    const auto& properties = feature["properties"];
    if (!properties.is_object() || !properties.contains(field)) continue;
    const std::optional<double> level = level_of(properties[field]);
    if (!level) continue;
    for (Line& path : paths_of(feature["geometry"])) {
      if (path.size() >= 2) out.emplace_back(*level, std::move(path), std::string(source.slug()));
    }
  }
  return out;
}

std::vector<Ring> council_area(const Http& http, const ContourSource& council, const Extent& extent) {
  const LonLatBox box = widened_box(extent);
  // Both callers check that the council has an lga before they ask for its area.
  const std::string wanted = core::ascii_upper(council.lga().value_or(""));
  std::vector<Ring> out;
  const FeatureCollection areas = local_government_areas(http, extent);
  for (const auto& feature : areas["features"]) {
    const auto& properties = feature["properties"];
    if (!properties.is_object() || !properties.contains("lganame") || !properties["lganame"].is_string()) continue;
    if (core::ascii_upper(core::trimmed(properties["lganame"].get<std::string>())) != wanted) continue;
    for (const Ring& ring : rings_of(feature["geometry"])) {
      Ring clipped = clip_ring(ring, box[0], box[1], box[2], box[3]);
      if (!clipped.empty()) out.push_back(std::move(clipped));
    }
  }
  return out;
}

std::vector<Contour> sheet_contours(const Http& http, const Extent& extent, const Log& log) {
  for (const ContourSource& council : councils_for(extent)) {
    std::vector<Contour> lines;
    if (!softly(log, name_of(council), [&] { lines = fetch_source(http, council, extent); })) continue;
    double share = coverage(lines, extent);
    if (council.lga() && share >= COVERAGE) {
      // The lines' box may span the sheet while the council's area holds only
      // part of it.
      std::vector<Ring> rings;
      if (softly(log, "the local government areas", [&] { rings = council_area(http, council, extent); }) &&
          !rings.empty()) {
        // The smaller share decides: lines whose box covers 0.98 of the sheet, in an area that
        // holds 0.6 of it, count as 0.6. If the areas fail or give no rings, the box's share
        // stands.
        share = std::min(share, share_inside(rings, extent));
      }
    }
    if (lines.size() >= LEAST_LINES && share >= COVERAGE) {
      log(taken(council, lines.size()));
      return lines;
    }
    log(passed_over(council, share, "sheet"));
  }
  return contours(http, extent);
}

std::vector<Contour> model_contours(const Http& http, const Extent& extent, const Log& log, double generalise_m) {
  for (const ContourSource& council : councils_for(extent)) {
    std::vector<Contour> lines;
    if (!softly(log, name_of(council), [&] { lines = fetch_source(http, council, extent, generalise_m); })) continue;
    if (lines.empty()) continue;
    std::vector<Ring> rings;
    if (council.lga()) softly(log, "the local government areas", [&] { rings = council_area(http, council, extent); });
    // Without a boundary there is nothing to cut along, so the council is taken whole or not at
    // all, judged by its lines' box.
    if (rings.empty()) {
      const double cover = coverage(lines, extent);
      if (lines.size() >= LEAST_LINES && cover >= COVERAGE) {
        log(taken(council, lines.size()));
        return lines;
      }
      log(passed_over(council, cover, "square"));
      continue;
    }
    const double share = share_inside(rings, extent);
    if (share >= WHOLLY_INSIDE) {
      log(taken(council, lines.size()));
      return lines;
    }
    // A share of 0.0005 is passed over without a log line; 0.4 goes on to be joined with the
    // state's lines.
    if (share <= HARDLY_INSIDE) continue;
    const LonLatBox box = widened_box(extent);
    std::vector<Contour> state;
    try {
      state = contours(http, extent);
    } catch (const FetchError& e) {
      log(std::string("  WARN the state's contours failed: ") + e.what() + "; the council's alone");
      // The council's lines are still cut to its own area, so the rest of the square is left
      // without contours.
      return cut(lines, rings, true, box);
    }
    std::vector<Contour> out = cut(lines, rings, true, box);
    const std::size_t inside = out.size();
    // The same rings and box as the council's cut with the other side kept, so the two sets
    // complement each other along the boundary.
    std::vector<Contour> outside = cut(state, rings, false, box);
    log("  contours: " + name_of(council) + " inside " + std::string(*council.lga()) + " (" + core::percent(share, 0) +
        " of the square, " + std::to_string(inside) + " lines), the state's 2 m outside it (" +
        std::to_string(outside.size()) + " lines)");
    out.insert(out.end(), std::make_move_iterator(outside.begin()), std::make_move_iterator(outside.end()));
    return out;
  }
  return contours(http, extent);
}

}  // namespace quembra::site
