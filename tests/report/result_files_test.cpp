// The provenance header and the per-apartment and band files, checked as text:
// what a spreadsheet or a script reading them would see, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/apartment_files.hpp"
#include "report/band_files.hpp"
#include "report/header.hpp"
#include "report/json_text.hpp"
#include "rules/assessment.hpp"
#include "rules/ruleset.hpp"

namespace quembra::report {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const rules::Ruleset& adg() {
  // Loaded on the first call and then shared by the tests in this program, so the returned
  // reference stays valid and the rules are read once.
  static const rules::Ruleset ruleset = rules::load_ruleset("nsw_adg");
  return ruleset;
}

// Counts and shares are handed in, not worked out from the apartments. The defaults fit
// two_flats(), where one of two counted apartments meets the minimum; a caller passing another
// list or share has to keep them consistent itself if it matters.
rules::BuildingAssessment assessment_of(std::vector<rules::ApartmentResult> apartments, double compliant_share = 0.5,
                                        double no_sunlight_share = 0.0) {
  return rules::BuildingAssessment("nsw_adg", "1.0", "sydney_metro", "Sydney", 120.0, rules::Continuity::CUMULATIVE,
                                   std::move(apartments), 2, 1, 0, compliant_share, no_sunlight_share, 0.7, 0.15);
}

rules::BuildingAssessment two_flats() {
  // The first flat has no open space, so its governing minutes equal the living room's 90.04; its
  // name is not ASCII. The second is governed by the smaller of 200.0 and 150.5, and its comma and
  // quotes force CSV quoting.
  return assessment_of({
      rules::ApartmentResult("id-1", "Café 1", 90.04, std::nullopt, 90.04, false, false, true,
                             "no private open space; living_room_only"),
      rules::ApartmentResult("id-2", "A, B", 200.0, 150.5, 150.5, true, false, true, "says \"hi\", twice"),
  });
}

Header header_with(const ingest::Provenance& provenance) {
  // The double blank and the line break in the scene text are deliberate: comment lines must fold
  // them, while JSON keeps the text as given. The fixed timestamp keeps the output repeatable.
  return build_header(two_flats(), adg(), "site line", provenance, "scene  line\nsecond", "2026-06-21T03:00:00+00:00");
}

// Splits on the exact line end. Text that finishes with one gives no empty last entry, and empty
// text gives an empty list.
std::vector<std::string> lines_of(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = text.find(end, at);
    if (next == std::string::npos) {
      // A last piece without its line end is marked, so comparing it with the expected line fails
      // instead of passing unnoticed.
      lines.push_back(text.substr(at) + "<no line end>");
      break;
    }
    // A lone line feed is not a separator when the end is CRLF; it stays inside the entry, where a
    // test can find it.
    lines.push_back(text.substr(at, next - at));
    at = next + end.size();
  }
  return lines;
}

TEST(JsonText, EscapesEveryNonAsciiCharacterAndKeepsRealsShortest) {
  Document document = Document::object();
  document["name"] = "Caf\xc3\xa9 \xf0\x9f\x8c\x9e \"q\"\\\n\x01";
  // A whole real keeps its ".0", which sets it apart from the integer 37 below.
  document["whole"] = 120.0;
  document["share"] = 0.7;
  document["tiny"] = 1e-05;
  // Large reals such as this are written out in full, while 1e-05 keeps its exponent.
  document["big"] = 1e15;
  document["count"] = 37;
  document["none"] = nullptr;
  // Empty objects and lists stay on one line; a filled list puts each element on a line of its
  // own.
  document["empty_object"] = Document::object();
  document["empty_list"] = Document::array();
  document["list"] = Document::array({true, false});
  EXPECT_EQ(json_text(document),
            "{\n"
            "  \"name\": \"Caf\\u00e9 \\ud83c\\udf1e \\\"q\\\"\\\\\\n\\u0001\",\n"
            "  \"whole\": 120.0,\n"
            "  \"share\": 0.7,\n"
            "  \"tiny\": 1e-05,\n"
            "  \"big\": 1000000000000000.0,\n"
            "  \"count\": 37,\n"
            "  \"none\": null,\n"
            "  \"empty_object\": {},\n"
            "  \"empty_list\": [],\n"
            "  \"list\": [\n"
            "    true,\n"
            "    false\n"
            "  ]\n"
            "}\n");
}

