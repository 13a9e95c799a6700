// Exports of the open project against the stand-in: the selection cleared, the
// routes, and every refusal of a file that cannot be the model the run set up.
#include <gtest/gtest.h>

#include <fstream>

#include "archicad/layers.hpp"
#include "archicad/model_export.hpp"
#include "native_writer.hpp"
#include "scripted.hpp"
#include "sim_support.hpp"
#include "sim_transport.hpp"

namespace quembra::testing {
namespace {

namespace fs = std::filesystem;
using archicad::ArchicadConnection;
using archicad::ArchicadError;

// Exercises exports against a simulated Archicad, from clearing the selection to rejecting a file
// that does not hold the expected model. Each test sets the window, selection or faults, runs an
// export and checks the returned path or the exact refusal. Within a test the simulator keeps its
// state, so a front window or fault set for one step still holds in the next unless it is
// replaced. The last three tests need no connection and work on files or names alone.
class Export : public SimTest {
 protected:
  // Lists every command sent so far, in order. Add-on commands all travel inside
  // API.ExecuteAddOnCommand, so the inner commandName is taken for them; otherwise they could not
  // be told apart.
  std::vector<std::string> sent_commands() {
    std::vector<std::string> out;
    const Json log = Json::parse(sim_->hook("GET", "/__sim/log", "").body);
    for (const auto& entry : log["entries"]) {
      const Json& request = entry["request"];
      out.push_back(request.value("command", "") == "API.ExecuteAddOnCommand"
                        ? request["parameters"]["addOnCommandId"]["commandName"].get<std::string>()
                        : request.value("command", ""));
    }
    return out;
  }
  // Must stay declared before connection_, because members are initialised in declaration order
  // and connection_ is built from it.
  std::shared_ptr<SimTransport> transport_ = std::make_shared<SimTransport>(*sim_);
  ArchicadConnection connection_{transport_};
};

// clear_selection returns how many elements it deselected, with 0 for an empty selection. If some
// stay selected it throws, since the export would then cover those alone.
TEST_F(Export, TheSelectionIsClearedAndCounted) {
  EXPECT_EQ(archicad::clear_selection(connection_), 0);
  response("ChangeSelectionOfElements", {{"addElementsToSelection", elements_of({WALL_NORTH, ZONE_A101})}});
  EXPECT_EQ(archicad::clear_selection(connection_), 2);
  EXPECT_TRUE(response("GetSelectedElements")["elements"].empty());
  // The call before emptied the selection, so it needs an element again before the fault can keep
  // one selected.
  response("ChangeSelectionOfElements", {{"addElementsToSelection", elements_of({WALL_NORTH})}});
  faults({{"stickySelection", true}});
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::clear_selection(connection_); }),
            "Asked Archicad to deselect 1 element(s) and 1 are still selected. The translator exports the selection "
            "when there is one, so the export would be an IfcSite and an IfcBuilding and nothing else. Click an empty "
            "part of the plan to deselect, and run again.");
}

TEST_F(Export, AnIfcExportFromTheFloorPlan) {
  const fs::path path = archicad::export_ifc(connection_, sandbox_ / "out" / "model.ifc");
  EXPECT_EQ(path, sandbox_ / "out" / "model.ifc");
  // Ties the success case to the size limit: a smaller file is one that export_ifc refuses as
  // holding no building.
  EXPECT_GE(fs::file_size(path), archicad::EMPTY_EXPORT_BYTES);
}

