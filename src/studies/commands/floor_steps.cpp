/*
 * Turns a computed floor study into printed areas, a CSV table and drawings in Archicad, and
 * describes the sheets that should show them. The steps share one shape: check that the needed
 * results exist, gather the cells and current zones through floor_cells, draw, and turn an
 * ArchicadError into a failed report instead of letting it escape. Samples are matched by index
 * throughout, so position i in the areas, minutes, open-space flags and sunlit rows means the same
 * piece of floor. Sheets are not made here: the instant and band steps hand back an InstantSheets
 * for the caller, while the ground step returns a report alone.
 */
#include "studies/commands/floor_steps.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "studies/apartments/cell_groups.hpp"
#include "studies/drawing/plan_fit.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "archicad/zones.hpp"
#include "studies/commands/bands.hpp"
#include "studies/commands/instant_sheets.hpp"
#include "studies/commands/series_step.hpp"
#include "cli/study_steps.hpp"
#include "core/text.hpp"
#include "io/result_file.hpp"
#include "report/header.hpp"
#include "rules/days.hpp"

namespace quembra::studies {

namespace {

constexpr cli::Style RED_ON_STDERR{.colour = cli::Colour::red, .to_stderr = true};
constexpr cli::Style BOLD{.bold = true};
constexpr double STUDY_MARGIN_M = 10.0;
constexpr double INSTANT_SHEET_SCALE = 200.0;
constexpr double BAND_SHEET_SCALE = 300.0;

// The short form cuts the month's name to its first three letters, so 21 June becomes "21 Jun".
// Drawing titles use the short form and sheet titles the full one.
std::string day_and_month(const PipelineResult& result, bool abbreviated) {
  const auto& day = result.assessment_date;
  const std::string month(rules::month_name(static_cast<int>(static_cast<unsigned>(day.month()))));
  return fmt::format("{} {}", static_cast<unsigned>(day.day()), abbreviated ? month.substr(0, 3) : month);
}

// The drawing of an apartment study: its cells, the project's Zones read now and the stated turn.
studies::FloorCells floor_cells(archicad::ArchicadConnection& connection, const PipelineResult& result,
                                const archicad::ApartmentMatch& match, std::span<const core::Point3> positions,
                                std::span<const std::string> parents, double spacing_m) {
  studies::FloorCells cells;
  cells.positions = positions;
  cells.parent_ids = parents;
  cells.spacing_m = spacing_m;
  cells.zone_by_apartment = match.by_apartment();
  // Zones are read from the open project on each call, so edits made since the study was computed
  // are picked up. The callers run this inside the try block that handles ArchicadError.
  cells.zones = archicad::zones(connection);
  for (const auto& [apartment, zone] : match.by_apartment())
    if (const ingest::IfcElement* element = result.model.by_id(apartment))
      cells.export_extents[apartment] = element->mesh().vertices();
  cells.turn_deg = studies::frame_turn(connection, result.scene.orientation);
  return cells;
}

// Sends the text out one line at a time. The test is <= rather than <, so the piece after a final
// newline is printed too: "a\n" gives "a" and then an empty line, and an empty text gives one
// empty line.
void print_to(cli::Printer& out, const std::string& text) {
  std::size_t from = 0;
  while (from <= text.size()) {
    // When no newline is left, find returns npos, and min turns that into the end of the text. The
    // next start then lies past the end and stops the loop.
    const std::size_t end = std::min(text.find('\n', from), text.size());
    out.line(std::string_view(text).substr(from, end - from));
    from = end + 1;
  }
}

void print_bands(const core::BandedResult& banded, cli::Printer& out) {
  for (const core::Band& band : banded.bands)
    out.line(fmt::format("    {:<9} {:9.2f} m2   {:>6}", band.label, band.area_m2, core::percent(band.share, 2)));
  out.line("    " + banded.summary());
}

// Pairs bands with styles by position, so both must run in the same order. If the lists differ in
// length, the surplus of the longer one is dropped. Each mask is worked out from the minutes with
// the band's own limits, while the area and share are taken from the banded result.
std::vector<studies::CellGroup> band_groups(const core::BandedResult& banded, std::span<const double> minutes,
                                            const std::vector<studies::BandStyle>& styles) {
  std::vector<studies::CellGroup> groups;
  for (std::size_t i = 0; i < std::min(banded.bands.size(), styles.size()); ++i) {
    const core::Band& band = banded.bands[i];
    groups.emplace_back(band.label, studies::band_mask(minutes, band.lower_minutes, band.upper_minutes), styles[i],
                        band.area_m2, band.share);
  }
  return groups;
}

// The drawing's report, printed; none when Archicad refused it.
std::optional<studies::PenetrationReport> draw_groups(archicad::ArchicadConnection& connection,
                                                      const std::vector<studies::CellGroup>& groups,
                                                      const studies::FloorCells& cells,
                                                      const studies::GroupSettings& settings, const std::string& layer,
                                                      cli::Printer& out) {
  try {
    const studies::PenetrationReport report = studies::draw_cell_groups(connection, groups, cells, layer, settings);
    print_to(out, report.describe());
    return report;
  } catch (const archicad::ArchicadError& error) {
    // A refusal is printed and absorbed here, so one diagram that fails does not stop the next
    // from being tried.
    out.line(error.what(), RED_ON_STDERR);
    return std::nullopt;
  }
}

// The sheets of one floor step, named and filed as the run asks.
InstantSheets sheets_for(const FloorRun& run, const std::optional<archicad::Zoom>& zoom, double scale) {
  return InstantSheets{.layer_prefix = run.layer_prefix,
                       .master_layout = run.master_layout,
                       .zoom = zoom,
                       .scale = scale,
                       .base_combination = run.base_combination,
                       .folder = run.folder,
                       .also_hide = run.also_hide,
                       .instant_subset = run.instant_subset,
                       .analysis_subset = run.analysis_subset,
                       .paper = run.paper};
}

// An empty surface has a share of 0 instead of a division by zero, as on a floor with no open
// space at all.
double share_of(double area, double total) { return total > 0.0 ? area / total : 0.0; }

// The floor banded by area, the rooms apart from the open space.
struct SurfaceBands {
  core::BandedResult inside;
  core::BandedResult outside;
};

// Bands the rooms and the open space each on their own, printing each
// surface's area and bands.
SurfaceBands band_surfaces(const core::SamplePoints& samples, const FloorPatch& floor, cli::Printer& out) {
  // Samples count as rooms unless a flag says otherwise. Without open-space flags, or past the end
  // of a shorter flag list, the floor is treated as indoor.
  std::vector<bool> outdoor(samples.size(), false);
  if (floor.is_open_space)
    for (std::size_t i = 0; i < std::min(outdoor.size(), floor.is_open_space->size()); ++i)
      outdoor[i] = (*floor.is_open_space)[i];
  std::vector<bool> indoor(outdoor.size());
  // The indoor mask is the exact opposite of the outdoor one, so each sample falls on one surface
  // and the two areas together make up the whole floor.
  for (std::size_t i = 0; i < outdoor.size(); ++i) indoor[i] = !outdoor[i];
  const auto edges = core::DEFAULT_BAND_EDGES_MINUTES;
  SurfaceBands surfaces{core::band_by_area(samples, floor.minutes, edges, core::DEFAULT_THRESHOLD_MINUTES, indoor),
                        core::band_by_area(samples, floor.minutes, edges, core::DEFAULT_THRESHOLD_MINUTES, outdoor)};
  for (const auto& [surface, banded] :
       {std::pair{"inside (rooms)", &surfaces.inside}, std::pair{"outside (open space)", &surfaces.outside}}) {
    out.line(fmt::format("  {}: {:.1f} m2 of floor", surface, banded->total_area_m2), BOLD);
    print_bands(*banded, out);
  }
  return surfaces;
}

// Writes the areas file the --csv path names for the day, said once written;
// gives the failure when it could not be written.
std::optional<StepReport> write_areas(const std::filesystem::path& csv_out, const SurfaceBands& surfaces,
                                      cli::Printer& out) {
  // The file name is tagged with the day, so the path written differs from the one given with
  // --csv. The message therefore prints the tagged path.
  const std::filesystem::path areas = cli::day_tagged(cli::areas_table(csv_out));
  try {
    io::write_result_file(areas, area_csv(surfaces.inside, surfaces.outside));
    out.line("  wrote " + areas.string());
  } catch (const std::exception& error) {
    return StepReport::failure_of("  " + std::string(error.what()));
  }
  return std::nullopt;
}

// What the band step's drawings leave for the sheets: the sheets, the labels
// of the drawings made, their legends' extent, and whether any drawing was
// refused or landed in part.
struct BandSheets {
  InstantSheets sheets;
  std::vector<std::string> labels = {};
  studies::PlanExtent legends = {};
  bool problem = false;
};

// Where the band step draws: the project, the floor's cells and the run.
struct BandCanvas {
  archicad::ArchicadConnection& connection;
  const studies::FloorCells& cells;
  const FloorRun& run;
  // Held by reference, so the diagrams drawn one after another add to the same BandSheets, even
  // though draw itself is const.
  BandSheets& drawn;
  cli::Printer& out;

