// Element IDs and groups of drawn fills: batches and refusals against the
// stand-in, read back from its project; the answers it does not give, scripted.
#include <gtest/gtest.h>

#include <memory>

#include "archicad/ids.hpp"
#include "cli/naming.hpp"
#include "keyed_transport.hpp"
#include "sim_project.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadConnection;
using archicad::IdAssignment;
using archicad::StampReport;

TEST(FillId, PartsTrimmedAndBlankOnesLeaveNoSegment) {
  cli::set_day(std::string("21 Dec"));  // the group word never carries the day
  EXPECT_EQ(archicad::fill_id(archicad::SOLAR, {"2-3 hrs"}), "SOLAR ANALYSIS / SOLAR / 2-3 hrs");
  // The empty part and the part of spaces vanish together with their separators, and " 9AM " loses
  // its outer spaces.
  EXPECT_EQ(archicad::fill_id(archicad::SHADOW, {"", "  ", " 9AM "}), "SOLAR ANALYSIS / SHADOW / 9AM");
  EXPECT_EQ(archicad::fill_id(archicad::SOLAR, {"OPEN SPACE", "0 hrs"}), "SOLAR ANALYSIS / SOLAR / OPEN SPACE / 0 hrs");
  EXPECT_EQ(archicad::fill_id(archicad::SOLAR), "SOLAR ANALYSIS / SOLAR");
  // Clears the day again so that "21 Dec" does not carry over into tests that run later in the
  // same process.
  cli::set_day(std::string());
}

