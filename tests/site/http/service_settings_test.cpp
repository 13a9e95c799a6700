/*
 * Checks how service addresses are formed from a set of variables: blank values fall back to the
 * public defaults, given values are trimmed, checked and joined to fixed service paths, and bad
 * ones are refused. The variables are passed in as a map, so the tests neither read nor change the
 * process environment.
 */
#include "site/http/service_settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quembra::site {
namespace {

TEST(ServiceSettings, UnsetOrBlankKeepsThePublicAddresses) {
  const ServiceSettings defaults;
  // Spaces and tabs alone count as unset. Were they taken as values, a variable left blank would
  // yield an unusable address in place of the default.
  const ServiceSettings blank = ServiceSettings::from_variables(
      {{"ORVANT_VALHALLA", "  "}, {"ORVANT_OVERPASS_MIRRORS", "\t"}, {"OVERPASS_LOCAL", "   "}});
  EXPECT_EQ(blank.describe(), defaults.describe());
  EXPECT_EQ(blank.overpass_mirrors().size(), 6u);
  // Without a server of one's own, the endpoints to ask are just the mirrors.
  EXPECT_EQ(blank.overpass_endpoints(), blank.overpass_mirrors());
  EXPECT_THAT(defaults.user_agent(), ::testing::MatchesRegex(R"(Quembra site analysis \(\+https://.+\))"));
}

TEST(ServiceSettings, VariablesReplaceHostsAndThePathsAreAppended) {
  // Outer spaces and a trailing slash are removed before the path is added, so "/spatial/ " does
  // not lead to a double slash. The scheme is matched without regard to case but kept as written,
  // and the mirror list is split at white space, line breaks included.
  const ServiceSettings s = ServiceSettings::from_variables({
      {"ORVANT_NSW_SPATIAL", " http://127.0.0.1:9/spatial/ "},
      {"ORVANT_NSW_PLANNING", "http://p"},
      {"ORVANT_NSW_IMAGERY", "http://i"},
      {"ORVANT_TFNSW_API", "HTTPS://t"},
      {"ORVANT_VALHALLA", "http://v"},
      {"ORVANT_SITE_CONTACT", "https://office.example/contact"},
      {"ORVANT_OVERPASS_MIRRORS", " http://a/api/interpreter\n http://b/api/interpreter "},
      {"OVERPASS_LOCAL", " http://own/api/interpreter "},
  });
  EXPECT_EQ(s.portal(), "http://127.0.0.1:9/spatial/server/rest/services");
  EXPECT_EQ(s.epi(), "http://p/arcgis/rest/services/Planning/EPI_Primary_Planning_Layers/MapServer");
  EXPECT_EQ(s.export_endpoint(), "http://i/arcgis/rest/services/public/NSW_Imagery/MapServer/export");
  EXPECT_EQ(s.coord_api(), "HTTPS://t/v1/tp/coord");
  EXPECT_EQ(s.valhalla(), "http://v/isochrone");
  EXPECT_EQ(s.user_agent(), "Quembra site analysis (+https://office.example/contact)");
  // The local server comes first, ahead of the mirrors, which keep their given order.
  EXPECT_EQ(s.overpass_endpoints(), (std::vector<std::string>{"http://own/api/interpreter", "http://a/api/interpreter",
                                                              "http://b/api/interpreter"}));
}

TEST(ServiceSettings, AddressThatIsNotHttpIsRefusedNamingVariableAndValue) {
  const struct {
    const char* variable;
    const char* value;
    const char* named;
  } cases[] = {
      {"ORVANT_VALHALLA", "ftp://x", "ORVANT_VALHALLA is 'ftp://x', which is not an http:// or https:// address."},
      {"ORVANT_NSW_SPATIAL", "portal.spatial.nsw.gov.au", "ORVANT_NSW_SPATIAL is 'portal.spatial.nsw.gov.au'"},
      {"ORVANT_OVERPASS_MIRRORS", "http://a/api/interpreter file:///etc", "ORVANT_OVERPASS_MIRRORS is 'file:///etc'"},
      {"ORVANT_COUNCIL_SYDNEY", "http://", "ORVANT_COUNCIL_SYDNEY is 'http://'"},
  };
  for (const auto& c : cases) {
    try {
      ServiceSettings::from_variables({{c.variable, c.value}});
      // Runs only if no error was thrown. Without it, an accepted bad address would pass the test
      // silently, as the checks stand in the handler.
      ADD_FAILURE() << c.variable << " accepted " << c.value;
    } catch (const ServiceSettingError& error) {
      EXPECT_THAT(error.what(), ::testing::StartsWith(c.named));
      EXPECT_THAT(error.what(), ::testing::HasSubstr("unset it"));
    }
  }
}

}  // namespace
}  // namespace quembra::site