  // Draws one diagram's groups on its layer, printing the drawing's report;
  // one drawn goes on the sheets under its label.
  void draw(const std::string& label, const std::string& layer, const std::vector<studies::CellGroup>& groups,
            const std::string& title) const {
    // The address of the shared legends extent goes along with the settings, so the extent is
    // gathered over the diagrams and can be used for the sheet zoom afterwards.
    const auto report = draw_groups(connection, groups, cells,
                                    {.title = title, .paper = run.paper, .drawn = &drawn.legends}, layer, out);
    // A refused drawing and a partly landed one both mark the step as a problem, but they part
    // ways on the next line: the refused one gets no label or layer, while the partial one still
    // goes on the sheets.
    if (!report || !report->complete()) drawn.problem = true;
    if (!report) return;
    drawn.labels.push_back(label);
    drawn.sheets.layers[label] = layer;
  }
};

// The whole floor banded by hours: its table (the floor as one on paper,
// else the rooms then the open space), its title and its drawing.
void draw_band_diagram(const BandCanvas& canvas, const PipelineResult& result, const core::SamplePoints& samples,
                       const FloorPatch& floor, const SurfaceBands& surfaces,
                       const std::vector<studies::BandStyle>& styles) {
  InstantSheets& sheets = canvas.drawn.sheets;
  // Banded again without a mask, because the drawing shows rooms and open space together. Its
  // shares are of the whole floor, unlike those in the two surface results.
  const core::BandedResult whole = core::band_by_area(samples, floor.minutes);
  if (canvas.run.paper) {
    sheets.tables["Bands"] = table_rows("all floor", whole, styles);
  } else {
    auto rows = table_rows("inside (rooms)", surfaces.inside, styles);
    const auto more = table_rows("outside (open space)", surfaces.outside, styles);
    rows.insert(rows.end(), more.begin(), more.end());
    sheets.tables["Bands"] = rows;
  }
  // The table and title are stored before the drawing is tried. If it is refused they stay behind
  // without a label, and the labels are what report_area_bands goes by when it decides whether
  // there are sheets to hand back.
  sheets.titles["Bands"] = "Direct sun on the floor, " + day_and_month(result, false) + ", hours by area";
  canvas.draw("Bands", canvas.run.layer_prefix + " Bands", band_groups(whole, floor.minutes, styles),
              "Direct sun on the floor, " + day_and_month(result, true));
}

// The floor receiving at least the hours, said with its share, in two
// groups: the last style for the cells that do, the first for the rest; its
// table, title and drawing.
void draw_threshold(const BandCanvas& canvas, const PipelineResult& result, const core::SamplePoints& samples,
                    const FloorPatch& floor, double hours, const std::vector<studies::BandStyle>& styles) {
  const std::string h = core::general(hours);
  const std::vector<double>& areas = samples.areas();
  std::vector<bool> achieved(samples.size());
  double area = 0.0, total = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The limit is inclusive: for 2 hours the bar is 120 minutes, so a cell with exactly 120
    // counts and one with 119 does not. The minutes must hold a value for each sample, as they are
    // read by the sample's index.
    achieved[i] = floor.minutes[i] >= hours * 60.0;
    total += areas[i];
    if (achieved[i]) area += areas[i];
  }
  std::vector<bool> under(achieved.size());
  for (std::size_t i = 0; i < achieved.size(); ++i) under[i] = !achieved[i];
  canvas.out.line(fmt::format("  {:.1f} m2 of {:.1f} receives at least {} hours ({})", area, total, h,
                              core::percent(share_of(area, total), 1)),
                  BOLD);
  const studies::BandStyle& last = styles.back();
  const studies::BandStyle& first = styles.front();
  const std::string label = h + "h";
  InstantSheets& sheets = canvas.drawn.sheets;
  // With 30 m2 of 120 reaching the hours, the rows read 30 at a share of 0.25, 90 at 0.75 and the
  // total of 120 at 1.0. The pens are those of the two drawn groups, so the table can serve as
  // their key.
  sheets.tables[label] = {
      studies::TableRow(h + " hrs or more", area, share_of(area, total), last.fill_pen()),
      studies::TableRow("under " + h + " hrs", total - area, share_of(total - area, total), first.fill_pen()),
      studies::TableRow("all floor", total, 1.0)};
  sheets.titles[label] = "Floor receiving " + h + " hours or more, " + day_and_month(result, false);
  canvas.draw(label, canvas.run.layer_prefix + " " + label,
              {studies::CellGroup(h + " hrs or more", achieved, last, area, share_of(area, total)),
               studies::CellGroup("under " + h + " hrs", under, first, total - area, share_of(total - area, total))},
              "Floor receiving " + h + " hours or more, " + day_and_month(result, true));
}

}  // namespace

