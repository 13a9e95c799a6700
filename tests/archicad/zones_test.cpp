// Zones, layer names, storeys and the IFC id join, read from the stand-in.
#include <gtest/gtest.h>

#include <cstdio>

#include "archicad/ifc_ids.hpp"
#include "archicad/zones.hpp"
#include "project_fixture.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadError;
using archicad::ArchicadZone;

// Writes n in hex in the first group and in decimal in the last, so 301 gives
// 7A0C012D-0000-4000-8000-000000000301. Both fields are zero-padded, so for the numbers used here
// the text order of the GUIDs is the order of n. A GUID has 36 characters, which leaves room in
// the buffer for the closing null.
std::string guid_n(int n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "7A0C%04X-0000-4000-8000-%012d", n, n);
  return buffer;
}

class Zones : public ProjectFixture {
 protected:
  // Adds a Zone with the details the reader asks for. The default layer, 4, is the index the batch
  // test expects back.
  void add_zone(const std::string& guid, const std::string& name, const std::string& number, const Json& outline,
                int layer = 4) {
    add_element("Zone", guid, {{"layer", layer}, {"details", zone_details(name, number, outline)}});
  }
};

TEST_F(Zones, ReadInBatchesOf300AndSortedByNumberNameAndGuid) {
  drop_elements("Zone");
  // Zones go in from 301 down to 1, so the order of adding is the reverse of the order by GUID and
  // a reader that did not sort would fail below. Odd n get number B and even n get A.
  for (int i = 301; i >= 1; --i) add_zone(guid_n(i), "Unit", i % 2 ? "B" : "A", closed_square(0, 0, 5));
  auto& connection = connect();
  const auto all = archicad::zones(connection);
  ASSERT_EQ(all.size(), 301u);
  // One zone more than a full batch forces a second request, which carries the single zone left
  // over.
  const auto details = requests("GetDetailsOfElements");
  ASSERT_EQ(details.size(), 2u);
  const auto batch_size = [](const Json& r) { return r["parameters"]["addOnCommandParameters"]["elements"].size(); };
  EXPECT_EQ(batch_size(details[0]), 300u);
  EXPECT_EQ(batch_size(details[1]), 1u);
  EXPECT_EQ(all.front().number(), "A");
  // The names are all equal, so within a number the GUID decides: 2 is the lowest even n and leads
  // the A group, and 301 is the highest odd n and ends the B group.
  EXPECT_EQ(all.front().guid(), guid_n(2));
  EXPECT_EQ(all.back().guid(), guid_n(301));
  EXPECT_EQ(all.front().outline().size(), 4u) << "the closing repeat is dropped";
  EXPECT_EQ(all.front().layer_index(), 4);
  EXPECT_EQ(all.front().storey_index(), 0);
  EXPECT_EQ(all.front().category_guid(), "5A1E0003-0000-4000-8000-000000000001");
}

TEST_F(Zones, ADetailsAnswerOneRowShortRaises) {
  drop_elements("Zone");
  // Exactly 300 zones fill one batch, so the one dropped row shows up as 299 against 300 in the
  // message.
  for (int i = 1; i <= 300; ++i) add_zone(guid_n(i), "Unit", "1", closed_square(0, 0, 5));
  auto& connection = connect();
  faults({{"dropRow", {{"command", "GetDetailsOfElements"}}}});
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::zones(connection); }),
            "GetDetailsOfElements returned 299 rows for 300 zones; the lists must be parallel.");
}

TEST_F(Zones, NoZonesReadAsNone) {
  drop_elements("Zone");
  auto& connection = connect();
  EXPECT_TRUE(archicad::zones(connection).empty());
  // With no zones there is nothing to ask about, so the details command must not be sent at all.
  EXPECT_TRUE(requests("GetDetailsOfElements").empty());
}

