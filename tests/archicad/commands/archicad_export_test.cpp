// The massing export against an archicad-sim process: the file lands in the
// "orvant" temporary folder whatever the project is called, the layers come
// back, and an Archicad refusal ends the command with code 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "simulator.hpp"
#include "archicad/commands/archicad_export.hpp"
#include "captured_printer.hpp"
#include "cli/frame.hpp"
#include "sim_support.hpp"

namespace quembra::cli {
namespace {

namespace fs = std::filesystem;
using testing::Json;
using testing::SimProcess;

// TMPDIR inside the stand-in's sandbox, where its exports may write.
class TemporaryFolderIn {
 public:
  // getenv returns a pointer into the environment, which setenv may invalidate, so the old value
  // is copied into a string first.
  explicit TemporaryFolderIn(const fs::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  // Runs on an early return or an exception too, so a failed test doesn't leave later ones with a
  // TMPDIR that points into a sandbox.
  ~TemporaryFolderIn() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  // Empty means TMPDIR was not set at all, which is restored by unsetting it and differs from an
  // empty value.
  std::optional<std::string> old_;
};

Json layers_of(const SimProcess& sim) { return Json::parse(sim.get("/__sim/state").second)["project"]["layers"]; }

TEST(ArchicadExport, IntoTheOrvantFolderUnderTheStudysLayersAndBack) {
  const fs::path folder = testing::scratch_folder();
  Json fixture = Json::parse(std::ifstream(archicad_sim::default_fixture_path()));
  // Slashes and the colon are expected to become underscores while the dots stay, which gives
  // ".._a_b_c". Used unchanged, the name would lead out of the orvant folder.
  fixture["project"]["name"] = "../a/b:c";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // simulator starts and reads it.
  std::ofstream(folder / "fixture.json") << fixture.dump();
  SimProcess sim(0, {"--fixture", (folder / "fixture.json").string()});
  const Json before = layers_of(sim);
  // Comes after the simulator, whose sandbox path it needs, and is therefore undone before the
  // simulator is destroyed.
  const TemporaryFolderIn temporary(sim.sandbox());
  Captured captured;
  const fs::path written = archicad::export_for_massing(
      {.port = sim.port(), .timeout_seconds = 60.0, .hidden = {"Context"}}, captured.printer);
  EXPECT_EQ(written, sim.sandbox() / "orvant" / ".._a_b_c.quembra");
  EXPECT_TRUE(fs::exists(written));
  EXPECT_EQ(layers_of(sim), before);
  const std::string out = captured.out.str();
  // The announcement names the .ifc file, while the path returned above ends in .quembra.
  EXPECT_NE(out.find("  exporting the open project to " + (sim.sandbox() / "orvant" / ".._a_b_c.ifc").string() +
                     " ...\n  set 1 of 8 layers to '14 | Solar Analysis Export' for the export"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n    switched off: Context\n  exported "), std::string::npos) << out;
  EXPECT_EQ(captured.err.str(), "");
  fs::remove_all(folder);
}

TEST(ArchicadExport, TheSelectionIsClearedBeforeTheExportIsAnnounced) {
  SimProcess sim;
  const Json select = testing::add_on_request(
      "QuembraTapir", "ChangeSelectionOfElements",
      {{"addElementsToSelection", testing::elements_of({testing::WALL_NORTH, testing::ZONE_A101})}});
  // Without a selection in place the checks below would say nothing about clearing one, so the
  // test stops here if the request fails.
  ASSERT_EQ(sim.post(select.dump()).first, 200);
  const TemporaryFolderIn temporary(sim.sandbox());
  Captured captured;
  archicad::export_for_massing({.port = sim.port(), .timeout_seconds = 60.0}, captured.printer);
  const std::string out = captured.out.str();
  // Both sentences are searched for as one string, which fixes their order as well as their
  // presence.
  EXPECT_NE(out.find("  cleared a selection of 2 element(s) first: with one in place the translator exports the "
                     "selection alone\n  exporting the open project to " +
                     (sim.sandbox() / "orvant" / "Harbour Apartments.ifc").string() + " ...\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(Json::parse(sim.get("/__sim/state").second)["project"]["selection"].empty());
}

TEST(ArchicadExport, ARefusalIsRedAndCodeTwoWithTheLayersBack) {
  SimProcess sim;
  sim.post(R"({"unregistered": [{"namespace": "Quembra", "command": "ExportModel"}]})", "/__sim/faults");
  const Json before = layers_of(sim);
  const TemporaryFolderIn temporary(sim.sandbox());
  Captured captured;
  try {
    // The native route is asked for by name, so the missing command must end the run instead of
    // leading to the IFC route.
    archicad::export_for_massing(
        {.port = sim.port(), .timeout_seconds = 60.0, .hidden = {"A-Walls"}, .route = "native"}, captured.printer);
    // Without this line a call that returned normally would skip the check of the exit code
    // unnoticed.
    ADD_FAILURE() << "exported";
  } catch (const ExitRequest& request) {
    EXPECT_EQ(request.code(), EXIT_BAD_INPUT);
  }
  EXPECT_EQ(captured.err.str(),
            "The installed Quembra add-on has no ExportModel, and --export native was asked for. Install the current "
            "add-on build, or use --export ifc.\n");
  EXPECT_EQ(layers_of(sim), before);
}

TEST(StoreyBand, NamedStoreysBecomeLevelsOnce) {
  Captured none;
  // Nothing named: no connection at all, so a dead port does not matter.
  EXPECT_EQ(archicad::storey_band(1, 1.0, std::nullopt, std::nullopt, 80.0, none.printer),
            std::make_pair(std::optional(80.0), std::optional<double>()));
  EXPECT_EQ(none.out.str(), "");
  SimProcess sim;
  // The storey in above sets the ceiling and the one in below sets the floor, with levels at 0, 3
  // and 6 m. A named ceiling wins over the height: the second case gives 6, not 80. Its " level
  // 3" matches despite case and extra blanks and is printed as typed.
  const struct {
    std::optional<std::string> above, below;
    std::optional<double> height;
    std::optional<double> ceiling, floor;
    std::string line;
  } cases[] = {
      {std::nullopt, "Level 2", 80.0, 80.0, 3.0,
       "  keeping the band 'Level 2' (3 m); everything outside it is dropped\n"},
      {" level  3", "Level 1", 80.0, 6.0, 0.0,
       "  keeping the band 'Level 1' (0 m) to ' level  3' (6 m); everything outside it is dropped\n"},
      {"Level 2", std::nullopt, std::nullopt, 3.0, std::nullopt,
       "  keeping the band 'Level 2' (3 m); everything outside it is dropped\n"},
  };
  for (const auto& c : cases) {
    Captured captured;
    const auto band = archicad::storey_band(sim.port(), 60.0, c.above, c.below, c.height, captured.printer);
    EXPECT_EQ(band.first, c.ceiling) << c.line;
    EXPECT_EQ(band.second, c.floor) << c.line;
    EXPECT_EQ(captured.out.str(), c.line);
  }
  Captured missing;
  try {
    archicad::storey_band(sim.port(), 60.0, std::nullopt, "Level 9", std::nullopt, missing.printer);
    ADD_FAILURE() << "no refusal";
  } catch (const ExitRequest& request) {
    EXPECT_EQ(request.code(), EXIT_BAD_INPUT);
  }
  EXPECT_EQ(missing.err.str(), "No storey called 'Level 9'. The project has: Level 1, Level 2, Level 3\n");
}

}  // namespace
}  // namespace quembra::cli
