/*
 * Turns the direct-sun minutes sampled over communal open space into fills drawn in an Archicad
 * project, with optional layout sheets, a CSV and a sheet of areas. report_zone_bands runs the
 * stages in order: it pairs exported IfcSpaces with project Zones, picks out the Zones that own
 * samples, writes the CSV, lets ZoneDrawer draw, then makes the sheets. Masks over the samples
 * carry the data, one flag per sample in the order of the sample areas, so the same mask yields
 * both a drawn group and its area. Plan labels join the drawing stage to the sheet stage, as keys
 * for tables, titles and legends. The frame built first must outlive the rest, because the
 * measured Zones are pointers into it.
 */
#include "studies/commands/zone_bands.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <tuple>
#include <variant>

#include <fmt/format.h>

#include "studies/drawing/attributes.hpp"
#include "studies/apartments/cell_groups.hpp"
#include "archicad/databases.hpp"
#include "archicad/errors.hpp"
#include "archicad/http_transport.hpp"
#include "studies/apartments/floor_patches.hpp"
#include "archicad/ifc_ids.hpp"
#include "archicad/layouts.hpp"
#include "cli/naming.hpp"
#include "archicad/navigator.hpp"
#include "studies/drawing/plan_fit.hpp"
#include "studies/apartments/statistics_sheet.hpp"
#include "archicad/zones.hpp"
#include "studies/commands/bands.hpp"
#include "studies/commands/floor_steps.hpp"
#include "studies/commands/instant_sheets.hpp"
#include "studies/commands/study_sheets.hpp"
#include "cli/study_steps.hpp"
#include "core/stop_probe.hpp"
#include "core/text.hpp"
#include "ingest/surface_grids.hpp"
#include "package/disclaimer.hpp"
#include "package/package.hpp"
#include "report/header.hpp"
#include "report/write_error.hpp"
#include "rules/days.hpp"