TEST(ZoneAnswers, OutlinesErrorRowsAndMalformedLists) {
  const std::string a = "1E453521-0000-4000-8000-000000000001", b = "7A0C3B11-0000-4000-8000-000000000002";
  // Builds a connection that gives these two canned answers, keyed by command name, so a case can
  // hand over lists that a well-formed project would not produce.
  auto make = [&](const Json& elements, const Json& rows) {
    return archicad::ArchicadConnection(keyed(
        {{"GetElementsByType", {{"elements", elements}}}, {"GetDetailsOfElements", {{"detailsOfElements", rows}}}}));
  };
  const Json two = Json::array({{{"elementId", {{"guid", a}}}}, {{"elementId", {{"guid", b}}}}});
  {
    // The third point repeats the first. Dropping it leaves two corners, which enclose no area, so
    // the outline is expected to come back empty.
    const Json two_corners = Json::array({{{"x", 0}, {"y", 0}}, {{"x", 1}, {"y", 0}}, {{"x", 0}, {"y", 0}}});
    const Json first = {{"details", {{"name", "X"}, {"polygonOutline", two_corners}}}};
    // An error row takes the place of the details of b and keeps the rows in step with the
    // elements. If it were skipped while pairing, later rows would be matched to the wrong GUIDs.
    const Json failed = {{"error", {{"code", 1}, {"message", "gone"}}}};
    auto connection = make(two, Json::array({first, failed}));
    const auto zones = archicad::zones(connection);
    ASSERT_EQ(zones.size(), 2u);
    // GUID a sorts before b and was also listed first, so b can lead only because its empty name
    // sorts before X.
    EXPECT_EQ(zones[0].guid(), b) << "empty number and name sort first";
    EXPECT_EQ(zones[0].label(), b) << "an error row is kept with its GUID alone";
    EXPECT_FALSE(zones[0].layer_index());
    EXPECT_EQ(zones[1].name(), "X");
    EXPECT_TRUE(zones[1].outline().empty()) << "two corners after the repeat is dropped";
  }
  {
    // The element has an id but no guid. The message quotes it with single quotes, and the next
    // case shows a JSON null printed as None.
    auto connection = make(Json::array({{{"elementId", {{"id", 3}}}}}), Json::array());
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::zones(connection); }),
              "GetElementsByType returned a malformed element: {'elementId': {'id': 3}}");
  }
  {
    auto connection = make(nullptr, Json::array());
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::zones(connection); }),
              "GetElementsByType returned no element list: {'elements': None}");
  }
  {
    // A missing list of rows has its own wording, apart from a list that is merely too short.
    auto connection = make(two, nullptr);
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::zones(connection); }),
              "GetDetailsOfElements returned no rows for 2 zones; the lists must be parallel.");
  }
}

TEST(ZoneLabels, OnlyCollidingTextsAreTagged) {
  const std::string a = "1E453521-0000-4000-8000-000000000001", b = "7A0C3B11-0000-4000-8000-000000000002",
                    c = "00000003-0000-4000-8000-000000000003";
  // The tag is the first eight characters of the GUID. It is added only where two texts collide,
  // so SHOP stays bare.
  const auto shown = archicad::disambiguated({{a, "RESI"}, {b, "RESI"}, {c, "SHOP"}});
  EXPECT_EQ(shown.at(a), "RESI [1E453521]");
  EXPECT_EQ(shown.at(b), "RESI [7A0C3B11]");
  EXPECT_EQ(shown.at(c), "SHOP");
  // A label is the trimmed number and name joined by a blank, and it falls back to the GUID when
  // both are empty.
  EXPECT_EQ(ArchicadZone(a, " Living ", "").label(), "Living");
  EXPECT_EQ(ArchicadZone(a, "Living", "A101").label(), "A101 Living");
  EXPECT_EQ(ArchicadZone(a, "", "").label(), a);
}

TEST_F(Zones, LayerNamesCategoriesAndStoreys) {
  Json zero = fixture_["layers"][0];  // index 0 is a real layer
  // Index 0 must not be taken for a missing layer, which a plain truth test on the index would do.
  zero["index"] = 0;
  zero["guid"] = "5A1E0001-0000-4000-8000-000000000000";
  zero["name"] = "Layer Zero";
  fixture_["layers"].push_back(zero);
  // The double blank and the blank at the end test two things: the lookup ignores case and extra
  // blanks, while the error message trims the end but keeps the inner double blank.
  fixture_["stories"][2]["name"] = "Lift  Overrun ";
  // The GUID is stored in lower case and looked up in upper case below, so the category map must
  // normalise its keys.
  fixture_["zoneCategories"][0]["guid"] = "5a1e0003-0000-4000-8000-00000000000a";
  auto& connection = connect();
  const auto names = archicad::layer_names(connection);
  EXPECT_EQ(names.at(0), "Layer Zero");
  // Layer names keep their blank at the end here; trimming is left to the matching.
  EXPECT_EQ(names.at(8), "Notes ");
  const ArchicadZone on_zero("g", "", "", std::nullopt, {}, 0, 0, 0);
  EXPECT_EQ(archicad::layer_of(on_zero, names), "Layer Zero");
  // A zone without a layer and an index that is not in the map get different texts, so the two
  // cases can be told apart.
  EXPECT_EQ(archicad::layer_of(ArchicadZone("g"), names), "(no layer reported)");
  EXPECT_EQ(archicad::layer_of(42, names), "(unknown layer)");
  EXPECT_EQ(archicad::zone_categories(connection).at("5A1E0003-0000-4000-8000-00000000000A"), "Apartment");
  EXPECT_DOUBLE_EQ(archicad::storey_level(connection, "LIFT OVERRUN"),
                   2 * fixture_["stories"][1]["level"].get<double>());
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::storey_level(connection, "Roof"); }),
            "No storey called 'Roof'. The project has: Level 1, Level 2, Lift  Overrun");
}