// Rounds down to the minute and pads to two digits, so 09:30:59 gives "09:30". The text doubles as
// a lookup key: report_penetration compares the times asked for with it letter by letter, so
// "9:30" would not be found.
std::string clock_label(const core::Instant& instant) {
  const auto local = instant.local();
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::minutes>(local - day)};
  return fmt::format("{:02}:{:02}", clock.hours().count(), clock.minutes().count());
}

// Sums the lit and total area of rooms and open space at one instant, for the table beside that
// drawing. An empty table comes back when there is no floor result, no samples, or no such
// instant, so callers need no check of their own.
std::vector<studies::TableRow> instant_key(const PipelineResult& result, std::size_t instant) {
  if (!result.instants || !result.instants->floor || !result.scene.floor_samples) return {};
  const FloorPatch& floor = *result.instants->floor;
  if (floor.sunlit.rows() == 0 || instant >= floor.sunlit.cols()) return {};
  const std::vector<double>& areas = result.scene.floor_samples->areas();
  double room_lit = 0, room_all = 0, open_lit = 0, open_all = 0;
  for (std::size_t i = 0; i < std::min(areas.size(), floor.sunlit.rows()); ++i) {
    const bool outdoor = floor.is_open_space && i < floor.is_open_space->size() && (*floor.is_open_space)[i];
    // Rows of the sunlit grid are floor samples and columns are instants.
    const bool lit = floor.sunlit(i, instant) != 0;
    (outdoor ? open_all : room_all) += areas[i];
    if (lit) (outdoor ? open_lit : room_lit) += areas[i];
  }
  const int pen = studies::PATCH_STYLE.fill_pen();
  // Each share is taken of its own surface, so the shares do not add up. With 10 of 40 m2 lit in
  // rooms and 30 of 60 outside, the rows show 0.25, 0.5 and, for the whole floor, 40 of 100 or
  // 0.4.
  return {studies::TableRow("rooms", room_lit, share_of(room_lit, room_all), pen),
          studies::TableRow("open space", open_lit, share_of(open_lit, open_all), pen),
          studies::TableRow("all floor", room_lit + open_lit, share_of(room_lit + open_lit, room_all + open_all))};
}

