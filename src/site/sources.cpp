/*
 * Holds the list of data publishers, with licence, terms, credit and notes, and answers questions
 * about it. sources builds the list from a given ServiceSettings, while SOURCES builds it once
 * from the environment and shares it for the rest of the process. named, credit_line and
 * needing_a_key work on any span of publishers, and their shorter overloads use the shared list.
 * Results keep the order of the list, and the selecting functions return copies. host_of reduces a
 * configured address to the host shown in a publisher's name.
 */
#include "site/sources.hpp"

#include <algorithm>
#include <mutex>
#include <optional>

namespace quembra::site {
namespace {

constexpr const char* CC_BY = "Creative Commons Attribution 4.0 (CC BY 4.0)";
// A credit that opens with the copyright mark: U+00A9 and a space.
std::string marked(std::string_view text) { return "\xC2\xA9 " + std::string{text}; }

// Used by both the Spatial Services and the imagery entries; because the text is identical,
// credit_line prints it once. It is built during static initialisation, so sources must not be
// called from another file's static initialiser, which may run earlier.
const std::string SPATIAL_CREDIT = marked(
    "State of New South Wales (Spatial Services, a business unit of the Department of Customer Service NSW)");

}  // namespace

// All nine arguments are strings, so the compiler can't catch two that are swapped. The licence
// comes before what the source provides, although the members are listed the other way round.
// Arguments are taken by value and moved in.
Source::Source(std::string slug, std::string name, std::string publisher, std::string licence, std::string provides,
               std::string terms, std::string credit, std::string note, std::string key_var)
    : slug_(std::move(slug)),
      name_(std::move(name)),
      publisher_(std::move(publisher)),
      provides_(std::move(provides)),
      licence_(std::move(licence)),
      terms_(std::move(terms)),
      credit_(std::move(credit)),
      note_(std::move(note)),
      key_var_(std::move(key_var)) {}

// Calls with equal settings give equal lists. The order of the entries matters: it decides the
// order of the credits in credit_line and of the results of named and needing_a_key.
std::vector<Source> sources(const ServiceSettings& settings) {
  // Looks the terms up by slug, so every slug used below needs its entry in the settings.
  const auto terms = [&](const char* slug) { return std::string{settings.terms(slug)}; };
  std::vector<Source> list;
  list.emplace_back(SPATIAL, "NSW Spatial Services (Spatial Collaboration Portal)",
                    "Spatial Services, NSW Department of Customer Service", CC_BY,
                    "The address register the site is found in, the lot boundaries and their dimensions, the rail "
                    "corridor, roads and railways, parks, schools, hospitals and named complexes, train stations, the "
                    "2 m contours the levels and the terrain are taken from wherever no council publishes finer ones, "
                    "the council boundaries that say where one does, and the neighbours' address points.",
                    terms(SPATIAL), SPATIAL_CREDIT);
  list.emplace_back(EPLANNING, "NSW ePlanning (EPI Primary Planning Layers)",
                    "NSW Department of Planning, Housing and Infrastructure", CC_BY,
                    "The planning controls: land use zone, height of building, floor space ratio, minimum lot size and "
                    "heritage items -- at the site for the Summary of Controls, and across the neighbourhood for the "
                    "height the future context raises each neighbour to.",
                    terms(EPLANNING),
                    marked("State of New South Wales and Department of Planning, Housing and Infrastructure"),
                    "The register is the mapped control, not the instrument. The LEP and the council's DCP are what a "
                    "consent is read against, and the DCP is not open data at all -- which is why the future context "
                    "is raised to the LEP's height control and not to a DCP's.");
  list.emplace_back(IMAGERY, "NSW SIX Maps imagery", "Spatial Services, NSW Department of Customer Service", CC_BY,
                    "The aerial orthophoto, saved beside the run as JPEG tiles with world files on the MGA grid when "
                    "the aerial is asked for.",
                    terms(IMAGERY), SPATIAL_CREDIT,
                    "An aerial placed on a sheet is the one layer a reader takes for a photograph of today. It is not: "
                    "the imagery is flown on a cycle and the capture date is the service's, not the run's.");
  // The same slug is written as the source of each tree council_trees reads from this inventory,
  // so named can lead from a tree back to its publisher.
  list.emplace_back(
      CITY_OF_SYDNEY, "City of Sydney Data Hub (terrain contours, trees)", "Council of the City of Sydney", CC_BY,
      "Inside the City of Sydney's own area, two registers no statewide layer matches: the 1 m contours from its 2020 "
      "aerial survey, which the Site Analysis sheet draws and the context model's terrain is made from in place of the "
      "state's 2 m ones, and its tree inventory -- every street and park tree where it stands, with its height, canopy "
      "spread, trunk diameter and species -- which the site sheet draws to the size of its canopy.",
      terms(CITY_OF_SYDNEY), marked("City of Sydney, CC BY 4.0"),
      "A council's register stops at the council's boundary. A sheet that reaches past it takes the state's contours "
      "instead, and the trees past it come from OpenStreetMap; the model takes the council's contours inside the "
      "boundary and the state's outside. The contours are the ground as the 2020 survey found it, interpolated under "
      "buildings, and a canopy is the spread the council recorded north to south: records, not a survey of the site.");
  // This slug is also the default source of a Tree, which covers the nominal trees placed along
  // rows.
  list.emplace_back(
      OSM, "OpenStreetMap, through the public Overpass mirrors", "OpenStreetMap contributors",
      "Open Data Commons Open Database Licence 1.0 (ODbL)",
      "What no government register carries at this scale: street trees where no council publishes its own (drawn at a "
      "nominal size unless a mapper recorded one), hydrants, poles and lamps, driveways and kerbside parking, one-way "
      "streets, bus stops and routes, utilities, and the building footprints the context model stands its neighbours "
      "on.",
      terms(OSM), marked("OpenStreetMap contributors"),
      "ODbL is share-alike. A drawing made from it is a produced work and needs the credit above and nothing more; "
      "publishing the fetched data itself, or a database derived from it, is the other half of the licence and should "
      "be read before it is done. The Overpass mirrors are volunteer infrastructure under a fair-use policy -- which "
      "is why answers are cached for a month rather than re-asked.");
  // The host in the name follows the configured server, while publisher, licence and credit are
  // fixed text. The 5 and 10 minutes repeat the default of isochrones, so a change to one calls
  // for a change to the other.
  list.emplace_back(VALHALLA, "Valhalla routing (" + host_of(settings.valhalla_server()) + ")",
                    "FOSSGIS e.V., on OpenStreetMap data",
                    "Routing engine: MIT. Underlying data: ODbL, as OpenStreetMap above.",
                    "The 5 and 10 minute walking catchments on the Context Analysis sheet.", terms(VALHALLA),
                    "Walking catchments: Valhalla (FOSSGIS e.V.)",
                    "A public demo server run on somebody else's goodwill, under the same fair-use expectation as the "
                    "OSRM and Nominatim demos. One request per run, and a catchment that does not come back costs the "
                    "sheet its catchment and nothing else.");
  // The only entry with a last argument, the name of the variable that holds its key, and so the
  // only one needing_a_key picks from this list. The name must stay equal to TFNSW_KEY_VARIABLE,
  // which is what tfnsw_key looks up.
  list.emplace_back(TFNSW, "Transport for NSW Open Data Hub", "Transport for NSW", CC_BY,
                    "Bus stops, from the authoritative register rather than from OpenStreetMap. Without a key the OSM "
                    "stops that came with the route query stand in, and the sheet says so.",
                    terms(TFNSW), marked("Transport for NSW"),
                    "The one source here that needs a key. It is free, from " +
                        std::string{settings.tfnsw_portal_host()} +
                        ", and is read out of the environment -- it is never written into a project or a run folder.",
                    "TFNSW_API_KEY");
  return list;
}

// The environment is read on the first successful call only; later changes to it have no effect on
// the list.
const std::vector<Source>& SOURCES() {
  // Built under a lock rather than as a static's initializer, so a bad setting
  // throws to each caller instead of leaving a half-made list.
  static std::mutex mutex;
  // Stays empty until sources has returned a whole list. If reading the settings throws, nothing
  // is stored and the next call tries again.
  static std::optional<std::vector<Source>> list;
  // Held over both the test and the build, so two threads making the first call can't both fill
  // the list.
  const std::lock_guard lock(mutex);
  if (!list) list = sources(ServiceSettings::from_environment());
  // The reference stays good after the lock is released, because a filled list is never assigned
  // again.
  return *list;
}

// Walks the publishers, not the slugs, so the result has the publishers' order whatever order was
// asked for. A slug given twice yields one entry for its publisher, and an unknown slug is passed
// over without an error.
std::vector<Source> named(std::span<const std::string> slugs, std::span<const Source> publishers) {
  std::vector<Source> found;
  for (const Source& source : publishers)
    if (std::find(slugs.begin(), slugs.end(), source.slug()) != slugs.end()) found.push_back(source);
  return found;
}

std::vector<Source> named(std::span<const std::string> slugs) { return named(slugs, SOURCES()); }

std::string credit_line(std::span<const Source> publishers) {
  std::vector<std::string> credits;
  // Credits are compared as whole texts and the first occurrence sets the place. Spatial Services,
  // imagery and OpenStreetMap together give two credits, not three.
  for (const Source& source : publishers)
    if (std::find(credits.begin(), credits.end(), source.credit()) == credits.end()) credits.push_back(source.credit());
  // Without this, an empty list would yield the opening words and a full stop with no credit
  // between them.
  if (credits.empty()) return {};
  std::string line = "Site and context data: ";
  // The separator goes before each credit but the first, so credits A and B read "Site and context
  // data: A; B."
  for (std::size_t i = 0; i < credits.size(); ++i) line += (i == 0 ? "" : "; ") + credits[i];
  return line + ".";
}

std::string credit_line() { return credit_line(SOURCES()); }

std::vector<Source> needing_a_key(std::span<const Source> publishers) {
  std::vector<Source> found;
  std::copy_if(publishers.begin(), publishers.end(), std::back_inserter(found),
               [](const Source& source) { return !source.key_var().empty(); });
  return found;
}

std::vector<Source> needing_a_key() { return needing_a_key(SOURCES()); }

std::string host_of(std::string_view address) {
  if (const auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  // Has to come before the search for '@', or one in the path or query would be taken for the end
  // of a login.
  address = address.substr(0, address.find_first_of("/?#"));
  // Has to come before the cut at the colon, since a login may hold one: "u:p@h" would otherwise
  // give "u".
  if (const auto login = address.rfind('@'); login != std::string_view::npos) address.remove_prefix(login + 1);
  // A bracketed IPv6 host has colons of its own, so it ends at the bracket instead: in "[::1]:80"
  // the bracket is at 4, and three characters from 1 give "::1".
  if (address.starts_with('[')) return std::string{address.substr(1, address.find(']') - 1)};
  return std::string{address.substr(0, address.find(':'))};
}

}  // namespace quembra::site
