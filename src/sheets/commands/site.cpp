// The site command: its signature and its body.

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sheets/neighbourhood/context_ground.hpp"
#include "sheets/neighbourhood/context_model.hpp"
#include "sheets/placement/datum.hpp"
#include "sheets/neighbourhood/future_context.hpp"
#include "archicad/georeferencing.hpp"
#include "cli/naming.hpp"
#include "sheets/commands/site_sheets.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/link_options.hpp"
#include "sheets/commands/site_road.hpp"
#include "command_table.hpp"
#include "studies/commands/step_report.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "sheets/commands/site_options.hpp"
#include "cli/printer.hpp"
#include "sheets/commands/site_services.hpp"
#include "cli/stop_listener.hpp"
#include "core/stop_probe.hpp"
#include "core/text.hpp"
#include "package/package.hpp"
#include "site/fetch_runs.hpp"
#include "site/plane/future.hpp"
#include "site/plane/site_outline.hpp"

namespace quembra::cli::commands {

using archicad::connect;
using archicad::port;
using archicad::timeout;
using archicad::title_block;
using studies::say;
using studies::StepReport;

namespace {

// The zones a building may be raised in, joined by commas without blanks.
std::string default_future_zones() {
  std::string joined;
  for (const std::string_view zone : site::DEFAULT_ZONES) {
    if (!joined.empty()) joined += ',';
    joined += zone;
  }
  return joined;
}

CommandSpec signature() {
  return command(
      "site", "Fetch open data for an address and draw the site sheets and the 3D neighbourhood.",
      {argument("ADDRESS", OptionKind::text, false,
                "The site's street address, in New South Wales; needed unless --from is given.")},
      {
          port(),
          timeout(),
          pair("--context", "--no-context", true, "The context analysis worksheet."),
          pair("--site", "--no-site", true, "The site analysis worksheet."),
          pair("--summary", "--no-summary", true, "The summary of controls, on a layout of its own."),
          real("--scale", 3000.0, "Scale denominator of the context sheet."),
          real_none("--site-scale", "Scale denominator of the site sheet.", "chosen to fit the site"),
          text("--anchor", "location",
               "Where the site lands: location puts it where the project's georeferencing says; "
               "site puts the site's centre at the project origin."),
          path("--out",
               "The run folder for what is fetched; none takes a folder named for the address in "
               "Quembra/site-analysis under Documents."),
          path("--from", "Draw the bundles saved in this folder's data/ instead of fetching."),
          pair("--aerial", "--no-aerial", true, "Fetch the aerial photograph and place it under both sheets."),
          flag("--fetch-only", "Fetch and save the bundles; Archicad is not touched."),
          pair("--view", "--no-view", true, "Make a view of each worksheet in the View Map."),
          pair("--layout", "--no-layout", true, "Also put each sheet's view on a layout of its own."),
          master_layout("The sheets' master layout.", "the office's A1 master without scale"),
          title_block(),
          pair("--model", "--no-model", false,
               "Also model the terrain and the neighbouring buildings, on the site-context layers."),
          text("--fit-layer", "auto",
               "The layer the site boundary is drawn on; the fetched lot is turned and moved onto "
               "it. auto finds a layer named for a boundary, none skips the fit."),
          text("--north", "true",
               "What the project's north angle means: true (Archicad's own meaning) or grid (an "
               "MGA bearing typed from the survey plan)."),
          real("--model-radius", 500.0,
               "Metres each way around the site that the model covers; 0 takes the site sheet's "
               "extent."),
          pair("--future", "--no-future", false,
               "The future context: nearby buildings raised to the storeys the height control "
               "allows, drawn and stood as slabs."),
          real("--future-reach", site::DEFAULT_REACH_M,
               "Metres from the site's boundary within which a building is still its future "
               "context."),
          text("--datum", "project", std::string{sheets::DATUM_HELP}),
          text("--aerial-as", "figure",
               "How the orthophoto is placed: figure (a picture on the sheet) or drawing (a "
               "drawing with a frame)."),
          text("--future-zones", default_future_zones(),
               "The planning zones, comma separated, in which a building may be raised."),
          pair_unset("--set-location", "--keep-location", "Set the project's location to the site, or keep it.",
                     "the run decides"),
          real("--wait-minutes", 5.0,
               "How long to wait for a worksheet to be opened by hand when Archicad refuses to "
               "make it current."),
          layer_prefix("17 |"),
          text_none("--context-prefix",
                    "The office's own site group, the number in front of the site-context layer "
                    "names.",
                    "03 |"),
      },
      {"site-analysis"});
}

namespace fs = std::filesystem;

// --from, else --out, else Documents/Quembra/site-analysis/<slug>.
fs::path site_out_dir(const ParsedCommand& parsed, const std::string& address) {
  if (const auto from = parsed.text("--from")) return *from;
  if (const auto out = parsed.text("--out")) return *out;
  return package::documents_folder() / "Quembra" / "site-analysis" / site::slug(address);
}

// The numbers of the run, checked before any request.
void check_numbers(const ParsedCommand& parsed) {
  const auto refuse = [](const char* option, const std::string& wants, double value) {
    throw UsageError{option, std::string{option} + " takes " + wants + "; " + core::real_text(value) + " is not one."};
  };
  if (const double scale = *parsed.real("--scale"); !std::isfinite(scale) || scale <= 0.0)
    refuse("--scale", "a scale denominator above 0, such as 3000", scale);
  if (const auto site_scale = parsed.real("--site-scale");
      site_scale && (!std::isfinite(*site_scale) || *site_scale <= 0.0))
    refuse("--site-scale", "a scale denominator above 0, such as 500 (leave it out to fit the site)", *site_scale);
  for (const char* option : {"--title-block-mm", "--wait-minutes", "--future-reach"})
    if (const double value = *parsed.real(option); !std::isfinite(value) || value < 0.0)
      refuse(option, "a number of 0 or more", value);
  if (const double radius = *parsed.real("--model-radius"); !std::isfinite(radius))
    refuse("--model-radius", "a number of metres, such as 500", radius);
}

// A fetch that failed for good, or a saved bundle that does not read: red
// "  {kind}: {error}" and exit code 2. A stop and running out of memory pass.
template <typename Bundle>
Bundle or_refused(const char* kind, const std::function<Bundle()>& get) {
  try {
    return get();
  } catch (const core::Stopped&) {
    check_stop();  // says how the stop came
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& error) {
    printer().error(std::string{"  "} + kind + ": " + error.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }
}

// Nothing when not wanted; else the saved "{kind}.json" of the --from folder, or
// nothing when it is missing.
template <typename Bundle>
std::optional<Bundle> load_saved(const fs::path& from, const char* kind, bool wanted, Bundle (*load)(const fs::path&)) {
  if (!wanted) return std::nullopt;
  check_stop();
  const fs::path path = or_refused<fs::path>(kind, [&] { return site::saved_bundle_path(from, kind); });
  std::error_code error;
  if (!fs::exists(path, error)) {
    printer().warning("  no saved " + std::string{kind} + " bundle at " + path.string() + "; skipped.");
    return std::nullopt;
  }
  Bundle bundle = or_refused<Bundle>(kind, [&] { return load(path); });
  printer().line("  loaded " + path.string());
  return bundle;
}

// Runs going on side by side that read as if they had gone one after another:
// the current run's lines print at once, a later run's are held until its turn,
// and a run saves its bundle only once every run before it has been taken. Every
// turn is opened before any run starts.
class TakingTurns {
 public:
  struct Turn {
    site::Log log;
    site::SaveTurn before_save;
  };

  Turn open() {
    const std::size_t turn = held_.size();
    held_.emplace_back();
    return {site::Log([this, turn](const std::string& line) { write(turn, line); }), [this, turn] { wait(turn); }};
  }
  // The current run has been taken: the next one's held lines print and it goes on live.
  void pass() {
    const std::lock_guard lock(mutex_);
    if (++current_ < held_.size()) {
      for (const std::string& line : held_[current_]) printer().line(line);
      held_[current_].clear();
    }
    turned_.notify_all();
  }
  // The run is ending: no later run saves anything.
  void abandon() {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    turned_.notify_all();
  }

 private:
  void write(std::size_t turn, const std::string& line) {
    const std::lock_guard lock(mutex_);
    if (turn == current_) printer().line(line);
    else held_[turn].push_back(line);
  }
  void wait(std::size_t turn) {
    std::unique_lock lock(mutex_);
    turned_.wait(lock, [&] { return abandoned_ || current_ >= turn; });
    if (current_ < turn) throw core::Stopped("an earlier bundle failed");
  }

  std::mutex mutex_;
  std::condition_variable turned_;
  std::deque<std::vector<std::string>> held_;
  std::size_t current_ = 0;
  bool abandoned_ = false;
};

// A bundle wanted from the services, fetching on a thread of its own from the
// moment it is made; taken in turn, with its failure reported as a saved
// bundle's is. Nothing runs when the bundle is not wanted.
template <typename Bundle>
class Fetching {
 public:
  Fetching(bool wanted, const char* kind, TakingTurns& turns, std::function<Bundle(const TakingTurns::Turn&)> fetch)
      : kind_(kind), turns_(turns) {
    if (!wanted) return;
    answer_ = std::async(std::launch::async, [fetch = std::move(fetch), turn = turns.open()] { return fetch(turn); });
  }
  Fetching(const Fetching&) = delete;
  Fetching& operator=(const Fetching&) = delete;
  // A run left untaken saves nothing; its thread ends before this returns.
  ~Fetching() {
    if (answer_.valid()) turns_.abandon();
  }

  std::optional<Bundle> take() {
    if (!answer_.valid()) return std::nullopt;
    check_stop();
    Bundle bundle = or_refused<Bundle>(kind_, [&] { return answer_.get(); });
    turns_.pass();
    return bundle;
  }

 private:
  const char* kind_;
  TakingTurns& turns_;
  std::future<Bundle> answer_;
};

// The project's location, or none when the run may go on without one.
std::optional<archicad::GeoLocation> read_location(archicad::ArchicadConnection& connection,
                                                   const std::string& anchor) {
  try {
    archicad::GeoLocation location = archicad::read_geo_location(connection);
    printer().line("  project location: " + location.describe());
    if (location.looks_like_a_city_preset())
      printer().warning(
          "  the project location is a city preset, not a surveyed site. With --anchor location the site lands where "
          "the preset says, which may be kilometres from the model; --anchor site puts it at the project origin.");
    return location;
  } catch (const archicad::ArchicadError& error) {
    if (anchor == "location") {
      printer().error(std::string{"  "} + error.what());
      printer().error("  Set the project location, or use --anchor site.");
      throw ExitRequest{EXIT_BAD_INPUT};
    }
    printer().warning(std::string{"  "} + error.what() + "; drawing north-up at the project origin.");
    return std::nullopt;
  }
}

// The bundle the fit and the location are taken from: the site's, else the
// context's by its site lots, else the model's.
std::optional<sheets::Reference> reference_of(const std::optional<site::ContextBundle>& context,
                                              const std::optional<site::SiteBundle>& site_bundle,
                                              const std::optional<site::SiteBundle>& model) {
  if (site_bundle) return sheets::Reference{site_bundle->centre_lonlat(), site_bundle->site_rings};
  if (context)
    return sheets::Reference{context->centre_lonlat(), site::site_outline(context->site_lots, context->mga_zone())};
  if (model) return sheets::Reference{model->centre_lonlat(), model->site_rings};
  return std::nullopt;
}

// --future-reach, the zones split at commas, trimmed and in capitals, the datum.
sheets::FutureOptions future_options_of(const ParsedCommand& parsed, std::optional<double> datum) {
  sheets::FutureOptions options;
  options.reach_m = *parsed.real("--future-reach");
  options.zones.clear();
  const std::string given = *parsed.text("--future-zones");
  std::string_view rest = given;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string zone = core::ascii_upper(core::trimmed_view(rest.substr(0, comma)));
    if (!zone.empty()) options.zones.push_back(zone);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  options.datum_m = datum;
  return options;
}

sheets::LocationChoice location_choice(const ParsedCommand& parsed) {
  const auto choice = parsed.choice("--set-location");
  return !choice ? sheets::LocationChoice::unset : *choice ? sheets::LocationChoice::set : sheets::LocationChoice::keep;
}

// The sheets' options, as every worksheet takes them.
sheets::WorksheetOptions worksheet_options(const ParsedCommand& parsed) {
  sheets::WorksheetOptions options;
  options.view = parsed.flag("--view");
  options.wait_s = *parsed.real("--wait-minutes") * 60.0;
  options.say = [](const std::string& line) { printer().line(line); };
  options.layout = parsed.flag("--layout");
  options.master_layout = parsed.text("--master-layout");
  options.title_block_mm = *parsed.real("--title-block-mm");
  options.pictures_as = *parsed.text("--aerial-as");
  options.stop = [] { check_stop(); };
  return options;
}

// Whether a worksheet's notes say the add-on lacks the picture command in use.
bool pictures_unplaced(const sheets::WorksheetReport& report, const std::string& pictures_as) {
  const std::string command = pictures_as == "drawing" ? "PlaceDrawings" : "PlaceFigures";
  return std::any_of(report.notes().begin(), report.notes().end(),
                     [&](const std::string& note) { return note.find(command) != std::string::npos; });
}

// What the run settled before any request: the address, its folder, where the
// site lands, and whether the model has a bundle of its own.
struct SiteRun {
  std::string address;
  fs::path folder;
  std::string anchor;
  bool fetch_only = false;
  bool own_model = false;
};

// The option checks and the numbers', then the run folder, said.
SiteRun settle_site_run(const ParsedCommand& parsed) {
  banner();
  sheets::check_site_options(parsed);
  check_numbers(parsed);
  SiteRun run;
  run.address = std::string{core::trimmed_view(parsed.text("ADDRESS").value_or(""))};
  run.folder = site_out_dir(parsed, run.address);
  printer().line("  run folder: " + run.folder.string());
  run.anchor = *parsed.text("--anchor");
  run.fetch_only = parsed.flag("--fetch-only");
  run.own_model = (parsed.flag("--model") || parsed.flag("--future")) && *parsed.real("--model-radius") > 0.0;
  return run;
}

// The open project and its location; neither under --fetch-only, which leaves
// Archicad alone.
struct OpenProject {
  std::optional<archicad::ArchicadConnection> connection;
  std::optional<archicad::GeoLocation> location;
};

// Connects, says which worksheets the run will have to make, reads the location.
OpenProject open_project(const ParsedCommand& parsed, const SiteRun& run) {
  OpenProject project;
  if (run.fetch_only) return project;
  project.connection.emplace(connect(parsed, false));
  std::vector<std::string> worksheets;
  if (parsed.flag("--context")) worksheets.push_back(cli::named("Context Analysis"));
  if (parsed.flag("--site")) worksheets.push_back(cli::named("Site Analysis"));
  sheets::say_which_worksheets_are_missing(*project.connection, worksheets);
  project.location = read_location(*project.connection, run.anchor);
  return project;
}

// The bundles the run draws from, each none when not wanted or not there.
struct Bundles {
  std::optional<site::ContextBundle> context;
  std::optional<site::SiteBundle> site;
  std::optional<site::SummaryBundle> summary;
  std::optional<site::SiteBundle> model;
};

// The wanted bundles saved in the --from folder; a missing one is skipped.
Bundles load_bundles(const ParsedCommand& parsed, const fs::path& from, const SiteRun& run) {
  Bundles bundles;
  bundles.context = load_saved<site::ContextBundle>(from, "context", parsed.flag("--context"), site::load_context);
  bundles.site = load_saved<site::SiteBundle>(from, "site", parsed.flag("--site"), site::load_site);
  bundles.summary = load_saved<site::SummaryBundle>(from, "summary", parsed.flag("--summary"), site::load_summary);
  bundles.model = load_saved<site::SiteBundle>(from, "model", run.own_model, site::load_site);
  return bundles;
}

// The wanted bundles fetched side by side and saved in the run folder; the run
// still reads as one after another. Only a fetch reads the service settings, so
// --from runs with none set.
Bundles fetch_bundles(const ParsedCommand& parsed, const SiteRun& run) {
  check_stop();
  const bool any = parsed.flag("--context") || parsed.flag("--site") || parsed.flag("--summary") || run.own_model;
  std::optional<site::Http> http;
  if (any) http.emplace(sheets::site_http());
  const site::Http* services = http ? &*http : nullptr;
  const std::string& address = run.address;
  const fs::path& folder = run.folder;
  const bool aerial = parsed.flag("--aerial");
  TakingTurns turns;
  const double scale = *parsed.real("--scale");
  const auto site_scale = parsed.real("--site-scale");
  const double radius = *parsed.real("--model-radius");
  Fetching<site::ContextBundle> fetching_context(parsed.flag("--context"), "context", turns,
                                                 [&, scale](const TakingTurns::Turn& turn) {
                                                   return site::run_context(*services, address,
                                                                            {.scale = scale,
                                                                             .out_dir = folder,
                                                                             .with_aerial = aerial,
                                                                             .log = turn.log,
                                                                             .before_save = turn.before_save});
                                                 });
  Fetching<site::SiteBundle> fetching_site(parsed.flag("--site"), "site", turns,
                                           [&, site_scale](const TakingTurns::Turn& turn) {
                                             return site::run_site(*services, address,
                                                                   {.scale = site_scale,
                                                                    .out_dir = folder,
                                                                    .with_aerial = aerial,
                                                                    .log = turn.log,
                                                                    .before_save = turn.before_save});
                                           });
  Fetching<site::SummaryBundle> fetching_summary(
      parsed.flag("--summary"), "summary", turns, [&](const TakingTurns::Turn& turn) {
        return site::run_summary(*services, address, folder, turn.log, turn.before_save);
      });
  Fetching<site::SiteBundle> fetching_model(run.own_model, "model", turns, [&, radius](const TakingTurns::Turn& turn) {
    return site::run_model(*services, address,
                           {.radius_m = radius, .out_dir = folder, .log = turn.log, .before_save = turn.before_save});
  });
  Bundles bundles;
  bundles.context = fetching_context.take();
  bundles.site = fetching_site.take();
  bundles.summary = fetching_summary.take();
  bundles.model = fetching_model.take();
  return bundles;
}

// The saved or fetched bundles with the sheets' warnings said; the site's
// bundle stands for the model when the model has none of its own.
Bundles site_bundles(const ParsedCommand& parsed, const SiteRun& run) {
  const auto from = parsed.text("--from");
  Bundles bundles = from ? load_bundles(parsed, *from, run) : fetch_bundles(parsed, run);
  for (const auto* warnings :
       {bundles.context ? &bundles.context->warnings : nullptr, bundles.site ? &bundles.site->warnings : nullptr})
    if (warnings != nullptr)
      for (const std::string& warning : *warnings) printer().warning("  WARN " + warning);
  if (!run.own_model) bundles.model = bundles.site;
  return bundles;
}

// The site fitted to the boundary drawn in the project, the drawing options
// checked and the location settled before anything is worked out in a frame,
// so the future context, the sheets and the model all stand in the same one.
// The future context's options, the datum among them.
sheets::FutureOptions place_site(const ParsedCommand& parsed, const Bundles& bundles, sheets::SiteRoad& road) {
  const std::optional<sheets::Reference> reference = reference_of(bundles.context, bundles.site, bundles.model);
  if (reference) road.fit_to_boundary(*reference, *parsed.text("--fit-layer"));

  sheets::check_site_drawing_options(parsed);
  const std::optional<double> datum = sheets::parse_datum(parsed.text("--datum"));
  sheets::FutureOptions future_options = future_options_of(parsed, datum);

  if (reference) {
    std::optional<double> ground;
    if (bundles.site) ground = sheets::ground_at_site(*bundles.site, road.frame_of(bundles.site->centre_lonlat()));
    road.settle_location(*reference, location_choice(parsed), ground);
  }
  return future_options;
}

// Under --future, the nearby buildings raised to what the controls allow,
// worked out from the model bundle, else the site bundle (a --from folder may
// hold no model.json); none when neither is there.
std::optional<site::FutureReport> work_out_future(const ParsedCommand& parsed, const Bundles& bundles,
                                                  const sheets::SiteRoad& road,
                                                  const sheets::FutureOptions& future_options) {
  if (!parsed.flag("--future")) return std::nullopt;
  const site::SiteBundle* controls = bundles.model ? &*bundles.model : bundles.site ? &*bundles.site : nullptr;
  if (controls == nullptr) {
    printer().warning("  nothing to work the future context from; no bundle.");
    return std::nullopt;
  }
  printer().line("working out the future context from the controls...");
  site::FutureReport future = sheets::future_envelopes(*controls, road.frame_and_offset(controls->centre_lonlat()),
                                                       future_options);
  printer().line(future.describe());
  if (controls->furniture.buildings().empty())
    printer().warning(
        "  no building footprints in the bundle, so there is nothing to raise; the future context "
        "is empty.");
  return future;
}

// What drawing the sheets left: Archicad's refusal, which ends the run, and
// whether a worksheet's add-on lacked the picture command in use.
struct SheetsDrawn {
  StepReport report{true};
  bool unplaced = false;
};

// The context and site worksheets and the summary's layout, each report said as
// it is drawn.
SheetsDrawn draw_sheets(const ParsedCommand& parsed, archicad::ArchicadConnection& connection, const Bundles& bundles,
                        const sheets::SiteRoad& road, const std::optional<site::FutureReport>& future) {
  const sheets::WorksheetOptions sheet_options = worksheet_options(parsed);
  SheetsDrawn drawn;
  try {
    if (bundles.context) {
      printer().line("drawing the context analysis...");
      const sheets::WorksheetReport report = sheets::draw_context(
          connection, *bundles.context, road.frame_and_offset(bundles.context->centre_lonlat()), sheet_options);
      printer().line(report.describe());
      drawn.unplaced = drawn.unplaced || pictures_unplaced(report, sheet_options.pictures_as);
    }
    if (bundles.site) {
      printer().line("drawing the site analysis...");
      std::optional<std::span<const site::Envelope>> envelopes;
      if (future) envelopes = std::span<const site::Envelope>(future->envelopes());
      const sheets::WorksheetReport report = sheets::draw_site(
          connection, *bundles.site, road.frame_and_offset(bundles.site->centre_lonlat()), sheet_options, envelopes);
      printer().line(report.describe());
      drawn.unplaced = drawn.unplaced || pictures_unplaced(report, sheet_options.pictures_as);
    }
    if (bundles.summary) {
      printer().line("drawing the summary of controls on its layout...");
      const sheets::SheetLayoutReport report = sheets::draw_summary(
          connection, *bundles.summary, sheet_options.master_layout, sheets::SUMMARY_MARGIN_MM, sheet_options.say);
      printer().line(report.describe());
    }
  } catch (const archicad::ArchicadError& error) {
    drawn.report = StepReport::failure_of(error.what());
  }
  return drawn;
}

void say_line(const std::string& line) { printer().line(line); }

// The terrain and the neighbours modelled from the model bundle; Archicad's
// refusal is a red line the run goes on from.
StepReport model_neighbourhood(archicad::ArchicadConnection& connection, const std::optional<site::SiteBundle>& model,
                               const sheets::SiteRoad& road, std::optional<double> datum) {
  if (!model) return StepReport(true, std::nullopt, {"  nothing to model from; no bundle."});
  printer().line("modelling the terrain and the neighbours...");
  try {
    const sheets::ContextModelReport report = sheets::model_context(
        connection, *model, road.frame_and_offset(model->centre_lonlat()), {}, site::STOREY_M, datum, say_line);
    return StepReport(true, report.describe());
  } catch (const archicad::ArchicadError& error) {
    return StepReport::failure_of(std::string{"  the model was not made: "} + error.what());
  }
}

// The future context stood in the model as slabs; Archicad's refusal is a red
// line the run goes on from.
StepReport stand_future(archicad::ArchicadConnection& connection, const site::SiteBundle& model,
                        const sheets::SiteRoad& road, const sheets::FutureOptions& future_options,
                        const std::optional<site::FutureReport>& future) {
  printer().line("standing the future context in the model...");
  try {
    const sheets::FutureModelReport report = sheets::model_future(
        connection, model, road.frame_and_offset(model.centre_lonlat()), future_options, future, say_line);
    return StepReport(true, report.describe());
  } catch (const archicad::ArchicadError& error) {
    return StepReport::failure_of(std::string{"  the future context was not made: "} + error.what());
  }
}

// What the person has to do next: leave the last worksheet before an export,
// and place the aerial tiles by hand where the add-on could not.
void say_what_is_left(const ParsedCommand& parsed, const Bundles& bundles, bool unplaced) {
  if (parsed.flag("--context") || parsed.flag("--site") || parsed.flag("--summary"))
    printer().line(
        "  Archicad is left standing in the last worksheet drawn. Click a storey in the Project Map before "
        "the next export, and save: a worksheet made through the API does not survive an unsaved close.");
  if (!unplaced) return;
  for (const site::Aerial* photo : {bundles.context && bundles.context->aerial ? &*bundles.context->aerial : nullptr,
                                    bundles.site && bundles.site->aerial ? &*bundles.site->aerial : nullptr})
    if (photo != nullptr && !photo->tiles().empty())
      printer().line("  aerial tiles with world files in " + photo->folder() +
                     "; place them with File > External Content > Place External Drawing.");
}

void body(const ParsedCommand& parsed) {
  const SiteRun run = settle_site_run(parsed);
  OpenProject project = open_project(parsed, run);
  const Bundles bundles = site_bundles(parsed, run);
  check_stop();
  if (run.fetch_only) {
    printer().line("  fetched only; nothing drawn.");
    return;
  }

  sheets::SiteRoad road(*project.connection, project.location, run.anchor, *parsed.text("--north"),
                        run.folder / "data");
  const sheets::FutureOptions future_options = place_site(parsed, bundles, road);
  const std::optional<site::FutureReport> future = work_out_future(parsed, bundles, road, future_options);

  check_stop();
  const SheetsDrawn drawn = draw_sheets(parsed, *project.connection, bundles, road, future);
  if (drawn.report.failed()) {
    say(drawn.report);
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  if (parsed.flag("--model"))
    say(model_neighbourhood(*project.connection, bundles.model, road, future_options.datum_m));
  if (future && bundles.model) say(stand_future(*project.connection, *bundles.model, road, future_options, future));
  say_what_is_left(parsed, bundles, drawn.unplaced);
}

}  // namespace

Command site_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