// Goes through the assessed apartments rather than the lit ones, so an apartment with no sun at
// this instant still gets its lines, with 0.00 for both areas. The verdict comes from the full
// assessment and is therefore the same at each instant, whatever the areas beside it say.
std::map<std::string, std::vector<std::string>> annotation_for(const PipelineResult& result, std::size_t instant) {
  std::map<std::string, std::vector<std::string>> out;
  if (!result.instants || !result.instants->floor) return out;
  std::map<std::string, std::pair<double, double>> lit;
  for (const auto& [apartment, areas] : result.instants->lit_areas_at(instant)) lit.emplace(apartment, areas);
  for (const rules::ApartmentResult& apartment : result.assessment.apartments()) {
    const auto found = lit.find(apartment.apartment_id());
    const auto [room, open_space] = found == lit.end() ? std::pair{0.0, 0.0} : found->second;
    out[apartment.apartment_id()] = {fmt::format("Sunlit floor {:.2f} m\u00b2", room),
                                     fmt::format("P.O.S. {:.2f} m\u00b2", open_space),
                                     apartment.meets_minimum() ? "Achieved" : "Not Achieved"};
  }
  return out;
}

// Finds the column of the sunlit grid for each clock time asked for, builds a lit mask and
// annotations per time, and draws them all in one call. The sheets are described only after the
// drawing has gone through, because they need the storeys it reports.
FloorDrawing report_penetration(archicad::ArchicadConnection& connection, const PipelineResult& result,
                                const std::vector<std::string>& wanted, const FloorRun& run) {
  if (!result.instants || !result.instants->floor || result.instants->floor->sunlit.cols() == 0 ||
      result.instants->floor->positions.empty())
    return {StepReport::failure_of("  no floor patch was computed, so there is nothing to draw. Pass --patch-grid.")};
  const FloorPatch& floor = *result.instants->floor;
  std::vector<std::string> clocks;
  for (const core::Instant& t : result.instants->times) clocks.push_back(clock_label(t));
  std::vector<std::size_t> chosen;
  std::vector<std::string> labels, missing;
  for (const std::string& text : wanted) {
    const std::string clock = core::trimmed(text);
    const auto at = std::find(clocks.begin(), clocks.end(), clock);
    if (at == clocks.end()) {
      missing.push_back(clock);
      continue;
    }
    // The chosen columns and the labels grow together and must stay the same length, as later
    // loops use one index for both. A time asked for twice is kept twice.
    chosen.push_back(static_cast<std::size_t>(at - clocks.begin()));
    labels.push_back(clock);
  }
  // One unknown time stops the whole step before anything is drawn. All the unknown times are
  // collected first, so the user sees them in a single message along with the range the run holds.
  if (!missing.empty())
    return {StepReport::failure_of(fmt::format("  no instant at {}. The run holds {} to {} every {} minutes.",
                                               core::join(missing, ", "), clocks.front(), clocks.back(),
                                               result.ruleset.assessment().timestep_minutes()))};
  const studies::LitTest exact = floor_lit_at(floor, chosen);
  std::vector<studies::PlanInstant> instants;
  studies::Annotations annotations;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    std::vector<bool> lit(floor.sunlit.rows());
    // This grid is indexed by the instant's own column, chosen[k], whereas the exact test below
    // was built from the chosen list and takes the position k. With columns 4 and 9 chosen, k = 1
    // reads column 9 here and passes 1 there.
    for (std::size_t i = 0; i < lit.size(); ++i) lit[i] = floor.sunlit(i, chosen[k]) != 0;
    // Stays empty when floor_lit_at gives no exact test, and the instant then carries only its
    // mask of lit cells.
    core::InsideTest at = nullptr;
    if (exact) at = [exact, k](std::span<const core::Point3> points) { return exact(points, k); };
    instants.push_back({labels[k], std::move(lit), at});
    annotations[labels[k]] = annotation_for(result, chosen[k]);
  }
  std::optional<studies::PenetrationReport> report;
  std::vector<archicad::ArchicadZone> zones;
  try {
    const studies::FloorCells cells = floor_cells(connection, result, run.match, floor.positions, floor.parent_ids,
                                                  floor.spacing_m);
    // The cells go out of scope with the try block, but the zones are needed again for the sheet
    // extent, so they are kept outside it.
    zones = cells.zones;
    report = studies::draw_penetration(connection, instants, cells, annotations, run.layer_prefix,
                                       {.paper = run.paper, .drawing_scale = INSTANT_SHEET_SCALE});
  } catch (const archicad::ArchicadError& error) {
    return {StepReport::failure_of(error.what())};
  }
  // The report is set by this point, since a refusal has already returned from the catch block. A
  // drawing that landed only in part still carries on to the sheets, with its report marked
  // incomplete.
  FloorDrawing drawn{StepReport(report->complete(), report->describe())};
  if (run.sheets) {
    InstantSheets sheets = sheets_for(run, studies::assessed_extent(zones, run.match, STUDY_MARGIN_M),
                                      INSTANT_SHEET_SCALE);
    sheets.labels = labels;
    sheets.sheets = run.sheets_mode;
    sheets.storeys = report->storeys();
    for (std::size_t k = 0; k < labels.size(); ++k) {
      sheets.tables[labels[k]] = instant_key(result, chosen[k]);
      sheets.titles[labels[k]] = "Direct sun on the floor at " + labels[k] + ", " + day_and_month(result, false);
    }
    drawn.sheets = std::move(sheets);
  }
  return drawn;
}

