// yield as a user runs it: the built orvant against an archicad-sim process on
// a free port whose project holds massing slabs, and the site fixture for --address.
#include <gtest/gtest.h>

#include <filesystem>

#include "../child_process.hpp"
#include "../../../tools/site_fixture/fixture.hpp"
#include "sim_command.hpp"

namespace quembra::testing {
namespace {

// The address given to --address with the "sampleville" data set; the run's first line must repeat
// it exactly as typed.
const std::string ADDRESS = "12 Example St, Sampleville NSW 2000";

// Gives a slab details 0.3 thick with an outline of four corners from the origin, the first not
// repeated at the end. The area is the side squared, so square(20) stands for 400 m² and
// square(30) for 900 m².
Json square(double side) {
  return {{"thickness", 0.3},
          {"level", 0.0},
          {"offsetFromTop", 0.0},
          {"zCoordinate", 0.0},
          {"polygonOutline", Json::array({{{"x", 0}, {"y", 0}}, {{"x", side}, {"y", 0}}, {{"x", side}, {"y", side}}, {{"x", 0}, {"y", side}}})},
          {"holes", Json::array()}};
}

class Yield : public SimCommand {
 protected:
  // The default project's slabs replaced by a massing: two residential floors of
  // 20 x 20 m, a retail podium of 30 x 30 m and one of the tool's own context slabs.
  void SetUp() override {
    // The change is made on the parsed project before the process starts, so the simulator never
    // serves the default slabs in these tests.
    start_sim([](Json& f) {
      // Both new layers are left visible, because a run that names no layer counts the slabs on
      // the layers showing.
      f["layers"].push_back({{"index", 20}, {"guid", "5A1E0001-0000-4000-8000-000000000020"}, {"name", "A-MASS RES"},
                             {"isHidden", false}, {"isLocked", false}, {"isWireframe", false}, {"intersectionGroupNr", 1}});
      f["layers"].push_back({{"index", 21}, {"guid", "5A1E0001-0000-4000-8000-000000000021"}, {"name", "A-MASS RETAIL"},
                             {"isHidden", false}, {"isLocked", false}, {"isWireframe", false}, {"intersectionGroupNr", 1}});
      // Everything but the slabs is kept as it was. The first slab met becomes the pattern, and
      // the later ones are dropped.
      Json kept = Json::array();
      Json model;  // a slab of the default project, for the members a slab carries
      for (const auto& e : f["elements"]) {
        if (e["type"] != "Slab") kept.push_back(e);
        else if (model.is_null()) model = e;
      }
      // Adding n to 10 keeps the last two digits of the guid at a fixed width, so n = 1 ends it in
      // 111. A one-digit n likewise keeps globalId at the 22 characters of an IFC GlobalId. Each n
      // must differ, or two slabs would share both ids.
      const auto slab = [&](int n, const std::string& id, int floor, int layer, double side) {
        Json e = model;
        e["guid"] = "5A1E0009-0000-4000-8000-0000000001" + std::to_string(10 + n);
        e["globalId"] = "2QuembraYield00000000" + std::to_string(n);
        e["elementId"] = id;
        e["floor"] = floor;
        e["layer"] = layer;
        e["details"] = square(side);
        // The box has to agree with the outline and thickness set above: the low corner first,
        // then the high one, with z from -0.3 to 0.
        e["geometry"]["box"] = {0.0, 0.0, -0.3, side, side, 0.0};
        kept.push_back(e);
      };
      // The totals the tests look for come from here: two floors of 20 x 20 make 800 m² on layer
      // 20, and 30 x 30 makes 900 m² on layer 21. The 12 x 12 slab on layer 7 would add 144 m² if
      // it were counted by mistake.
      slab(1, "L1", 1, 20, 20);
      slab(2, "L2", 2, 20, 20);
      slab(3, "GF", 0, 21, 30);
      slab(4, "SA NEIGHBOUR 3 STOREY (OSM)", 0, 7, 12);
      f["elements"] = kept;
    });
  }
  // Puts the command name first and the simulator's port last, so a test writes only the options
  // it is about. It reads the port from sim_, so start_sim must have run before.
  Finished run(std::vector<std::string> arguments, const EnvChanges& env = {}) {
    arguments.insert(arguments.begin(), "yield");
    arguments.push_back("--port");
    arguments.push_back(std::to_string(sim_->port()));
    return run_orvant(arguments, env);
  }
  static const std::vector<std::string> MASSING;
};

// --no-sheet must stay the last item, since one test takes it off with pop_back to ask for the
// sheet.
const std::vector<std::string> Yield::MASSING{"--residential-layer", "A-MASS RES", "--non-residential-layer",
                                              "A-MASS RETAIL", "--no-sheet"};

// Each piece found after the one before.
void expect_in_order(const std::string& text, const std::vector<std::string>& pieces) {
  // The search goes on from the end of each match, so one stretch of text cannot serve two pieces.
  // A missing piece ends this function only, and the calling test carries on.
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing, in order: " << piece << "\n" << text;
    at = found + piece.size();
  }
}

// The project holds four slabs but three are read: the context slab must be left out of the totals
// and still be reported in a line of its own. The workbook goes into the fixture's folder, which
// is removed with the test.
TEST_F(Yield, CountsTheMassingByLayerAndWritesTheWorkbook) {
  std::vector<std::string> args = MASSING;
  const std::filesystem::path xlsx = folder_ / "yield.xlsx";
  args.insert(args.end(), {"--site-area", "800", "--target-fsr", "1.5", "--xlsx", xlsx.string()});
  const Finished done = run(args);
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  expect_in_order(done.out, {"read 3 slabs", "  A-MASS RES: 2 slabs, 800.00 m\u00b2, residential",
                             "  A-MASS RETAIL: 1 slab, 900.00 m\u00b2, non-residential",
                             "  1 of Quembra's own context slabs left out", "GBA : 3 slabs, measured to their edges",
                             "wrote " + xlsx.string()});
  EXPECT_TRUE(std::filesystem::exists(xlsx));
}

// The same retail slab now has to turn residential. The comma before the word matters, because a
// bare "residential" would also be found inside "non-residential".
TEST_F(Yield, WithNoLayerNamedEverySlabShowingIsResidential) {
  const Finished done = run({"--no-sheet"});
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  expect_in_order(done.out, {"read 3 slabs, on the layers showing", "  A-MASS RES: 2 slabs", "residential",
                             "  A-MASS RETAIL: 1 slab, 900.00 m\u00b2, residential",
                             "  No layer named for either use: every slab showing is counted as residential."});
}

// Each case must end with code 2 and name what is wrong. In the first, 40 and 50 make 90, not the
// 100 the message speaks of. Usual number parsing accepts "nan" and "inf", so those two need a
// refusal of their own.
TEST_F(Yield, RefusalsBeforeArchicadIsAsked) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--unit", "1 Bedroom=40,55", "--unit", "2 Bedroom=50,75"}, "100"},
      {{"--gfa-residential", "1.5"}, "GBA to GFA (residential)"},
      {{"--site-area", "nan"}, "--site-area"},
      {{"--target-fsr", "inf"}, "--target-fsr"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = MASSING;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Finished done = run(args);
    EXPECT_EQ(done.code, 2) << done.out << done.err;
    EXPECT_NE(done.err.find(c.says), std::string::npos) << done.err;
  }
  // An empty request log is the proof that the refusals came first: none of the four runs got as
  // far as the simulator.
  EXPECT_TRUE(entries().empty()) << entries().dump();
}