namespace quembra::studies {

namespace {

// Used twice, for the sheets and for widening a plan's zoom to its legend, and the two uses have
// to agree.
constexpr double ZONE_SHEET_SCALE = 300.0;
constexpr double ZONE_TABLE_TEXT_MM = 4.5;
constexpr double ZONE_ZOOM_MARGIN_M = 10.0;
constexpr double AREAS_SHEET_SCALE = 200.0;

struct Day {
  unsigned day;
  std::string month;
  int year;
  // Takes the first three characters, so "June" gives "Jun" and a three-letter month is unchanged.
  std::string short_month() const { return month.substr(0, 3); }
};

Day day_of(const MassingResult& result) {
  const auto& d = result.assessment_date;
  // The chrono day and month convert to unsigned only by an explicit cast, and the month is then
  // cast again to the int that month_name is given.
  return {static_cast<unsigned>(d.day()),
          std::string(rules::month_name(static_cast<int>(static_cast<unsigned>(d.month())))),
          static_cast<int>(d.year())};
}

std::string window_of(const MassingResult& result) {
  const rules::Assessment& a = result.ruleset.assessment();
  return a.window_start() + " to " + a.window_end();
}

double zone_plane_m(const MassingResult& result) {
  // A configured height below the minimum ground clearance is raised to it. The CSV and the areas
  // sheet both take the plane from here, so they state the same figure.
  return std::max(result.scene.config.zone_height_m, ingest::MINIMUM_GROUND_CLEARANCE_M);
}

// The rulesets' own criterion text, as the files quote it.
std::string criterion_of(const MassingResult& result) {
  // One ruleset is quoted by a fixed criterion; all others fall back to their identifier.
  return result.ruleset.name() == "nsw_adg" ? "ADG 4A-1" : result.ruleset.identifier();
}

// One whole hour: its "HH:MM" text and a flag per sample, in matrix row order, telling whether
// that sample is in sun.
struct Hour {
  std::string clock;
  std::vector<bool> lit;
};

// The instants on a whole hour, each with its column of the per-instant matrix.
std::vector<Hour> hourly_of(const MassingResult& result) {
  std::vector<Hour> out;
  // Without the per-instant matrix there are no hours, so the hourly plans and the CSV's hour rows
  // are simply absent.
  if (!result.zone_sunlit) return out;
  const core::SunlitMatrix& sunlit = *result.zone_sunlit;
  // Column i belongs to instant i. The loop stops at the shorter of the two, so a time without a
  // column is not read out of range.
  for (std::size_t i = 0; i < result.times.size() && i < sunlit.cols(); ++i) {
    const auto local = result.times[i].local();
    // Flooring to days gives local midnight; subtracting it leaves the time of day, cut to whole
    // seconds.
    const auto day = std::chrono::floor<std::chrono::days>(local);
    const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::seconds>(local - day)};
    // Keeps instants exactly on the hour: 09:00 passes, 09:30 does not. A timestep that steps over
    // the hour therefore yields no entry for it.
    if (clock.minutes().count() != 0 || clock.seconds().count() != 0) continue;
    Hour hour{fmt::format("{:02}:{:02}", clock.hours().count(), clock.minutes().count()), {}};
    hour.lit.reserve(sunlit.rows());
    // Rows are samples, so the mask lines up by index with the sample areas that area_where adds
    // up.
    for (std::size_t s = 0; s < sunlit.rows(); ++s) hour.lit.push_back(sunlit(s, i) != 0);
    out.push_back(std::move(hour));
  }
  return out;
}

// Sums the areas of the flagged samples, matched by index. An empty mask gives 0, and a mask
// longer or shorter than the areas is read as far as both reach.
double area_where(const core::SamplePoints& samples, const std::vector<bool>& chosen) {
  double area = 0;
  const auto& areas = samples.areas();
  for (std::size_t i = 0; i < chosen.size() && i < areas.size(); ++i)
    if (chosen[i]) area += areas[i];
  return area;
}

// The threshold is inclusive and in minutes, so callers multiply hours by 60: for 2 hours, a
// sample with 120 minutes counts and one with 119 does not.
std::vector<bool> at_least(const std::vector<double>& minutes, double threshold) {
  std::vector<bool> out;
  out.reserve(minutes.size());
  for (double m : minutes) out.push_back(m >= threshold);
  return out;
}

// The exact complement of a mask. A mask and its flipped copy split the samples into two groups
// with no overlap and no gap, as the threshold and hourly plans need.
std::vector<bool> flipped(const std::vector<bool>& mask) {
  std::vector<bool> out(mask.size());
  for (std::size_t i = 0; i < mask.size(); ++i) out[i] = !mask[i];
  return out;
}

// A zero total gives a share of 0 instead of a division by zero.
double share_of(double area, double total) { return total > 0 ? area / total : 0.0; }

std::string quoted_names(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  for (const auto& name : names) quoted.push_back(core::quoted(name));
  return "[" + core::join(quoted, ", ") + "]";
}

// The plan box of the measured Zones' outlines, widened by the margin.
std::optional<archicad::Zoom> extent_of(const std::vector<const archicad::ArchicadZone*>& zones, double margin) {
  // Stays empty when no Zone contributes an outline point, and the margin is applied only to a box
  // that exists. Callers must allow for having no extent.
  std::optional<archicad::Zoom> box;
  for (const auto* zone : zones)
    for (const auto& p : zone->outline()) archicad::grow(box, p[0], p[1]);
  if (box) *box = archicad::widened(*box, margin);
  return box;
}

// A clock time anywhere in the label: "Communal 09:00".
bool has_clock(const std::string& label) {
  // Compiled once and kept. One or two digits, a colon and two digits are enough, so "9:00"
  // matches and "2h" does not. sheet_zone_plans sorts hourly plans from whole-day ones by this
  // test, so hourly labels must keep their clock.
  static const std::regex clock(R"(\d{1,2}:\d\d)");
  return std::regex_search(label, clock);
}

// One plan that was drawn. The label is the key into the tables, titles and legends of ZonePlans;
// the layer is the prefix, a space and the label.
struct Plan {
  std::string label;
  std::string layer;
};

// Needs result.zone, and result.zone_minutes too when options.hours is set; both are dereferenced
// without a test here, since report_zone_bands has already turned such results away.
std::vector<studies::StatisticsLine> areas_rows(const MassingResult& result, const ZoneBandOptions& options) {
  const Day day = day_of(result);
  const rules::Assessment& a = result.ruleset.assessment();
  const core::BandedResult& zone = *result.zone;
  std::vector<std::string> measured;
  // The names are taken only if the provenance value holds a list of strings. Otherwise the list
  // stays empty and the sheet reads "all on the layer".
  for (const auto& [key, value] : result.scene.provenance)
    if (key == "zones_measured")
      if (const auto* names = std::get_if<std::vector<std::string>>(&value.value())) measured = *names;
  const auto figure = [](double area, double share) {
    return fmt::format("{:.1f} m2    {}", area, core::percent(share, 1));
  };
  // The order here is the order on the sheet. A row with two empty strings separates the blocks.
  std::vector<studies::StatisticsLine> rows = {
      {"Assessed on", fmt::format("{} {} {}", day.day, day.month, day.year)},
      {"Window", window_of(result)},
      {"Timestep", fmt::format("{} min", a.timestep_minutes())},
      {"Zones measured", measured.empty() ? "all on the layer" : core::join(measured, ", ")},
      {"Assessment plane", fmt::format("{} m above the Zone floor", core::general(zone_plane_m(result)))},
      {"Grid", fmt::format("{} m", core::general(options.spacing_m))},
      {"Total area", fmt::format("{:.1f} m2", zone.total_area_m2)},
      {"", ""}};
  for (const core::Band& band : zone.bands) rows.emplace_back(band.label, figure(band.area_m2, band.share));
  rows.emplace_back("", "");
  if (options.hours) {
    // Worked out afresh from the samples, since the requested hours need not fall on a band edge.
    const double area = area_where(result.scene.zone_samples, at_least(*result.zone_minutes, *options.hours * 60));
    rows.emplace_back(fmt::format("{} hours or more", core::general(*options.hours)),
                      figure(area, share_of(area, zone.total_area_m2)));
  }
  rows.emplace_back("Receiving no sun at all", figure(zone.zero_m2, zone.zero_share()));
  rows.emplace_back("", "");
  rows.emplace_back("No compliance verdict is offered.", "");
  rows.emplace_back("The ruleset carries " + criterion_of(result) + ", which is about apartments.", "");
  rows.emplace_back("", "");
  rows.emplace_back(std::string(package::STATUS), "");
  rows.emplace_back("Quembra " + std::string(package::VERSION), "");
  return rows;
}

// The layout left current would make the next export stale: a floor plan goes back in front.
bool back_to_a_plan(archicad::ArchicadConnection& connection, cli::Printer& out) {
  // A refusal is reported and returned as false instead of thrown, which lets this run inside
  // other error handling without hiding the first error.
  try {
    archicad::ensure_model_database(connection);
    return true;
  } catch (const archicad::ArchicadError& error) {
    out.line(std::string("  areas sheet: could not go back to a floor plan: ") + error.what(),
             {.colour = cli::Colour::yellow, .to_stderr = true});
    return false;
  }
}

// Returns true when the sheet fell short, the reverse of the other steps; report_areas_sheet turns
// it round. Falling short means that Archicad refused the sheet or that no floor plan could be
// brought back.
bool areas_sheet(archicad::ArchicadConnection& connection, const MassingResult& result, const ZoneBandOptions& options,
                 cli::Printer& out) {
  const std::string name = cli::named("Communal Areas");
  // Declared outside the try because the closing message still needs the master's name and the
  // line count.
  std::string master_name;
  int lines = 0;
  try {
    const archicad::NavigatorItem master = archicad::choose_master(archicad::master_layouts(connection),
                                                                   options.master_layout, AREAS_SHEET_SCALE);
    master_name = master.name();
    std::string database;
    // A layout that already has this name is entered and reused, so a second run does not add
    // another. The project is saved only after a new layout is created.
    if (const auto found = archicad::layout_named(connection, name)) {
      database = *found;
      enter_reused_layout(connection, database, name);
    } else {
      database = archicad::create_layout(connection, name, master.identifier());
      connection.run_tapir("SaveProject");
    }
    lines = studies::draw_statistics(connection, database, "Communal open space -- areas", areas_rows(result, options));
  } catch (const archicad::ArchicadError& error) {
    out.line(std::string("  areas sheet: ") + error.what(), {.colour = cli::Colour::yellow, .to_stderr = true});
    // The layout may already be current when the error comes, so the way back is tried here too.
    // Its result changes nothing, as the sheet has failed already.
    back_to_a_plan(connection, out);
    return true;
  }
  out.line(
      fmt::format("  areas sheet {}: {} lines on master {}", core::quoted(name), lines, core::quoted(master_name)));
  // Filing comes after the sheet is drawn, and a refusal is only a warning: the sheet exists and
  // still counts as made.
  if (!options.subset.empty()) {
    try {
      cli::print_lines(archicad::file_under_subset(connection, {name}, options.subset, "--zone-subset").describe());
    } catch (const archicad::ArchicadError& error) {
      out.warning(std::string("  ") + error.what());
    }
  }
  return !back_to_a_plan(connection, out);
}

}  // namespace

