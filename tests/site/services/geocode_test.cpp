/*
 * Drives geocode and suggest from typed text to the register queries they send and the matches,
 * points or refusals they give back. The fixture-based tests go through an Http client to a local
 * server whose request log is read back, so both the answer and the exact where clauses, out
 * fields and caps are checked. The step tests replace the register with a callback, which lets
 * them throw on a chosen query or count the queries. Two outcomes are kept apart throughout: a
 * failed fetch may be absorbed when it only affects a hint or a suggestion, while a stop must
 * reach the caller.
 */
#include "site/services/geocode.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "core/stop_probe.hpp"
#include "site/http/fetch_error.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
using Strings = std::vector<std::string>;

// Ends the expected LIKE queries, whereas the exact-match queries carry no such clause.
const char* const NOT_UNIT = " AND housenumber NOT LIKE '%/%'";

class Geocoding : public ::testing::Test {
 protected:
  explicit Geocoding(const char* data = "otherton") : fixture{{.data = site_fixture::data_set(data)}} {}
  Fixture fixture;
  RecordedWaits waits;
  // Built from fixture and waits, so it must stay declared after both: members are initialised in
  // declaration order.
  Http http{settings_for(fixture), {}, waits.sleeper()};

  // Each logged register query as "<where> | <out fields> | <cap>".
  Strings asked() const {
    Strings out;
    // The cap stays "-" when a request has no resultRecordCount, so an uncapped query shows up in
    // a comparison instead of passing as a number.
    for (const auto& request : fixture.requests()) {
      std::string where, fields, cap = "-";
      for (const auto& [key, value] : request.params) {
        if (key == "where") where = value;
        if (key == "outFields") fields = value;
        if (key == "resultRecordCount") cap = value;
      }
      out.push_back(where + " | " + fields + " | " + cap);
    }
    return out;
  }

  // Only invalid_argument counts as a refusal. A FetchError or a Stopped passes through and fails
  // the calling test, so a network fault can't be mistaken for an unknown address.
  std::string refusal(const std::string& text) {
    try {
      geocode(http, text);
    } catch (const std::invalid_argument& error) {
      return error.what();
    }
    return "(found)";
  }
};

class SamplevilleGeocoding : public Geocoding {
 protected:
  SamplevilleGeocoding() : Geocoding("sampleville") {}
};

TEST_F(SamplevilleGeocoding, ExactMatchWithUnitPostcodeAndState) {
  const Geocode g = geocode(http, "3/12 Example St, Sampleville NSW 2000");
  EXPECT_EQ(g.matched(), (Strings{"12 EXAMPLE STREET SAMPLEVILLE"}));
  EXPECT_EQ(g.query(), "3/12 Example St, Sampleville NSW 2000");
  const Point2 expected = lonlat_to_mercator(151.2051, -33.8920);
  ASSERT_EQ(g.points().size(), 1u);
  EXPECT_EQ(g.points()[0], expected);
  EXPECT_EQ(g.centre(), expected);
  EXPECT_NEAR(g.lonlat_points()[0][0], 151.2051, 1e-9);
  // One logged query proves that an exact hit ends the search. The unit "3/", the state and the
  // postcode are gone from the clause, though query() still returns the text as typed.
  EXPECT_EQ(asked(), (Strings{"address = '12 EXAMPLE STREET SAMPLEVILLE' | address,housenumber | 5"}));
}

TEST_F(SamplevilleGeocoding, ShortNumbersUseTwoAnchorsNeverOne) {
  const Geocode g = geocode(http, "7 Example Street Sampleville");
  EXPECT_EQ(g.matched(), (Strings{"7-9 EXAMPLE STREET SAMPLEVILLE"}));
  // A plain '7%' would also match 70 or 712, so a short number is anchored once with a space and
  // once with a hyphen. The hyphen form is the one that can find "7-9".
  EXPECT_EQ(asked(), (Strings{
                         "address = '7 EXAMPLE STREET SAMPLEVILLE' | address,housenumber | 5",
                         std::string("address LIKE '7 %' AND address LIKE '%EXAMPLE STREET SAMPLEVILLE'") + NOT_UNIT +
                             " | address,housenumber | 60",
                         std::string("address LIKE '7-%' AND address LIKE '%EXAMPLE STREET SAMPLEVILLE'") + NOT_UNIT +
                             " | address,housenumber | 60",
                     }));
}

TEST_F(SamplevilleGeocoding, TwoNumbersGiveTwoPointsAndTheirMean) {
  const Geocode g = geocode(http, "12 14 Example Street Sampleville");
  EXPECT_EQ(g.matched(), (Strings{"12 EXAMPLE STREET SAMPLEVILLE", "14 EXAMPLE STREET SAMPLEVILLE"}));
  // The centre is the plain mean of the two points, (x0 + x1) / 2, and not the first match.
  EXPECT_DOUBLE_EQ(g.centre()[0], (g.points()[0][0] + g.points()[1][0]) / 2.0);
}

