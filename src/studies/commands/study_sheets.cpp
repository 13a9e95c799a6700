/*
 * Makes the layouts of a study in Archicad and says on the printer how each went. report_layout
 * and report_statistics run their work through back_on_a_stop, so a stop halfway still tries to
 * bring the floor plan back. The layout path turns its Archicad errors into warnings; the
 * statistics path raises until its lines are written, then prints a refused filing or save and
 * raises only if the floor plan will not come back. Both save the project after making a layout
 * and before working on it. pin_results_combination gives a combination name that report_layout
 * can take.
 */
#include "studies/commands/study_sheets.hpp"

#include <cctype>

#include "archicad/answer_text.hpp"
#include "archicad/databases.hpp"
#include "archicad/http_transport.hpp"
#include "archicad/navigator.hpp"
#include "cli/naming.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "studies/apartments/statistics_sheet.hpp"
#include "archicad/views.hpp"
#include "core/stop_probe.hpp"
#include "core/text.hpp"

namespace quembra::studies {

namespace {

constexpr cli::Style WARNING_ON_STDERR{.colour = cli::Colour::yellow, .to_stderr = true};
constexpr cli::Style ERROR_ON_STDERR{.colour = cli::Colour::red, .to_stderr = true};

// A refused save means something different to each caller, so the error is left to them: lay_out
// warns, fill_statistics raises for a new layout and prints at its end.
void save_project(archicad::ArchicadConnection& connection) { connection.run_tapir("SaveProject"); }

void back_to_the_model(archicad::ArchicadConnection& connection) {
  try {
    archicad::ensure_model_database(connection);
  } catch (const archicad::ArchicadError&) {
    // The next read says where Archicad is; a sheet left in front harms nothing here.
  }
}

// Runs `step`; a stop on the way still puts a floor plan back before it ends the run.
template <typename Step>
void back_on_a_stop(archicad::ArchicadConnection& connection, Step&& step) {
  try {
    step();
  } catch (const core::Stopped&) {
    // The shield stands until the handler is left, so it is in place for the whole move back to
    // the model.
    const archicad::StopShield shield;
    back_to_the_model(connection);
    throw;
  }
}

void lay_out(archicad::ArchicadConnection& connection, const std::vector<long long>& storeys,
             const std::string& layout_name, const std::optional<std::string>& master,
             const std::optional<archicad::Zoom>& zoom, const std::optional<std::string>& view_folder,
             const std::optional<std::string>& combination, cli::Printer& out) {
  std::vector<int> floors(storeys.begin(), storeys.end());
  std::optional<archicad::LayoutReport> report;
  try {
    // The folder must exist first, since its id goes into layout_results; without a view_folder
    // the id stays empty.
    std::optional<std::string> folder_id;
    if (view_folder) folder_id = archicad::ensure_view_folder(connection, *view_folder);
    report = archicad::layout_results(connection, floors, layout_name, archicad::DEFAULT_LAYOUT_SCALE, master, zoom,
                                      folder_id, combination);
  } catch (const archicad::ArchicadError& error) {
    out.warning("  the fills are drawn, but the layout could not be made (" + std::string(error.what()) + ")");
    back_to_the_model(connection);
    return;
  }
  out.line(report->describe(), {report->complete() ? cli::Colour::green : cli::Colour::yellow, true});
  if (!report->database_id().empty()) {
    // From here a refusal costs only the tidying: the layout stands, a warning replaces the tiling
    // line, and the floor plan is still put back below.
    try {
      save_project(connection);
      const auto [sheet, assumed] = archicad::layout_sheet(connection, report->database_id());
      (void)assumed;
      out.line("  " + studies::straighten_and_tile(connection, report->database_id(), sheet).describe());
    } catch (const archicad::ArchicadError& error) {
      out.warning("  the sheet is made; its drawings are still crooked: " + std::string(error.what()));
    }
  }
  back_to_the_model(connection);
}

void fill_statistics(archicad::ArchicadConnection& connection, const rules::BuildingAssessment& assessment,
                     const std::chrono::year_month_day& assessed_on, const std::optional<std::string>& master,
                     const std::string& sheet_name, const std::optional<std::string>& subset, cli::Printer& out) {
  // The master is chosen before anything is made, so a missing one raises before a layout is
  // created.
  const archicad::NavigatorItem chosen = archicad::choose_master(archicad::master_layouts(connection), master,
                                                                 archicad::DEFAULT_LAYOUT_SCALE);
  // The name is the key between runs: a sheet found by it is rewritten in place, and only a new
  // one is created and saved.
  std::optional<std::string> database = archicad::layout_named(connection, sheet_name);
  if (!database) {
    database = archicad::create_layout(connection, sheet_name, chosen.identifier());
    // A layout can be made current only once the project was saved after it was made.
    save_project(connection);
  } else {
    enter_reused_layout(connection, *database, sheet_name);
  }
  int written = 0;
  try {
    written = studies::draw_statistics(connection, *database, studies::STATISTICS_TITLE,
                                       studies::statistics_rows(assessment, assessed_on));
  } catch (const archicad::ArchicadError&) {
    // The sheet keeps its old lines; the floor plan is put back before the run says so.
    back_to_the_model(connection);
    throw;
  }
  out.line("  statistics sheet " + core::quoted(sheet_name) + ": " + std::to_string(written) + " lines on master " +
           core::quoted(chosen.name()));
  // An empty subset counts as none given. A refused filing leaves the written sheet where it is.
  if (subset && !subset->empty()) {
    try {
      out.line(archicad::file_under_subset(connection, {sheet_name}, *subset, "--adg-subset").describe());
    } catch (const archicad::ArchicadError& error) {
      out.line("  " + std::string(error.what()), WARNING_ON_STDERR);
    }
  }
  // Raised, not swallowed: a run that leaves the summary in front is partial.
  archicad::ensure_model_database(connection);
  // The lines are already on the sheet, so a refused save is told in red and the function returns
  // normally.
  try {
    save_project(connection);
  } catch (const archicad::ArchicadError& error) {
    out.line("  the statistics sheet is written, but Archicad would not save: " + std::string(error.what()),
             ERROR_ON_STDERR);
  }
}

}  // namespace

void enter_reused_layout(archicad::ArchicadConnection& connection, const std::string& database_id,
                         const std::string& name) {
  const std::string head = "the layout " + core::quoted(name) + " was made by an earlier run, and Archicad ";
  archicad::WindowAfter after;
  try {
    after = archicad::change_window(connection, {{"databaseId", {{"guid", database_id}}}, {"windowType", "Layout"}});
  } catch (const archicad::ArchicadError& refused) {
    throw archicad::ArchicadError(head + "would not make it current: " + refused.what() +
                                  " Open the layout in the Layout Book once and run again.");
  }
  const archicad::Json& answer = after.answer;
  // The key is looked up before it is read, and only a JSON true counts, so an answer of another
  // shape is treated as a refusal.
  const bool success = answer.is_object() && answer.contains("success") && answer["success"] == true;
  // Success alone is not enough when Archicad names the current database: asked for A and told B,
  // the code goes on to the error below. An empty id cannot be compared, so success is then
  // accepted.
  if (success && (after.here.database_id.empty() || after.here.database_id == database_id)) return;
  if (success)
    throw archicad::ArchicadError(
        head + "answered success to making it current, but the current database is still the " + after.here.kind + " " +
        core::quoted(after.here.name) + ". Open the layout in the Layout Book once and run again.");
  // Only Archicad's own answer says why; a save frees only a layout made since the last one.
  const std::string said = archicad::answer_text(answer);
  // The search runs on a lower-case copy, so "Save" and "saved" both match "save" while the
  // message still quotes the answer as it came.
  std::string folded = said;
  // std::tolower is undefined for a negative char, as bytes above 127 can be, hence the cast to
  // unsigned char.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  throw archicad::ArchicadError(
      head + "would not make it current: it answered " + said +
      (folded.find("save") != std::string::npos
           ? ". The project has not been saved since the layout was made: save the project in Archicad (File > "
             "Save) and run again."
           : ". Open the layout in the Layout Book once and run again."));
}