// Four refusals from the earliest check to the latest: the wrong window before anything is sent,
// then a file that is too small, a file that never appears, and an old file left untouched.
TEST_F(Export, IfcExportsThatCannotHoldTheModelAreRefused) {
  act({{"act", "front"}, {"database", LAYOUT}});
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::export_ifc(connection_, sandbox_ / "a.ifc"); }),
      "Archicad is showing a Layout, and an IFC export takes whatever the visible window holds -- which on a sheet "
      "is nothing. Click a floor plan or the 3D window in Archicad and run this again. (The tool cannot do it for "
      "you: ChangeWindow moves the current database, not the window on screen.)");
  const auto commands = sent_commands();
  // Proves that the layout was refused before the export command went out. It has to be checked
  // here, as the log also records the exports that follow.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "IFCFileOperation"), 0);

  act({{"act", "front"}, {"database", WORKSHEET}});
  // A worksheet passes the window check, so only the size of the written file gives it away. The
  // size in the message is not fixed here; just the text on either side of it is compared.
  const std::string small = message_of<ArchicadError>([&] { archicad::export_ifc(connection_, sandbox_ / "b.ifc"); });
  EXPECT_EQ(small.rfind("The IFC export is ", 0), 0u) << small;
  EXPECT_NE(small.find(" kB, which is a file with a header and no building in it."), std::string::npos) << small;

  // Puts a floor plan back in front, so that the next refusals come from the missing or old file
  // and not from the window.
  act({{"act", "front"}, {"database", LEVEL_1}});
  // The command reports success but writes nothing. The fault stays on for the old-file case below
  // as well.
  faults({{"noop", {"IFCFileOperation"}}});
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::export_ifc(connection_, sandbox_ / "c.ifc"); }),
            "Archicad reported a successful IFC export but " + (sandbox_ / "c.ifc").string() +
                " does not exist. Check that the path is writable from Archicad's process.");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // export runs. Mere existence must not pass as success, or geometry from an earlier run would be
  // analysed.
  std::ofstream(sandbox_ / "d.ifc") << "old";
  EXPECT_EQ(message_of<ArchicadError>([&] { archicad::export_ifc(connection_, sandbox_ / "d.ifc"); }),
            "Archicad reported a successful IFC export but " + (sandbox_ / "d.ifc").string() +
                " was not modified. It is probably a stale file from an earlier run; delete it and try again rather "
                "than analysing old geometry.");
}

// "auto" prefers the native export and swaps the extension, so the returned path can differ from
// the one passed in; callers must use the result. "ifc" keeps the path as given.
TEST_F(Export, RoutesAndTheirFallback) {
  std::vector<std::string> notes;
  const auto note = [&](const std::string& n) { notes.push_back(n); };
  EXPECT_EQ(archicad::export_by_route(connection_, sandbox_ / "archicad-export.ifc", "auto", note),
            sandbox_ / "archicad-export.quembra");
  EXPECT_EQ(archicad::export_by_route(connection_, sandbox_ / "x.ifc", "ifc", note), sandbox_ / "x.ifc");
  EXPECT_TRUE(notes.empty());
  // With ExportModel gone, "native" is an error because it was asked for by name, while the other
  // route falls back to IFC and says so in a note.
  faults({{"unregistered", {{{"namespace", "Quembra"}, {"command", "ExportModel"}}}}});
  EXPECT_EQ(
      message_of<ArchicadError>([&] { archicad::export_by_route(connection_, sandbox_ / "n.ifc", "native", note); }),
      "The installed Quembra add-on has no ExportModel, and --export native was asked for. Install the current "
      "add-on build, or use --export ifc.");
  // An unknown route name behaves like "auto" here, fallback included.
  EXPECT_EQ(archicad::export_by_route(connection_, sandbox_ / "f.ifc", "whatever", note), sandbox_ / "f.ifc");
  // Compares the whole list, so the refused native export must not have left a note of its own.
  EXPECT_EQ(notes,
            std::vector<std::string>{"  the installed Quembra add-on has no ExportModel, so this falls back to an "
                                     "IFC export; install the current build to skip it."});
}

TEST_F(Export, AModelOfBeforeTheLayerChangesIsRefused) {
  // A layout in front, a floor plan current: Archicad keeps the model it last rebuilt.
  act({{"act", "front"}, {"database", LAYOUT}});
  // Changes the current database while the layout stays the window in front, which is the state in
  // which an old 3D model is kept.
  response("ChangeWindow", {{"databaseId", {{"guid", LEVEL_1}}}, {"windowType", "FloorPlan"}});
  std::string text;
  // The export and the check run inside the callback, where the plan is at hand and its hidden()
  // names the layers just switched off. The file should carry nothing on those.
  archicad::export_state(connection_, {.hide = {"Context"}}, [&](const archicad::LayerPlan& plan) {
    const fs::path written = archicad::export_by_route(connection_, sandbox_ / "m.ifc", "auto", {});
    text = message_of<ArchicadError>([&] { archicad::refuse_stale_export(written, plan.hidden()); });
  });
  EXPECT_EQ(
      text,
      "The export is not of the model as this run set it: it carries elements on 'Context', which had just been "
      "switched off. Archicad kept an older 3D model instead of rebuilding it, which it does when a layout is the "
      "window in front. Click the floor plan's tab, or the 3D window's, in Archicad and run again.");
  // An IFC file, or a run that switched nothing off, is not checked.
  EXPECT_NO_THROW(archicad::refuse_stale_export(sandbox_ / "M.IFC", {"Context"}));
  // The refusal above shows that this model does carry 'Context', yet with no hidden layers there
  // is nothing to compare it with.
  EXPECT_NO_THROW(archicad::refuse_stale_export(sandbox_ / "m.quembra", {}));
}