// Picks the band style nearest to SUN_YELLOW by squared RGB distance: channel differences of 10, 0
// and -5 give 100 + 0 + 25 = 125. The list must not be empty, because the search starts from its
// front. The result refers into the caller's vector and lasts no longer than it does.
const studies::BandStyle& sun_style(const std::vector<studies::BandStyle>& bands) {
  const studies::BandStyle* best = &bands.front();
  long best_gap = -1;
  for (const auto& band : bands) {
    long gap = 0;
    for (std::size_t c = 0; c < 3; ++c)
      gap += static_cast<long>(band.rgb()[c] - SUN_YELLOW[c]) * (band.rgb()[c] - SUN_YELLOW[c]);
    // A negative best_gap means nothing has been compared yet. The strict comparison keeps the
    // earlier band on a tie.
    if (best_gap < 0 || gap < best_gap) best = &band, best_gap = gap;
  }
  return *best;
}

// Gives the storey common to all, if there is one, and the distinct known storeys in ascending
// order. Storeys 2 and 2 give 2 and {2}; 1 and 2 give none and {1, 2}; 2 and an unknown give none
// and {2}, since the unknown one might lie elsewhere. An empty list gives none and {}.
std::pair<std::optional<long long>, std::vector<int>> zone_storeys(
    const std::vector<std::optional<long long>>& storeys) {
  std::set<int> known;
  bool unknown = false;
  for (const auto& s : storeys) {
    if (s) known.insert(static_cast<int>(*s));
    else unknown = true;
  }
  std::optional<long long> shared;
  if (!unknown && known.size() == 1) shared = *known.begin();
  return {shared, std::vector<int>(known.begin(), known.end())};
}