void report_layout(archicad::ArchicadConnection& connection, const std::vector<long long>& storeys,
                   const std::string& layout_name, const std::optional<std::string>& master,
                   const std::optional<archicad::Zoom>& zoom, const std::optional<std::string>& view_folder,
                   const std::optional<std::string>& combination, cli::Printer& out) {
  back_on_a_stop(connection,
                 [&] { lay_out(connection, storeys, layout_name, master, zoom, view_folder, combination, out); });
}

std::optional<std::string> pin_results_combination(archicad::ArchicadConnection& connection,
                                                   const std::string& results_layer,
                                                   const std::vector<std::string>& also_hide, const std::string& base,
                                                   cli::Printer& out) {
  try {
    std::vector<std::string> hide;
    // With tool layers A, B and C, results layer A, and D in also_hide, the hidden list is B, C,
    // D. The results layer has to stay out of it, as it is passed as the one to show.
    for (const std::string& name : archicad::tool_layers(connection, results_layer))
      if (name != results_layer) hide.push_back(name);
    hide.insert(hide.end(), also_hide.begin(), also_hide.end());
    return archicad::ensure_layer_combination(connection, cli::named("Orvant Results"), {results_layer}, hide, base);
  } catch (const archicad::ArchicadError& error) {
    out.warning("  the band diagram's views may show the studies drawn after it: " + std::string(error.what()));
    // An empty result can go straight to report_layout, whose combination is optional.
    return std::nullopt;
  }
}

void report_statistics(archicad::ArchicadConnection& connection, const rules::BuildingAssessment& assessment,
                       const std::chrono::year_month_day& assessed_on, const std::optional<std::string>& master,
                       const std::string& sheet_name, const std::optional<std::string>& subset, cli::Printer& out) {
  // Only a stop is caught on this path; an ArchicadError that fill_statistics raises passes on to
  // the caller.
  back_on_a_stop(connection,
                 [&] { fill_statistics(connection, assessment, assessed_on, master, sheet_name, subset, out); });
}

}  // namespace quembra::studies
