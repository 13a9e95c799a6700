/*
 * Resolves the service addresses once, from a lookup function that may read the process
 * environment or a plain map. Each value is trimmed, checked and stripped of trailing slashes
 * before it replaces a built-in default; the first unusable one throws, so no half-read record is
 * returned. The accessors then build full endpoints by appending fixed paths to the stored hosts.
 */
#include "site/http/service_settings.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "core/text.hpp"

namespace quembra::site {
namespace {

bool is_web_address(std::string_view value) {
  const auto starts = [&](std::string_view scheme) {
    return value.size() > scheme.size() && core::ascii_iequal(value.substr(0, scheme.size()), scheme);
  };
  return starts("http://") || starts("https://");
}

// The variable and example serve the error message alone; the result is the value without its
// trailing slashes.
std::string checked(const char* variable, const std::string& value, const std::string& example) {
  if (!is_web_address(value))
    throw ServiceSettingError(fmt::format(
        "{} is {}, which is not an http:// or https:// address. Set it to the service's address, such as {}, "
        "or unset it to use the public service.",
        variable, core::quoted(value), core::quoted(example)));
  std::string address = value;
  while (address.size() > 1 && address.back() == '/') address.pop_back();
  return address;
}

// The variable's value trimmed, or empty when it is unset or blank.
std::string value_of(const EnvironmentLookup& lookup, const char* variable) {
  // Building a std::string from a null pointer is undefined, so an unset variable is handled
  // before trimming.
  const char* raw = lookup(variable);
  return raw == nullptr ? std::string{} : core::trimmed(raw);
}

// The member still holds its default here, so it doubles as the example in the error message. A
// blank value leaves it untouched.
void read_host(const EnvironmentLookup& lookup, const char* variable, std::string& member) {
  const std::string value = value_of(lookup, variable);
  if (!value.empty()) member = checked(variable, value, member);
}

}  // namespace

ServiceSettings ServiceSettings::from_environment(const EnvironmentLookup& lookup) {
  ServiceSettings settings;
  read_host(lookup, "ORVANT_NSW_SPATIAL", settings.nsw_spatial_);
  read_host(lookup, "ORVANT_NSW_PLANNING", settings.nsw_planning_);
  read_host(lookup, "ORVANT_NSW_IMAGERY", settings.nsw_imagery_);
  read_host(lookup, "ORVANT_COUNCIL_SYDNEY", settings.council_sydney_);
  read_host(lookup, "ORVANT_TFNSW_API", settings.tfnsw_api_);
  read_host(lookup, "ORVANT_VALHALLA", settings.valhalla_);
  read_host(lookup, "ORVANT_SITE_CONTACT", settings.contact_);

  // Extraction splits on whitespace, so mirrors are separated by spaces or newlines; a comma would
  // stay part of an address.
  std::istringstream mirrors(value_of(lookup, "ORVANT_OVERPASS_MIRRORS"));
  std::vector<std::string> listed;
  // The defaults stay in place until the whole list has passed, so front() is still a built-in
  // mirror when an error needs an example.
  for (std::string mirror; mirrors >> mirror;)
    listed.push_back(checked("ORVANT_OVERPASS_MIRRORS", mirror, settings.overpass_mirrors_.front()));
  // A given list replaces the built-in mirrors instead of adding to them, and a blank variable
  // keeps them.
  if (!listed.empty()) settings.overpass_mirrors_ = std::move(listed);

  const std::string local = value_of(lookup, "OVERPASS_LOCAL");
  // The local address has no default to show as an example, so a literal one is passed.
  if (!local.empty()) settings.overpass_local_ = checked("OVERPASS_LOCAL", local, "http://localhost/api/interpreter");
  return settings;
}

ServiceSettings ServiceSettings::from_environment() {
  return from_environment([](const char* name) -> const char* { return std::getenv(name); });
}

ServiceSettings ServiceSettings::from_variables(const std::map<std::string, std::string>& variables) {
  // The returned pointer refers to text inside the map, which outlives the lookup because the
  // record is built before this function returns.
  return from_environment([&](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

std::string ServiceSettings::portal() const { return nsw_spatial_ + "/server/rest/services"; }

std::string ServiceSettings::epi() const {
  return nsw_planning_ + "/arcgis/rest/services/Planning/EPI_Primary_Planning_Layers/MapServer";
}

std::string ServiceSettings::export_endpoint() const {
  return nsw_imagery_ + "/arcgis/rest/services/public/NSW_Imagery/MapServer/export";
}

std::string ServiceSettings::coord_api() const { return tfnsw_api_ + "/v1/tp/coord"; }

std::string ServiceSettings::valhalla() const { return valhalla_ + "/isochrone"; }

// The local interpreter goes first so that it is tried before the mirrors. The result has at least
// one entry, since the mirror list is replaced only by a non-empty one.
std::vector<std::string> ServiceSettings::overpass_endpoints() const {
  std::vector<std::string> endpoints;
  if (!overpass_local_.empty()) endpoints.push_back(overpass_local_);
  endpoints.insert(endpoints.end(), overpass_mirrors_.begin(), overpass_mirrors_.end());
  return endpoints;
}

std::string ServiceSettings::user_agent() const { return "Quembra site analysis (+" + contact_ + ")"; }

// The views refer to string literals, so they stay valid after the record is gone. An unknown slug
// gives an empty view, not an error.
std::string_view ServiceSettings::terms(std::string_view slug) const {
  static constexpr std::pair<std::string_view, std::string_view> links[] = {
      {"nsw-spatial", "https://www.spatial.nsw.gov.au/copyright_and_disclaimer"},
      {"nsw-eplanning", "https://www.planningportal.nsw.gov.au/copyright-and-disclaimer"},
      {"nsw-imagery", "https://www.spatial.nsw.gov.au/copyright_and_disclaimer"},
      {"cityofsydney", "https://data.cityofsydney.nsw.gov.au/pages/licence"},
      {"openstreetmap", "https://www.openstreetmap.org/copyright"},
      {"valhalla", "https://github.com/valhalla/valhalla/blob/master/COPYING"},
      {"tfnsw", "https://opendata.transport.nsw.gov.au/data-licence"},
  };
  for (const auto& [name, link] : links)
    if (name == slug) return link;
  return {};
}

// With a local interpreter L and mirrors A and B, the overpass part reads "L then A B"; without L
// it reads "A B".
std::string ServiceSettings::describe() const {
  return fmt::format(
      "services: spatial {}, planning {}, imagery {}, council {}, transport {}, valhalla {}, overpass {}{}, contact {}",
      nsw_spatial_, nsw_planning_, nsw_imagery_, council_sydney_, tfnsw_api_, valhalla_,
      overpass_local_.empty() ? "" : overpass_local_ + " then ", core::join(overpass_mirrors_, " "), contact_);
}

}  // namespace quembra::site
