// The publishers whose registers the site analysis draws on, with the terms of
// each, and the credit line a drawing carries for the ones it used. The window's
// information box, the sheets and the documentation all read this one list.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/http/service_settings.hpp"

namespace quembra::site {

// Publisher slugs, carried by contours, trees and bundles.
inline constexpr const char* SPATIAL = "nsw-spatial";
inline constexpr const char* EPLANNING = "nsw-eplanning";
inline constexpr const char* IMAGERY = "nsw-imagery";
inline constexpr const char* CITY_OF_SYDNEY = "cityofsydney";
inline constexpr const char* OSM = "openstreetmap";
inline constexpr const char* VALHALLA = "valhalla";
inline constexpr const char* TFNSW = "tfnsw";

class Source {
 public:
  Source(std::string slug, std::string name, std::string publisher, std::string licence, std::string provides,
         std::string terms, std::string credit, std::string note = {}, std::string key_var = {});
  const std::string& slug() const { return slug_; }
  const std::string& name() const { return name_; }
  const std::string& publisher() const { return publisher_; }
  // What the site analysis takes from it.
  const std::string& provides() const { return provides_; }
  const std::string& licence() const { return licence_; }
  // A link to the publisher's own terms, which are the authority.
  const std::string& terms() const { return terms_; }
  // The wording that goes on a drawing.
  const std::string& credit() const { return credit_; }
  const std::string& note() const { return note_; }
  // The environment variable holding a key the source needs, or empty.
  const std::string& key_var() const { return key_var_; }
  friend bool operator==(const Source&, const Source&) = default;

 private:
  std::string slug_;
  std::string name_;
  std::string publisher_;
  std::string provides_;
  std::string licence_;
  std::string terms_;
  std::string credit_;
  std::string note_;
  std::string key_var_;
};

// The seven publishers in credit order, their terms links and the isochrone
// server's host taken from the settings.
std::vector<Source> sources(const ServiceSettings& settings);

// The publishers under the environment's settings, built on first use. Throws
// ServiceSettingError when a service variable holds no usable address.
const std::vector<Source>& SOURCES();

// The publishers the slugs name, in the list's order whatever the slugs' order;
// a slug that names none (an older bundle's) is skipped.
std::vector<Source> named(std::span<const std::string> slugs, std::span<const Source> publishers);
std::vector<Source> named(std::span<const std::string> slugs);

// "Site and context data: " and the distinct credits in the order given, joined
// by "; ", then "."; empty when no publisher is given.
std::string credit_line(std::span<const Source> publishers);
// Of every publisher, as the information box shows it.
std::string credit_line();

// The publishers that need a key.
std::vector<Source> needing_a_key(std::span<const Source> publishers);
std::vector<Source> needing_a_key();

// The host of a web address: no scheme, login, port or path ("[::1]" gives "::1").
std::string host_of(std::string_view address);

}  // namespace quembra::site
