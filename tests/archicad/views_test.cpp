// The tool's layer combinations, view folders and Views, and the clean-up of an
// earlier run, read back from the stand-in's project.
#include <gtest/gtest.h>

#include "archicad/per_item.hpp"
#include "archicad/views.hpp"
#include "scripted.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {
namespace {

using archicad::ArchicadConnection;
using archicad::ArchicadError;

TEST(PerItemResults, TheFirstListIsCheckedAndItsObjectsGiven) {
  const struct {
    Json answer;
    std::string message;
  } refused[] = {
      {Json::array({1}), "SetViewSettings returned [1]"},
      {{{"executionResults", {{{"success", true}}, {{"success", false}, {"error", {{"message", "locked"}}}}}}},
       "SetViewSettings failed for one item: locked (code None)"},
      {{{"attributeIds", {{{"error", {{"code", -7}}}}}}}, "SetViewSettings failed for one item: no message (code -7)"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(message_of<ArchicadError>([&] { archicad::check_results(r.answer, "SetViewSettings"); }), r.message);
  }
  // The list is found without regard to its key, and the entry that is not an object, the 1, is
  // dropped from what comes back.
  EXPECT_EQ(archicad::check_results({{"navigatorItems", {1, {{"a", 1}}}}}, "X"), (Json{{{"a", 1}}}));
  EXPECT_EQ(archicad::check_results(Json::object(), "X"), Json::array());
}

// The base class supplies sim_ before these members are built, and transport_ is declared ahead of
// connection_ because members are initialised in declaration order and the connection takes the
// transport.
class Views : public SimTest {
 protected:
  Json project() { return state()["project"]; }
  Json combination(const std::string& name) {
    const Json p = project();
    for (const auto& c : p["layerCombinations"])
      if (c["name"] == name) return c["layers"];
    // A missing combination comes back as JSON null, so callers assert that they hold an object
    // before looking up layers by GUID.
    return nullptr;
  }
  std::string folder(const std::string& name) { return archicad::ensure_view_folder(connection_, name); }
  // Counts folders and Views alike by exact name, which is how the tests tell an item found again
  // from a second one of the same name.
  int view_map_count(const std::string& name) {
    int n = 0;
    for (const auto& item : archicad::walk(
             connection_.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", "PublicViewMap"}})["navigatorItemTree"]))
      n += item.name() == name;
    return n;
  }
  std::shared_ptr<SimTransport> transport_ = std::make_shared<SimTransport>(*sim_);
  ArchicadConnection connection_{transport_};
};

TEST_F(Views, FoldersAreNumberedPastTheHighest) {
  EXPECT_EQ(archicad::next_view_folder(connection_), "14 | Solar Analysis fix 01");
  folder("14 | Solar Analysis fix 02");
  folder("14 | Solar Analysis fix 07");
  folder("14 | Solar Analysis fix seven");
  // The next number is the highest numeric suffix plus one: 02 and 07 give 08. The gaps at 01 and
  // 03 to 06 are not filled, and "seven" is passed over because it is not a number.
  EXPECT_EQ(archicad::next_view_folder(connection_), "14 | Solar Analysis fix 08");
  folder("14 | Solar Analysis fix 99");
  // Two digits are a minimum width, not a limit, so 99 is followed by 100.
  EXPECT_EQ(archicad::next_view_folder(connection_), "14 | Solar Analysis fix 100");
  const std::string id = folder("14 | Solar Analysis fix 99");  // found, not made again
  EXPECT_EQ(view_map_count("14 | Solar Analysis fix 99"), 1);
  EXPECT_FALSE(id.empty());
}

TEST_F(Views, AnyViewMapItemOfTheNameIsReusedAndItsSubFoldersListed) {
  // "Level 1 plan" is a View of the office's, not a folder: it is still the item of that name.
  sim_->hook("DELETE", "/__sim/log", "");
  EXPECT_EQ(folder("Level 1 plan"), item_guid(42));
  EXPECT_EQ(folder("Office views"), item_guid(41));
  // The log was cleared before the two lookups, so a creation command found here could only have
  // come from them.
  for (const auto& entry : sim_->log()) EXPECT_NE(entry["command"], "CreateViewMapFolder");
  const std::string inner = response(
      "CreateViewMapFolder",
      {{"folderName", "Archive"}, {"parentNavigatorItemId", {{"guid", item_guid(41)}}}})["navigatorItemId"]["guid"];
  const auto under = archicad::by_name_under(connection_, "PublicViewMap", "Office views");
  // The two are the View that was already there and the new sub-folder; "Office views" itself is
  // not among them.
  ASSERT_EQ(under.size(), 2u);
  EXPECT_EQ(under.at("Level 1 plan").identifier(), item_guid(42));
  EXPECT_EQ(under.at("Archive").identifier(), inner);
  EXPECT_EQ(under.at("Archive").kind(), "FolderItem");
}

TEST_F(Views, TheToolsCombinationShowsWinsAndUnlocksWhatItShows) {
  response("CreateLayers", {{"layerDataArray",
                             {{{"name", "A-Walls"}, {"isLocked", true}},
                              {{"name", "A-Slabs"}, {"isLocked", true}, {"isHidden", true}}}},
                            {"overwriteExisting", true}});
  // Layer names are matched without regard to case. Context is asked for in both lists, and being
  // shown takes precedence over being hidden.
  archicad::ensure_layer_combination(connection_, "14 | Solar Analysis", {"a-walls", "CONTEXT"}, {"Context", "A-Zones"},
                                     "Presentation");
  const Json layers = combination("14 | Solar Analysis");
  ASSERT_TRUE(layers.is_object());
  EXPECT_EQ(layers[layer_guid(WALLS)]["isLocked"], false);
  EXPECT_EQ(layers[layer_guid(CONTEXT)]["isHidden"], false);  // hidden in the base, shown and hidden here
  EXPECT_EQ(layers[layer_guid(ZONES)]["isHidden"], true);
  EXPECT_EQ(layers[layer_guid(3)]["isLocked"], true);   // locked, not named
  EXPECT_EQ(layers[layer_guid(3)]["isHidden"], false);  // the base's flag over the layer's own
  // An unknown base combination raises an error that quotes the name, rather than falling back to
  // the current layers.
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::ensure_layer_combination(connection_, "X", {}, {}, "Nope"); }),
            "No layer combination named 'Nope' in this project, so the sheets have no plan to sit on. Check the name "
            "against Archicad's Layer Settings, or leave it out to use the plan as it stands.");
}

TEST_F(Views, StoreyViewsAreMadeOnceAndPinnedEveryTime) {
  const auto storeys = archicad::storey_items(connection_, {0, 1}).first;
  const auto first = archicad::views_for_storeys(connection_, storeys, "All visible", "bands", 199.9,
                                                 archicad::Zoom{0, 0, 30, 20});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].name(), "14 | Level 2 bands");
  EXPECT_EQ(first[1].storey_index(), 1);
  const Json settings = project()["viewSettings"][first[0].navigator_id()];
  // The scale is cut to a whole number, not rounded: 199.9 is stored as 199.
  EXPECT_EQ(settings["drawingScale"], 199);
  EXPECT_EQ(settings["saveZoom"], true);
  EXPECT_EQ(settings["layerCombination"], "All visible");
  const auto second = archicad::views_for_storeys(connection_, storeys, "Presentation", "bands", 100.0);
  // The second call finds the View by its name and keeps its identifier, but still applies the new
  // layer combination, so settings follow the latest run.
  EXPECT_EQ(second[0].navigator_id(), first[0].navigator_id());
  EXPECT_EQ(view_map_count("14 | Level 1 bands"), 1);
  EXPECT_EQ(project()["viewSettings"][first[0].navigator_id()]["layerCombination"], "Presentation");
  EXPECT_EQ(view_map_count("14 | Solar Analysis"), 1);
}