// Casts a fresh grid of samples around the apartments at the given level instead of using the
// floor patch, so it works without one. The areas are printed before Archicad is asked for
// anything and so remain on screen if the drawing is refused.
StepReport report_ground(archicad::ArchicadConnection& connection, const PipelineResult& result, double level_m,
                         const FloorRun& run, double spacing_m, double margin_m, cli::Printer& out) {
  std::vector<const ingest::IfcElement*> subject;
  // Matched apartments that the model does not hold are skipped. If none is left there is nothing
  // to lay the grid around, and the step fails before the cast.
  for (const auto& [apartment, zone] : run.match.by_apartment())
    if (const ingest::IfcElement* element = result.model.by_id(apartment)) subject.push_back(element);
  if (subject.empty()) return StepReport::failure_of("  no apartments to grid the ground around");
  const GroundCast ground = cast_open_ground(result, subject, level_m, spacing_m, margin_m);
  if (ground.samples.size() == 0)
    return StepReport::failure_of(fmt::format(
        "  no open ground at {} m: every sample had something directly above it. Check the height against the site.",
        core::general(level_m)));
  const core::BandedResult banded = core::band_by_area(ground.samples, ground.minutes);
  out.line(fmt::format("  open ground at {} m: {:.1f} m2 in {} samples", core::general(level_m), banded.total_area_m2,
                       ground.samples.size()),
           BOLD);
  print_bands(banded, out);
  std::optional<studies::PenetrationReport> report;
  try {
    // The override list is empty because this step takes no --pen entries; the pens come from the
    // match against the project's table, or from the defaults when that cannot be read.
    const auto styles = resolve_bands(connection, {}, out);
    const auto groups = band_groups(banded, ground.minutes, styles);
    // The storey is looked up from the level, and the result may be empty. It is passed on as it
    // is for the drawing to deal with.
    const std::optional<long long> storey = studies::storey_at(connection, level_m);
    const studies::FloorCells cells = floor_cells(connection, result, run.match, ground.samples.positions(),
                                                  ground.samples.parent_ids(), spacing_m);
    report = studies::draw_cell_groups(
        connection, groups, cells, run.layer_prefix + " Ground",
        {.title = "Solar access to open ground at " + core::general(level_m) + " m", .on_storey = storey});
  } catch (const archicad::ArchicadError& error) {
    return StepReport::failure_of(error.what());
  }
  return StepReport(report->complete(), report->describe());
}

