// Layers as read and the export's layer state, always put back, against the
// stand-in and against scripted answers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "archicad/layers.hpp"
#include "cli/naming.hpp"
#include "scripted.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadConnection;
using archicad::ArchicadError;
using archicad::ExportLayers;
using archicad::LayerPlan;

// Runs the layer code over connection_ against the simulated project, while the helpers look at
// that project through the base fixture and not through connection_. A restore is therefore judged
// by what the project holds, independently of the read_layers() under test. Tests that expect
// success go through exported(), which compares the layers before and after. An exception would
// skip that comparison, so tests that need it after a throw call export_state() themselves.
class Layers : public SimTest {
 protected:
  // One row a layer, in project order: name, hidden, locked, wireframe, intersection group. The
  // tests pick values by these positions, so s[1] is the hidden flag.
  Json layer_states() {
    Json out = Json::array();
    const Json project = state()["project"];
    for (const auto& l : project["layers"])
      out.push_back({l["name"], l["isHidden"], l["isLocked"], l["isWireframe"], l["intersectionGroupNr"]});
    return out;
  }
  // The plan the body saw and the layers while it ran; the project's layers
  // must be back as they were afterwards.
  LayerPlan exported(const ExportLayers& wanted, Json* during = nullptr) {
    const Json before = layer_states();
    // Empty until the body runs. The final dereference relies on export_state() having called the
    // body whenever it returns without throwing.
    std::optional<LayerPlan> seen;
    archicad::export_state(connection_, wanted, [&](const LayerPlan& plan) {
      seen = plan;
      if (during) *during = layer_states();
    });
    EXPECT_EQ(layer_states(), before);
    return *seen;
  }
  // Gives a layer its starting state. overwriteExisting rewrites the layer of that name in place,
  // so the count stays at 8: the hide-and-require test sets two layers this way and still reads '2
  // of 8'.
  void set_layer(const std::string& name, bool hidden, bool locked, bool wireframe, int group) {
    response("CreateLayers", {{"layerDataArray",
                               {{{"name", name},
                                 {"isHidden", hidden},
                                 {"isLocked", locked},
                                 {"isWireframe", wireframe},
                                 {"intersectionGroupNr", group}}}},
                              {"overwriteExisting", true}});
  }
  // Looks the layer up by its exact name, so 'Notes ' needs its blank here although the export's
  // own matching ignores it. An absent name throws, because false would read like a visible layer.
  static bool hidden_in(const Json& states, const std::string& name) {
    for (const auto& s : states)
      if (s[0] == name) return s[1].get<bool>();
    throw std::logic_error("no layer " + name);
  }
  // Members are initialised in declaration order, so transport_ has to stay above connection_,
  // which takes it. *sim_ is dereferenced during construction, so it must exist by then; SetUp()
  // would be too late. The transport is kept for its count of requests sent.
  std::shared_ptr<SimTransport> transport_ = std::make_shared<SimTransport>(*sim_);
  ArchicadConnection connection_{transport_};
};

TEST_F(Layers, ReadAsArchicadListsThem) {
  const auto layers = archicad::read_layers(connection_);
  ASSERT_EQ(layers.size(), 8u);
  EXPECT_EQ(layers[1].name(), "A-Walls");
  // The layer at position 1 has attribute index 2. borrowed() takes the index, while the rows of
  // layer_states() are picked by position.
  EXPECT_EQ(layers[1].index(), 2);
  EXPECT_EQ(layers[7].name(), "Notes ");  // trailing blank kept
}

TEST(LayersScripted, NoLayersNoGetLayersAndNothingToChange) {
  // Answers go out in the order the requests arrive, so this script fixes the sequence. An extra
  // GetLayers would take the second answer and shift the rest, and the count of three rules out
  // CreateLayers too.
  auto transport = std::make_shared<Scripted>(std::deque<Json>{
      answered({{"attributes", Json::array()}}), answered({{"attributes", Json::array()}}), answered(Json::object())});
  ArchicadConnection connection(transport);
  std::string described;
  archicad::export_state(connection, {}, [&](const LayerPlan& plan) { described = plan.describe(); });
  EXPECT_EQ(described,
            "  layers already as '14 | Solar Analysis Export' wants them; the export does not depend on what "
            "was on screen");
  ASSERT_EQ(transport->sent.size(), 3u);  // layers, combinations, the recorded combination
  EXPECT_EQ(transport->sent[2]["parameters"]["addOnCommandId"]["commandName"], "CreateLayerCombinations");
}

