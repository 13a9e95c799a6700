// The yield command: its signature and its body.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheets/area/area_sheet.hpp"
#include "archicad/massing_slabs.hpp"
#include "cli/naming.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/archicad_guard.hpp"
#include "archicad/commands/link_options.hpp"
#include "cli/opening.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "sheets/commands/site_services.hpp"
#include "core/text.hpp"
#include "report/area_table.hpp"
#include "report/write_error.hpp"
#include "rules/area_yield.hpp"
#include "site/fetch_runs.hpp"

namespace quembra::cli::commands {

namespace {

// The kind of each option matters to the body. The four ratios carry defaults, so settled reads
// them without checking for a value. The site area and the target FSR have none, and their absence
// is what sends the run to --address. The layer and unit options may be repeated and arrive as
// lists.
CommandSpec signature() {
  return command(
      "yield", "Area calculation (GBA, GFA, NSA, FSR, yield) from the massing slabs.", {},
      {
          archicad::port(),
          archicad::timeout(),
          many("--residential-layer", "A layer whose slabs are residential floor."),
          many("--non-residential-layer", "A layer whose slabs are any other floor (retail, office, a podium)."),
          pair("--renovation-filter", "--any-renovation-status", false,
               "Count only the slabs the floor plan's renovation filter shows."),
          real("--gfa-residential", 0.75, "Ratio of GBA to GFA, residential."),
          real("--gfa-non-residential", 0.9, "Ratio of GBA to GFA, non-residential."),
          real("--nsa-residential", 0.85, "Ratio of GFA to NSA, residential."),
          real("--nsa-non-residential", 0.9, "Ratio of GFA to NSA, non-residential."),
          many("--unit",
               "One unit type of the mix, written name=share,size (share in per cent, size in "
               "square metres of NSA); the shares come to 100.",
               "the default mix"),
          real_none("--site-area", "The site's area in square metres, for the FSR."),
          real_none("--target-fsr", "The FSR the massing is measured against."),
          whole_none("--target-units", "The unit count the brief asks for."),
          text_none("--address",
                    "The site's address: the site area and planning FSR are read there for "
                    "whichever of --site-area and --target-fsr is not given."),
          path("--xlsx", "Write the calculation as a workbook with live formulas."),
          pair("--sheet", "--no-sheet", true, "Draw the area calculation sheet on a layout."),
          text_none("--view", "A view of the View Map placed beside the table."),
          master_layout("The master the sheet is made on."),
          layer_prefix("18 |"),
      },
      {"area-yield"});
}

// "1 slab", "3 slabs".
std::string slabs_text(std::size_t count) { return count == 1 ? "1 slab" : std::to_string(count) + " slabs"; }

// Prints the message and leaves by exception, so callers need no return after it and objects on
// the way out are still destroyed. The code defaults to bad input; body passes another when the
// project holds nothing to count.
[[noreturn]] void refuse(const std::string& message, int code = EXIT_BAD_INPUT) {
  printer().error(message);
  throw ExitRequest{code};
}

// Drops blank values but hands the others on untrimmed, so a layer name keeps its own spaces. If
// only blanks were given the list is empty, and body treats the run as if no layer had been named.
std::vector<std::string> named(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const std::string& v : values)
    if (!core::trimmed(v).empty()) out.push_back(v);
  return out;
}

// The mix and the factors, refused before Archicad is asked anything.
rules::ScheduleOptions settled(const ParsedCommand& parsed) {
  // Units given on the command line replace the default mix as a whole; they are not added to it.
  // "A=40,50" with "B=60,75" makes a mix whose shares come to 100. A unit, mix or ratio turned
  // down with invalid_argument ends the run here with its message.
  rules::ScheduleOptions options;
  try {
    std::vector<rules::UnitType> mix;
    for (const std::string& unit : parsed.list("--unit")) mix.push_back(rules::parse_unit(unit));
    options.mix = rules::checked_mix(mix.empty() ? rules::DEFAULT_MIX : mix);
    options.ratios = rules::Ratios(*parsed.real("--gfa-residential"), *parsed.real("--gfa-non-residential"),
                                   *parsed.real("--nsa-residential"), *parsed.real("--nsa-non-residential"));
  } catch (const std::invalid_argument& refusal) {
    refuse(refusal.what());
  }
  return options;
}

// What --address reads for whichever of the site area and the FSR control is missing.
void read_at_address(const std::string& address, std::optional<double>& site_area, std::optional<double>& fsr) {
  // Both values are filled in place and only where empty, so a typed one wins: with --site-area
  // 1200 and no FSR, the 1200 stays and only the FSR is taken from the bundle. A control the
  // bundle lacks stays empty. A failed reading is a warning, since the calculation can go on
  // without these two values.
  Printer& out = printer();
  out.line("reading the site and its controls at " + address + "...");
  try {
    const site::SummaryBundle bundle = site::run_summary(sheets::site_http(), address, std::nullopt,
                                                         site::Log([&](const std::string& l) { out.line(l); }));
    if (!site_area && bundle.site_area_m2) {
      site_area = bundle.site_area_m2;
      out.line("  site area " + core::fixed(*site_area, 2) + " m\u00b2 (the cadastral lots)");
    }
    if (!fsr && bundle.controls.fsr()) {
      fsr = bundle.controls.fsr();
      out.line("  FSR control " + core::general(*fsr) + ":1");
    }
  } catch (const std::exception& error) {
    out.warning(std::string("  the site could not be read (") + error.what() + "); the FSR is left out.");
  }
}

// What was read, layer by layer; the number of slabs counted.
std::size_t report_reading(const archicad::SlabReading& reading, const archicad::Assignment& assignment, bool filtered,
                           bool any_named) {
  Printer& out = printer();
  std::string head = "read " + slabs_text(reading.slabs().size());
  if (filtered) head += ", only those the renovation filter shows";
  if (!any_named) head += ", on the layers showing";
  out.line(head);

  // Sorted by layer name so that the lines come in a steady order from run to run.
  auto counted = assignment.by_layer();
  std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t total = 0;
  for (const auto& [layer, use] : counted) {
    // Only layers given a use add to the total. With 12 slabs on one named layer, 3 on another and
    // 5 on a layer named for neither, the function returns 15, and body quotes that number as the
    // source of the GBA.
    total += static_cast<std::size_t>(use.slabs);
    out.line("  " + core::trimmed(layer) + ": " + slabs_text(static_cast<std::size_t>(use.slabs)) + ", " +
             core::fixed(use.area_m2, 2) + " m\u00b2, " + std::string(rules::use_word(use.use)));
  }
  auto passed = assignment.passed_over();
  std::sort(passed.begin(), passed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [layer, count] : passed)
    out.line("  " + core::trimmed(layer) + ": " + slabs_text(static_cast<std::size_t>(count)) +
             ", not counted -- named for neither use");
  // A named layer without slabs is a warning and does not stop the run, as the other layers may
  // still give floors.
  for (const std::string& layer : assignment.missing()) out.warning("  " + layer + ": named, and no slab stands on it");
  if (reading.own() > 0) out.line("  " + std::to_string(reading.own()) + " of Quembra's own context slabs left out");
  if (!reading.unreadable().empty())
    out.warning("  " + std::to_string(reading.unreadable().size()) +
                " slabs Archicad would not describe were left out");
  if (!any_named) out.warning("  No layer named for either use: every slab showing is counted as residential.");
  return total;
}

void body(const ParsedCommand& parsed) {
  opening(parsed, cli::YIELD_PREFIX);
  Printer& out = printer();
  const std::vector<std::string> residential = named(parsed.list("--residential-layer"));
  const std::vector<std::string> non_residential = named(parsed.list("--non-residential-layer"));
  const bool any_named = !residential.empty() || !non_residential.empty();
  const bool filtered = parsed.flag("--renovation-filter");
  // Done ahead of the address lookup and the connection, so a mistyped mix or ratio is refused
  // before any waiting.
  rules::ScheduleOptions options = settled(parsed);

  std::optional<double> site_area = parsed.real("--site-area");
  std::optional<double> fsr = parsed.real("--target-fsr");
  // The address is not looked up when both values were typed, which spares the requests.
  if (const auto address = parsed.text("--address"); address && (!site_area || !fsr))
    read_at_address(*address, site_area, fsr);

  archicad::ArchicadConnection connection = archicad::connect(parsed, true);
  std::optional<archicad::SlabReading> reading;
  // The last argument asks for the layers showing only when none was named. The optional is filled
  // inside the guard and dereferenced right after it without a check, so this relies on the guard
  // not returning normally when the reading fails.
  archicad_guarded([&] { reading = archicad::read_slabs(connection, filtered, !any_named); });
  std::optional<archicad::Assignment> assignment;
  try {
    assignment = archicad::floors_from(reading->slabs(), residential, non_residential);
  } catch (const std::invalid_argument& refusal) {
    refuse(refusal.what());
  }
  const std::size_t counted = report_reading(*reading, *assignment, filtered, any_named);
  // Checked after the report, so the user has already seen which layers were passed over or empty
  // when told to name others. It also keeps an empty list of floors from reaching the schedule.
  if (assignment->floors().empty())
    refuse("No slab was counted. Name the layers the massing slabs are on, or show them.", EXIT_STEP_FAILED);

  // The site area and targets join the options only now, because the address may have supplied
  // them after settled ran. Either may still be empty.
  options.site_area_m2 = site_area;
  options.targets = rules::Targets(fsr, parsed.whole("--target-units"));
  std::optional<rules::AreaSchedule> schedule;
  try {
    schedule = rules::schedule(assignment->floors(), options);
  } catch (const std::invalid_argument& refusal) {
    refuse(refusal.what());
  }

  // Goes to the printed notes, the workbook and the sheet alike, so all three state the same
  // origin for the GBA.
  std::string source = "GBA : " + slabs_text(counted) + ", measured to their edges";
  if (filtered) source += ", as the renovation filter shows them";
  out.line("");
  for (const std::string& line : report::text_lines(*schedule)) out.line(line);
  out.line("");
  const std::vector<std::string> sources{source};
  for (const std::string& note : report::notes(*schedule, sources)) out.line("  " + note);

  // A workbook that cannot be written costs an error line only; the figures are already printed
  // and the sheet is still drawn.
  if (const auto xlsx = parsed.text("--xlsx")) {
    try {
      const std::filesystem::path written = report::write_workbook(*xlsx, *schedule, source);
      out.line("");
      out.line("wrote " + written.string());
    } catch (const std::exception& error) {
      out.error(std::string("  the workbook was not written: ") + error.what());
    }
  }

  if (parsed.flag("--sheet")) {
    out.line("");
    out.line("drawing the area calculation sheet...");
    std::optional<sheets::AreaSheetReport> sheet;
    // The sheet is drawn from the same schedule and sources as the printed text, over the
    // connection opened for the reading. As with the reading, the report is dereferenced after the
    // guard without a check.
    archicad_guarded([&] {
      sheet = sheets::draw_area_sheet(connection, *schedule, sources, parsed.text("--master-layout"),
                                      parsed.text("--view"), archicad::TITLE_BLOCK_MM,
                                      [&](const std::string& line) { out.line(line); });
    });
    out.line(sheet->describe());
  }
}

}  // namespace

Command yield_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