// Checks stamping from two sides: the request log shows what was sent and in what portions, and
// the project read back shows what was actually stored.
class Stamps : public SimProject {
 protected:
  // `n` hatches on the zones' layer, as CreateHatches answered them.
  Json hatches(int n) {
    // All the hatches share one outline, since the tests tell them apart by their ids and not by
    // their shape.
    const Json square = {{{"x", 0}, {"y", 0}}, {{"x", 1}, {"y", 0}}, {{"x", 1}, {"y", 1}}};
    Json data = Json::array();
    for (int i = 0; i < n; ++i) data.push_back({{"layerIndex", ZONES}, {"coordinates", square}});
    return response("CreateHatches", {{"hatchesData", data}})["elements"];
  }
  // Pairs element i with "ID " and i modulo 7, so the IDs repeat: elements 0 and 7 both get "ID
  // 0". Stamping must still write to each element separately.
  std::vector<IdAssignment> assigned(const Json& made) {
    std::vector<IdAssignment> out;
    for (std::size_t i = 0; i < made.size(); ++i) out.emplace_back(made[i], "ID " + std::to_string(i % 7));
    return out;
  }
  // Lists the size of each write request in the order sent, so it shows how the assignments were
  // split as well as their number.
  std::vector<std::size_t> batch_sizes() {
    std::vector<std::size_t> out;
    for (const auto& e : sim_->log())
      if (e["command"] == "SetPropertyValuesOfElements")
        out.push_back(e["request"]["parameters"]["addOnCommandParameters"]["elementPropertyValues"].size());
    return out;
  }
  // Each comparison adds 0 or 1 to the count. An element without an elementId reads as an empty
  // text and so matches no prefix used here.
  int ids_reading(const std::string& prefix) {
    const Json now = project();
    int n = 0;
    for (const auto& e : now["elements"]) n += e["type"] == "Hatch" && e.value("elementId", "").rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(Stamps, ElevenHundredFillsGoInThreeRequests) {
  const Json made = hatches(1100);
  clear_log();
  const StampReport report = archicad::stamp_element_ids(connection(), assigned(made));
  // At most 500 elements go into one request, so 1100 become 500, 500 and the remaining 100.
  EXPECT_EQ(batch_sizes(), (std::vector<std::size_t>{500, 500, 100}));
  EXPECT_EQ(report.written(), 1100);
  EXPECT_EQ(report.attempted(), 1100);
  EXPECT_TRUE(report.complete());
  EXPECT_EQ(ids_reading("ID "), 1100);
  // The line names 'SOLAR' and 'SHADOW' although the IDs written here begin with "ID ", so its
  // words do not depend on the values.
  EXPECT_EQ(report.describe(),
            "  tagged 1100 fills with an Element ID -- schedule them by filtering ID for 'SOLAR' or 'SHADOW' and "
            "summing Area");
}

TEST_F(Stamps, ARefusedBatchIsCountedAndTheNextOneSent) {
  const Json made = hatches(1100);
  // The first write passes, the next one is refused and the third passes again: 500 + 100 = 600
  // written of 1100 attempted.
  faults({{"busy", {{"command", "SetPropertyValuesOfElements"}, {"after", 1}, {"next", 1}}}});
  const StampReport report = archicad::stamp_element_ids(connection(), assigned(made));
  EXPECT_EQ(report.written(), 600);
  EXPECT_EQ(report.attempted(), 1100);
  EXPECT_EQ(report.problem(),
            "Archicad is busy and refused the request: The command could not be executed, because Archicad is busy (a "
            "modal dialog is open).\nClose the dialog in Archicad and run this again. Archicad blocks its whole API "
            "while a modal dialog is open, so nothing will work until then -- this is not a problem with the project "
            "or the tool.");
  // The project agrees with the report, so the refused batch left nothing behind.
  EXPECT_EQ(ids_reading("ID "), 600);
}

TEST_F(Stamps, AShiftedCreateAnswerWritesNothing) {
  const Json made = hatches(9);
  // Ten values against nine elements. One missing element would shift each later value onto a
  // neighbour, so the whole list is refused.
  std::vector<std::optional<std::string>> values(10, std::string("X"));
  values[4].reset();
  clear_log();
  const StampReport report = archicad::stamp_in_order(connection(), made, values);
  EXPECT_EQ(report.written(), 0);
  EXPECT_EQ(report.attempted(), 9);
  EXPECT_EQ(report.problem(),
            "Archicad returned 9 elements for 10 fills, so no fill can be matched to what it was drawn for");
  // The lengths are compared before anything is sent; not even the property is looked up.
  EXPECT_TRUE(commands().empty());
  // Parallel: an absent value leaves its element untagged.
  values.pop_back();
  // Nine values now match nine elements. The absent one at index 4 does not count against
  // complete(), and the other eight are written.
  EXPECT_TRUE(archicad::stamp_in_order(connection(), made, values).complete());
  EXPECT_EQ(ids_reading("X"), 8);
}

TEST_F(Stamps, GroupsOnePerIdInFirstAppearanceOrder) {
  const Json made = hatches(6);
  // D has one fill: counted among the elements, and no group of one is asked for, which Tapir refuses.
  const std::vector<IdAssignment> a = {{made[0], "B"},        {made[1], "A"}, {made[2], std::nullopt}, {made[3], "B"},
                                       {Json::object(), "C"}, {made[4], "A"}, {made[5], "D"}};
  // B collects fills 0 and 3 and A collects 1 and 4. The fill without a value and the object
  // without an elementId are left out, so elements() is 2 + 2 + 1 = 5 with D.
  const auto report = archicad::group_by_value(connection(), a);
  EXPECT_TRUE(report.complete()) << report.problem();
  EXPECT_EQ(report.groups(), 2);
  EXPECT_EQ(report.elements(), 5);
  const Json groups = last_request("CreateGroups")["elementGroups"];
  // ASSERT stops the test here if the number is wrong, since the lines below index both groups.
  ASSERT_EQ(groups.size(), 2u);
  // B comes before A because it appeared first, not in alphabetical order. Only the elementId of
  // each fill is sent on.
  EXPECT_EQ(groups[0]["elements"],
            (Json{{{"elementId", made[0]["elementId"]}}, {{"elementId", made[3]["elementId"]}}}));
  EXPECT_EQ(groups[1]["elements"],
            (Json{{{"elementId", made[1]["elementId"]}}, {{"elementId", made[4]["elementId"]}}}));
  EXPECT_EQ(project()["groups"].size(), 2u);
  // D stands alone, and the line says so rather than promising its band is one click.
  EXPECT_EQ(report.describe(),
            "  grouped them into 2 groups, one per category of two or more fills -- clicking any of those fills "
            "selects the whole band; 1 category has a single fill and is left ungrouped, since Archicad groups two or "
            "more: 'D'");
}

TEST_F(Stamps, FillsWhoseIdsAreAllSingleAreCountedAndNothingIsRefused) {
  const Json made = hatches(3);
  clear_log();
  const auto report = archicad::group_by_value(
      connection(), std::vector<IdAssignment>{{made[0], "A"}, {made[1], "B"}, {made[2], "C"}});
  // With no ID shared by two fills there is nothing to ask for, so no request goes out, and the
  // report is still complete.
  EXPECT_EQ(sent("CreateGroups"), 0);
  EXPECT_TRUE(report.complete());
  EXPECT_EQ(report.groups(), 0);
  EXPECT_EQ(report.elements(), 3);
  EXPECT_EQ(report.describe(),
            "  no fills were grouped: 3 categories have a single fill each and are left ungrouped, since Archicad "
            "groups two or more: 'A', 'B', 'C'");
  // A fill without a value belongs to no category, so the description is empty; a single fill with
  // a value is mentioned by name.
  EXPECT_EQ(archicad::group_by_value(connection(), std::vector<IdAssignment>{{made[0], std::nullopt}}).describe(), "");
  EXPECT_EQ(sent("CreateGroups"), 0);
}

TEST_F(Stamps, AnOlderAddOnGroupsNothing) {
  const Json made = hatches(2);
  // The add-on now reports a version below the one CreateGroups needs. The version decides, so the
  // command is not tried at all.
  faults({{"version", "1.5.6"}});
  const auto report = archicad::group_by_value(connection(), std::vector<IdAssignment>{{made[0], "A"}, {made[1], "A"}});
  EXPECT_EQ(report.groups(), 0);
  // The fills are counted even though none was grouped, which lets the description say that they
  // were drawn.
  EXPECT_EQ(report.elements(), 2);
  EXPECT_NE(report.problem().find("CreateGroups, which groups the fills, arrived in 1.5.7"), std::string::npos)
      << report.problem();
  EXPECT_EQ(sent("CreateGroups"), 0);
  EXPECT_EQ(report.describe(), "  fills were drawn but not grouped: " + report.problem() +
                                   ". Nothing is missing from the drawing; selecting one fill selects one fill.");
}

// ---- answers the stand-in does not give -------------------------------------

class ScriptedStamps : public ::testing::Test {
 protected:
  // Shared with the connection, so a test can change the answers after the connection has been
  // built. It is declared first because members are initialised in order and connection_ takes it.
  std::shared_ptr<KeyedTransport> transport_ = std::make_shared<KeyedTransport>();
  ArchicadConnection connection_{transport_};

  // Scripts a project with a single property, "Element ID", that is either writable or read-only.
  void element_id(bool editable) {
    transport_->answer(
        "GetAllProperties",
        {{"properties",
          {{{"propertyId", {{"guid", "P-ID"}}}, {"propertyName", "Element ID"}, {"propertyIsEditable", editable}}}}});
  }
  // The ids differ, E-0, E-1 and so on, but the value is the same, so two or more of these fills
  // form one group.
  static std::vector<IdAssignment> fills(int n) {
    std::vector<IdAssignment> out;
    for (int i = 0; i < n; ++i) out.emplace_back(Json{{"elementId", {{"guid", "E-" + std::to_string(i)}}}}, "ID");
    return out;
  }
  static Json results(std::initializer_list<Json> items) { return {{"executionResults", Json(items)}}; }
};

TEST_F(ScriptedStamps, WhatIsCountedAndWhatIsAProblem) {
  struct Case {
    Json answer;
    long long written;
    std::string problem;
  };
  const Json ok = {{"success", true}};
  auto error = [](const char* m) { return Json{{"success", false}, {"error", {{"message", m}}}}; };
  // Each answer is for four fills. Messages are sorted, repeats are dropped and at most three are
  // kept: d, a, c, a becomes "a; c; d", while d, a, c, b loses its d. An error without a message
  // reads "unknown error". Three results for four fills count as none written, since results are
  // matched by position.
  const Case cases[] = {
      // Empty results: the property is not available; neither written nor a problem.
      {results({Json::object(), Json::object(), Json::object(), Json::object()}), 0, ""},
      {results({error("d"), error("a"), error("c"), error("a")}), 0, "a; c; d"},
      {results({error("d"), error("a"), error("c"), error("b")}), 0, "a; b; c"},
      {results({ok, {{"success", false}, {"error", Json::object()}}, ok, ok}), 3, "unknown error"},
      {results({ok, ok, ok}), 0,
       "SetPropertyValuesOfElements answered with a list of a different length, so it cannot be said which IDs landed"},
  };
  element_id(true);
  for (const Case& c : cases) {
    // Replaces the answer of the case before; the scripted property stays in place for all of
    // them.
    transport_->answer("SetPropertyValuesOfElements", c.answer);
    const StampReport report = archicad::stamp_element_ids(connection_, fills(4));
    EXPECT_EQ(report.written(), c.written) << c.answer.dump();
    EXPECT_EQ(report.attempted(), 4);
    EXPECT_EQ(report.problem(), c.problem);
  }
  // Without a problem the sentence ends after "Element ID"; with one, the cause follows after two
  // dashes.
  EXPECT_EQ(StampReport(0, 4).describe(),
            "  WARNING: 0 of 4 fills got an Element ID. The drawings are unaffected, but a Schedule filtered on the ID "
            "will not total the whole study.");
  EXPECT_EQ(StampReport(1, 4, "x").describe(),
            "  WARNING: 1 of 4 fills got an Element ID -- x. The drawings are unaffected, but a Schedule filtered on "
            "the ID will not total the whole study.");
}

TEST_F(ScriptedStamps, NothingToWriteToOrNothingToWrite) {
  // An empty list returns before the connection is used, so the transport has been asked nothing.
  EXPECT_EQ(archicad::stamp_element_ids(connection_, {}).attempted(), 0);
  EXPECT_TRUE(transport_->asked.empty());
  element_id(false);
  // A read-only property is treated as if there were none.
  EXPECT_EQ(archicad::stamp_element_ids(connection_, fills(3)).problem(),
            "the project has no writable 'Element ID' property to write to");
  transport_->answer("GetAllProperties", Json::object());  // unreadable: no property either
  EXPECT_EQ(archicad::stamp_element_ids(connection_, fills(3)).attempted(), 3);
  element_id(true);
  // A missing elementId and an empty guid both count as no id. The two fills stay in attempted(),
  // so the report shows them as not written.
  const std::vector<IdAssignment> unnamed = {{Json::object(), "A"}, {Json{{"elementId", {{"guid", ""}}}}, "B"}};
  const StampReport report = archicad::stamp_element_ids(connection_, unnamed);
  EXPECT_EQ(report.problem(), "none of the created fills reported an id");
  EXPECT_EQ(report.attempted(), 2);
  // This covers the whole test: none of the calls above got as far as a write.
  EXPECT_TRUE(transport_->of("SetPropertyValuesOfElements").empty());
}

TEST_F(ScriptedStamps, GroupingAnswers) {
  EXPECT_EQ(archicad::group_by_value(connection_, {}).describe(), "");
  transport_->answer("CreateGroups", Json::object());
  // An answer without groupGuids is a problem to report, not an exception.
  EXPECT_EQ(archicad::group_by_value(connection_, fills(2)).problem(), "CreateGroups returned no group list");
  // Both entries carry an error in place of a group. The one without a message becomes "unknown
  // error", and sorting puts it before "z".
  transport_->answer("CreateGroups", {{"groupGuids", {{{"error", {{"message", "z"}}}}, {{"error", Json::object()}}}}});
  const auto report = archicad::group_by_value(connection_, fills(2));
  EXPECT_EQ(report.groups(), 0);
  EXPECT_EQ(report.problem(), "unknown error; z");
}

TEST(StampReports, CombinedSumsAndKeepsThreeProblems) {
  // Combining no reports gives the same count as NOT_STAMPED, so callers need no special case for
  // an empty list.
  EXPECT_EQ(archicad::combined({}).attempted(), archicad::NOT_STAMPED.attempted());
  // Written is 3 + 2 + 0 + 1 = 6 and attempted 4 + 2 + 1 + 1 = 8. The problems d, a, c, b, a are
  // sorted and stripped of repeats, and d falls off as the fourth.
  const std::vector<StampReport> reports = {{3, 4, "d"}, {2, 2}, {0, 1, "a"}, {1, 1, "c"}, {0, 0, "b"}, {0, 0, "a"}};
  const StampReport all = archicad::combined(reports);
  EXPECT_EQ(all.written(), 6);
  EXPECT_EQ(all.attempted(), 8);
  EXPECT_EQ(all.problem(), "a; b; c");
  // Reports that are each complete stay complete when combined: 3 written of 3, with no problem.
  EXPECT_TRUE(archicad::combined(std::vector<StampReport>{{2, 2}, {1, 1}}).complete());
}

}  // namespace
}  // namespace quembra::testing