TEST(LayersScripted, ReadLayersRefusesAnswersItCannotPair) {
  // GetLayers rows are paired with the listed layers by position. One row for two layers could
  // belong to A or to B, so a short answer is refused instead of giving a layer its neighbour's
  // state.
  const Json listed = {{"attributes", Json::array({{{"attributeId", {{"guid", "L1"}}}, {"name", "A"}},
                                                   {{"attributeId", {{"guid", "L2"}}}, {"name", "B"}}})}};
  const struct {
    Json listing, rows;
    std::string message;
  } cases[] = {
      {{{"attributes", nullptr}}, Json(), "GetAttributesByType returned no layer list: {'attributes': None}"},
      {listed,
       {{"layers", Json::array({Json::object()})}},
       "GetLayers answered for 1 of 2 layers; the lists must be parallel."},
      {listed, Json::object(), "GetLayers answered for 0 of 2 layers; the lists must be parallel."},
  };
  for (const auto& c : cases) {
    std::deque<Json> answers{answered(c.listing)};
    if (!c.rows.is_null()) answers.push_back(answered(c.rows));
    ArchicadConnection connection(std::make_shared<Scripted>(answers));
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::read_layers(connection); }), c.message);
  }
}

TEST(LayersScripted, RowsMayBeWrappedAndFieldsMissing) {
  // The middle entry has no guid and is dropped before the pairing, so the two rows below belong
  // to the first and third entries. Pairing against the raw list would put the second row on 'no
  // guid'.
  const Json listed = {
      {"attributes", Json::array({{{"attributeId", {{"guid", "L1"}}}, {"name", "Listed"}, {"index", 4}},
                                  {{"name", "no guid"}},
                                  {{"attributeId", {{"guid", "L2"}}}, {"name", "Two"}}})}};
  // The first row is wrapped and has no name, so the listed name stands. The second is bare, and
  // its 'Two ' replaces the listed 'Two', blank included.
  const Json rows = {{"layers", Json::array({{{"layerAttribute", {{"isHidden", true}, {"intersectionGroupNr", 5}}}},
                                             {{"name", "Two "}, {"isLocked", true}}})}};
  ArchicadConnection connection(std::make_shared<Scripted>(std::deque<Json>{answered(listed), answered(rows)}));
  const auto layers = archicad::read_layers(connection);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].name(), "Listed");
  EXPECT_TRUE(layers[0].hidden());
  EXPECT_EQ(layers[0].index(), 4);
  EXPECT_EQ(layers[0].intersection_group(), 5);
  EXPECT_EQ(layers[1].name(), "Two ");
  EXPECT_EQ(layers[1].index(), -1);
  // The row says locked and leaves the hidden flag out: a locked layer counts as invisible even
  // when nothing says it is hidden.
  EXPECT_TRUE(layers[1].invisible());
}

TEST_F(Layers, TheFloorPlanGuardRefusesAnotherRecordedDatabase) {
  connection_.run_tapir("ChangeWindow", {{"databaseId", {{"guid", LAYOUT}}}, {"windowType", "Layout"}});
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::read_layers(connection_); }),
            "Cannot read the project's layers: a Layout is the current database, and layer visibility there is that "
            "database's own -- a layout's combination, reapplied on every switch. Reading it would report the layout's "
            "answer as the project's, and writing it would be discarded. Put a floor plan back first with "
            "ensure_model_database().");
}

TEST_F(Layers, AsShownChangesNothingWhateverElseIsAsked) {
  // A combination together with an explicit list is refused when as_shown is off. Here as_shown is
  // settled first, so the conflict does not arise and neither option has an effect.
  const LayerPlan plan = exported({.combination = "Presentation", .as_shown = true, .only = {"A-Walls"}});
  EXPECT_EQ(plan.combination(), "as shown in Archicad");
  EXPECT_EQ(plan.total(), 8);
  EXPECT_EQ(plan.changed(), 0);
}

