// Exports: the IFC of the visible window, the add-on's model file as last
// rebuilt, and nothing written outside the sandbox.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "ingest/ifc_reader.hpp"
#include "sim_support.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;

// Exports through the simulator into sandbox_ and reads the files back with the project's own
// reader, so the tests judge content and not just the answer. What a file holds depends on state
// set beforehand: the window in front, the selection and which layers are hidden. The order of the
// calls before each export is therefore part of the test.
class SimExports : public SimTest {
 protected:
  Json ifc(const std::string& path) {
    return response("IFCFileOperation", {{"method", "save"}, {"ifcFilePath", path}, {"fileType", "ifc"}});
  }
  std::set<std::string> layers(const fs::path& path) {
    std::set<std::string> out;
    // The model needs a name of its own: looping over elements() of a temporary could leave the
    // loop reading a destroyed model.
    const auto model = ingest::read_model(path);
    for (const auto& e : model.elements()) out.insert(e.layer());
    return out;
  }
  std::set<std::string> global_ids(const fs::path& path) {
    std::set<std::string> out;
    const auto model = ingest::read_model(path);
    for (const auto& e : model.elements()) out.insert(e.global_id());
    return out;
  }
};

TEST_F(SimExports, AFloorPlanExportsTheWholeModelWithItsLocation) {
  ASSERT_EQ(ifc("plan.ifc"), (Json{{"success", true}}));
  const fs::path path = sandbox_ / "plan.ifc";
  // The same 100,000 bytes divide a file with a building from the bare one of the sheet test
  // below.
  EXPECT_GE(fs::file_size(path), 100'000u);
  const auto model = ingest::read_ifc(path);
  // Degrees, minutes and seconds turned into decimals, south being negative: 52/60 + 6/3600 =
  // 0.868333, so -33.868333; the longitude likewise comes to 151.21.
  EXPECT_NEAR(model.latitude_deg(), -(33.0 + 52.0 / 60 + 6.0 / 3600), 1e-6);
  EXPECT_NEAR(model.longitude_deg(), 151.0 + 12.0 / 60 + 36.0 / 3600, 1e-6);
  EXPECT_NEAR(model.true_north_bearing_deg(), 20.0, 1e-6);
  EXPECT_TRUE(global_ids(path).count("2QuembraExample000000F"));  // the Zone of A101, as in the example IFC
}

TEST_F(SimExports, FromASheetTheFileHoldsAHeaderAndNoBuilding) {
  // Puts the layout in front by a simulated user's act, since ChangeWindow does not move the
  // visible window unless a fault makes it.
  act({{"act", "front"}, {"database", LAYOUT}});
  // The export still reports success, so only the file's size gives away that the building is
  // absent.
  ASSERT_EQ(ifc("sheet.ifc"), (Json{{"success", true}}));
  EXPECT_LT(fs::file_size(sandbox_ / "sheet.ifc"), 100'000u);
}

TEST_F(SimExports, WithASelectionOnlyTheSelectionIsExported) {
  response("ChangeSelectionOfElements", {{"addElementsToSelection", elements_of({ZONE_A101, WALL_NORTH})}});
  ifc("selected.ifc");
  // Equality of the sets also catches an element exported beyond the selection.
  EXPECT_EQ(global_ids(sandbox_ / "selected.ifc"),
            (std::set<std::string>{"2QuembraExample000000F", "2QuembraExample0000008"}));
}

TEST_F(SimExports, TheModelExportKeepsTheLastRebuiltModelWhileALayoutIsInFront) {
  // With "overwriteExisting" the request changes the layer that already bears this name.
  const Json hide_walls = {{"layerDataArray", {{{"name", "A-Walls"}, {"isHidden", true}}}},
                           {"overwriteExisting", true}};
  response("CreateLayers", hide_walls);
  quembra("ExportModel", {{"path", "fresh.quembra"}});
  EXPECT_FALSE(layers(sandbox_ / "fresh.quembra").count("A-Walls"));

  response("CreateLayers", {{"layerDataArray", {{{"name", "A-Walls"}}}}, {"overwriteExisting", true}});
  // This export matters for its effect: it leaves a rebuilt model that includes the walls, which
  // the stale export below must show again.
  quembra("ExportModel", {{"path", "rebuilt.quembra"}});  // walls shown again, and rebuilt
  act({{"act", "front"}, {"database", LAYOUT}});
  // Changes the current database only. The layout stays in front, so the next export does not
  // rebuild the model.
  response("ChangeWindow", {{"databaseId", id(LEVEL_1)}, {"windowType", "FloorPlan"}});
  response("CreateLayers", hide_walls);
  quembra("ExportModel", {{"path", "stale.quembra"}});
  EXPECT_TRUE(layers(sandbox_ / "stale.quembra").count("A-Walls"))
      << "the layout in front kept the model of before the walls were hidden";
}

TEST_F(SimExports, APathLeavingTheSandboxIsRefusedAndNothingIsWritten) {
  const fs::path outside = scratch_folder();
  fs::create_directory_symlink(outside, sandbox_ / "link");
  // In turn: an absolute path, a climb to the parent, a climb hidden behind a subfolder, a way out
  // through a symbolic link, and the sandbox folder itself, which is no file.
  const std::vector<std::string> paths = {(outside / "abs.ifc").string(), "../escape.ifc", "sub/../../escape.ifc",
                                          "link/through.ifc", sandbox_.string()};
  for (const auto& path : paths) {
    EXPECT_EQ(ifc(path)["success"], false) << path;
    EXPECT_EQ(quembra("ExportModel", {{"path", path}})["success"], false) << path;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(sandbox_.parent_path() / "escape.ifc"));
  EXPECT_TRUE(state()["files"].empty());
  fs::remove_all(outside);
}

}  // namespace
}  // namespace quembra::testing
