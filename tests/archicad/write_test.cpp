// Writing an assessment into Zones and telling why Zones refuse: against the
// stand-in, with the values read back from its project.
#include <gtest/gtest.h>

#include <sstream>

#include <memory>
#include <regex>

#include "cli/naming.hpp"
#include "archicad/commands/write_report.hpp"
#include "archicad/properties.hpp"
#include "archicad/write.hpp"
#include "archicad/write_access.hpp"
#include "archicad_failure.hpp"
#include "keyed_transport.hpp"
#include "rules/assessment.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadError;
using archicad::WriteReport;
using rules::ApartmentResult;

// Writes solar results onto Zones and checks both what lands in the project and what the report
// says about values that did not. An assessment's apartments are matched to elements by GlobalId,
// the values go out in a single request, and the answer is paired with them by position. Zones
// that refuse are then passed to a separate diagnosis, which looks at layers and hotlinks. The
// fixture tests run against the simulator and need ready() first, while the WriteReports tests use
// canned answers or build a report directly. The fixed stamp keeps the written run text
// comparable.
const std::string STAMP = "2026-06-21 10:00 UTC";

// Zones of the default project: element number, GlobalId.
struct Zone {
  // Archicad's own element identifier: requests are addressed with it, and reports list refused
  // and written Zones by it.
  std::string guid;
  // The key an apartment result carries. Matching turns it into the element GUID above, so two
  // elements sharing one GlobalId make the apartment ambiguous.
  std::string global_id;
};
const Zone A101 = {element_guid(9), "2QuembraExample000000F"};
const Zone A102 = {element_guid(11), "2QuembraExample000000L"};
const Zone A103 = {element_guid(14), "2QuembraExample000000S"};

// Times are in minutes. The living time also serves as the governing time, the minimum is met from
// exactly 120, and "no direct sunlight" means exactly 0. Passing nullopt for the open space leaves
// that one value undefined, giving eight values instead of nine.
ApartmentResult apartment(const Zone& z, const std::string& name, double living,
                          std::optional<double> open_space = 90.0) {
  return ApartmentResult(z.global_id, name, living, open_space, living, living >= 120, living == 0, true, "");
}

// The ruleset fields end up in the written ruleset text: 120 minutes and cumulative become "(2h
// cumulative)". The figures after the apartments are constants that do not follow the list passed
// in.
rules::BuildingAssessment assessment(std::vector<ApartmentResult> apartments) {
  return rules::BuildingAssessment("nsw_adg", "2023.1", "sydney_metro", "Sydney metropolitan area", 120.0,
                                   rules::Continuity::CUMULATIVE, std::move(apartments), 2, 1, 0, 0.5, 0.0, 0.7, 0.15);
}

class Write : public SimProject {
 protected:
  // The project with the result properties made, and zones changed first.
  void ready(const std::function<void(Json&)>& change = [](Json&) {}) {
    Json fixture = default_fixture();
    change(fixture);
    load(fixture);
    archicad::ElementItems items;
    // All three Zones are set up here, including one that a test's change may since have locked,
    // hotlinked or declassified.
    for (const Zone* z : {&A101, &A102, &A103}) items[z->guid] = {apartment_guid()};
    properties_ = archicad::init_properties(connection(), items);
    clear_log();
  }
  // The zone's written values by property name.
  std::map<std::string, std::string> values_on(const std::string& zone) {
    const Json now = project();
    std::map<std::string, std::string> out;
    for (const auto& e : now["elements"]) {
      // Elements without a "properties" object must be skipped, because reading a missing key from
      // a const JSON object is undefined behaviour.
      if (e["guid"] != zone || !e.contains("properties")) continue;
      for (const auto& [name, id] : properties_)
        if (e["properties"].contains(id)) out[name] = e["properties"][id];
    }
    return out;
  }
  // Returns a reference into the fixture so that a test can edit the Zone in place. Adding to the
  // elements array may move its contents and leave the reference dangling. An unknown GUID throws
  // instead of letting the test run on an unchanged project.
  static Json& element(Json& fixture, const std::string& guid) {
    for (auto& e : fixture["elements"])
      if (e["guid"] == guid) return e;
    throw std::runtime_error("no element " + guid);
  }
  // Property name to property GUID, as returned by init_properties; filled by ready().
  std::map<std::string, std::string> properties_;
};