TEST_F(Views, ThreeDSourcesAndTheirViews) {
  const auto sources = archicad::three_d_sources(connection_);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].kind(), "AxonometryItem");
  const std::vector<archicad::SourceView> wanted = {{sources[0].identifier(), "16 | Sun at 9AM"}};
  const auto made = archicad::views_for_sources(connection_, wanted, "All visible", "16 | Sun views", 250.0);
  const auto again = archicad::views_for_sources(connection_, wanted, "All visible", "16 | Sun views");
  EXPECT_EQ(made[0].navigator_id(), again[0].navigator_id());
  EXPECT_EQ(made[0].storey_index(), 0);
  // The second call gave no scale, and the 250 from the first is still there: leaving the argument
  // out does not reset the setting.
  EXPECT_EQ(project()["viewSettings"][made[0].navigator_id()]["drawingScale"], 250);
}

TEST_F(Views, ToolLayersAreFoundCaseFolded) {
  // The lower-case text finds the layer, and the name is returned as the project spells it.
  EXPECT_EQ(archicad::tool_layers(connection_, "a-wa"), std::vector<std::string>{"A-Walls"});
  EXPECT_TRUE(archicad::tool_layers(connection_, "14 |").empty());
}

TEST_F(Views, RemovePreviousTakesOnlyTheRunsItemsLayoutsFirst) {
  const auto storeys = archicad::storey_items(connection_, {0, 1}).first;
  const auto views = archicad::views_for_storeys(connection_, storeys, "All visible", "old", 200.0);
  // This layout shows the first View. It has to be deleted before that View, or the Drawing on it
  // would keep the View alive.
  archicad::layout_from_views(connection_, {{views[0].navigator_id(), "D"}}, "14 | Old sheet");
  // A View a Drawing on the office's own layout shows survives its deletion.
  act({{"act", "save"}});
  archicad::layout_from_views(connection_, {{views[1].navigator_id(), "Kept"}}, "A-101 Plans");
  // With no space after the bar this name falls outside the tool's prefix, so it must survive and
  // is not counted as left behind.
  archicad::views_for_sources(connection_, {{storeys[0].identifier(), "14 |Solar"}}, "All visible", "Office");
  const auto [gone, left] = archicad::remove_previous(connection_);
  EXPECT_EQ(gone, 2);  // the layout and the first View
  // The one left is the second storey's View, held by the Drawing on A-101 Plans.
  EXPECT_EQ(left, 1);
  const auto remaining = archicad::by_name(connection_, "PublicViewMap");
  EXPECT_EQ(remaining.count("14 | Level 1 old"), 0u);
  EXPECT_EQ(remaining.count("14 | Level 2 old"), 1u);
  EXPECT_EQ(remaining.count("14 |Solar"), 1u);
  EXPECT_EQ(remaining.count("14 | Solar Analysis"), 1u);  // folders are never deleted
  EXPECT_EQ(archicad::by_name(connection_, "LayoutBook").count("14 | Old sheet"), 0u);
}

TEST_F(Views, RemovePreviousRefusesWhereDeletingCouldCloseArchicad) {
  archicad::views_for_sources(connection_, {{item_guid(10), "14 | V"}}, "All visible", "F");
  act({{"act", "front"}, {"database", WORKSHEET}});
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::remove_previous(connection_); }),
      "Archicad is showing a Worksheet and would not move to a floor plan, so the previous run's views and layouts "
      "cannot be deleted safely: deleting the current database closes Archicad with the project unsaved. Click a "
      "floor plan tab and run again.");
  // The refusal comes before any deletion, so the View is still there after the error.
  EXPECT_EQ(archicad::by_name(connection_, "PublicViewMap").count("14 | V"), 1u);
  faults({{"changeWindowMovesWindow", true}});
  EXPECT_EQ(archicad::remove_previous(connection_), std::make_pair(1, 0));
}

}  // namespace
}  // namespace quembra::testing