TEST(LayerMatches, TrimsAndFoldsButKeepsInnerBlanks) {
  struct Case {
    const char* name;
    const char* wanted;
    bool matches;
  };
  // The name is tried against a list whose first entry never fits, so a match must come from the
  // second. Inner blanks count here, unlike in the storey lookup. Straße needs full case folding,
  // where ß becomes ss; lowering one character at a time would miss it.
  for (const Case& c : std::vector<Case>{{"06 | Zone.A ", "06 | zone.a", true},
                                         {"06 | Zone.A", "  06 | ZONE.A", true},
                                         {"06 |  Zone.A", "06 | Zone.A", false},
                                         {"Straße", "STRASSE", true},
                                         {"A-Zones", "A-Walls", false}}) {
    EXPECT_EQ(archicad::layer_matches(c.name, {"other", c.wanted}), c.matches) << c.name << " / " << c.wanted;
  }
}

TEST_F(Zones, IfcIdsJoinBothWays) {
  auto& connection = connect();
  // An IFC id in its compressed form has 22 characters. The second id has 21, so it cannot be
  // turned into a plain GUID.
  const std::string zone_id = "2QuembraExample000000F", short_id = "2QuembraExample00000F";
  const std::vector<std::string> ids = {zone_id, short_id, "1234567890123456789012"};
  const auto found = archicad::elements_by_ifc_ids(connection, ids);
  EXPECT_EQ(found.at(zone_id), std::vector<std::string>{ZONE_A101});
  // An id without a hit still has an entry, an empty list, so callers can use at() for whatever
  // they asked.
  EXPECT_TRUE(found.at(short_id).empty());
  EXPECT_TRUE(found.at(ids[2]).empty());
  const auto asked = requests("GetElementsByIFCIds");
  ASSERT_EQ(asked.size(), 1u) << "every spelling goes in one request";
  const Json spellings = asked[0]["parameters"]["addOnCommandParameters"]["ifcIds"];
  // The two 22-character ids give two spellings each, as given and as a 36-character GUID, and the
  // short one gives one: 2 + 1 + 2 = 5. The short id therefore stands at index 2.
  ASSERT_EQ(spellings.size(), 5u) << spellings.dump();  // the 21-character id only as given
  EXPECT_EQ(spellings[2], short_id);
  EXPECT_EQ(spellings[1].get<std::string>().size(), 36u);
  EXPECT_EQ(archicad::ifc_ids_of_elements(connection, std::vector<std::string>{ZONE_A101}).at(ZONE_A101), zone_id);
  EXPECT_TRUE(archicad::elements_by_ifc_ids(connection, std::vector<std::string>{}).empty());
}

TEST(IfcIdAnswers, APlainGuidHitWinsWhateverTheRowOrder) {
  const std::string id = "2QuembraExample000000F";
  std::string plain;
  {
    // The offered plain spelling, as the request carries it.
    const auto probe = keyed({{"GetElementsByIFCIds", {{"elementsByIFCIds", Json::array()}}}});
    archicad::ArchicadConnection c(probe);
    archicad::elements_by_ifc_ids(c, std::vector<std::string>{id});
    // Index 1 is the second spelling offered for the id. Taking it from the recorded request saves
    // the test from converting the id itself.
    plain = probe->of("GetElementsByIFCIds").at(0)["ifcIds"][1];
  }
  const Json hit = {{"ifcId", plain}, {"elements", Json::array({{{"elementId", {{"guid", "G"}}}}})}};
  const Json miss = {{"ifcId", id}, {"elements", Json::array()}};
  // Both rows answer for the same id, one per spelling. In the order hit then miss, a reader that
  // let the later row overwrite the earlier one would lose the element.
  for (const Json& rows : {Json::array({hit, miss}), Json::array({miss, hit})}) {
    archicad::ArchicadConnection c(keyed({{"GetElementsByIFCIds", {{"elementsByIFCIds", rows}}}}));
    EXPECT_EQ(archicad::elements_by_ifc_ids(c, std::vector<std::string>{id}).at(id), std::vector<std::string>{"G"});
  }
  // An answer without its list must raise; the probe above shows that an empty list is accepted.
  archicad::ArchicadConnection bad(keyed({{"GetElementsByIFCIds", Json::object()}}));
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::elements_by_ifc_ids(bad, std::vector<std::string>{id}); }),
            "GetElementsByIFCIds returned no mapping: {}");
}

}  // namespace
}  // namespace quembra::testing