// Needs result.zone. The whole text is built in memory and handed over in one write at the end, so
// an error while formatting leaves the destination untouched.
void write_zone_csv(const std::filesystem::path& destination, const MassingResult& result,
                    std::optional<double> hours) {
  const core::BandedResult& zone = *result.zone;
  const rules::Assessment& a = result.ruleset.assessment();
  const ingest::MassingConfig& config = result.scene.config;
  std::string text;
  text += fmt::format("# Quembra {} -- communal open space\n", package::VERSION);
  text += fmt::format("# assessed {}, {} to {}, {} min step, {} instants\n", iso_date(result.assessment_date),
                      a.window_start(), a.window_end(), a.timestep_minutes(), result.times.size());
  text += fmt::format("# plane {} m above the Zone floor, grid {} m\n", core::general(zone_plane_m(result)),
                      core::general(config.zone_spacing_used_m()));
  text += fmt::format("# zones {} {}\n", quoted_names(config.zone_layers),
                      config.zone_names.empty() ? "(all on the layer)" : quoted_names(config.zone_names));
  text += fmt::format("# {}\n", package::STATUS);
  text += fmt::format("# No compliance verdict: the ruleset is {}, which is about apartments.\n", criterion_of(result));
  // Only the label passes through csv_field: the kinds are fixed words and the figures are
  // formatted numbers, with three decimals for areas and five for shares.
  const auto row = [&](std::string_view kind, std::string_view label, double area, double share) {
    text += fmt::format("{},{},{:.3f},{:.5f}\r\n", kind, report::csv_field(label), area, share);
  };
  text += "kind,label,area_m2,share\r\n";
  const double total = zone.total_area_m2;
  for (const core::Band& band : zone.bands) row("band", band.label, band.area_m2, band.share);
  // The minutes are tested here because this function can be called without the checks of
  // report_zone_bands; lacking them, the threshold rows are left out.
  if (hours && result.zone_minutes) {
    const double area = area_where(result.scene.zone_samples, at_least(*result.zone_minutes, *hours * 60));
    row("threshold", fmt::format("{} hrs or more", core::general(*hours)), area, share_of(area, total));
    // Taken by subtraction, so the two threshold rows add up to the total: 180 of 500 m2 leaves
    // 320 m2 and a share of 0.64.
    row("threshold", fmt::format("under {} hrs", core::general(*hours)), total - area,
        total > 0 ? 1 - area / total : 0);
  }
  // These rows depend on the matrix alone, not on whether hourly plans were asked for.
  for (const Hour& hour : hourly_of(result)) {
    const double area = area_where(result.scene.zone_samples, hour.lit);
    row("hour", hour.clock, area, share_of(area, total));
  }
  row("total", "communal open space", total, 1.0);
  report::write_result_bytes(destination, text);
}