TEST_F(Layers, HideWinsOverRequireAndTidiedNamesMatch) {
  // Both start hidden so that require has something to switch on. 'context' and '  NOTES' match in
  // spite of case and outer blanks. Context is also in hide and stays off; since it was off
  // already, it is no change. That leaves 'Notes ' switched on and A-Slabs switched off, 2 of 8.
  set_layer("Context", true, false, false, 1);
  set_layer("Notes ", true, false, false, 1);
  Json during;
  const LayerPlan plan = exported({.require = {"context", "  NOTES"}, .hide = {"Context", "A-Slabs"}}, &during);
  EXPECT_TRUE(hidden_in(during, "Context"));
  EXPECT_FALSE(hidden_in(during, "Notes "));
  EXPECT_TRUE(hidden_in(during, "A-Slabs"));
  EXPECT_EQ(plan.shown(), std::vector<std::string>{"Notes "});
  EXPECT_EQ(plan.hidden(), std::vector<std::string>{"A-Slabs"});
  EXPECT_EQ(plan.describe(),
            "  set 2 of 8 layers to '14 | Solar Analysis Export' for the export, and put every one of them back "
            "afterwards\n    switched on: Notes \n    switched off: A-Slabs");
}

TEST_F(Layers, OnlyTheNamedLayers) {
  Json during;
  const LayerPlan plan = exported({.only = {"No such", "a-walls", "Missing too"}}, &during);
  for (const auto& s : during) EXPECT_EQ(s[1].get<bool>(), s[0] != "A-Walls") << s.dump();
  EXPECT_EQ(plan.combination(), "only the layers the study names");
  EXPECT_EQ(plan.hidden().size(), 7u);
  EXPECT_EQ(message_of<ArchicadError>([&] {
              exported({.only = {"Zeta", "alpha"}});
            }),
            "None of ['Zeta', 'alpha'] is a layer in this project, so the export would be empty. Run 'orvant "
            "archicad-info' to see the layer names.");
  EXPECT_EQ(message_of<ArchicadError>([&] { exported({.combination = "All visible", .only = {"A-Walls"}}); }),
            "Both a layer combination and an explicit layer list were given, and they mean opposite things. Use one or "
            "the other.");
}

TEST_F(Layers, AProjectCombinationIsTheBase) {
  Json during;
  const LayerPlan plan = exported({.combination = "  presentation"}, &during);
  EXPECT_TRUE(hidden_in(during, "Context"));
  EXPECT_EQ(plan.combination(), "  presentation + what the study needs");
  EXPECT_EQ(message_of<ArchicadError>([&] { exported({.combination = "Nope"}); }),
            "The project has no layer combination called 'Nope'. Leave --layer-combination off to use the tool's own, "
            "which is every layer on except those named with --hide-layer.");
}

TEST_F(Layers, ALockedLayerIsUnlockedAndPutBackWhole) {
  set_layer("A-Walls", false, true, true, 3);
  Json during;
  // Unlocking needs no option. The export also turns wireframe off and moves the layer from group
  // 3 to group 1, so a restore has three values to bring back.
  const LayerPlan plan = exported({}, &during);
  EXPECT_EQ(plan.unlocked(), std::vector<std::string>{"A-Walls"});
  EXPECT_EQ(during[1], (Json{"A-Walls", false, false, false, 1}));
  // exported() has checked the lock, wireframe flag and group came back.
}

TEST_F(Layers, AnExistingRecordCombinationIsLeftUntouched) {
  const auto count = [&] { return state()["project"]["layerCombinations"].size(); };
  const auto held = count();
  // 'All visible' is already in the project, so recording under it adds nothing. The next export
  // uses the default name, which is new, and adds one.
  exported({.hide = {"Context"}, .record_as = "All visible"});
  EXPECT_EQ(count(), held);
  exported({.hide = {"Context"}});
  EXPECT_EQ(count(), held + 1);
  exported({});  // the same name again, another state: not updated, not duplicated
  EXPECT_EQ(count(), held + 1);
}

