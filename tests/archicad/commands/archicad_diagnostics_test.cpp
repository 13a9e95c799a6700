// archicad-info, archicad-rooms, archicad-objects and archicad-report, run as
// orvant processes against archicad-sim processes serving small projects.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "child_process.hpp"
#include "project_fixture.hpp"

namespace quembra::testing {
namespace {

// NO_COLOR keeps escape codes out of the output, which the tests below compare as plain
// substrings.
const EnvChanges PLAIN = {{"ORVANT_RUN_CLI", "1"}, {"NO_COLOR", "1"}};
const std::string LABEL_PART = "Room Name and Size Label 26";

// Puts kind in four hex digits and n in twelve decimal ones, so kind 2 with n 7 gives
// 0D1E0002-0000-4000-8000-000000000007. The result has 36 characters and fits the buffer with its
// terminator. Layers, zones, objects and properties pass different kinds, so equal numbers don't
// collide between them.
std::string numbered_guid(int kind, int n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "0D1E%04X-0000-4000-8000-%012d", kind, n);
  return buffer;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Diagnostics : public ProjectFixture {
 protected:
  // Starts each test without elements, so the expected counts come from what the test adds. Layers
  // and properties of the fixture stay and do show up in the expected output.
  Diagnostics() { drop_elements(); }

  // Copies the first layer so that the remaining fields keep valid values. The index is 100 plus
  // the current length of the list, so it changes with each layer added, and zones must use the
  // returned value.
  int add_layer(const std::string& name) {
    Json layer = fixture_["layers"][0];
    const int index = 100 + static_cast<int>(fixture_["layers"].size());
    layer["index"] = index;
    layer["guid"] = numbered_guid(1, index);
    layer["name"] = name;
    fixture_["layers"].push_back(layer);
    return index;
  }
  void add_zone(const std::string& number, const std::string& name, int layer, const Json& outline, int floor = 0,
                bool classified = true) {
    // An unclassified zone gets an empty list instead of no field at all.
    add_element("Zone", numbered_guid(2, ++zones_),
                {{"floor", floor},
                 {"layer", layer},
                 {"classifications", classified ? Json::array({APARTMENT_ITEM}) : Json::array()},
                 {"details", zone_details(name, number, outline)}});
  }
  void add_label(const std::string& code, double x, double y, double z = 0.0, int floor = 0, int layer = 1) {
    // The object carries two text parameters and one length, which is what the sample output
    // counts as "3 parameters, 2 of them text".
    add_element("Object", numbered_guid(3, ++objects_),
                {{"floor", floor},
                 {"layer", layer},
                 {"details", object_details(LABEL_PART, x, y, z, 3.0, 2.0)},
                 {"gdlParameters", Json::array({gdl_parameter("room_txt", code), gdl_parameter("A", 3.0, "Length"),
                                                gdl_parameter("note", "see plan")})}});
  }
  // The first call starts the simulator and later ones reuse it, so a test has to finish building
  // its project before the first run or process_faults. Faults set in between stay in force for
  // the following runs.
  Finished run(const std::vector<std::string>& arguments, const EnvChanges& env = PLAIN) {
    if (!sim_process_) sim_process_ = serve();
    std::vector<std::string> full = arguments;
    full.insert(full.end(), {"--port", std::to_string(sim_process_->port())});
    return run_orvant(full, env);
  }
  void process_faults(const Json& f) {
    if (!sim_process_) sim_process_ = serve();
    // ASSERT returns from this helper only. The test is marked as failed but its body goes on.
    ASSERT_EQ(sim_process_->post(f.dump(), "/__sim/faults").first, 200);
  }

  // Null until run, process_faults or a test that needs the port itself starts it.
  std::unique_ptr<SimProcess> sim_process_;
  int zones_ = 0;
  int objects_ = 0;
};

TEST_F(Diagnostics, InfoOnAProjectWithoutZones) {
  const Finished f = run({"archicad-info"});
  EXPECT_EQ(f.code, 0) << f.out << f.err;
  EXPECT_TRUE(has(f.out, "\n  project: Harbour Apartments")) << f.out;
  EXPECT_TRUE(has(f.out, "\n  location: lat ")) << f.out;
  EXPECT_TRUE(has(f.out,
                  "\n  zones: 0\n  No Zones in the project. Sunlight results are written onto Zones, so there "
                  "is nothing to write to yet.\n"))
      << f.out;
}

TEST_F(Diagnostics, InfoListsUnclassifiedZonesLayersNamesAndProperties) {
  const int a = add_layer("06 | Zone.A"), b = add_layer("06 | Zone.B"), c = add_layer("06 |  zone.C"),
            other = add_layer("Other zones");
  // n runs on across the layers, so zone numbers are unique in the whole project: 42 + 42 + 17 +
  // 42 gives Z000 to Z142.
  int n = 0;
  for (const auto& [layer, count] : std::vector<std::pair<int, int>>{{a, 42}, {b, 42}, {c, 17}, {other, 42}}) {
    for (int i = 0; i < count; ++i, ++n) {
      char number[16];
      std::snprintf(number, sizeof number, "Z%03d", n);
      // Names repeat every seven zones, and the first nine zones stay unclassified. The output
      // names eight of those nine, Z000 to Z007, and then an ellipsis.
      add_zone(number, "N" + std::to_string(n % 7), layer, closed_square(0, 0, 5), 0, n >= 9);
    }
  }
  fixture_["propertyGroups"].push_back({{"guid", numbered_guid(6, 1)}, {"name", "Apartment data"}, {"type", "Custom"}});
  // Fields not set below stay as they are in the fixture's first property.
  Json choice = fixture_["properties"][0];
  choice["guid"] = numbered_guid(6, 2);
  choice["group"] = numbered_guid(6, 1);
  choice["name"] = "Dual aspect";
  choice["type"] = "Custom";
  choice["collectionType"] = "SingleChoiceEnumeration";
  choice["possibleEnumValues"] = Json::array(
      {{{"enumValue", {{"displayValue", "Yes"}}}}, {{"enumValue", {{"displayValue", "No"}}}}});
  fixture_["properties"].push_back(choice);

  const Finished f = run({"archicad-info", "--zone-names", "5", "--properties"});
  EXPECT_EQ(f.code, 0) << f.out << f.err;
  EXPECT_TRUE(has(f.out,
                  "\n  zones: 143\n  9 of 143 zones carry no classification, so no custom property can be "
                  "attached to them: Z000 N0, Z001 N1, Z002 N2, Z003 N3, Z004 N4, Z005 N5, Z006 N6, Z007 N0 ...\n"))
      << f.out;
  // The layer holds zones 0 to 41, so each of the seven names occurs 42 / 7 = 6 times. This line
  // shows three names although --zone-names is 5; that option limits the list of distinct names
  // further down.
  EXPECT_TRUE(has(f.out,
                  "  zones per layer (4 layers carry zones):\n"
                  "       42  '06 | Zone.A'   N0 x6, N1 x6, N2 x6, ...\n"))
      << f.out;
  EXPECT_TRUE(has(f.out, "       17  '06 |  zone.C'  "));
  // "Other zones" also holds 42 zones, yet the expected sentence names just the two Zone layers.
  // An equal count alone is not enough for the warning.
  EXPECT_TRUE(has(f.out,
                  "\n  06 | Zone.A and 06 | Zone.B hold the same number of zones, which is what duplicated zone "
                  "sets look like. Pass only one to --apartment-zone-layer, or every apartment is counted twice.\n"))
      << f.out;
  EXPECT_TRUE(has(f.out, "  7 distinct zone names\n"));
  // Seven distinct names less the five asked for leaves two more.
  EXPECT_TRUE(
      has(f.out, "    ... and 2 more (--zone-names 0 for all)\n  example zones (number | name):\n    Z000 | N0\n"))
      << f.out;
  // The added group comes last in the fixture but is printed first, so the order of the output is
  // not the order of the file.
  EXPECT_TRUE(has(f.out,
                  "  2 properties in 2 groups, 2 writable\n    Apartment data\n      Dual aspect  [String, "
                  "SingleChoiceEnumeration]  accepts: Yes / No\n    General Parameters\n"))
      << f.out;
}

TEST_F(Diagnostics, InfoLeavesARefusedClassificationReadToTheFrame) {
  add_zone("1", "Unit", 4, closed_square(0, 0, 5));
  // The fault is limited to one command, so the connect step still succeeds and the refusal comes
  // up later, with code 1 instead of the 2 of a refused connect.
  process_faults({{"busy", {{"command", "GetClassificationsOfElements"}}}});
  const Finished f = run({"archicad-info"});
  EXPECT_EQ(f.code, 1) << f.out << f.err;
  EXPECT_TRUE(has(f.err, "Error: Archicad is busy and refused the request")) << f.err;
}

class Rooms : public Diagnostics {
 protected:
  // Squares are given by their lower corner and side: A covers x from 0 to 10, B from 20 to 30 and
  // C from 40 to 50, all on storey 0. The gaps of 10 m keep a label near A out of reach of B.
  Rooms() {
    const int units = add_layer("06 | Zone.Units");
    add_zone("A", "Unit", units, closed_square(0, 0, 10));
    add_zone("B", "Unit", units, closed_square(20, 0, 10));
    add_zone("C", "Balcony", 4, closed_square(40, 0, 10));
    add_label("L", 5, 5);
    // The blanks and lower case are deliberate: the rooms command reports this code as LOUNGE,
    // while the objects command shows it trimmed but in its own case.
    add_label(" lounge ", 25, 5);
    add_label("K", 10.4, 5);        // 0.4 m outside A
    add_label("ST", -0.6, 5);       // 0.6 m outside A
    add_label("L", 5, 5, 40.0, 2);  // a hotlink master on a storey without zones
  }
};

TEST_F(Rooms, MatchWithinTheToleranceAndTheLivingRooms) {
  // The layer argument differs from the real name in case and by a trailing blank, and must still
  // match.
  const Finished f = run({"archicad-rooms", "--zone-layer", "06 | zone.units "});
  EXPECT_EQ(f.code, 0) << f.out << f.err;
  // The three matches are L and K in A and the lounge in B. K counts because 0.4 m is within 0.5
  // m; ST at 0.6 m does not.
  EXPECT_TRUE(has(f.out, "  2 apartments, 5 named room labels\nmatched 3 room labels into 2 of 2 apartments\n"))
      << f.out;
  EXPECT_TRUE(has(f.out,
                  "\n  1 of those sat outside their apartment and were matched within the 0.5 m tolerance: K x1\n"
                  "    by 0.40 m to 0.40 m, median 0.40 m\n"))
      << f.out;
  // These are ST and the L on storey 2. That L has the same x and y as the one inside A, so it
  // would match if storeys were ignored.
  EXPECT_TRUE(has(f.out, "\n  2 labels fell inside no apartment on their own storey."));
  EXPECT_TRUE(has(f.out, "\n  1 of them sit on storeys that DO carry apartments: ST x1."));
  // Only A has a known living room, its L. B holds a lounge, which is not in the built-in list.
  EXPECT_TRUE(has(f.out,
                  "\n  room codes not in the built-in vocabulary: LOUNGE. If any of those is a living room, pass "
                  "it with --living.\n  1 of 2 apartments contain a living room (L, L/D, L/K/D, LD, LIV, LIVING)\n"
                  "  The rest cannot be assessed"))
      << f.out;
  // --living adds to the built-in codes instead of replacing them, so A still counts through L and
  // B now counts through LOUNGE.
  const Finished living = run({"archicad-rooms", "--zone-layer", "06 | Zone.Units", "--living", "Lounge"});
  EXPECT_TRUE(has(living.out, "\n  2 of 2 apartments contain a living room (L, L/D, L/K/D, LD, LIV, LIVING, LOUNGE)\n"))
      << living.out;
  EXPECT_FALSE(has(living.out, "The rest cannot"));
}

TEST_F(Rooms, NoApartmentZoneLeftAndABadTolerance) {
  const Finished none = run({"archicad-rooms", "--zone-layer", "Nowhere"});
  EXPECT_EQ(none.code, 2);
  EXPECT_TRUE(has(none.err,
                  "No apartment zones. Pass --zone-layer, and run 'archicad-info' to see which layers carry "
                  "zones and what the zones on them are called."))
      << none.err;
  const Finished by_name = run({"archicad-rooms", "--zone-name", " balcony"});
  EXPECT_TRUE(has(by_name.out, "  1 apartments, 5 named room labels\n")) << by_name.out;
  // inf and nan parse as numbers, and nan makes a comparison such as "below zero" false, so a
  // check for negative values alone would let both through.
  for (const char* bad : {"-0.1", "inf", "nan"}) {
    const Finished f = run({"archicad-rooms", "--tolerance", bad});
    EXPECT_EQ(f.code, 2) << bad;
    EXPECT_TRUE(has(f.err, "Invalid value for '--tolerance'")) << bad << ": " << f.err;
  }
}

TEST_F(Rooms, ObjectsByPartHeightsStoreysAndOneParameter) {
  const Finished plain = run({"archicad-objects"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_TRUE(has(plain.out,
                  "  5 library objects, by library part:\n        5  Room Name and Size Label 26\n\n"
                  "Re-run with --match to open one, e.g. --match \"Room Name\"\n"))
      << plain.out;
  const Finished nothing = run({"archicad-objects", "--match", "nothing"});
  EXPECT_EQ(nothing.code, 2);
  EXPECT_TRUE(has(nothing.err, "Nothing matches 'nothing'.")) << nothing.err;

  const Finished f = run({"archicad-objects", "--match", "room name", "--parameter", "ROOM_TXT", "--sample", "1"});
  EXPECT_EQ(f.code, 0) << f.err;
  // Heights are four times 0 and once 40, so the single hotlink label sets the maximum and leaves
  // the median at 0.
  EXPECT_TRUE(has(f.out,
                  "\n5 matching objects\n        5  on layer 'Archicad Layer'\n"
                  "    placement height: min 0.00 m, median 0.00 m, max 40.00 m\n"
                  "    that spread is wide enough to include hotlink masters parked above the building. Those "
                  "are not placed rooms.\n    on 2 storeys: 0 x4, 2 x1\n"))
      << f.out;
  // The name is matched without regard to case but echoed as typed. The most frequent value comes
  // first, and the three that occur once follow in the order they were added.
  EXPECT_TRUE(has(f.out,
                  "\n'ROOM_TXT': 5 of 5 carry a value\n        2  L\n        1  lounge\n        1  K\n        1  ST\n"
                  "  those 5 sit on 2 storeys:\n        4  storey 0\n        1  storey 2\n"))
      << f.out;
  EXPECT_TRUE(has(f.out,
                  "\n  Room Name and Size Label 26  at (5.0, 5.0, 0.0)\n    storey 0, layer 'Archicad Layer'\n"
                  "    room_txt                 L\n    note                     see plan\n"
                  "    (3 parameters, 2 of them text)\n"))
      << f.out;
}

TEST_F(Diagnostics, PlacementHeightsTakeTheUpperMiddle) {
  // With an even count the two middle heights are 3 and 6. The expected median is 6, not their
  // mean of 4.5.
  for (double z : {0.0, 3.0, 6.0, 40.0}) add_label("K", 0, 0, z);
  const Finished f = run({"archicad-objects", "--match", "label", "--sample", "0"});
  EXPECT_TRUE(has(f.out, "    placement height: min 0.00 m, median 6.00 m, max 40.00 m\n    that spread")) << f.out;
}

TEST_F(Rooms, ReportFileHoldsTheSectionsAsPrinted) {
  const auto out = folder_ / "report.txt";
  const Finished f = run({"archicad-report", "--out", out.string()});
  EXPECT_EQ(f.code, 0) << f.err;
  std::ifstream in(out, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  const std::string text = file.str();
  // Printed after the report has been written, so it appears on the screen but not in the file.
  const std::string tail = "\nwrote " + out.string() +
                           "\n  Read-only: nothing in the project was created or changed.\n";
  // Whatever the command prints before the first heading is not part of the file either, so the
  // comparison starts here.
  const auto first_section = f.out.find("\n--- CONNECTION AND SITE ");
  ASSERT_NE(first_section, std::string::npos) << f.out;
  EXPECT_EQ(f.out.substr(first_section), text + tail);
  for (const char* title :
       {"CONNECTION AND SITE", "ZONES", "LIBRARY OBJECTS", "ROOMS PER CANDIDATE LAYER", "PROPERTIES"}) {
    const auto at = text.find(std::string("\n--- ") + title + " ");
    ASSERT_NE(at, std::string::npos) << title;
    // at points to the newline before the heading, so the difference less one is the length of the
    // heading line. Its dashes fill up to 65 characters whatever the title is: "--- ZONES " takes
    // 10 and leaves 55.
    EXPECT_EQ(text.find('\n', at + 1) - at - 1, 65u) << title;
  }
  EXPECT_TRUE(has(text,
                  "\n  5 named room labels in the project\n\n  '06 | Zone.Units' -- 2 zones\n"
                  "  matched 3 room labels into 2 of 2 apartments\n"))
      << text;
  EXPECT_TRUE(has(text, "  5 library objects across 1 library parts:\n        5  Room Name and Size Label 26\n"));
}

TEST_F(Rooms, ReportOnATerminalWritesNoEscapeCodes) {
  const auto out = folder_ / "report.txt";
  if (!sim_process_) sim_process_ = serve();
  // Bypasses run, which captures plain output, so the port has to be passed here. The nullopt
  // takes NO_COLOR out of the environment; with it set, the bold heading expected below would be
  // missing.
  const Finished f = run_orvant_on_terminal(
      {"archicad-report", "--out", out.string(), "--port", std::to_string(sim_process_->port())},
      {{"ORVANT_RUN_CLI", "1"}, {"NO_COLOR", std::nullopt}, {"TERM", "xterm"}});
  EXPECT_EQ(f.code, 0) << f.out;
  EXPECT_TRUE(has(f.out, "\x1b[1m--- ZONES")) << f.out;
  std::ifstream in(out, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_TRUE(has(file.str(), "\n--- ZONES ")) << file.str();
  EXPECT_FALSE(has(file.str(), "\x1b")) << file.str();
}

TEST_F(Rooms, ReportSectionsSurviveAFailingOne) {
  // The zones section depends on this command and the properties section does not, so one run
  // shows a failed section and a later complete one.
  process_faults({{"busy", {{"command", "GetElementsByType"}}}});
  const auto out = folder_ / "report.txt";
  const Finished f = run({"archicad-report", "--out", out.string()});
  EXPECT_EQ(f.code, 0) << f.err;
  EXPECT_TRUE(has(f.out,
                  "--- ZONES -------------------------------------------------------\n"
                  "  unavailable: Archicad is busy and refused the request"))
      << f.out;
  EXPECT_TRUE(
      has(f.out, "--- PROPERTIES --------------------------------------------------\n  1 properties in 1 groups"))
      << f.out;
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(Diagnostics, ReportRefusesAnUnwritableFile) {
  // The first path has no parent folder, the second is itself a folder. Both must be refused
  // before a section is printed, not after the project has been read.
  for (const auto& bad : {folder_ / "missing" / "report.txt", folder_}) {
    const Finished f = run({"archicad-report", "--out", bad.string()});
    EXPECT_EQ(f.code, 2) << bad;
    EXPECT_TRUE(has(f.err, "Cannot write the report to '" + bad.string() + "'")) << f.err;
    EXPECT_FALSE(has(f.out, "--- CONNECTION")) << f.out;
  }
}

// Nothing answers, and with no Archicad on the ports either the connect step
// ends the run: under the ports lock, since it scans them.
class SimPortsReport : public Diagnostics {};

TEST_F(SimPortsReport, WithoutArchicadNothingIsWritten) {
  const auto out = folder_ / "never.txt";
  // Calls run_orvant directly because run would start a simulator and give the command something
  // to connect to.
  const Finished f = run_orvant({"archicad-report", "--out", out.string(), "--port", "1", "--timeout", "5"}, PLAIN);
  EXPECT_EQ(f.code, 2) << f.out << f.err;
  EXPECT_FALSE(has(f.out, "--- CONNECTION")) << f.out;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace quembra::testing