namespace {

// What the project gives the drawing: the pairs of exported Zones with its own
// (GlobalId to Zone GUID), its Zones, the bands, the fill and the frame's turn.
struct ZoneFrame {
  std::vector<studies::BandStyle> bands;
  // MeasuredZones keeps pointers to these elements, so the vector must not grow, shrink or be
  // moved elsewhere once measured_zones has run.
  std::vector<archicad::ArchicadZone> project_zones;
  std::map<std::string, std::string> pairs;
  // Empty both when no fill was asked for and when the name was not found; say_fill tells the two
  // apart by the option.
  std::optional<studies::FillAttribute> fill;
  // In degrees, passed on to the drawing as turn_deg.
  double turn = 0;
};

// Every exported Zone paired with the project, all pairs placing the drawing;
// a failure when fewer than two pair or Archicad refuses.
std::variant<ZoneFrame, StepReport> frame_in_project(archicad::ArchicadConnection& connection,
                                                     const MassingResult& result, const ZoneBandOptions& options,
                                                     cli::Printer& out) {
  ZoneFrame frame;
  try {
    // All IfcSpaces are offered for pairing, not just the measured ones, because the others help
    // to place the drawing.
    std::vector<std::string> spaces;
    for (const auto& element : result.model.elements())
      if (element.ifc_class() == "IfcSpace") spaces.push_back(element.global_id());
    // A GlobalId that matches several project elements, or none, is dropped: a doubtful pair could
    // pull the fit to the wrong place.
    for (const auto& [id, guids] : archicad::elements_by_ifc_ids(connection, spaces))
      if (guids.size() == 1) frame.pairs[id] = guids.front();
    // Checked before the bands, Zones and fill are fetched, so a project that cannot be fitted
    // fails early and with both counts in the message.
    if (frame.pairs.size() < 2)
      return StepReport::failure_of(fmt::format(
          "  the export carries {} Zone(s) and {} of them could be paired with the project, where a plan transform "
          "needs two. Add another zone layer to the export -- --require-layer '06 | Zone.Units' or whichever layer "
          "this project zones its flats on -- so there is something to fit against. Those Zones are not measured; "
          "they are only there to place the drawing.",
          spaces.size(), frame.pairs.size()));
    frame.bands = resolve_bands(connection, {}, out);
    warn_if_no_solid_fill(connection, out);  // the tables' swatches
    frame.project_zones = archicad::zones(connection);
    frame.turn = studies::frame_turn(connection, result.scene.orientation);
    if (!options.fill_name.empty()) {
      // The name is offered as typed and with its spaces removed, so "Solid Fill" also finds
      // "SolidFill".
      std::string squeezed = options.fill_name;
      squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
      const std::vector<std::string> wanted{options.fill_name, squeezed};
      frame.fill = studies::attribute_entry(connection, "Fill", wanted);
    }
  } catch (const archicad::ArchicadError& error) {
    // Whichever request was refused, the half-filled frame is dropped and the caller gets a
    // failure with Archicad's own message.
    return StepReport::failure_of(error.what());
  }
  return frame;
}

// The measured Zones, the pairs whose GlobalId owns zone samples, and their storeys.
struct MeasuredZones {
  // Borrowed from ZoneFrame::project_zones; the frame owns them and must stay alive.
  std::vector<const archicad::ArchicadZone*> zones;
  std::optional<long long> shared;  // the one storey every fill may go on
  // Distinct known storeys in ascending order. Empty means there is no plan to make a sheet from.
  std::vector<int> sheet_storeys;
};

MeasuredZones measured_zones(const ZoneFrame& frame, const core::SamplePoints& samples, cli::Printer& out) {
  std::map<std::string, const archicad::ArchicadZone*> by_guid;
  // Takes the address of the frame's own element; iterating by value would leave pointers to a
  // dead copy.
  for (const auto& z : frame.project_zones) by_guid[z.guid()] = &z;
  MeasuredZones measured;
  std::vector<std::optional<long long>> storeys;
  // Goes from sample owner to project GUID to Zone, and skips an owner that fails at either
  // lookup. Its samples still count in the areas.
  for (const std::string& owner : samples.unique_parents()) {
    const auto pair = frame.pairs.find(owner);
    if (pair == frame.pairs.end()) continue;
    const auto found = by_guid.find(pair->second);
    if (found == by_guid.end()) continue;
    measured.zones.push_back(found->second);
    storeys.push_back(found->second->storey_index());
  }
  std::tie(measured.shared, measured.sheet_storeys) = zone_storeys(storeys);
  std::set<std::string> distinct;
  // An unknown storey gets a name ending in the set's current size, which makes each unknown
  // distinct: storey 1 and two unknowns become "1", "unknown 1" and "unknown 2", counted as three.
  // A single Zone without a storey therefore raises no message.
  for (const auto& s : storeys) distinct.insert(s ? std::to_string(*s) : "unknown " + std::to_string(distinct.size()));
  if (!measured.shared && distinct.size() > 1)
    out.line(
        fmt::format("  the measured Zones sit on {} different storeys; each is drawn on its own", distinct.size()));
  return measured;
}

void say_fill(const ZoneFrame& frame, const ZoneBandOptions& options, cli::Printer& out) {
  // An unrequested fill needs no message, and past this point an empty frame.fill can only mean
  // that the name was not found.
  if (options.fill_name.empty()) return;
  if (!frame.fill)
    out.warning("  no fill attribute named " + core::quoted(options.fill_name) +
                "; the patches take the Fill tool's own default, which is whatever it was last set to.");
  else
    out.line("  patches drawn with the " + core::quoted(options.fill_name) + " fill" +
             (options.outline ? "" : ", no contour"));
}

studies::FloorCells floor_cells(const ZoneFrame& frame, const MassingResult& result, const ZoneBandOptions& options,
                                cli::Printer& out) {
  const core::SamplePoints& samples = result.scene.zone_samples;
  studies::ExportExtents extents;
  // A pair whose element is not in the model adds no extent. The vertices are in the export's
  // frame, which is why the turn travels with them.
  for (const auto& [id, guid] : frame.pairs)
    if (const ingest::IfcElement* element = result.model.by_id(id)) extents[id] = element->mesh().vertices();
  // The 0.01 degree limit only silences the message. The turn itself is passed on below, however
  // small.
  if (std::abs(frame.turn) > 0.01)
    out.line(
        fmt::format("  the export is written {:+.3f} deg from the project's frame; the drawing is turned by that "
                    "before it is placed",
                    frame.turn));
  return {.positions = samples.positions(),
          .parent_ids = samples.parent_ids(),
          .spacing_m = options.spacing_m,
          .zone_by_apartment = frame.pairs,
          .zones = frame.project_zones,
          .export_extents = std::move(extents),
          .turn_deg = frame.turn};
}

// The communal plans drawn, each on its own layer, with the tables and titles
// their sheets carry; `complete` false once one was refused or drawn short.
struct ZonePlans {
  std::vector<Plan> drawn;
  // Filled only for plans that were drawn, under the same label as in `drawn`.
  std::map<std::string, std::vector<studies::TableRow>> tables;
  std::map<std::string, std::string> titles;
  // One row for each hour drawn, gathered into the table that the hourly sheets share.
  std::vector<studies::TableRow> by_hour;
  // Written through a pointer while a plan is drawn. A refused plan can leave an entry here, so
  // `drawn` is the list to go by.
  std::map<std::string, studies::PlanExtent> legends;
  bool complete = true;
};

// Draws the plans one by one and gathers what their sheets need in plans_. It holds references to
// what it is given, so the result, options, frame, measured Zones and cells must outlive it.
class ZoneDrawer {
 public:
  ZoneDrawer(archicad::ArchicadConnection& connection, const MassingResult& result, const ZoneBandOptions& options,
             const ZoneFrame& frame, const MeasuredZones& measured, const studies::FloorCells& cells, cli::Printer& out)
      : connection_(connection),
        result_(result),
        options_(options),
        frame_(frame),
        measured_(measured),
        cells_(cells),
        out_(out),
        day_(day_of(result)),
        when_(fmt::format("{:02} {}, {}", day_.day, day_.month, window_of(result))),
        total_(result.scene.zone_samples.total_area_m2()) {}