TEST(Header, KeysInOrderAndCommentLinesWalkedDepthFirst) {
  // One entry for each shape the walk has to handle: a number, a nested object, an absent value, a
  // list of texts, an empty object and a boolean.
  const ingest::Provenance provenance{{"apartments", 2},
                                      {"openings_per_apartment", ingest::Provenance{{"2", 3}}},
                                      {"context_radius_m", ingest::ProvenanceValue{}},
                                      {"zones_measured", std::vector<std::string>{"COS L2"}},
                                      {"empty", ingest::Provenance{}},
                                      {"vegetation", false}};
  const Header header = header_with(provenance);
  std::vector<std::string> keys;
  for (const auto& [key, value] : header.items()) keys.push_back(key);
  // The order is part of the format, so the keys are compared as a sequence and not as a set.
  EXPECT_EQ(keys, (std::vector<std::string>{"status", "disclaimer", "tool", "generated_at", "site", "scene", "ruleset",
                                            "interpretation", "provenance"}));

  const std::vector<std::string> lines = lines_of(comment_lines(header), "\r\n");
  EXPECT_EQ(lines.front(), "# status: PROTOTYPE -- NOT VALIDATED FOR SUBMISSION");
  // Nested keys are joined with dots. Values take Python's spelling: None, False, and a
  // one-element tuple with its trailing comma.
  const std::vector<std::string> wanted = {
      "# tool: orvant 0.0.1",
      "# scene: scene line second",
      "# ruleset.identifier: nsw_adg@1.0",
      "# ruleset.minimum_sunlight_minutes: 120.0",
      "# ruleset.required_share: 0.7",
      "# ruleset.window: 09:00-15:00",
      "# ruleset.timestep_minutes: 10",
      "# ruleset.source.document: Apartment Design Guide -- Tools for improving the design of residential "
      "apartment development",
      "# interpretation.apartments_without_open_space: living_room_only",
      "# provenance.apartments: 2",
      "# provenance.openings_per_apartment.2: 3",
      "# provenance.context_radius_m: None",
      "# provenance.zones_measured: ('COS L2',)",
      "# provenance.vegetation: False",
  };
  for (const std::string& line : wanted) EXPECT_THAT(lines, ::testing::Contains(line));
  // A citation folded over several lines in its file stands on one line.
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  // An empty object has no leaves to visit, so the walk leaves no trace of it.
  for (const std::string& line : lines) EXPECT_THAT(line, Not(StartsWith("# provenance.empty")));
  // The source has no retrieval date, so no line for it.
  for (const std::string& line : lines) EXPECT_THAT(line, Not(HasSubstr("retrieved")));
}

TEST(ApartmentCsv, CommentsThenColumnsThenRowsEveryLineCrLf) {
  const Header header = header_with({});
  const std::string csv = render_csv(two_flats(), header);
  // Stops the test early, since size() - 2 would wrap around on a shorter text.
  ASSERT_GE(csv.size(), 2u);
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
  // The file must not start with a UTF-8 byte order mark, although its names are plain UTF-8.
  EXPECT_NE(csv.substr(0, 3), "\xef\xbb\xbf");
  const std::vector<std::string> lines = lines_of(csv, "\r\n");
  // An empty provenance gives no provenance line.
  for (const std::string& line : lines) EXPECT_THAT(line, Not(StartsWith("# provenance")));
  const auto column_row = std::find(lines.begin(), lines.end(),
                                    "apartment_id,apartment_name,living_room_minutes,living_room_hours,"
                                    "open_space_minutes,open_space_hours,governing_minutes,meets_minimum,"
                                    "receives_no_sunlight,sun_never_reaches,counted,note,ruleset,area");
  // Has to be fatal: the lines below step from this iterator and may not do so from the end.
  ASSERT_NE(column_row, lines.end());
  // A bare comment sign separates the header from the column names.
  EXPECT_EQ(*(column_row - 1), "#");
  // Minutes are cut to one decimal and hours to two: 90.04 gives 90.0 and 90.04 / 60 gives 1.50.
  // The absent open space leaves two empty fields, and a semicolon alone needs no quotes.
  EXPECT_EQ(*(column_row + 1),
            "id-1,Caf\xc3\xa9 1,90.0,1.50,,,90.0,no,no,no,yes,no private open space; living_room_only,nsw_adg@1.0,"
            "sydney_metro");
  // 200 / 60 gives 3.33 and 150.5 / 60 gives 2.51. A field with a comma or a quote is wrapped in
  // quotes, with inner quotes doubled.
  EXPECT_EQ(*(column_row + 2),
            "id-2,\"A, B\",200.0,3.33,150.5,2.51,150.5,yes,no,no,yes,\"says \"\"hi\"\", twice\",nsw_adg@1.0,"
            "sydney_metro");
  EXPECT_EQ(column_row + 3, lines.end());
}

