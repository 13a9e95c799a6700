/*
 * Pins down the list of data publishers and the texts derived from it: credits, licences, notes
 * and host names. The list is built from service settings, and named and needing_a_key pick from
 * it while credit_line joins the credits of whatever was picked. Its order carries through to the
 * credit line, so the tests check positions as well as contents.
 */
#include "site/sources.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quembra::site {
namespace {

const std::string MARK = "\xC2\xA9 ";
const std::string SPATIAL_CREDIT =
    MARK + "State of New South Wales (Spatial Services, a business unit of the Department of Customer Service NSW)";

// Picks from the list under default settings, so the result follows the list's order and not that
// of the slugs passed in.
std::vector<Source> of(std::vector<std::string> slugs) { return named(slugs, sources(ServiceSettings{})); }

TEST(Sources, SevenPublishersInCreditOrderEachWithItsTerms) {
  const auto list = sources(ServiceSettings{});
  std::vector<std::string> slugs;
  for (const Source& s : list) {
    slugs.push_back(s.slug());
    EXPECT_FALSE(s.terms().empty()) << s.slug();
    EXPECT_FALSE(s.provides().empty()) << s.slug();
  }
  EXPECT_EQ(slugs, (std::vector<std::string>{SPATIAL, EPLANNING, IMAGERY, CITY_OF_SYDNEY, OSM, VALHALLA, TFNSW}));
  EXPECT_EQ(list[0].credit(), SPATIAL_CREDIT);
  EXPECT_EQ(list[2].credit(), SPATIAL_CREDIT);
  EXPECT_EQ(list[4].credit(), MARK + "OpenStreetMap contributors");
  EXPECT_EQ(list[5].credit(), "Walking catchments: Valhalla (FOSSGIS e.V.)");
  // Each record keeps its licence and what it answers for apart.
  EXPECT_EQ(list[0].licence(), "Creative Commons Attribution 4.0 (CC BY 4.0)");
  EXPECT_EQ(list[4].licence(), "Open Data Commons Open Database Licence 1.0 (ODbL)");
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(list[6].provides().rfind("Bus stops, from the authoritative register", 0), 0u);
  EXPECT_EQ(list[0].note(), "");
  EXPECT_EQ(list[6].note(),
            "The one source here that needs a key. It is free, from opendata.transport.nsw.gov.au, and is read out of "
            "the environment -- it is never written into a project or a run folder.");
}

TEST(Sources, CreditLines) {
  const auto all = sources(ServiceSettings{});
  // Seven sources give six credits, since the cadastre and the imagery share one.
  EXPECT_EQ(credit_line(all), "Site and context data: " + SPATIAL_CREDIT + "; " + MARK +
                                  "State of New South Wales and Department of Planning, Housing and Infrastructure; " +
                                  MARK + "City of Sydney, CC BY 4.0; " + MARK + "OpenStreetMap contributors; " +
                                  "Walking catchments: Valhalla (FOSSGIS e.V.); " + MARK + "Transport for NSW.");
  // With no sources the heading is left out as well, not printed on its own.
  EXPECT_EQ(credit_line(std::vector<Source>{}), "");
  // Asked for with Valhalla first, yet the credit of the spatial body leads, as it does in the
  // list.
  EXPECT_EQ(credit_line(of({VALHALLA, SPATIAL})),
            "Site and context data: " + SPATIAL_CREDIT + "; Walking catchments: Valhalla (FOSSGIS e.V.).");
  // One body publishes the cadastre and the imagery: its credit stands once.
  EXPECT_EQ(credit_line(of({IMAGERY, SPATIAL})), "Site and context data: " + SPATIAL_CREDIT + ".");
}

TEST(Sources, NamedKeepsTheListsOrderAndSkipsUnknownSlugs) {
  // A slug that is no longer in the list is passed over without an error, so the other two are
  // still found.
  const auto found = of({OSM, SPATIAL, "retired-register"});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].slug(), SPATIAL);
  EXPECT_EQ(found[1].slug(), OSM);
  EXPECT_TRUE(of({}).empty());
}

TEST(Sources, OnlyTheTripPlannerNeedsAKey) {
  const auto keyed = needing_a_key(sources(ServiceSettings{}));
  ASSERT_EQ(keyed.size(), 1u);
  EXPECT_EQ(keyed[0].slug(), TFNSW);
  EXPECT_EQ(keyed[0].key_var(), "TFNSW_API_KEY");
}

TEST(Sources, ValhallaIsNamedAfterTheConfiguredHost) {
  // The login, password and port in the configured address must not reach the displayed name.
  const auto list = sources(
      ServiceSettings::from_variables({{"ORVANT_VALHALLA", "http://user:pw@routing.office.example:8002/"}}));
  EXPECT_EQ(list[5].name(), "Valhalla routing (routing.office.example)");
  EXPECT_EQ(sources(ServiceSettings{})[5].name(), "Valhalla routing (valhalla1.openstreetmap.de)");
}

TEST(Sources, HostOfAnAddress) {
  // A login before the @, the port, the path and the query are cut off. An IPv6 address loses its
  // brackets, the scheme is matched in any case, and the host keeps its own capitals.
  const std::pair<const char*, const char*> cases[] = {
      {"https://valhalla1.openstreetmap.de", "valhalla1.openstreetmap.de"},
      {"http://127.0.0.1:8002", "127.0.0.1"},
      {"http://[::1]:8002/route", "::1"},
      {"HTTPS://Host.Example/path?q=1", "Host.Example"},
      {"http://login:secret@h:1", "h"},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(host_of(address), host) << address;
}

}  // namespace
}  // namespace quembra::site