  // Call once: the gathered plans are moved out. The threshold plan goes with the bands, so
  // options.hours without options.bands draws nothing here.
  ZonePlans draw() {
    if (options_.bands) {
      draw_bands();
      if (options_.hours) draw_threshold(*options_.hours);
    }
    if (options_.hourly) draw_hourly();
    return std::move(plans_);
  }

 private:
  const std::vector<studies::BandStyle>& bands() const { return frame_.bands; }

  // True means the plan was drawn, even if short of some cells; false means Archicad refused it.
  // Both shortfalls clear `complete`, but callers add a table and title only on true. A refusal
  // does not throw, so the remaining plans still get their turn.
  bool draw_groups(const std::vector<studies::CellGroup>& groups, const std::string& label, const std::string& title) {
    const std::string layer = options_.layer_prefix + " " + label;
    try {
      // The legend's extent is written straight into the map. Asking for legends[label] creates
      // the entry, and a std::map keeps its address when later labels are added.
      const studies::PenetrationReport report = studies::draw_cell_groups(connection_, groups, cells_, layer,
                                                                          {.title = title,
                                                                           .on_storey = measured_.shared,
                                                                           .max_residual_m = options_.max_residual_m,
                                                                           .fill = frame_.fill,
                                                                           .outline = options_.outline,
                                                                           .drawn = &plans_.legends[label],
                                                                           // the named fill, or the tool's own
                                                                           .tool_fill = true});
      cli::print_lines(report.describe());
      if (!report.complete()) plans_.complete = false;
      plans_.drawn.push_back({label, layer});
      return true;
    } catch (const archicad::ArchicadError& error) {
      out_.say_once(error.what());
      plans_.complete = false;
      return false;
    }
  }

  void draw_bands() {
    const core::BandedResult& zone = *result_.zone;
    const std::vector<double>& minutes = *result_.zone_minutes;
    std::vector<studies::CellGroup> groups;
    // Bands and styles are matched by position and the shorter list sets the count: six bands with
    // five styles draw five groups.
    for (std::size_t i = 0; i < std::min(zone.bands.size(), bands().size()); ++i) {
      const core::Band& band = zone.bands[i];
      groups.emplace_back(band.label, studies::band_mask(minutes, band.lower_minutes, band.upper_minutes), bands()[i],
                          band.area_m2, band.share);
    }
    const std::string whole{COMMUNAL_LABEL};
    if (draw_groups(groups, whole, "Solar access to communal open space, " + when_)) {
      plans_.tables[whole] = studies::table_rows("communal open space", zone, bands());
      plans_.titles[whole] = "Communal open space, hours of direct sun by area, " + when_;
    }
  }