// Two different endings: code 1 when the run worked but found nothing to count, code 2 when the
// sheet was asked for and cannot be had. In the second the table is still printed, and the error
// names the option that avoids it.
TEST_F(Yield, NothingCountedEndsWithOneAndTheSheetIsNotPretended) {
  const Finished none = run({"--residential-layer", "A-Nothing", "--no-sheet"});
  EXPECT_EQ(none.code, 1) << none.out << none.err;
  EXPECT_NE(none.out.find("  A-Nothing: named, and no slab stands on it"), std::string::npos) << none.out;
  EXPECT_NE(none.err.find("No slab was counted. Name the layers the massing slabs are on, or show them."),
            std::string::npos);

  std::vector<std::string> args = MASSING;
  args.pop_back();  // --no-sheet
  const Finished sheet = run(args);
  EXPECT_EQ(sheet.code, 2);
  EXPECT_NE(sheet.out.find("GBA : 3 slabs"), std::string::npos) << "the table comes first";
  EXPECT_NE(sheet.err.find("--no-sheet"), std::string::npos) << sheet.err;
}

TEST_F(Yield, TheAddressGivesWhatIsMissing) {
  site_fixture::Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  EnvChanges env;
  // The fixture's variables go into the child's environment, which is how the separate process
  // comes to read from the fixture.
  for (const auto& [name, value] : fixture.environment()) env[name] = value;
  std::vector<std::string> args = MASSING;
  args.insert(args.end(), {"--address", ADDRESS});
  const Finished done = run(args, env);
  EXPECT_EQ(done.code, 0) << done.out << done.err;
  expect_in_order(done.out, {"reading the site and its controls at " + ADDRESS + "...", "  site area ",
                             " m\u00b2 (the cadastral lots)", "read 3 slabs"});

  // Both given: nothing is read there.
  args.insert(args.end(), {"--site-area", "800", "--target-fsr", "2"});
  // The count is taken between the two runs, so an equal count afterwards shows that no request
  // was made, not merely that the line about reading is absent.
  const std::size_t asked = fixture.requests().size();
  const Finished both = run(args, env);
  EXPECT_EQ(both.code, 0);
  EXPECT_EQ(both.out.find("reading the site"), std::string::npos);
  EXPECT_EQ(fixture.requests().size(), asked);

  // An address that is not found is no failure: the run still ends with 0 and only the FSR is
  // dropped.
  const Finished unknown = run({"--no-sheet", "--address", "99 Nowhere Road, Sampleville NSW 2000"}, env);
  EXPECT_EQ(unknown.code, 0) << unknown.err;
  EXPECT_NE(unknown.out.find("the FSR is left out."), std::string::npos) << unknown.out;
}

}  // namespace
}  // namespace quembra::testing