TEST_F(Geocoding, RangedListedAndUnitParents) {
  // The typed number need not start the stored address: 214 lies inside 212-218, 136 is one entry
  // of a list, and unit 3/134 falls back to its parent number 134.
  const struct {
    const char* typed;
    const char* matched;
  } cases[] = {
      {"214 Sample St Otherton", "212-218 SAMPLE STREET OTHERTON"},
      {"212-218 Sample Street, Otherton", "212-218 SAMPLE STREET OTHERTON"},
      {"136 Sample Street, Otherton", "134, 136, 136A, 138 SAMPLE STREET OTHERTON"},
      {"3/134 Sample St Otherton NSW", "134, 136, 136A, 138 SAMPLE STREET OTHERTON"},
      {"5 O'Connell St Otherton", "5 O'CONNELL STREET OTHERTON"},
  };
  for (const auto& c : cases) EXPECT_EQ(geocode(http, c.typed).matched(), (Strings{c.matched})) << c.typed;
}

TEST_F(Geocoding, TheStepsAndTheirCapsAsLogged) {
  // A three-digit number gets the single anchor '214%'. That can't find "212-218", which starts
  // with 212, so the search goes on to the street-wide query, whose cap rises from 60 to 800.
  geocode(http, "214 Sample St Otherton");
  EXPECT_EQ(asked(),
            (Strings{
                "address = '214 SAMPLE STREET OTHERTON' | address,housenumber | 5",
                std::string("address LIKE '214%' AND address LIKE '%SAMPLE STREET OTHERTON'") + NOT_UNIT +
                    " | address,housenumber | 60",
                std::string("address LIKE '%SAMPLE STREET OTHERTON'") + NOT_UNIT + " | address,housenumber | 800",
            }));
}

TEST_F(Geocoding, QuotesAreDoubled) {
  geocode(http, "5 O'Connell St Otherton");
  // In SQL a single quote ends the literal, so the one in O'CONNELL has to be sent as two for the
  // clause to stay one string.
  EXPECT_EQ(asked().at(0), "address = '5 O''CONNELL STREET OTHERTON' | address,housenumber | 5");
}

TEST_F(Geocoding, AWrongSuburbNamesTheSameNumberElsewhere) {
  EXPECT_EQ(refusal("214 Sample St Wrongville"),
            "Address not found in WRONGVILLE: \"214 Sample St Wrongville\". Same street number elsewhere in NSW: "
            "214 SAMPLE STREET ELSEWHERE.");
}

TEST_F(Geocoding, NotFoundOffersTheNearestOnTheStreet) {
  EXPECT_EQ(refusal("20 Sample Street Otherton"),
            "Address not found: \"20 Sample Street Otherton\". Nearby on this street: "
            "134, 136, 136A, 138 SAMPLE STREET OTHERTON; 212-218 SAMPLE STREET OTHERTON.");
  // The hint query drops the locality and asks for address alone. The ELSEWHERE address is still
  // kept out of the refusal above, because the typed text named Otherton.
  EXPECT_EQ(asked().back(), std::string("address LIKE '%SAMPLE STREET%'") + NOT_UNIT + " | address | 400");
  // Without a locality every address of the street may be offered.
  EXPECT_EQ(refusal("150 Sample Street"),
            "Address not found: \"150 Sample Street\". Nearby on this street: "
            "134, 136, 136A, 138 SAMPLE STREET OTHERTON; 212-218 SAMPLE STREET OTHERTON; 214 SAMPLE STREET ELSEWHERE.");
}

TEST_F(Geocoding, AFailedHintOnlyDropsTheHint) {
  // exact, two anchors, street-wide, two anchors elsewhere: the seventh query is the hint's.
  nlohmann::json faults = nlohmann::json::array();
  // The search itself takes 1 + 2 + 1 + 2 = 6 queries, so six zero delays use up the script before
  // the 404. If geocode gains or loses a query, this count must change too, or the fault lands on
  // another step.
  for (int i = 0; i < 6; ++i) faults.push_back({{"delay", 0}});
  faults.push_back({{"status", 404}});
  fixture.script("/spatial/server/rest/services/NSW_Geocoded_Addressing_Theme", faults);
  EXPECT_EQ(refusal("20 Sample Street Otherton"), "Address not found: \"20 Sample Street Otherton\".");
}

TEST_F(Geocoding, RegisterFailuresAreFetchErrors) {
  fixture.always("/spatial/server/rest/services/NSW_Geocoded_Addressing_Theme", {{"status", 404}});
  EXPECT_THROW(geocode(http, "214 Sample St Otherton"), FetchError);
  // The register is still failing here, yet the text is refused as unparseable: without a street
  // number it is turned down before any fetch could throw.
  EXPECT_EQ(refusal("Sample Street"),
            "Cannot parse address: \"Sample Street\" -- use e.g. \"12 Example St, Sampleville NSW\"");
}