  void draw_threshold(double hours) {
    const std::vector<bool> achieved = at_least(*result_.zone_minutes, hours * 60);
    const double area = area_where(result_.scene.zone_samples, achieved);
    // The share is of all sampled area, so with 180 of 500 m2 the groups carry 0.36 and 0.64.
    const double share = share_of(area, total_);
    out_.heading(fmt::format("  {:.1f} m2 of {:.1f} receives at least {} hours ({})", area, total_,
                             core::general(hours), core::percent(share, 1)));
    const std::string label = std::string(COMMUNAL_LABEL) + " " + core::general(hours) + "h";
    const std::string title = fmt::format("Communal open space receiving {} hours or more, {}", core::general(hours),
                                          when_);
    // The same two texts name the groups in the drawing and the rows in the table, so a reader can
    // match them.
    const std::string above = core::general(hours) + " hrs or more", below = "under " + core::general(hours) + " hrs";
    // The last band's style marks the part that reaches the threshold and the first band's style
    // the rest, so the plan needs no colours of its own.
    if (draw_groups({studies::CellGroup(above, achieved, bands().back(), area, share),
                     studies::CellGroup(below, flipped(achieved), bands().front(), total_ - area, 1 - share)},
                    label, title)) {
      plans_.tables[label] = {studies::TableRow(above, area, share, bands().back().fill_pen()),
                              studies::TableRow(below, total_ - area, 1 - share, bands().front().fill_pen()),
                              studies::TableRow("all communal open space", total_, 1.0)};
      plans_.titles[label] = title;
    }
  }

  void draw_hourly() {
    // Sun takes the style nearest to yellow and shade takes the first band's, the same pair for
    // each hour, so that the hourly plans can be compared.
    const studies::BandStyle& sun = sun_style(bands());
    for (const Hour& hour : hourly_of(result_)) {
      const double area = area_where(result_.scene.zone_samples, hour.lit);
      const double share = share_of(area, total_);
      out_.heading(fmt::format("  {}  {:9.1f} m2 in sun   {:>6}", hour.clock, area, core::percent(share, 1)));
      // The clock in the label is what later sends this plan to the hourly sheets.
      const std::string label = std::string(COMMUNAL_LABEL) + " " + hour.clock;
      const std::string title = fmt::format("Communal open space at {}, {} {}", hour.clock, day_.day,
                                            day_.short_month());
      if (draw_groups({studies::CellGroup("in sun at " + hour.clock, hour.lit, sun, area, share),
                       studies::CellGroup("in shade at " + hour.clock, flipped(hour.lit), bands().front(),
                                          total_ - area, 1 - share)},
                      label, title)) {
        plans_.tables[label] = {
            studies::TableRow("in sun at " + hour.clock, area, share, sun.fill_pen()),
            studies::TableRow("in shade at " + hour.clock, total_ - area, 1 - share, bands().front().fill_pen()),
            studies::TableRow("all communal open space", total_, 1.0)};
        plans_.titles[label] = fmt::format("Communal open space in sun at {}, {} {}", hour.clock, day_.day, day_.month);
        // Added only when the hour was drawn, so the shared table lists no hour that lacks a plan.
        plans_.by_hour.emplace_back(hour.clock, area, share, sun.fill_pen());
      }
    }
  }

