// The locate command: its signature and its body.

#include <cmath>
#include <new>
#include <optional>
#include <string>

#include "archicad/georeferencing.hpp"
#include "sheets/placement/project_location.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/link_options.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "sheets/commands/site_services.hpp"
#include "cli/stop_listener.hpp"
#include "core/stop_probe.hpp"
#include "core/text.hpp"
#include "site/services/geocode.hpp"
#include "site/http/service_settings.hpp"

namespace quembra::cli::commands {

namespace {

// The altitude has no default, so the body can tell an altitude left out from one given as 0.
CommandSpec signature() {
  return command("locate", "Set the open project's location from a street address.",
                 {argument("ADDRESS", OptionKind::text, true, "The site's street address.")},
                 {archicad::port(), archicad::timeout(),
                  real_none("--altitude",
                            "Metres AHD that project zero stands for; without it the project's "
                            "altitude is left as it is.")});
}

const char* const REPLACING_OWN_LOCATION =
    "  the project already carries a location of its own; it is about to be replaced. Anything already modelled "
    "against it keeps its coordinates, so the model and the georeference will disagree unless that was the point.";

// The register's points; any failure but a stop is red and exit code 2.
site::Geocode geocoded(const std::string& address) {
  // The handlers run from the particular to the general: a stop, exhausted memory and a bad
  // service setting pass through as they are, and only what is left is reported as an address that
  // could not be geocoded.
  try {
    return site::geocode(sheets::site_http(), address);
  } catch (const core::Stopped&) {
    check_stop();
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const site::ServiceSettingError&) {
    throw;
  } catch (const std::exception& error) {
    printer().error(std::string{"  could not geocode that address: "} + error.what());
    throw ExitRequest{EXIT_BAD_INPUT};
  }
}

void body(const ParsedCommand& parsed) {
  banner();
  const std::optional<double> altitude = parsed.real("--altitude");
  // Infinity and NaN parse as reals, so they are refused here, before Archicad or the geocoding
  // service is contacted.
  if (altitude && !std::isfinite(*altitude))
    throw UsageError{"--altitude", "--altitude takes metres AHD, such as 12.5; " + core::real_text(*altitude) +
                                       " is not a number of metres."};
  // Trimmed first, so an address of blanks alone counts as empty and is refused.
  const std::string address{core::trimmed_view(*parsed.text("ADDRESS"))};
  if (address.empty())
    throw UsageError{"ADDRESS", "Give the site's street address, such as '12 Example Street, Sampleville NSW 2000'."};

  // Connecting comes before geocoding, so a failed connection ends the command without a request
  // to the service.
  archicad::ArchicadConnection connection = archicad::connect(parsed, false);
  // A project that cannot say where it is needs locating all the more.
  std::optional<archicad::GeoLocation> now;
  try {
    now = archicad::read_geo_location(connection);
    printer().line("  now: " + now->describe());
    // Only a warning, and the run goes on; a location that looks like a city preset is replaced
    // without it.
    if (!now->looks_like_a_city_preset()) printer().warning(REPLACING_OWN_LOCATION);
  } catch (const archicad::ArchicadNotRunningError&) {
    // Must stand before the ArchicadError handler, which would otherwise turn it into a warning
    // and let the run go on.
    throw;
  } catch (const archicad::ArchicadError& error) {
    // now stays empty here, and the write below is then given a null current location.
    printer().warning(std::string{"  now: unavailable ("} + error.what() + ")");
  }

  check_stop();
  printer().line("geocoding \"" + address + "\"...");
  const site::Geocode found = geocoded(address);
  for (const std::string& matched : found.matched()) printer().line("  matched: " + matched);

  // A lambda called at once, so the result is initialised straight from the try block and a
  // refusal leaves through ExitRequest.
  archicad::GeoLocation written = [&] {
    try {
      // Only the first point is used, even when several matches were printed above. An altitude
      // left out is passed on empty, which keeps the project's own.
      return sheets::set_project_location(connection, now ? &*now : nullptr, found.lonlat_points().front(), altitude);
    } catch (const archicad::ArchicadError& error) {
      printer().error(std::string{"  the project location was not set: "} + error.what());
      throw ExitRequest{EXIT_STEP_FAILED};
    }
  }();
  printer().line("  set: " + written.describe());
  printer().warning("  Save the project, or Archicad forgets it.");
}

}  // namespace

Command locate_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