// Builds a heading row in capitals, one row per band and a closing row for the area at or above
// the threshold. That last area is already counted in the bands, so it must not be added to them.
// Rows take their pen from the style at the same position, which keeps the table in step with
// band_groups.
std::vector<studies::TableRow> table_rows(const std::string& surface, const core::BandedResult& banded,
                                          const std::vector<studies::BandStyle>& styles) {
  std::vector<studies::TableRow> rows = {
      studies::TableRow(core::ascii_upper(surface), banded.total_area_m2, 1.0, std::nullopt, 19, true)};
  for (std::size_t i = 0; i < std::min(banded.bands.size(), styles.size()); ++i)
    rows.emplace_back(banded.bands[i].label, banded.bands[i].area_m2, banded.bands[i].share, styles[i].fill_pen());
  // The threshold is stored in minutes and shown in hours, so 120 is written as 2.
  rows.emplace_back(">" + core::general(banded.threshold_minutes / 60.0) + "hrs", banded.at_or_above_threshold_m2,
                    banded.at_or_above_threshold_share());
  return rows;
}

// Writes one row per band for each surface, followed by that surface's total, under a single
// header. Band shares are of their own surface, not of the whole floor, which is why each total
// row carries 1.0. Areas have three decimals and shares five.
std::string area_csv(const core::BandedResult& inside, const core::BandedResult& outside) {
  std::string text = report::csv_row({"surface", "band", "area_m2", "share"});
  for (const auto& [surface, banded] :
       {std::pair{"inside (rooms)", &inside}, std::pair{"outside (open space)", &outside}}) {
    for (const core::Band& band : banded->bands)
      text += report::csv_row({surface, band.label, core::fixed(band.area_m2, 3), core::fixed(band.share, 5)});
    text += report::csv_row({surface, "total", core::fixed(banded->total_area_m2, 3), "1.0"});
  }
  return text;
}

