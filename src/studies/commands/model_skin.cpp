/*
 * Colours the faces of the studied elements in the 3D model by their minutes of sun, then makes
 * views of that skin and a sheet to hold them. report_model_bands cuts the meshes into panels of
 * cells, computes the minutes of all cells in one call, merges each band's cells into rectangles
 * and draws them in project coordinates. report_model_views picks the 3D sources, prepares a layer
 * combination and a folder, and makes the views from them. An ArchicadError while drawing or
 * making views becomes a failed StepReport, whereas a refused sheet is only warned of.
 */
#include "studies/commands/model_skin.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>

#include <fmt/format.h>

#include "archicad/databases.hpp"
#include "archicad/errors.hpp"
#include "archicad/layouts.hpp"
#include "studies/massing/model_bands.hpp"
#include "cli/naming.hpp"
#include "studies/drawing/sheet_drawings.hpp"
#include "archicad/views.hpp"
#include "studies/commands/bands.hpp"
#include "cli/study_steps.hpp"
#include "cli/stop_listener.hpp"
#include "core/facade.hpp"
#include "core/text.hpp"
#include "ingest/massing_scene.hpp"
#include "ingest/names.hpp"

namespace quembra::studies {

namespace {

// Only the spacing and the choice of flat faces come from the options; the surface offset and the
// vertical tolerance are those of the study's own config. The order of the panels returned here is
// the order in which the minutes are later read back.
std::vector<core::FacePanel> skin_panels(const MassingResult& result, const SkinOptions& options) {
  const ingest::MassingConfig& config = result.scene.config;
  const ingest::MassingSubject subject = ingest::massing_subject(result.model, config);
  const core::FacePanelOptions grid{.spacing_m = options.spacing_m,
                                    .surface_offset_m = config.surface_offset_m,
                                    .vertical_tolerance_deg = config.vertical_tolerance_deg,
                                    .horizontal = options.flat_faces};
  std::vector<core::FacePanel> panels;
  for (const ingest::IfcElement* element : subject.subject) {
    // An element without triangles has no face to cut into cells.
    if (element->mesh().triangle_count() == 0) continue;
    auto made = core::face_panels(element->mesh(), element->global_id(), grid);
    // The panels are moved, not copied, since made is dropped at the end of each pass.
    panels.insert(panels.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  }
  return panels;
}

// Per band, panel by panel, the merged rectangles of the cells the band selects.
std::vector<std::vector<core::PanelRectangle>> band_rectangles(const std::vector<core::FacePanel>& panels,
                                                               const std::vector<double>& minutes,
                                                               const std::vector<studies::BandStyle>& bands) {
  // There is one entry for each band, left empty when no cell falls in it, so the index here
  // always matches the index in bands.
  std::vector<std::vector<core::PanelRectangle>> out(bands.size());
  // Each band starts where the one before it ended, so bands must come in rising order. Upper
  // limits of 60, 120 and infinity give 0 to 60, 60 to 120, and 120 with no upper bound.
  double lower = 0;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    const double upper = bands[b].upper_minutes();
    const std::optional<double> bound = std::isfinite(upper) ? std::optional<double>(upper) : std::nullopt;
    // Walks through the flat list of minutes, which must hold one value per cell in panel order.
    // With panels of 12 and 8 cells, the first reads from 0 and the second from 12; another order
    // would colour the wrong faces. It restarts at 0 for each band.
    std::size_t at = 0;
    for (const core::FacePanel& panel : panels) {
      const std::span<const double> own(minutes.data() + at, panel.size());
      at += panel.size();
      const std::vector<bool> chosen = studies::band_mask(own, lower, bound);
      // A panel with no cell in this band adds no rectangles, so the merging is skipped.
      if (std::find(chosen.begin(), chosen.end(), true) == chosen.end()) continue;
      auto rectangles = panel.rectangles(chosen);
      out[b].insert(out[b].end(), rectangles.begin(), rectangles.end());
    }
    lower = upper;
  }
  return out;
}

// The views wanted, each with the kind and name of the source it is made of.
struct ModelSources {
  // The three lists grow together, so one index finds a view, its kind and its name.
  std::vector<archicad::SourceView> wanted;
  std::vector<std::string> kinds;
  std::vector<std::string> names;
};

// The live 3D window (axonometry before perspective) and the 3D Document
// named, warned of when the project has none by that name.
ModelSources model_sources(const std::vector<archicad::ModelSource>& sources, const ModelViewOptions& options,
                           cli::Printer& out) {
  const archicad::ModelSource* live = nullptr;
  // The kinds form the outer loop, so a perspective is taken only when there is no axonometry,
  // wherever each stands in the list. The first match is kept. The pointers refer into sources and
  // are used only within this function.
  for (const char* kind : {"AxonometryItem", "PerspectiveItem"}) {
    for (const auto& source : sources)
      if (live == nullptr && source.kind() == kind) live = &source;
  }
  std::vector<const archicad::ModelSource*> documents;
  for (const auto& source : sources)
    if (source.kind() == "DocumentFrom3DItem") documents.push_back(&source);
  const archicad::ModelSource* document = nullptr;
  // Without a document name there is neither a document nor a warning.
  if (options.document_name) {
    const std::string wanted = ingest::case_fold(*options.document_name);
    // Case is ignored, and the first document that matches wins.
    for (const auto* candidate : documents)
      if (document == nullptr && ingest::case_fold(candidate->name()) == wanted) document = candidate;
    if (document == nullptr) {
      // The set sorts the names and drops repeats, so the count in the warning is of distinct
      // names: two documents called "Roof" and one called "Site" count as 2.
      std::set<std::string> names;
      for (const auto* candidate : documents) names.insert(candidate->name());
      const std::vector<std::string> sorted(names.begin(), names.end());
      out.warning(fmt::format("  no 3D Document named {}. The project has {}: {}", core::quoted(*options.document_name),
                              names.size(), core::join(sorted, ", ")));
    }
  }
  ModelSources picked;
  // The live window comes first and the document second, and a source that was not found is passed
  // over. The result can therefore hold two views, one or none.
  for (const auto& [source, view] : {std::pair{live, "Solar Model 3D"}, std::pair{document, "Solar Model Document"}}) {
    if (source == nullptr) continue;
    picked.wanted.emplace_back(source->identifier(), cli::named(view));
    picked.kinds.push_back(source->kind()), picked.names.push_back(source->name());
  }
  return picked;
}

// The combination showing the skin with the group's other layers and those
// asked for hidden; gives its name.
std::string skin_combination(archicad::ArchicadConnection& connection, const ModelViewOptions& options) {
  std::vector<std::string> hide;
  const std::string skin = ingest::case_fold(options.skin_layer);
  // Compared without regard to case, so that the skin's own layer does not end up in the list of
  // layers to hide.
  for (const std::string& name : archicad::tool_layers(connection, options.layer_prefix))
    if (ingest::case_fold(name) != skin) hide.push_back(name);
  // These extra layers are added as given, whether or not they carry the tool's prefix.
  hide.insert(hide.end(), options.also_hide.begin(), options.also_hide.end());
  return archicad::ensure_layer_combination(connection, cli::named("Solar Model"), {options.skin_layer}, hide);
}

// Lays the views on a layout and straightens its drawings; either refused is
// warned of, the views standing.
void lay_views(archicad::ArchicadConnection& connection, const std::vector<archicad::StoreyView>& views,
               const ModelViewOptions& options, cli::Printer& out) {
  std::vector<archicad::ViewDrawing> drawings;
  for (const auto& view : views) drawings.emplace_back(view.navigator_id(), view.name());
  std::optional<archicad::LayoutReport> layout;
  try {
    layout = archicad::layout_from_views(connection, drawings, cli::named("Solar Model"), options.scale,
                                         options.master_layout);
    cli::print_lines(layout->describe(), {});
  } catch (const archicad::ArchicadError& error) {
    out.warning(std::string("  the views are made; the sheet is not: ") + error.what());
  }
  // The steps below need the layout's database id, so without a layout there is nothing to
  // straighten.
  if (!layout) return;
  try {
    // A refused save ends in the same warning as a refused straightening, and the drawings are
    // then not touched.
    connection.run_tapir("SaveProject");
    const auto [sheet, assumed] = archicad::layout_sheet(connection, layout->database_id());
    out.line("    " + studies::straighten_and_tile(connection, layout->database_id(), sheet).describe());
  } catch (const archicad::ArchicadError& error) {
    out.warning(std::string("  the sheet is made; its drawings are still crooked: ") + error.what());
  }
}

}  // namespace

StepReport report_model_bands(archicad::ArchicadConnection& connection, const MassingResult& result,
                              const SkinOptions& options, cli::Printer& out) {
  const std::vector<core::FacePanel> panels = skin_panels(result, options);
  if (panels.empty())
    return StepReport::failure_of(
        "  no upright faces to colour. Check --subject-layer: the skin is drawn on the scheme, not on the context.");
  std::vector<core::SamplePoints> sets;
  std::size_t flat = 0;
  for (const core::FacePanel& panel : panels) {
    // The samples are gathered in panel order and joined, so that the minutes come back in the
    // order band_rectangles reads them.
    sets.push_back(panel.samples);
    // For a unit normal, 0.5 means a tilt of 30 degrees from the horizontal: a wall at 0 counts as
    // upright, a roof at 0.87 as flat. The count serves only the heading below.
    if (std::abs(panel.normal[2]) >= 0.5) ++flat;
  }
  const core::SamplePoints cells = core::SamplePoints::concatenate(sets);
  out.heading(fmt::format("  {} faces ({} upright, {} flat), {} cells at {} m ({:.1f} m2 of surface)", panels.size(),
                          panels.size() - flat, flat, cells.size(), core::general(options.spacing_m),
                          cells.total_area_m2()));
  // Nothing up to here uses the connection, so the whole calculation is done before the first call
  // to Archicad.
  const std::vector<double> minutes = massing_minutes(result, cells, cli::check_stop);
  try {
    // The same list of bands selects the rectangles and is handed to the drawing step, which keeps
    // each set of rectangles with its style.
    const std::vector<studies::BandStyle> bands = resolve_bands(connection, options.pens, out);
    auto rectangles = band_rectangles(panels, minutes, bands);
    // The panels are in the coordinates of the exported model, so drawing needs this transform.
    // Its residual is printed to let the user judge the fit.
    const core::PlanTransform transform = studies::fit_to_project(connection, result.model);
    out.line(fmt::format("  fitted the export onto the project: {:.3f} m residual", transform.rmse_m()));
    const studies::ModelBandReport report = studies::draw_model_bands(connection, {.bands = bands,
                                                                                   .rectangles = std::move(rectangles),
                                                                                   .layer_name = options.layer_name,
                                                                                   .transform = transform,
                                                                                   .favorite = options.favorite});
    std::vector<std::string> warnings;
    // A hidden layer does not make the step fail: the skin has been drawn, so the report stays a
    // success and carries a warning.
    if (report.layer.invisible())
      warnings.push_back("  Layer " + core::quoted(report.layer.name()) +
                         " is switched off in the combination you are working in, so the skin is there but invisible.");
    return StepReport(true, report.describe(), std::move(warnings));
  } catch (const archicad::ArchicadError& error) {
    return StepReport::failure_of(error.what());
  }
}

StepReport report_model_views(archicad::ArchicadConnection& connection, const ModelViewOptions& options,
                              cli::Printer& out) {
  try {
    const std::vector<archicad::ModelSource> sources = archicad::three_d_sources(connection);
    if (sources.empty())
      return StepReport::failure_of(
          "  the Project Map has no 3D window at all, which should not be possible; no views were made.");
    const ModelSources picked = model_sources(sources, options, out);
    // The project can have 3D sources and still yield none here, for instance when it holds only
    // 3D Documents and none was named.
    if (picked.wanted.empty())
      return StepReport::failure_of("  no 3D window or 3D Document to make a view of; no views were made.");

    // The combination and the folder are made first because the views are created with the names
    // of both.
    const std::string combination = skin_combination(connection, options);
    const std::string folder_name = cli::named("Solar Model");
    const std::string folder = archicad::ensure_view_folder(connection, folder_name);
    // Only the first eight characters of the folder's id are shown; the views find the folder by
    // its name.
    out.line("  views go in the " + folder_name + " folder (" + folder.substr(0, 8) + ")");

    std::vector<archicad::StoreyView> views;
    try {
      views = archicad::views_for_sources(connection, picked.wanted, combination, folder_name, options.scale);
    } catch (const archicad::ArchicadError& error) {
      return StepReport::failure_of(error.what());
    }
    // Views are matched to their sources by index, so they must come back in the order of
    // picked.wanted and be no more than were asked for.
    for (std::size_t i = 0; i < views.size(); ++i)
      out.line("    " + views[i].name() + "  <- " + picked.kinds[i] + " " + core::quoted(picked.names[i]));
    lay_views(connection, views, options, out);
    // Reached even when the sheet was refused, because lay_views turns an ArchicadError into a
    // warning.
    archicad::ensure_model_database(connection);
  } catch (const archicad::ArchicadError& error) {
    return StepReport::failure_of(error.what());
  }
  // Success here means that the views were made; trouble with the sheet shows only in the printed
  // warnings.
  return StepReport(true);
}

}  // namespace quembra::studies