TEST(ApartmentJson, SummaryAndApartmentsUnderTheSameHeader) {
  const Header header = header_with({});
  // The share is given as 2/3 while the counts stay at 2 and 1, so the summary must print the
  // stored share, rounded to six decimals, and not one worked out from the counts.
  const std::string json = render_json(assessment_of(two_flats().apartments(), 2.0 / 3.0), header);
  EXPECT_EQ(json.back(), '\n');
  EXPECT_NE(json[json.size() - 2], '\n');
  EXPECT_THAT(json, StartsWith("{\n  \"header\": {\n    \"status\": \"PROTOTYPE -- NOT VALIDATED FOR SUBMISSION\",\n"));
  EXPECT_THAT(json, HasSubstr("    \"generated_at\": \"2026-06-21T03:00:00+00:00\",\n"));
  // Unlike the CSV comments, JSON keeps an empty provenance as {}.
  EXPECT_THAT(json, HasSubstr("    \"provenance\": {}\n  },\n  \"summary\": {\n    \"complies\": false,\n"
                              "    \"counted_apartments\": 2,\n    \"meeting_minimum\": 1,\n"
                              "    \"compliant_share\": 0.666667,\n    \"required_share\": 0.7,\n"));
  EXPECT_THAT(json, HasSubstr("\"minimum_sunlight_minutes\": 120.0,\n    \"continuity\": \"cumulative\"\n  },\n"));
  // JSON carries the minutes unrounded, 90.04 where the CSV shows 90.0, and an absent value is
  // null.
  EXPECT_THAT(json, HasSubstr("      \"apartment_name\": \"Caf\\u00e9 1\",\n      \"living_room_minutes\": 90.04,\n"
                              "      \"open_space_minutes\": null,\n"));
  EXPECT_THAT(json, HasSubstr("      \"open_space_minutes\": 150.5,\n"));
  // The cast matters where char is signed: a byte of 0x80 or more would be negative there and pass
  // the comparison.
  for (const char c : json) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(ResultFiles, WritersMakeTheFolderAndReplaceTheFile) {
  // The process id keeps test programs running at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("orvant-report-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const Header header = header_with({});
  // Neither "a" nor "b" exists at this point, so the writer has to create both.
  const auto csv = write_csv(folder / "a" / "b" / "r.csv", two_flats(), header);
  const auto json = write_json(folder / "r.json", two_flats(), header);
  // Writes to the path returned by the first call. The comparison with a single rendering below
  // would fail if the text were appended.
  write_csv(csv, two_flats(), header);
  // Binary mode keeps the CRLF line ends as they are on disk on every platform.
  std::ifstream in(csv, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), render_csv(two_flats(), header));
  EXPECT_TRUE(std::filesystem::exists(json));
  std::filesystem::remove_all(folder);
}

// Puts a quarter of the area in the zero band and the rest in an open-ended band from 300 minutes.
// The area at or above the threshold is simply that second band, so thresholds must lie above zero
// and at most at 300. A total of 0 gives shares of 0.
core::BandedResult bands_of(double threshold, double total) {
  core::BandedResult result;
  result.bands = {{"0 hrs", 0.0, 1e-9, total * 0.25, total > 0 ? 0.25 : 0.0},
                  {"5+ hrs", 300.0, std::nullopt, total * 0.75, total > 0 ? 0.75 : 0.0}};
  result.total_area_m2 = total;
  result.threshold_minutes = threshold;
  result.at_or_above_threshold_m2 = total * 0.75;
  result.zero_m2 = total * 0.25;
  return result;
}