TEST(GeocodeSteps, AnchorsOnlyTheFirstEightOutstandingNumbers) {
  std::mutex mutex;
  Strings wheres;
  // Answers nothing to every query, so geocode runs through its steps to the final refusal. The
  // lock allows calls from several threads at once.
  const RegisterQuery none = [&](const std::string& where, const std::string&, int) {
    const std::lock_guard lock(mutex);
    wheres.push_back(where);
    return empty();
  };
  EXPECT_THROW(geocode(none, "101-120 Long Road"), std::invalid_argument);
  // Counts number anchors only: exact queries start with "address = " and street-wide ones with
  // '%, so neither fits the prefix. With three digits a number has one anchor, so 8 anchors stand
  // for 8 of the 20 numbers in 101-120.
  const auto anchored = std::count_if(wheres.begin(), wheres.end(), [](const std::string& w) {
    return w.starts_with("address LIKE '1") && w.find("AND address LIKE '%LONG ROAD'") != std::string::npos;
  });
  EXPECT_EQ(anchored, 8);
  EXPECT_EQ(wheres.front(), "address = '101 LONG ROAD'");
  EXPECT_EQ(
      std::count_if(wheres.begin(), wheres.end(), [](const std::string& w) { return w.starts_with("address = "); }),
      21);
}

TEST(GeocodeSteps, AStopDuringTheHintIsNotSwallowed) {
  const RegisterQuery register_ = [](const std::string&, const std::string& out_fields, int) -> FeatureCollection {
    // The search steps ask for address,housenumber, so address alone singles out the hint query.
    // The stop is thus thrown exactly where a FetchError would merely drop the hint.
    if (out_fields == "address") throw core::Stopped("stopped");
    return empty();
  };
  EXPECT_THROW(geocode(register_, "20 Sample Street Otherton"), core::Stopped);
}

TEST_F(SamplevilleGeocoding, SuggestionsInTheirOrder) {
  EXPECT_EQ(suggest(http, "12 Example St Sampleville"),
            (Strings{"12 EXAMPLE STREET SAMPLEVILLE", "12-16 EXAMPLE STREET SAMPLEVILLE",
                     "12 EXAMPLE STREET OTHERVILLE", "12 OLD EXAMPLE STREET SAMPLEVILLE"}));
  // The limit cuts the ordered list from the end, so the best two suggestions remain.
  EXPECT_EQ(suggest(http, "12 Example St Sampleville", 2),
            (Strings{"12 EXAMPLE STREET SAMPLEVILLE", "12-16 EXAMPLE STREET SAMPLEVILLE"}));
  // Text without a street or without a number gives no suggestions and must cost no request, which
  // matters when suggest runs on half-typed input.
  const std::size_t before = fixture.requests().size();
  EXPECT_TRUE(suggest(http, "12 ").empty());
  EXPECT_TRUE(suggest(http, "Example Street").empty());
  EXPECT_EQ(fixture.requests().size(), before);
}

TEST(SuggestSteps, OneQueryPerAnchorAndFailuresAnswerNothing) {
  std::mutex mutex;
  Strings patterns;
  const RegisterQuery register_ = [&](const std::string& where, const std::string&, int cap) {
    EXPECT_EQ(cap, 60);
    const std::lock_guard lock(mutex);
    patterns.push_back(where.substr(0, where.find(" AND")));
    // One of the three anchors fails while the other two return the same address, so the single
    // suggestion below shows both that the failure is absorbed and that duplicates are merged.
    if (where.starts_with("address LIKE '12-%'")) throw FetchError("register", "HTTP 503");
    nlohmann::ordered_json feature = {{"type", "Feature"},
                                      {"geometry", {{"type", "Point"}, {"coordinates", {151.2, -33.9}}}},
                                      {"properties", {{"address", "12 KING STREET NEWTOWN"}, {"housenumber", "12"}}}};
    return collection_of({feature});
  };
  EXPECT_EQ(suggest(register_, "12A King St"), (Strings{"12 KING STREET NEWTOWN"}));
  // Sorting makes the comparison independent of the order in which the anchors were asked. In
  // ASCII the space comes before the hyphen and the hyphen before A.
  std::sort(patterns.begin(), patterns.end());
  EXPECT_EQ(patterns, (Strings{"address LIKE '12 %'", "address LIKE '12-%'", "address LIKE '12A%'"}));

  const RegisterQuery stopped = [](const std::string&, const std::string&, int) -> FeatureCollection {
    throw core::Stopped("stopped");
  };
  EXPECT_THROW(suggest(stopped, "12 King St"), core::Stopped);
}

}  // namespace
}  // namespace quembra::site