  archicad::ArchicadConnection& connection_;
  const MassingResult& result_;
  const ZoneBandOptions& options_;
  const ZoneFrame& frame_;
  const MeasuredZones& measured_;
  const studies::FloorCells& cells_;
  cli::Printer& out_;
  // The order of these three matters: members are initialised as declared, and when_ is built from
  // day_.
  const Day day_;
  const std::string when_;
  const double total_;
  ZonePlans plans_;
};

// The whole-day plans on a sheet each and the hourly ones per storey; false
// when a sheet fell short.
bool sheet_zone_plans(archicad::ArchicadConnection& connection, const MassingResult& result,
                      const ZoneBandOptions& options, const MeasuredZones& measured, ZonePlans& plans,
                      cli::Printer& out) {
  // Counts as complete: the fills are drawn, and the message tells the user what to check.
  if (measured.sheet_storeys.empty()) {
    out.line(
        "  the measured Zones carry no storey, so there is no plan to make a sheet from. The fills are drawn on "
        "whichever storey is current; check the Zones have a home storey in the project.",
        {.colour = cli::Colour::yellow, .to_stderr = true});
    return true;
  }
  const Day day = day_of(result);
  // Settings common to both kinds of sheet. Labels stay empty here and are dealt out below, once
  // the set has been copied.
  InstantSheets common{.labels = {},
                       .storeys = measured.sheet_storeys,
                       .layer_prefix = options.layer_prefix,
                       .master_layout = options.master_layout,
                       .zoom = extent_of(measured.zones, ZONE_ZOOM_MARGIN_M),
                       .scale = ZONE_SHEET_SCALE,
                       .tables = plans.tables,
                       .titles = plans.titles,
                       .table_beside = true,
                       .table_height_mm = ZONE_TABLE_TEXT_MM,
                       .base_combination = options.view_combination,
                       .also_hide = options.also_hide,
                       .instant_subset = options.subset,
                       .analysis_subset = options.subset,
                       .instant_subset_option = "--zone-subset",
                       .analysis_subset_option = "--zone-subset"};
  InstantSheets whole = common, hourly = common;
  // Sends each plan to one of the two sets by its label: a clock means hourly, anything else, such
  // as the bands or a threshold, means whole-day. Looking up a legend with [] may insert an entry,
  // so plans cannot be const.
  for (const Plan& plan : plans.drawn) {
    InstantSheets& target = has_clock(plan.label) ? hourly : whole;
    target.labels.push_back(plan.label);
    target.layers[plan.label] = plan.layer;
    // Each plan's view takes in its own legend; the legends of the others stand elsewhere on the storey.
    if (const auto own = studies::taking_in(common.zoom, plans.legends[plan.label], ZONE_SHEET_SCALE))
      target.label_zooms[plan.label] = *own;
  }
  bool complete = true;
  if (!whole.labels.empty() || plans.drawn.empty()) {
    // With every plan refused it says there are no sheets to make.
    out.line("");
    whole.sheets = "each";
    const SheetsReport sheets = sheet_per_instant(connection, whole);
    say(sheets, out);
    if (!sheets.complete()) complete = false;
  }
  // Unlike the whole-day set, this one is skipped silently when empty, since hourly plans may not
  // have been asked for.
  if (!hourly.labels.empty()) {
    out.line("");
    // Hourly plans are grouped by storey, with the sheet mode left to the options and the by-hour
    // table repeated on the sheets.
    hourly.per_storey = true;
    hourly.sheets = options.sheets_mode;
    hourly.every_sheet_table = plans.by_hour;
    hourly.every_sheet_title = fmt::format("Sunlit communal open space by hour, {} {}", day.day, day.month);
    const SheetsReport sheets = sheet_per_instant(connection, hourly);
    say(sheets, out);
    if (!sheets.complete()) complete = false;
  }
  return complete;
}

// False when the areas sheet fell short.
bool report_areas_sheet(archicad::ArchicadConnection& connection, const MassingResult& result,
                        const ZoneBandOptions& options, cli::Printer& out) {
  out.line("");
  try {
    // areas_sheet answers true for a shortfall, so the result is negated to fit this function's
    // meaning.
    return !areas_sheet(connection, result, options, out);
  } catch (const core::Stopped&) {
    // A stop ends the run, but not with the areas sheet current.
    const archicad::StopShield shield;
    // The shield is in place before Archicad is called again. The outcome is not used, because the
    // stop is thrown on and still ends the run.
    back_to_a_plan(connection, out);
    throw;
  }
}

}  // namespace

StepReport report_zone_bands(archicad::ArchicadConnection& connection, const MassingResult& result,
                             const ZoneBandOptions& options, cli::Printer& out) {
  // The later stages dereference zone and zone_minutes without asking again, so this test must
  // stay first.
  if (!result.zone || !result.zone_minutes || result.scene.zone_samples.size() == 0)
    return StepReport::failure_of("  no zone surface to draw");
  std::variant<ZoneFrame, StepReport> framed = frame_in_project(connection, result, options, out);
  if (const StepReport* failure = std::get_if<StepReport>(&framed)) return *failure;
  // Refers into `framed`, which stays in scope to the end and so keeps the measured Zone pointers
  // valid.
  const ZoneFrame& frame = std::get<ZoneFrame>(framed);
  const MeasuredZones measured = measured_zones(frame, result.scene.zone_samples, out);
  say_fill(frame, options, out);
  const studies::FloorCells cells = floor_cells(frame, result, options, out);
  // Written after pairing has succeeded but before drawing starts: a failed pairing leaves no CSV,
  // while a plan refused later does not cost the user the figures.
  if (options.csv_out) {
    const std::filesystem::path tagged = cli::day_tagged(*options.csv_out);
    write_zone_csv(tagged, result, options.hours);
    out.line("  wrote " + tagged.string());
  }
  ZonePlans plans = ZoneDrawer(connection, result, options, frame, measured, cells, out).draw();
  // Shortfalls add up without stopping the run. Sheets are still tried after a refused plan, and
  // the areas sheet after a failed one; the final report is complete only if all requested parts
  // were.
  bool complete = plans.complete;
  if (options.sheet && !sheet_zone_plans(connection, result, options, measured, plans, out)) complete = false;
  if (options.stats && !report_areas_sheet(connection, result, options, out)) complete = false;
  return StepReport(complete);
}

}  // namespace quembra::studies