TEST_F(Write, ValuesLandAsDisplayStringsInOneRequest) {
  ready();
  const auto report = archicad::write_assessment(
      connection(), assessment({apartment(A101, "A101", 125.4, std::nullopt), apartment(A102, "A102", 120.0, 0.0)}),
      std::nullopt, STAMP);
  // Both Zones' values share one request, however many apartments there are in the assessment.
  EXPECT_EQ(sent("SetPropertyValuesOfElements"), 1);
  const std::map<std::string, std::string> a101 = {
      {"Living Room Sunlight (h)", "2.09"},
      {"Governing Sunlight (h)", "2.09"},
      {"Meets Minimum", "Yes"},
      {"No Direct Sunlight", "No"},
      {"Counted in Compliance", "Yes"},
      {"Solar Analysis Note", ""},
      {"Solar Analysis Ruleset", "nsw_adg@2023.1 / sydney_metro (2h cumulative)"},
      {"Solar Analysis Run", STAMP}};
  EXPECT_EQ(values_on(A101.guid), a101);  // no open space: that value is never sent
  // Minutes become hours with two decimals: 120.0 gives 2.00, as 125.4 gives 2.09 above.
  EXPECT_EQ(values_on(A102.guid).at("Living Room Sunlight (h)"), "2.00");
  EXPECT_EQ(values_on(A102.guid).at("Private Open Space Sunlight (h)"), "0.00");
  // Nine properties for A102 and eight for A101, which has no open space: 9 + 8 = 17, with the
  // remaining one counted as skipped.
  EXPECT_EQ(report.values_written(), 17);
  EXPECT_EQ(report.values_skipped(), 1);
  EXPECT_EQ(report.zones_written(), (std::vector<std::string>{A101.guid, A102.guid}));
  // A value skipped because it is undefined does not make the report incomplete.
  EXPECT_TRUE(report.complete());
  EXPECT_EQ(report.describe(), "wrote 17 property values across 2 zones, 1 left undefined");
  EXPECT_TRUE(std::regex_match(archicad::run_stamp_now(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d UTC)")))
      << archicad::run_stamp_now();
}

TEST_F(Write, MissingPropertiesRaiseBeforeAnythingIsSent) {
  ready();
  response("DeletePropertyDefinitions", {{"propertyIds",
                                          {{{"propertyId", {{"guid", properties_.at("Meets Minimum")}}}},
                                           {{"propertyId", {{"guid", properties_.at("Solar Analysis Run")}}}}}}});
  // No match and no stamp are passed, so the call does its own matching and would use the current
  // time; it fails before either reaches the project.
  const auto run = [&] { archicad::write_assessment(connection(), assessment({apartment(A101, "A101", 60)})); };
  EXPECT_EQ(failure_of(run),
            "These properties do not exist in the project yet: Meets Minimum, Solar Analysis Run. Run 'orvant "
            "init-properties' first.");
  // The day is process-wide state that changes the advice in the message. It is cleared again
  // before the assertions so that later tests see the plain wording.
  cli::set_day(std::string("21 Dec"));
  const std::string tagged = failure_of(run);
  cli::set_day(std::string());
  // Searching for the full stop as well skips the "Run" inside the property name "Solar Analysis
  // Run".
  EXPECT_EQ(tagged.substr(tagged.find(". Run")),
            ". Run 'orvant init-properties' with this run's --ruleset and --date first.");
  // Covers both failed calls: the missing definitions are noticed before any value goes out, so no
  // Zone is left half written.
  EXPECT_EQ(sent("SetPropertyValuesOfElements"), 0);
}

TEST_F(Write, AZoneOnALockedLayerTakesNothingAndTheDiagnosisSaysWhy) {
  ready([](Json& f) {
    // Layer numbers start at 1 while the JSON array starts at 0, so layer 8 is entry 7 on the next
    // line.
    element(f, A102.guid)["layer"] = 8;
    f["layers"][7]["isLocked"] = true;
  });
  const auto report = archicad::write_assessment(
      connection(), assessment({apartment(A101, "A101", 60), apartment(A102, "A102", 60)}), std::nullopt, STAMP);
  EXPECT_EQ(report.zones_written(), std::vector<std::string>{A101.guid});
  EXPECT_EQ(report.zones_refused(), std::vector<std::string>{A102.guid});
  // One failure for each of the nine properties on the refused Zone, though describe() prints just
  // the first of them as the cause.
  EXPECT_EQ(report.failures().size(), 9u);
  EXPECT_TRUE(values_on(A102.guid).empty());
  EXPECT_EQ(report.describe(),
            "wrote 9 property values across 1 of 2 zones\n"
            "  1 zones took nothing at all -- every value on them was refused. The same payload landed on the other 1, "
            "so this is a property of those elements, not of the request.\n"
            "  FAILED A102 / Living Room Sunlight (h): No access right to the element. [-2130312909: "
            "APIERR_NOACCESSRIGHT -- Archicad refused write access to the element. On a solo file that is not about "
            "Teamwork: the usual causes are a locked element, a locked layer, or an element belonging to a hotlinked "
            "module, which is read-only in the host file and can only be changed in the module's own source]\n"
            "  (9 failures over 1 elements; only the first per element is a real cause -- Tapir does not reset its "
            "error between an element's properties, so the rest follow from it)");
  // The diagnosis is given the refused Zones alone, so the layer of the Zone that was written does
  // not enter into it.
  const auto diagnosis = archicad::diagnose_write_access(connection(), report.zones_refused());
  ASSERT_TRUE(diagnosis);
  // The layer name keeps its trailing space, which is why the sentence below reads "Notes .
  // Unlock".
  EXPECT_EQ(diagnosis->locked_layers(), std::vector<std::string>{"Notes "});
  EXPECT_EQ(diagnosis->describe(),
            "  those zones sit on locked layers: Notes . Unlock them in Layer Settings and re-run -- this is the whole "
            "cause.");
}

TEST_F(Write, AHotlinkedZoneIsToldApartFromALockedOne) {
  ready([](Json& f) {
    // The Zone stays on its own unlocked layer, so the hotlink is the one thing that sets it apart
    // from A101.
    element(f, A102.guid)["hotlinked"] = true;
    f["hotlinks"] = {{{"location", "C:/Jobs/Core.mod"}, {"children", {{{"location", "C:/Jobs/Stair.mod"}}}}},
                     {{"location", ""}}};
  });
  const auto report = archicad::write_assessment(
      connection(), assessment({apartment(A101, "A101", 60), apartment(A102, "A102", 60)}), std::nullopt, STAMP);
  ASSERT_EQ(report.zones_refused(), std::vector<std::string>{A102.guid});
  const auto diagnosis = archicad::diagnose_write_access(connection(), report.zones_refused());
  ASSERT_TRUE(diagnosis);
  EXPECT_EQ(diagnosis->unlocked_layers(), std::vector<std::string>{"A-Zones"});
  // Nested modules count too: Core.mod and its child Stair.mod make up the two in the message.
  EXPECT_EQ(diagnosis->describe(),
            "  their layers are unlocked, and the project hotlinks 2 module(s): C:/Jobs/Core.mod, C:/Jobs/Stair.mod. "
            "Elements placed by a hotlink are read-only in the host and can only be changed in the module's own file, "
            "so the results cannot be written onto them here.\n"
            "  Either run orvant against the module file, or make those zones native to this project. Drawing is "
            "unaffected -- it creates new elements rather than editing hotlinked ones.");
  // Neither a locked layer nor a hotlink: the element itself.
  EXPECT_EQ(archicad::AccessDiagnosis({}, {"B", "A", "C", "D"}, {}).describe(),
            "  their layers (B, A, C) are unlocked and the project has no hotlinks, which leaves the elements "
            "themselves being locked. Select one and check its lock state.");
  EXPECT_EQ(archicad::AccessDiagnosis({}, {}, {}).describe(), "");
}

TEST_F(Write, AnUnclassifiedZoneIsRefusedAsNotAvailable) {
  // Result properties are available through classification, so emptying the list makes them
  // unavailable on this Zone without locking anything.
  ready([](Json& f) { element(f, A102.guid)["classifications"] = Json::array(); });
  const auto report = archicad::write_assessment(
      connection(), assessment({apartment(A101, "A101", 60), apartment(A102, "A102", 60, std::nullopt)}), std::nullopt,
      STAMP);
  // All nine come from A101. A102 was given no open space, which accounts for the one value left
  // undefined in the summary line.
  EXPECT_EQ(report.values_written(), 9);
  ASSERT_EQ(report.failure_causes().size(), 1u);
  EXPECT_EQ(report.failure_causes()[0],
            "A102 / Living Room Sunlight (h): Archicad did not report a result, which means the property is not "
            "available for this element. Re-run init-properties after classifying the zone.");
  EXPECT_EQ(report.describe().substr(0, report.describe().find('\n')),
            "wrote 9 property values across 1 of 2 zones, 1 left undefined");
  EXPECT_FALSE(report.complete());
  // Unavailable is tracked as its own state, which lets the printed advice point to
  // classification.
  EXPECT_EQ(report.zones_unavailable(), std::vector<std::string>{A102.guid});

  // What the run prints names the missing classification, never a lock.
  std::ostringstream out, err;
  cli::Printer printer(out, err, false, false);
  archicad::report_write(connection(), report, printer);
  // The printer has two streams, and the checks below should hold whichever one a line went to, so
  // both are joined.
  const std::string shown = out.str() + err.str();
  EXPECT_NE(shown.find("  1 of those zones carry no classification, and the result properties are only available to "
                       "classified elements. Classify them (select them, then Classification and Properties > "
                       "Classification), run init-properties again and re-run -- nothing is locked."),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("locked. Select one"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("locked layers"), std::string::npos) << shown;
}

TEST_F(Write, UnmatchedAndAmbiguousApartmentsAreNeverGuessed) {
  ready([](Json& f) {
    // This is a copy, not a reference: it gets its own GUID but keeps A103's GlobalId, so that
    // apartment now matches two elements. Copying first also keeps it valid while push_back grows
    // the array.
    Json twin = element(f, A103.guid);
    twin["guid"] = element_guid(900);
    f["elements"].push_back(twin);
  });
  // Two apartments named alike: their labels carry their Zone GUIDs' first characters.
  const auto match = archicad::match_apartments(
      connection(),
      assessment({apartment(A101, "Unit", 60), apartment(A102, "Unit", 60), apartment(A103, "A103", 60),
                  ApartmentResult("2QuembraExample000zzzz", "", 60, std::nullopt, 60, false, false, true)}));
  // Matches are keyed by GlobalId, so the two apartments both named "Unit" stay separate entries.
  EXPECT_EQ(match.by_apartment().size(), 2u);
  EXPECT_EQ(match.ambiguous(), std::vector<std::string>{"A103"});
  // An apartment that matches no element is listed by its GlobalId.
  EXPECT_EQ(match.unmatched(), std::vector<std::string>{"2QuembraExample000zzzz"});
  const auto report = archicad::write_assessment(
      connection(), assessment({apartment(A101, "Unit", 60), apartment(A102, "Unit", 60), apartment(A103, "A103", 60)}),
      match, STAMP);
  // Two matched Zones with nine values each; A103 is left out although the assessment contains it.
  EXPECT_EQ(report.values_written(), 18);
  // Each value that was sent landed, but apartments without a single clear element are enough to
  // make the report incomplete.
  EXPECT_FALSE(report.complete());
  EXPECT_EQ(report.describe(),
            "wrote 18 property values across 2 zones\n"
            "  1 apartments had no matching element: 2QuembraExample000zzzz\n"
            "  1 apartments matched several elements and were skipped: A103");
  // Nothing matched: no request at all.
  clear_log();
  const auto none = archicad::write_assessment(connection(), assessment({apartment(A103, "A103", 60, std::nullopt)}));
  // The undefined open space is not counted here, because skipped values are tallied for matched
  // Zones and this apartment has none.
  EXPECT_EQ(none.values_skipped(), 0);
  EXPECT_EQ(sent("SetPropertyValuesOfElements"), 0);
}

TEST_F(Write, AnAnswerThatCannotBePairedRaises) {
  ready();
  faults({{"dropRow", {{"command", "SetPropertyValuesOfElements"}}}});
  EXPECT_EQ(failure_of([&] {
              archicad::write_assessment(connection(),
                                         assessment({apartment(A101, "A101", 60), apartment(A102, "A102", 60)}));
            }),
            "SetPropertyValuesOfElements returned 17 results for 18 values; the lists must be parallel, so it is not "
            "possible to say which values landed.");
}

TEST_F(Write, TheDiagnosisGivesNothingWhenItCannotTell) {
  ready();
  // With no refused Zones there is nothing to look up, so the diagnosis returns before sending a
  // command.
  EXPECT_FALSE(archicad::diagnose_write_access(connection(), {}));
  EXPECT_TRUE(commands().empty());
  // A failed hotlink query gives no diagnosis rather than an exception, so a secondary question
  // cannot hide the write report.
  faults({{"busy", {{"command", "GetHotlinks"}}}});
  EXPECT_FALSE(archicad::diagnose_write_access(connection(), std::vector<std::string>{A101.guid}));
}

TEST(WriteReports, FailureResultsAndTheirLines) {
  // What each kind of execution result becomes.
  auto transport = std::make_shared<KeyedTransport>();
  archicad::ArchicadConnection connection(transport);
  Json listed = Json::array();
  // The writer looks up property GUIDs by group and name, so the canned project has to list each
  // definition or the call would stop at the missing-property check.
  for (const auto& spec : archicad::APARTMENT_PROPERTIES)
    listed.push_back({{"propertyId", {{"guid", "P-" + spec.name()}}},
                      {"propertyGroupName", "Solar Analysis"},
                      {"propertyName", spec.name()}});
  transport->answer("GetAllProperties", {{"properties", listed}});
  Json results = Json::array({{{"success", true}},
                              {{"success", false}, {"error", {{"code", 42}, {"message", "Odd."}}}},
                              {{"success", false}},
                              Json::array({1}),
                              {{"success", "maybe"}}});
  // Five rows are spelled out above and four successes follow, making the nine that the nine
  // values of this apartment require.
  for (int i = 0; i < 4; ++i) results.push_back({{"success", true}});
  transport->answer("SetPropertyValuesOfElements", {{"executionResults", results}});
  const archicad::ApartmentMatch match(std::map<std::string, std::string>{{"G1", "Z-1"}});
  const auto report = archicad::write_assessment(
      connection, assessment({ApartmentResult("G1", "", 30, 30.0, 30, false, false, true, "note")}), match, STAMP);
  // Rows pair with properties by position: the second row, with code 42, belongs to the second
  // property. A row that is not an object, or whose success is not a boolean, counts as a failure
  // and is quoted in the message.
  EXPECT_EQ(report.failures(),
            (std::vector<std::string>{"Z-1 / Private Open Space Sunlight (h): Odd. [code 42]",
                                      "Z-1 / Governing Sunlight (h): no message [code none]",
                                      "Z-1 / Meets Minimum: unrecognised execution result [1]",
                                      "Z-1 / No Direct Sunlight: unrecognised execution result {'success': 'maybe'}"}));
  // Four failures on one element give one cause, the first of them.
  EXPECT_EQ(report.failure_causes().size(), 1u);
  // A Zone counts as written once some of its values land; refused is kept for Zones that took
  // nothing.
  EXPECT_EQ(report.zones_written(), std::vector<std::string>{"Z-1"});
  EXPECT_TRUE(report.zones_refused().empty());
}

TEST(WriteReports, LongListsAreCut) {
  std::vector<std::string> labels, causes;
  for (int i = 1; i <= 7; ++i) labels.push_back("U" + std::to_string(i));
  for (int i = 1; i <= 10; ++i) causes.push_back("Z" + std::to_string(i) + " / x: no");
  // Passing the same list as failures and causes means there are no follow-on failures to explain,
  // so the "failures over" note must be missing.
  const WriteReport report(0, 0, {}, {"a", "b"}, labels, labels, causes, causes);
  const std::string text = report.describe();
  // Unmatched apartments are cut after five with an ellipsis, while the ambiguous ones below are
  // cut after five without one.
  EXPECT_NE(text.find("  7 apartments had no matching element: U1, U2, U3, U4, U5 ...\n"), std::string::npos);
  EXPECT_NE(text.find("  7 apartments matched several elements and were skipped: U1, U2, U3, U4, U5\n"),
            std::string::npos);
  // Eight causes are printed and the rest are counted: 10 - 8 = 2.
  EXPECT_NE(text.find("  FAILED Z8 / x: no\n  ... and 2 more elements failed"), std::string::npos);
  EXPECT_EQ(text.find("Z9"), std::string::npos);
  EXPECT_EQ(text.find("failures over"), std::string::npos);
}

TEST(WriteReports, ExplainedCodes) {
  const std::pair<archicad::Json, std::string> cases[] = {
      {-2130312910, "-2130312910: APIERR_NOTMINE -- the element is reserved by another Teamwork user"},
      {-2130313112, "-2130313112: APIERR_BADPARS -- the parameters in the request are inconsistent"},
      {42, "code 42"},
      {"E7", "code E7"},
      {nullptr, "code none"},
  };
  // The code is raw JSON, so it may be a number, text or null. Known numbers get their name and
  // meaning, others are echoed, and null reads "none".
  for (const auto& [code, text] : cases) EXPECT_EQ(archicad::explain_code(code), text);
}

TEST(WriteReports, HotlinksAreWalkedNineLevelsDeep) {
  auto transport = std::make_shared<KeyedTransport>();
  archicad::ArchicadConnection connection(transport);
  Json node = {{"location", "L9"}};
  // Builds from the inside out: each pass wraps the previous node as the child of a new one,
  // ending with L0 outermost and L9 ten levels down.
  for (int level = 8; level >= 0; --level) node = {{"location", "L" + std::to_string(level)}, {"children", {node}}};
  transport->answer("GetHotlinks", {{"hotlinks", {node}}});
  // The details say nothing about a layer for this Zone, and the hotlink sources are still
  // collected.
  transport->answer("GetDetailsOfElements", {{"detailsOfElements", {Json::object()}}});
  const auto diagnosis = archicad::diagnose_write_access(connection, std::vector<std::string>{"Z"});
  ASSERT_TRUE(diagnosis);
  // The walk stops after nine levels, L0 to L8, so L9 is not listed.
  EXPECT_EQ(diagnosis->hotlink_sources(),
            (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"}));
}

}  // namespace
}  // namespace quembra::testing
