// The site command: its signature and its body.

#include <cmath>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "archicad/datum.hpp"
#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/options.hpp"
#include "cli/printer.hpp"
#include "cli/site_services.hpp"
#include "cli/stop_listener.hpp"
#include "core/text.hpp"
#include "package/package.hpp"
#include "site/fetch_error.hpp"
#include "site/fetch_runs.hpp"

namespace quembra::cli::commands {

namespace {

// Declares the options of the site command and gathers its data bundles. The body checks the
// numbers, settles on a run folder, then goes through context, site, summary and model in that
// order. fetch_or_load decides for each bundle whether it is skipped, read from saved JSON or
// fetched, and or_refused turns a failure of reading or fetching into a printed line and an exit
// code. The fetches share one HTTP client, made when the first of them asks for it.
constexpr double DEFAULT_REACH_M = 100.0;
constexpr const char* DEFAULT_FUTURE_ZONES = "R1,R3,R4,B1,B2,B3,B4,E1,E2,MU1";

// The option names are also the keys that the functions below look up, so a renamed option has to
// be renamed there too. The body dereferences --scale and --model-radius without a test and relies
// on the defaults given here; --site-scale has no default and is read as an optional.
CommandSpec signature() {
  return command(
      "site",
      "Fetch open data for an address and draw the site sheets and the 3D neighbourhood.",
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
          pair("--aerial", "--no-aerial", true,
               "Fetch the aerial photograph and place it under both sheets."),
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
          real("--future-reach", DEFAULT_REACH_M,
               "Metres from the site's boundary within which a building is still its future "
               "context."),
          text("--datum", "project", std::string{archicad::DATUM_HELP}),
          text("--aerial-as", "figure",
               "How the orthophoto is placed: figure (a picture on the sheet) or drawing (a "
               "drawing with a frame)."),
          text("--future-zones", DEFAULT_FUTURE_ZONES,
               "The planning zones, comma separated, in which a building may be raised."),
          pair_unset("--set-location", "--keep-location",
                     "Set the project's location to the site, or keep it.", "the run decides"),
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
  // fetch_or_load reads --from by itself. Testing it first here keeps the printed run folder the
  // same as the one the bundles are loaded from, even when --out is given as well.
  if (const auto from = parsed.text("--from")) return *from;
  if (const auto out = parsed.text("--out")) return *out;
  return package::documents_folder() / "Quembra" / "site-analysis" / site::slug(address);
}

// The numbers the fetches are sized by, checked before any request.
void check_fetch_numbers(const ParsedCommand& parsed) {
  // Dereferenced without a test because the signature gives --scale a default of 3000, so a value
  // is there even when the option is not typed.
  const double scale = *parsed.real("--scale");
  // The finiteness test is needed beside the comparison: NaN <= 0.0 is false, so NaN would slip
  // through, and infinity is above 0.
  if (!std::isfinite(scale) || scale <= 0.0)
    throw UsageError{"--scale", "--scale takes a scale denominator above 0, such as 3000; " +
                                    core::real_text(scale) + " is not one."};
  // An option not given passes, and so does 0, which asks for a scale that fits the site. That is
  // why the comparison is < here but <= for --scale: 0 is accepted, -1 is not.
  if (const auto site_scale = parsed.real("--site-scale"); site_scale && (!std::isfinite(*site_scale) || *site_scale < 0.0))
    throw UsageError{"--site-scale", "--site-scale takes a scale denominator above 0, such as 500, or 0 to fit the "
                                     "site; " + core::real_text(*site_scale) + " is not one."};
  // Zero and negative radii pass, because the body asks for the model bundle only when the radius
  // is above 0. Infinity would pass that later comparison and NaN would silently fail it, so both
  // are refused here.
  if (!std::isfinite(*parsed.real("--model-radius")))
    throw UsageError{"--model-radius", "--model-radius takes a number of metres, such as 500."};
}

// A fetch that failed for good, or a saved bundle that does not read: red
// "  {kind}: {error}" and exit code 2. A stop and running out of memory pass.
template <typename Bundle>
Bundle or_refused(const char* kind, const std::function<Bundle()>& get) {
  // The handler order matters. bad_alloc and UsageError are std::exceptions too, so the general
  // handler must stay last or it would report them as a refused bundle with EXIT_BAD_INPUT.
  try {
    return get();
  } catch (const site::Stopped&) {
    check_stop();  // says how the stop came
    // Reached when check_stop returns instead of throwing; the stop then travels on as it came.
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& error) {
    printer().error(std::string{"  "} + kind + ": " + error.what());
    // The message is out already, so only the code travels on, and run_dispatched returns it
    // without printing more. The throw also ends the run: after a failed context fetch, the site,
    // summary and model bundles are not tried.
    throw ExitRequest{EXIT_BAD_INPUT};
  }
}

// Nothing when not wanted; with --from the saved "{kind}.json" or nothing when
// it is missing; else the fetch.
template <typename Bundle>
std::optional<Bundle> fetch_or_load(const ParsedCommand& parsed, const char* kind, bool wanted,
                                    Bundle (*load)(const fs::path&), const std::function<Bundle()>& fetch) {
  // Tested first, so an unwanted bundle causes neither a file look-up nor a request, nor a warning
  // that its saved file is missing.
  if (!wanted) return std::nullopt;
  // A stop that came during the previous bundle is noticed here, before the next load or request
  // begins.
  check_stop();
  const auto from = parsed.text("--from");
  // This is the one place where fetch is run, so with --from the lambda and the client it would
  // create stay untouched.
  if (!from) return or_refused<Bundle>(kind, fetch);
  // With --from runs/a and the kind "site" this is runs/a/data/site.json.
  const fs::path path = fs::path(*from) / "data" / (std::string{kind} + ".json");
  // With an error_code, exists answers false instead of throwing, so a path that cannot be
  // examined is treated as a missing bundle.
  std::error_code error;
  if (!fs::exists(path, error)) {
    printer().warning("  no saved " + std::string{kind} + " bundle at " + path.string() + "; skipped.");
    // A missing file only costs its own bundle, so a folder holding nothing but site.json still
    // loads. A file that is there but does not read goes through or_refused below and ends the
    // run.
    return std::nullopt;
  }
  Bundle bundle = or_refused<Bundle>(kind, [&] { return load(path); });
  printer().line("  loaded " + path.string());
  return bundle;
}

// The option checks come before the first request, so a bad number costs no network time. The
// bundles are then taken one after another, with a stop check before each wanted one.
void body(const ParsedCommand& parsed) {
  banner();
  check_site_options(parsed);
  check_fetch_numbers(parsed);
  if (!parsed.flag("--fetch-only")) not_built(parsed);

  // The text is copied into a string within this statement, while the temporary from value_or is
  // still alive; a bare view kept for later could dangle. A missing ADDRESS becomes empty text.
  const std::string address{core::trimmed_view(parsed.text("ADDRESS").value_or(""))};
  const fs::path folder = site_out_dir(parsed, address);
  printer().line("  run folder: " + folder.string());

  // Only a fetch reads the service settings, so --from runs with none set.
  std::optional<site::Http> http;
  // Creates the client on the first call and returns the same one afterwards. The first call
  // happens inside a fetch lambda, so an exception from site_http passes through or_refused and is
  // reported under the kind of the bundle being fetched. The lambda holds http by reference, so
  // http must outlive it.
  const auto door = [&]() -> const site::Http& {
    if (!http) http.emplace(site_http());
    return *http;
  };
  const site::Log log{[](const std::string& line) { printer().line(line); }};
  const bool aerial = parsed.flag("--aerial");

  const auto context = fetch_or_load<site::ContextBundle>(
      parsed, "context", parsed.flag("--context"), site::load_context, [&] {
        return site::run_context(door(), address,
                                 {.scale = *parsed.real("--scale"), .out_dir = folder, .with_aerial = aerial, .log = log});
      });
  const auto site_bundle = fetch_or_load<site::SiteBundle>(
      parsed, "site", parsed.flag("--site"), site::load_site, [&] {
        // The scale goes on as an optional, not dereferenced as for the context sheet, because
        // --site-scale may be unset.
        return site::run_site(door(), address,
                              {.scale = parsed.real("--site-scale"), .out_dir = folder, .with_aerial = aerial, .log = log});
      });
  // The bundle is dropped because nothing below reads it. The call still affects the outcome: a
  // saved summary that does not load ends the run with EXIT_BAD_INPUT.
  fetch_or_load<site::SummaryBundle>(parsed, "summary", parsed.flag("--summary"), site::load_summary,
                                     [&] { return site::run_summary(door(), address, folder, log); });

  // A null pointer stands for a bundle that was not wanted or not found. The other pointers reach
  // into context and site_bundle, which live until the body ends.
  for (const auto* warnings : {context ? &context->warnings : nullptr, site_bundle ? &site_bundle->warnings : nullptr})
    if (warnings != nullptr)
      for (const std::string& warning : *warnings) printer().warning("  WARN " + warning);

  const double radius = *parsed.real("--model-radius");
  // The model uses the same bundle type as the site sheet but its own kind, so its saved file is
  // model.json and does not collide with site.json. Either --model or --future is enough to ask
  // for it; a radius of 0 leaves it out.
  fetch_or_load<site::SiteBundle>(
      parsed, "model", (parsed.flag("--model") || parsed.flag("--future")) && radius > 0.0, site::load_site,
      [&] { return site::run_model(door(), address, {.radius_m = radius, .out_dir = folder, .log = log}); });

  // Catches a stop that came during the last bundle, so a stopped run does not print the closing
  // line.
  check_stop();
  printer().line("  fetched only; nothing drawn.");
}

}  // namespace

Command site_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