// Six of the hidden layers still have elements. The message lists the first four in alphabetical
// order, although they were written shuffled, and shortens the rest to "and more".
TEST(StaleExport, NamesFourStaleLayersInOrderThenSaysAndMore) {
  const fs::path folder = testing::scratch_folder();
  std::vector<testing::NativeElementSpec> elements;
  const std::array<float, 9> triangle{0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (const char* layer : {"F", "B", "E", "A", "D", "C", "Kept"})
    elements.push_back({.guid = std::string("G-") + layer, .layer = layer, .kind = "IfcWall", .triangles = {triangle}});
  testing::write_native_model(folder / "m.quembra", {}, elements);
  const std::string text = message_of<ArchicadError>([&] {
    // "Gone" is hidden but has no elements, and "Kept" has one but is not hidden; neither may
    // count as stale.
    archicad::refuse_stale_export(folder / "m.quembra", {"A", "B", "C", "D", "E", "F", "Gone"});
  });
  fs::remove_all(folder);
  EXPECT_EQ(text.substr(0, text.find(", which had just")),
            "The export is not of the model as this run set it: it carries elements on 'A', 'B', 'C', 'D' and more");
}

// Megabytes are decimal, and the limit itself already counts as oversized. The figure is rounded
// and grouped: 1,234,567,890 bytes are 1,234.57 MB, shown as "1,235".
TEST(ExportNotes, OversizedFromExactlyOneHundredMillionBytes) {
  const fs::path folder = scratch_folder();
  const struct {
    std::uintmax_t size;
    std::string figure;
  } cases[] = {{99'999'999, ""}, {100'000'000, "100"}, {1'234'567'890, "1,235"}};
  for (const auto& c : cases) {
    const fs::path file = folder / "big.ifc";
    // Opening for writing creates the file or empties the one from the previous round, so that
    // resize_file has a file to work on.
    std::ofstream(file).close();
    fs::resize_file(file, c.size);  // sparse
    const std::string note = archicad::oversized_export_note(file);
    if (c.figure.empty()) {
      EXPECT_EQ(note, "") << c.size;
    } else {
      EXPECT_EQ(note.rfind("  the export is " + c.figure + " MB, which is mostly properties rather than building.", 0),
                0u)
          << note;
    }
  }
  fs::remove_all(folder);
}

// Each forbidden character, a tab included, becomes one underscore, so a name cannot lead into
// another folder. Outer spaces and trailing dots are trimmed, but leading dots may stay. When
// nothing is left, as with "..", the name is "archicad".
TEST(ExportNames, AProjectNameIsMadeSafeForOneFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"Harbour Apartments", "Harbour Apartments"},
      {"../a/b:c", ".._a_b_c"},
      {"a\\b<c>d\"e|f?g*h\ti", "a_b_c_d_e_f_g_h_i"},
      {"  Tower. . ", "Tower"},
      {"..", "archicad"},
      {"", "archicad"},
      {std::string(150, 'x'), std::string(100, 'x')},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(archicad::export_file_stem(name), stem) << name;
  // A cut never splits a character.
  const std::string long_accented = std::string(99, 'x') + "\xc3\xa9" + "tail";
  // The limit is 100 bytes, not characters. The accented letter would take bytes 100 and 101, so
  // it is dropped whole and 99 remain.
  EXPECT_EQ(archicad::export_file_stem(long_accented), std::string(99, 'x'));
}

}  // namespace
}  // namespace quembra::testing