TEST_F(Layers, PutBackWhenTheBodyOrTheApplyFails) {
  const Json before = layer_states();
  EXPECT_THROW(archicad::export_state(connection_, ExportLayers{.hide = {"A-Walls"}},
                                      [](const LayerPlan&) { throw std::runtime_error("the export broke"); }),
               std::runtime_error);
  EXPECT_EQ(layer_states(), before);
  // One busy answer hits the apply, and the restore that follows it gets through. The body must
  // not run on layers that were not set.
  faults({{"busy", {{"command", "CreateLayers"}, {"next", 1}}}});
  bool ran = false;
  EXPECT_THROW(
      archicad::export_state(connection_, ExportLayers{.hide = {"A-Walls"}}, [&](const LayerPlan&) { ran = true; }),
      archicad::CommandFailedError);
  EXPECT_FALSE(ran);
  EXPECT_EQ(layer_states(), before);
}

// A layer whose state Archicad would not give, or a write that answered success
// and changed nothing, refuses the export: it would otherwise take the screen.
TEST_F(Layers, AnUnreadOrUntakenStateRefusesTheExport) {
  set_layer("Context", true, false, false, 1);
  const Json before = layer_states();
  // Item 6 is Context, counted from zero. It starts hidden so that the export has a change to
  // write. In the second case that write answers success, so it is the read after it that shows
  // Context unchanged.
  const struct {
    const char* name;
    Json fault;
    std::string message;
  } cases[] = {
      {"an error row",
       {{"itemErrors", {{"command", "GetLayers"}, {"items", {6}}}}},
       "GetLayers answered an error instead of the state of ['Context'] (The layer could not be read.), so what they "
       "show is unknown. Nothing was exported or written; check the layers in Archicad's Layer Settings and run "
       "again."},
      {"a write that does nothing",
       {{"noop", {"CreateLayers"}}},
       "The export's layer state did not take: Archicad answered success, but ['Context'] read back unchanged. "
       "Nothing was exported or written; show and unlock them in Archicad's Layer Settings, or run again."},
  };
  for (const auto& c : cases) {
    faults(c.fault);
    bool ran = false;
    EXPECT_EQ(message_of<ArchicadError>(
                  [&] { archicad::export_state(connection_, {}, [&](const LayerPlan&) { ran = true; }); }),
              c.message)
        << c.name;
    EXPECT_FALSE(ran) << c.name;
    faults({{"clear", true}});
    EXPECT_EQ(layer_states(), before) << c.name;
  }
}

TEST_F(Layers, ARefusedRestoreSaysWhatIsLeft) {
  const std::string text = message_of<ArchicadError>([&] {
    archicad::export_state(connection_, {.hide = {"A-Walls", "A-Slabs"}}, [&](const LayerPlan&) {
      // The body leaves a worksheet as the current database. The restore then meets the floor plan
      // guard, and so does the read that would count what is left. The message can therefore give
      // no exact count, just an upper bound: the 2 layers that were switched off.
      connection_.run_tapir("ChangeWindow", {{"databaseId", {{"guid", WORKSHEET}}}, {"windowType", "Worksheet"}});
    });
  });
  EXPECT_EQ(text.rfind("The layers were not put back: Cannot set the project's layers: a Worksheet is the current "
                       "database",
                       0),
            0u)
      << text;
  // On the worksheet the layers cannot be read back either, so what is left is said as at most.
  EXPECT_TRUE(text.ends_with(
      "ensure_model_database(). The layers could not be read back either, so up to 2 of 8 layers may still be as the "
      "export needed them rather than as they were. Reselect the project's own layer combination in Archicad before "
      "drawing from it -- nothing has been deleted, but what is shown is the study's answer and not the office's."))
      << text;
}

// Archicad busy for the apply and the restore alike: nothing had changed, so the
// run says why it stopped, and never that layers were left changed.
TEST_F(Layers, ARestoreRefusedWhenNothingHadChangedCountsWhatIsReadBack) {
  const Json before = layer_states();
  // Two busy answers: the first stops the apply, the second the restore. The read back then
  // matches the starting state, so the error raised is the apply's own.
  faults({{"busy", {{"command", "CreateLayers"}, {"next", 2}}}});
  const std::string text = message_of<ArchicadError>([&] {
    archicad::export_state(connection_, {.hide = {"A-Walls", "A-Slabs"}}, [&](const LayerPlan&) {});
  });
  EXPECT_EQ(text.find("were not put back"), std::string::npos) << text;
  EXPECT_EQ(text.find("still as the export needed them"), std::string::npos) << text;
  EXPECT_NE(text.find("busy"), std::string::npos) << text;
  faults({{"clear", true}});
  EXPECT_EQ(layer_states(), before);
}