Header massing_header(const ingest::Provenance& provenance) {
  return build_massing_header(adg(), "other", 180.0, "site", "settings with  two blanks", provenance,
                              "2026-06-21T03:00:00+00:00");
}

TEST(BandFiles, RowsThenRollupsPerSurface) {
  // The two surfaces have different thresholds, and the zone has no area, which tests shares
  // without a division by zero.
  const Surfaces surfaces{{"facade", bands_of(180.0, 40.0)}, {"zone", bands_of(90.0, 0.0)}};
  const std::string csv = render_bands_csv(surfaces,
                                           massing_header({{"zones_measured", std::vector<std::string>{"Pátio"}}}));
  const std::vector<std::string> lines = lines_of(csv, "\r\n");
  EXPECT_THAT(lines, ::testing::Contains("# mode: massing"));
  EXPECT_THAT(lines, ::testing::Contains("# metric.threshold_minutes: 180.0"));
  EXPECT_THAT(lines, ::testing::Contains("# metric.threshold_source: nsw_adg@1.0 area other"));
  // Comment lines fold the two blanks into one; the JSON check further down expects both.
  EXPECT_THAT(lines, ::testing::Contains("# scene: settings with two blanks"));
  EXPECT_THAT(lines, ::testing::Contains("# provenance.zones_measured: ('P\xc3\xa1tio',)"));
  const auto column_row = std::find(lines.begin(), lines.end(),
                                    "surface,band,lower_minutes,upper_minutes,area_m2,share");
  ASSERT_NE(column_row, lines.end());
  EXPECT_EQ(*(column_row - 1), "#");
  // Takes everything after the column names, so an extra or missing row fails the comparison.
  const std::vector<std::string> rows(column_row + 1, lines.end());
  // The rollup labels come from each surface's own threshold, 180 / 60 = 3 and 90 / 60 = 1.5, not
  // from the header's 180. The middle row is what remains: 40 - 30 - 10 = 0. The tiny upper bound
  // of the zero band prints as 0, and an open upper bound stays empty.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "facade,0 hrs,0,0,10.00,0.250000",
                      "facade,5+ hrs,300,,30.00,0.750000",
                      "facade (rollup),>3hrs,,,30.00,0.750000",
                      "facade (rollup),0-3hrs,,,0.00,0.000000",
                      "facade (rollup),0hr,,,10.00,0.250000",
                      "zone,0 hrs,0,0,0.00,0.000000",
                      "zone,5+ hrs,300,,0.00,0.000000",
                      "zone (rollup),>1.5hrs,,,0.00,0.000000",
                      "zone (rollup),0-1.5hrs,,,0.00,0.000000",
                      "zone (rollup),0hr,,,0.00,0.000000",
                  }));
  const std::string json = render_bands_json(surfaces,
                                             massing_header({{"zones_measured", std::vector<std::string>{"Pátio"}}}));
  EXPECT_THAT(json, HasSubstr("\"scene\": \"settings with  two blanks\""));
  EXPECT_THAT(json, HasSubstr("\"zones_measured\": [\n        \"P\\u00e1tio\"\n      ]"));
  EXPECT_THAT(json, HasSubstr("  \"surfaces\": {\n    \"facade\": {\n      \"total_area_m2\": 40.0,\n"
                              "      \"threshold_minutes\": 180.0,\n"));
  EXPECT_THAT(json, HasSubstr("\"label\": \"5+ hrs\",\n          \"lower_minutes\": 300.0,\n"
                              "          \"upper_minutes\": null,\n"));
}

TEST(BandFiles, NoSurfacesGiveOnlyTheHeaderAndColumns) {
  const std::string csv = render_bands_csv({}, massing_header({}));
  // Without surfaces the column row is still written, so a reader finds a valid table with no
  // rows.
  EXPECT_THAT(csv, ::testing::EndsWith("\r\n#\r\nsurface,band,lower_minutes,upper_minutes,area_m2,share\r\n"));
  EXPECT_THAT(render_bands_json({}, massing_header({})), ::testing::EndsWith("  \"surfaces\": {}\n}\n"));
  // An area the ruleset does not know is refused while the header is built, before there is
  // anything to render.
  EXPECT_THROW(build_massing_header(adg(), "mars", 1.0, "", "", {}, ""), rules::RulesetError);
}

}  // namespace
}  // namespace quembra::report
