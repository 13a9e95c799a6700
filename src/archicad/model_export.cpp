/*
 * Writes the open project to a file and checks the result on disk, because a reported success does
 * not prove that a fresh, filled file was written. export_by_route chooses between the add-on's
 * model file (export_model) and Tapir's IFC save (export_ifc), and both settle their path through
 * prepared. clear_selection belongs before an IFC export, which takes only the selection when
 * there is one. refuse_stale_export reads the written file back, so it comes after the export and
 * needs the layers that were switched off before it.
 */
#include "archicad/model_export.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "core/text.hpp"
#include "ingest/ifc_reader.hpp"

namespace quembra::archicad {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t FILE_STEM_MAX_BYTES = 100;

// "~" expanded.
fs::path expanded(const fs::path& destination) {
  std::string text = destination.string();
  // Only the current user's home is expanded: "~/out" with HOME at /home/me becomes /home/me/out,
  // while "~other/out" stays as it is. Without HOME the "~" is left in place.
  if (text == "~" || text.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    if (home != nullptr) text = std::string(home) + text.substr(1);
  }
  return text;
}

// Where it lands: expanded, made absolute, its folders made.
fs::path prepared(const fs::path& destination) {
  const fs::path absolute = fs::absolute(expanded(destination)).lexically_normal();
  // Folders are made before Archicad is asked to write. A folder that cannot be made throws a
  // filesystem error here, not an ArchicadError.
  if (absolute.has_parent_path()) fs::create_directories(absolute.parent_path());
  return absolute;
}

// The add-on's model file written for an export to `output`.
fs::path model_file_for(const fs::path& output) {
  fs::path model = output;
  // Only the last extension is replaced: "tower.v2.ifc" becomes "tower.v2.quembra".
  model.replace_extension(MODEL_FILE_EXTENSION);
  return model;
}

// Empty when the file is absent or its time cannot be read; the error_code overload keeps a first
// export, with no file yet, from throwing.
std::optional<fs::file_time_type::rep> modified_ns(const fs::path& path) {
  std::error_code ec;
  const auto time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

}  // namespace

int clear_selection(ArchicadConnection& connection) {
  // Used before and after the deselection; an answer without an elements array counts as nothing
  // selected.
  const auto selected = [&] {
    const Json answer = connection.run_tapir("GetSelectedElements");
    return answer.is_object() && answer.contains("elements") && answer["elements"].is_array() ? answer["elements"]
                                                                                              : Json::array();
  };
  const Json elements = selected();
  if (elements.empty()) return 0;
  connection.run_tapir("ChangeSelectionOfElements", {{"removeElementsFromSelection", elements}});
  // The selection is read again because the command's own answer is not looked at; what is still
  // selected decides.
  const Json left = selected();
  if (!left.empty()) {
    throw ArchicadError("Asked Archicad to deselect " + std::to_string(elements.size()) + " element(s) and " +
                        std::to_string(left.size()) +
                        " are still selected. The translator exports the selection when there is one, so the export "
                        "would be an IfcSite and an IfcBuilding and nothing else. Click an empty part of the plan to "
                        "deselect, and run again.");
  }
  return static_cast<int>(elements.size());
}

std::string oversized_export_note(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  // A size that cannot be read gives no note, so advice never makes a finished export fail.
  if (ec || size < LARGE_EXPORT_BYTES) return "";
  return "  the export is " + core::grouped(static_cast<double>(size) / 1e6, 0) +
         " MB, which is mostly properties rather than building. Set 'Properties to export' to 'Element Parameters "
         "only' "
         "in the active IFC translator (File > Interoperability > IFC > IFC Translators) and this drops by roughly an "
         "order of magnitude. The tool reads none of them, and cannot choose the translator for you.";
}

std::optional<fs::path> export_model(ArchicadConnection& connection, const fs::path& destination) {
  const fs::path path = prepared(destination);
  Json answer;
  try {
    answer = connection.run_quembra("ExportModel", {{"path", path.string()}});
  } catch (const ArchicadError& error) {
    // An add-on that predates the command; the IFC route still works.
    if (lacks_command(error)) return std::nullopt;
    // Only a missing command gives the empty result that permits a fallback; every other refusal
    // goes on to the caller.
    throw;
  }
  // Success must be the JSON value true; a 1 or the text "true" is refused.
  if (!answer.is_object() || !answer.contains("success") || answer["success"] != true) {
    throw ArchicadError("ExportModel did not write a model: " + answer_text(answer));
  }
  if (!fs::exists(path)) {
    throw ArchicadError("ExportModel reported success but " + path.string() +
                        " is not there. Check the path is writable from Archicad's process.");
  }
  return path;
}

fs::path export_ifc(ArchicadConnection& connection, const fs::path& destination) {
  std::optional<std::string> window;
  try {
    window = current_window_type(connection);
  } catch (const ArchicadError&) {
    // An unreadable window skips the check; the size check still catches a sheet.
  }
  // Checked before the path is prepared, so a refusal makes no folders and leaves an earlier
  // export untouched.
  if (window &&
      std::find(UNEXPORTABLE_WINDOWS.begin(), UNEXPORTABLE_WINDOWS.end(), *window) != UNEXPORTABLE_WINDOWS.end()) {
    throw ArchicadError(
        "Archicad is showing a " + *window +
        ", and an IFC export takes whatever the visible window holds -- which on a sheet is nothing. "
        "Click a floor plan or the 3D window in Archicad and run this again. (The tool cannot do it for "
        "you: ChangeWindow moves the current database, not the window on screen.)");
  }
  const fs::path path = prepared(destination);
  // Has to be read before the save, or there is nothing to compare with. It is empty when no file
  // was there, and then the file's existence is proof enough that it is new.
  const auto before = modified_ns(path);
  // No translator is named: the office's own translator decides what an export holds.
  connection.run_tapir("IFCFileOperation", {{"method", "save"}, {"ifcFilePath", path.string()}, {"fileType", "ifc"}});
  if (!fs::exists(path)) {
    throw ArchicadError("Archicad reported a successful IFC export but " + path.string() +
                        " does not exist. Check that the path is writable from Archicad's process.");
  }
  if (before && modified_ns(path) == before) {
    throw ArchicadError("Archicad reported a successful IFC export but " + path.string() +
                        " was not modified. It is probably a stale file from an earlier run; delete it and try again "
                        "rather than analysing old geometry.");
  }
  const std::uintmax_t size = fs::file_size(path);
  // The limit itself passes. A file of 42,300 bytes is refused and reported as 42.3 kB.
  if (size < EMPTY_EXPORT_BYTES) {
    throw ArchicadError("The IFC export is " + core::fixed(static_cast<double>(size) / 1000.0, 1) +
                        " kB, which is a file with a header and no building in it. Archicad exports what the current "
                        "window shows, so this usually means it was showing a Layout or a Section rather than a floor "
                        "plan or the 3D window. Bring a floor plan to the front and run it again.");
  }
  return path;
}

fs::path export_by_route(ArchicadConnection& connection, const fs::path& output, const std::string& route,
                         const Say& note) {
  if (route == "ifc") return export_ifc(connection, output);
  // export_model throws on a failed export and comes back empty only when the command is missing,
  // so a fallback never hides an add-on export that went wrong.
  if (const auto written = export_model(connection, model_file_for(output))) return *written;
  if (route == "native") {
    throw ArchicadError(
        "The installed Quembra add-on has no ExportModel, and --export native was asked for. Install the current "
        "add-on build, or use --export ifc.");
  }
  // The note callback may be empty, and calling an empty std::function would throw.
  if (note) {
    note(
        "  the installed Quembra add-on has no ExportModel, so this falls back to an IFC export; install the current "
        "build to skip it.");
  }
  return export_ifc(connection, output);
}

// Lists the files in the order export_by_route tries them. It makes no folders, and a relative
// output stays relative, whereas the exports return absolute paths.
std::vector<fs::path> export_destinations(const fs::path& output, const std::string& route) {
  if (route == "ifc") return {expanded(output)};
  if (route == "native") return {expanded(model_file_for(output))};
  return {expanded(model_file_for(output)), expanded(output)};
}

void refuse_stale_export(const fs::path& written, const std::vector<std::string>& switched_off) {
  std::string extension = written.extension().string();
  // Lower-cased so that ".IFC" is passed over like ".ifc". The unsigned char parameter matters, as
  // tolower is undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (extension == ".ifc" || switched_off.empty()) return;
  const std::set<std::string> off(switched_off.begin(), switched_off.end());
  std::set<std::string> stale;
  const ingest::IfcModel model = ingest::read_model(written);
  for (const auto& element : model.elements()) {
    // Layer names are compared exactly, with no normalising. The set keeps each stale name once
    // and in sorted order for the message.
    if (off.count(element.layer())) stale.insert(element.layer());
  }
  if (stale.empty()) return;
  std::vector<std::string> quoted;
  for (const auto& name : stale) {
    // Six stale layers give four names and "and more"; exactly four give just the names.
    if (quoted.size() == 4) break;
    quoted.push_back(core::quoted(name));
  }
  throw ArchicadError("The export is not of the model as this run set it: it carries elements on " +
                      core::join(quoted, ", ") + (stale.size() > 4 ? " and more" : "") +
                      ", which had just been switched off. Archicad kept an older 3D model instead of rebuilding it, "
                      "which it does when a layout is the window in front. Click the floor plan's tab, or the 3D "
                      "window's, in Archicad and run again.");
}

// As an example, "Haus: A/B. " becomes "Haus_ A_B. " and, once its end is trimmed, "Haus_ A_B".
std::string export_file_stem(const std::string& project_name) {
  std::string stem;
  for (const char raw : project_name) {
    // Where char is signed, the bytes of a non-ASCII letter are negative and would pass for
    // control characters; unsigned, they are kept.
    const auto c = static_cast<unsigned char>(raw);
    const bool reserved = c < 0x20 || c == 0x7f || std::string_view("/\\<>:\"|?*").find(raw) != std::string_view::npos;
    stem += reserved ? '_' : raw;
  }
  if (stem.size() > FILE_STEM_MAX_BYTES) {
    // stem[cut] is the first byte to be dropped. If a two-byte letter sits on bytes 99 and 100,
    // byte 100 is a continuation byte, so cut moves back to 99 and the whole letter goes.
    std::size_t cut = FILE_STEM_MAX_BYTES;
    // Never through the middle of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  // Trimming follows the cut, because shortening can leave a dot or blank at the end.
  const auto first = stem.find_first_not_of(' ');
  stem = first == std::string::npos ? "" : stem.substr(first);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  return stem.empty() ? "archicad" : stem;
}

}  // namespace quembra::archicad