TEST(LayersScripted, AnItemRefusedInTheApplyIsPutBackAndRaised) {
  const Json listed = {{"attributes", Json::array({{{"attributeId", {{"guid", "L1"}}}, {"name", "Walls "}}})}};
  const Json rows = {{"layers", Json::array({{{"isLocked", true}, {"isWireframe", true}}})}};
  // The command as a whole succeeds and the refusal sits inside the item, so success has to be
  // judged item by item.
  const Json refused = {{"attributeIds", Json::array({{{"error", {{"code", -5}, {"message", "locked"}}}}})}};
  // The combination is a record the export can do without: its refusal is passed over and the run
  // goes on to CreateLayers.
  const Json combination_refused = {{"attributeIds", Json::array({{{"error", {{"code", -1}}}}})}};
  auto transport = std::make_shared<Scripted>(std::deque<Json>{
      answered(listed), answered(rows), answered({{"attributes", Json::array()}}), answered(combination_refused),
      answered(refused), answered({{"attributeIds", Json::array({{{"guid", "L1"}}})}})});
  ArchicadConnection connection(transport);
  bool ran = false;
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::export_state(connection, {}, [&](const LayerPlan&) { ran = true; }); }),
      "CreateLayers refused layer 'Walls ': locked (code -5).");
  EXPECT_FALSE(ran);
  // Asserted because sent[5], the restore, is read next. The row gave neither a hidden flag nor a
  // group, so false and 1 in the restore are the defaults taken on reading.
  ASSERT_EQ(transport->sent.size(), 6u);
  // The restore writes the layer whole, as it was read.
  EXPECT_EQ(transport->sent[5]["parameters"]["addOnCommandParameters"]["layerDataArray"][0],
            (Json{{"name", "Walls "},
                  {"isHidden", false},
                  {"isLocked", true},
                  {"isWireframe", true},
                  {"intersectionGroupNr", 1}}));
}

TEST(LayerPlanText, ListsShowSixNamesAndCountTheRest) {
  // Nine names against a limit of six leave '3 more'. The empty list passed between the two others
  // prints no line of its own.
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back("L" + std::to_string(i));
  const LayerPlan plan("14 | Solar Analysis Export", nine, {}, {"X"}, 20, 10);
  EXPECT_EQ(plan.describe(),
            "  set 10 of 20 layers to '14 | Solar Analysis Export' for the export, and put every one of them back "
            "afterwards\n    switched on: L1, L2, L3, L4, L5, L6 and 3 more\n    switched off: X");
}

TEST_F(Layers, BorrowedShowsHiddenOrLockedLayersForTheBody) {
  set_layer("Context", true, false, false, 2);
  set_layer("A-Zones", false, true, false, 1);
  const Json before = layer_states();
  std::vector<std::string> names;
  Json during;
  // Index 7 is Context; A-Zones comes in by guid. Index 2 is A-Walls, already visible and
  // unlocked, so it is not reported as changed, and -1 matches no layer.
  archicad::borrowed(connection_, {7, 2, -1}, {layer_guid(ZONES)}, [&](const std::vector<std::string>& changed) {
    names = changed;
    during = layer_states();
  });
  EXPECT_EQ(names, (std::vector<std::string>{"A-Zones", "Context"}));
  EXPECT_EQ(during[6], (Json{"Context", false, false, false, 1}));
  EXPECT_EQ(layer_states(), before);
  const int sent = transport_->sent();
  // With negative indexes and no guids there is nothing to look up, so not even the layer list is
  // requested.
  archicad::borrowed(connection_, {-1, -5}, {},
                     [](const std::vector<std::string>& changed) { EXPECT_TRUE(changed.empty()); });
  EXPECT_EQ(transport_->sent(), sent);
}

}  // namespace
}  // namespace quembra::testing