// Prints and saves the figures first and turns to Archicad only afterwards, so the areas and the
// CSV file are there even if the drawing is refused. The band diagram and the threshold diagram
// are independent: either, both or neither may be asked for.
FloorDrawing report_area_bands(archicad::ArchicadConnection& connection, const PipelineResult& result,
                               const FloorRun& run, bool bands, std::optional<double> hours,
                               const std::optional<std::filesystem::path>& csv_out, const std::vector<int>& storeys,
                               const std::optional<archicad::Zoom>& zoom, cli::Printer& out) {
  if (!result.instants || !result.instants->floor || result.instants->floor->minutes.empty() ||
      result.instants->floor->positions.empty() || !result.scene.floor_samples)
    return {StepReport::failure_of("  no floor patch was computed, so there are no areas to band. Pass --patch-grid.")};
  const core::SamplePoints& samples = *result.scene.floor_samples;
  // No samples ends the step as unsuccessful with no message, before any banding.
  if (samples.size() == 0) return {StepReport(false)};
  const FloorPatch& floor = *result.instants->floor;
  const SurfaceBands surfaces = band_surfaces(samples, floor, out);
  // A file that cannot be written ends the step here, before anything is drawn in the project.
  if (csv_out)
    if (std::optional<StepReport> failed = write_areas(*csv_out, surfaces, out)) return {std::move(*failed)};

  BandSheets drawn{.sheets = sheets_for(run, zoom, BAND_SHEET_SCALE)};
  drawn.sheets.storeys = storeys;
  try {
    const auto styles = resolve_bands(connection, {}, out);
    const studies::FloorCells cells = floor_cells(connection, result, run.match, floor.positions, floor.parent_ids,
                                                  floor.spacing_m);
    const BandCanvas canvas{connection, cells, run, drawn, out};
    if (bands) draw_band_diagram(canvas, result, samples, floor, surfaces, styles);
    // The check for styles belongs with the call, because draw_threshold takes the first and last
    // without looking.
    if (hours && !styles.empty()) draw_threshold(canvas, result, samples, floor, *hours, styles);
  } catch (const archicad::ArchicadError& error) {
    return {StepReport::failure_of(error.what())};
  }
  FloorDrawing made{StepReport(!drawn.problem)};
  // Sheets are handed back only if at least one diagram was drawn, even in part. When none was,
  // the tables and titles already stored are dropped with the rest.
  if (run.sheets && !drawn.labels.empty()) {
    drawn.sheets.labels = drawn.labels;
    // This has to follow the drawings, since the legends' extent is filled in as each diagram is
    // drawn. Taken earlier, the zoom would be worked out from an extent still empty.
    drawn.sheets.zoom = studies::taking_in(drawn.sheets.zoom, drawn.legends, BAND_SHEET_SCALE);
    made.sheets = std::move(drawn.sheets);
  }
  return made;
}

}  // namespace quembra::studies
