/*
 * Turns a list of SunEye into saved Views of the 3D window, into 3D Documents with Views of their
 * own, and into layout sheets of either. Both makers return MadeEye rows in the order of the eyes;
 * sheet_groups cuts such rows into titled sheets and make_sun_eye_sheets places them. Names are
 * the key between runs: reuse, removal and the stale sheet test all compare them, so the name
 * builders and the matchers have to change together. A View found by name keeps its old aim, so
 * remove_sun_view_set has to run before make_sun_eye_views where a new aim is wanted.
 */
#include "studies/sun_views/sun_eye_views.hpp"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/errors.hpp"
#include "cli/naming.hpp"
#include "archicad/per_item.hpp"
#include "archicad/sheet_modes.hpp"
#include "studies/sun_views/view_settings.hpp"
#include "archicad/zones.hpp"

namespace quembra::studies {

namespace {

// Indexed by name for the lookups by eye. emplace leaves a key that is already there, so of two
// sources with one name the first that three_d_sources lists stays.
std::map<std::string, archicad::ModelSource> sources_of_kind(archicad::ArchicadConnection& connection,
                                                             std::string_view kind) {
  std::map<std::string, archicad::ModelSource> out;
  for (const archicad::ModelSource& source : three_d_sources(connection))
    if (source.kind() == kind) out.emplace(source.name(), source);
  return out;
}

// Takes the last five characters of the label: "21 Jun 09:00" gives "09:00". This holds as long as
// day_stamp ends in a two-digit hour and minute.
std::string hhmm(const SunEye& eye) {
  const std::string label = eye.label();
  return label.substr(label.size() - 5);
}

}  // namespace

archicad::Json SunEyeSettings::for_view(bool document) const {
  // The scale goes out as a whole number, so the cast cuts off a fraction: 500.0 becomes 500, and
  // 250.5 would become 250.
  ViewPin pin{.layer_combination = layer_combination,
              .drawing_scale = document ? static_cast<long long>(document_scale) : 1,
              .renovation_filter_guid = renovation_filter_guid,
              .model_view_options = model_view_options,
              .pen_set = pen_set,
              .graphic_override = graphic_override};
  // Left unset for a document, so ViewPin::settings() writes no d3styleName key at all.
  if (!document) pin.d3_style = d3_style;
  return pin.settings();
}

// For the label "21 Jun 09:00" the text handed to cli::named is "Sun View 21 Jun 09:00".
// make_sun_eye_documents gives the 3D Document itself this same name.
std::string sun_view_name(const SunEye& eye) { return cli::named(std::string(SUN_VIEW_WORD) + " " + eye.label()); }
// The extra word stands before the label, so a document's View does not begin like a window's View
// of the same day, and remove_sun_view_set needs a second pattern for it.
std::string sun_view_document_view_name(const SunEye& eye) {
  return cli::named(std::string(SUN_VIEW_WORD) + " Document " + eye.label());
}
std::string sun_view_folder() { return cli::named(SUN_VIEW_SET_WORD); }
std::string sun_view_document_folder() { return cli::named(std::string(SUN_VIEW_WORD) + " Documents"); }
std::string sun_view_set_name() { return cli::named(SUN_VIEW_SET_WORD); }

std::pair<std::string, std::vector<std::string>> sun_eye_layer_combination(archicad::ArchicadConnection& connection,
                                                                           const std::string& base,
                                                                           const std::optional<std::string>& name) {
  const archicad::LayerNames names = layer_names(connection);
  std::set<std::string> carrying;
  for (const archicad::ArchicadZone& zone : zones(connection)) {
    // A zone without a layer index, or with an index that has no name in the list, adds nothing,
    // because layers are hidden by name.
    if (!zone.layer_index()) continue;
    if (const auto found = names.find(*zone.layer_index()); found != names.end()) carrying.insert(found->second);
  }
  // The set has already sorted the names and dropped repeats: five zones on two layers give two
  // names.
  const std::vector<std::string> hidden(carrying.begin(), carrying.end());
  const std::string made = ensure_layer_combination(connection, name.value_or(sun_view_set_name()), {}, hidden, base);
  return {made, hidden};
}

std::vector<MadeEye> make_sun_eye_views(archicad::ArchicadConnection& connection, const std::vector<SunEye>& eyes,
                                        const SunEyeSettings& settings, const std::optional<std::string>& folder) {
  if (eyes.empty()) return {};
  const std::string folder_name = folder.value_or(sun_view_folder());
  const auto windows = three_d_sources(connection);
  const auto window = std::find_if(windows.begin(), windows.end(),
                                   [](const archicad::ModelSource& s) { return s.kind() == "AxonometryItem"; });
  if (window == windows.end())
    throw archicad::ArchicadError("The Project Map has no 3D window item to save a view of.");
  // Read once ahead of the loop, so it lists what stood in the folder before this call and not the
  // Views saved below.
  const auto existing = by_name_under(connection, "PublicViewMap", folder_name);
  const std::string folder_id = ensure_view_folder(connection, folder_name);
  std::vector<MadeEye> out;
  for (const SunEye& eye : eyes) {
    const std::string name = sun_view_name(eye);
    // A reused View keeps the projection and sun it was saved with; only its settings are pinned
    // again.
    if (const auto hit = existing.find(name); hit != existing.end()) {
      out.push_back({eye, archicad::StoreyView(0, name, hit->second.identifier()), true});
      continue;
    }
    // A View takes the projection the window has when it is saved.
    aim(connection, eye);
    // One request per eye, since the one 3D window has to be aimed anew between two saves.
    const archicad::Json rows = archicad::check_results(
        connection.run_tapir(
            "CreateViewsInViewMap",
            {{"viewsData", archicad::Json::array({{{"navigatorItemId", archicad::guid_ref(window->identifier())},
                                                   {"name", name},
                                                   {"parentNavigatorItemId", archicad::guid_ref(folder_id)}}})}}),
        "CreateViewsInViewMap");
    // An answer without rows and a row without a GUID both end as an empty id, which stops the run
    // before such a View could reach the pinning.
    const std::string id = rows.empty() ? "" : archicad::guid_in(rows[0], "navigatorItemId");
    if (id.empty()) throw archicad::ArchicadError("CreateViewsInViewMap returned no id for " + name);
    out.push_back({eye, archicad::StoreyView(0, name, id), false});
  }
  // Pinning comes last and takes in the reused Views, so they follow changed settings too. A throw
  // inside the loop leaves the Views saved so far unpinned.
  std::vector<std::pair<std::string, archicad::Json>> pins;
  for (const MadeEye& m : out) pins.emplace_back(m.view.navigator_id(), settings.for_view(false));
  pin_views(connection, pins);
  return out;
}

std::vector<MadeEye> make_sun_eye_documents(archicad::ArchicadConnection& connection, const std::vector<SunEye>& eyes,
                                            const SunEyeSettings& settings, const std::optional<std::string>& folder) {
  if (eyes.empty()) return {};
  const std::string folder_name = folder.value_or(sun_view_document_folder());
  const auto existing = sources_of_kind(connection, "DocumentFrom3DItem");
  // One flag per eye in the order of `eyes`. The last loop reads them by index, so each pass has
  // to add exactly one, also when it creates nothing.
  std::vector<bool> reused;
  for (const SunEye& eye : eyes) {
    const std::string name = sun_view_name(eye);
    reused.push_back(existing.count(name) > 0);
    if (reused.back()) continue;
    // The reference id is SE and the clock time, so 09:00 gives SE0900. The view direction and sun
    // are set only here, at creation; a reused document is not sent new ones.
    const archicad::Json answer = connection.run_quembra("CreateDocumentFrom3D",
                                                         {{"name", name},
                                                          {"referenceId", "SE" + eye.stamp()},
                                                          {"viewAzimuth", eye.project_bearing_deg()},
                                                          {"viewAltitude", eye.altitude_deg()},
                                                          {"sun", eye.sun_for_archicad()}});
    if (archicad::guid_in(answer, "databaseId").empty())
      throw archicad::ArchicadError(
          fmt::format("CreateDocumentFrom3D for {} answered {}", eye.label(), archicad::answer_text(answer)));
  }
  // The add-on's database id is not the navigator's: the items are found by name.
  const bool made_any = std::find(reused.begin(), reused.end(), false) != reused.end();
  // The Project Map is read again only when a document was added; otherwise the first reading
  // still holds every name needed.
  const auto found = made_any ? sources_of_kind(connection, "DocumentFrom3DItem") : existing;
  std::vector<archicad::SourceView> sources;
  for (const SunEye& eye : eyes) {
    const std::string name = sun_view_name(eye);
    const auto hit = found.find(name);
    if (hit == found.end())
      throw archicad::ArchicadError("The 3D Document " + name + " was created but is not in the Project Map.");
    // The document is looked up by its own name, while its View is given the name with the extra
    // word "Document".
    sources.emplace_back(hit->second.identifier(), sun_view_document_view_name(eye));
  }
  const std::vector<archicad::StoreyView> views = views_for_sources(connection, sources, settings.layer_combination,
                                                                    folder_name, settings.document_scale);
  std::vector<std::pair<std::string, archicad::Json>> pins;
  for (const archicad::StoreyView& view : views) pins.emplace_back(view.navigator_id(), settings.for_view(true));
  pin_views(connection, pins);
  std::vector<MadeEye> out;
  // Relies on views_for_sources answering one View per source in the order given, since views[i]
  // is taken to belong to eyes[i].
  for (std::size_t i = 0; i < eyes.size(); ++i) out.push_back({eyes[i], views[i], reused[i]});
  return out;
}

bool is_sun_view_sheet(const std::string& name, const std::string& stem) {
  if (name == stem) return true;
  // The blank keeps out names that merely begin alike: with the stem "Sun Views", the name "Sun
  // Views2" is refused here.
  if (!name.starts_with(stem + " ")) return false;
  static const std::regex times(R"(\d\d:\d\d(-\d\d:\d\d)?)");
  // The whole rest has to fit: "09:00" and "09:00-11:00" do, "09:00 draft" does not. The digits
  // are not checked as a time of day, so "99:99" fits as well.
  return std::regex_match(name.substr(stem.size() + 1), times);
}

std::pair<int, int> remove_sun_view_set(archicad::ArchicadConnection& connection, const std::string& day_label) {
  const std::string view_head = cli::prefix() + " " + std::string(SUN_VIEW_WORD);
  // The closing blank ends the day label as a whole word, with the clock time following it in the
  // name.
  const std::string windows = view_head + " " + day_label + " ";
  const std::string documents = view_head + " Document " + day_label + " ";
  const std::string stem = sun_view_set_name();
  return remove_previous_where(connection, [&](const std::string& map, const archicad::NavigatorItem& item) {
    const std::string& name = item.name();
    // Sheets are matched by the set's stem and times, not by `day_label`. An item of any other map
    // is matched as a View name.
    if (map == "LayoutBook") return is_sun_view_sheet(name, stem);
    return name.starts_with(windows) || name.starts_with(documents);
  });
}

PlanSheets sheet_groups(const std::vector<MadeEye>& made, const std::optional<std::string>& mode,
                        const std::optional<std::string>& stem) {
  PlanSheets out;
  const std::string head = stem.value_or(sun_view_set_name());
  const archicad::Deal deal = archicad::sheet_chunks(static_cast<int>(made.size()), mode);
  out.cells = archicad::cells_for(deal);
  // Each pair is a half-open range of rows: a deal of (0, 2) and (2, 4) puts rows 0 and 1 on the
  // first sheet, 2 and 3 on the second.
  for (const auto& [start, stop] : deal) {
    std::vector<std::string> times;
    std::vector<archicad::ViewDrawing> views;
    for (int i = start; i < stop; ++i) {
      times.push_back(hhmm(made[i].eye));
      views.emplace_back(made[i].view.navigator_id(), made[i].view.name());
    }
    // A lone sheet carries the bare stem; with more, each adds its times. The title has to pass
    // is_sun_view_sheet, or a later run would not know the sheet as one of the set.
    out.sheets.emplace_back(deal.size() == 1 ? head : head + " " + archicad::sheet_title(times), views);
  }
  return out;
}

PlacedSheets make_sun_eye_sheets(archicad::ArchicadConnection& connection, const std::vector<MadeEye>& made,
                                 double scale, const std::optional<std::string>& mode,
                                 const std::optional<std::string>& master, double title_block_mm) {
  // No stem is passed, so the titles start with sun_view_set_name(), the same stem the removal
  // below tests against.
  const PlanSheets groups = sheet_groups(made, mode);
  std::vector<std::string> keep;
  for (const auto& sheet : groups.sheets) keep.push_back(sheet.first);
  const std::string stem = sun_view_set_name();
  PlacedSheets out;
  // `keep` holds the titles about to be placed. After a change from several sheets to one it holds
  // just the stem, and the sheets titled with times are the stale ones.
  out.removed = remove_stale_layouts(connection, keep,
                                     [&](const std::string& name) { return is_sun_view_sheet(name, stem); });
  out.reports = place_on_sheets(connection, groups.sheets, groups.cells, scale, master, title_block_mm);
  return out;
}

}  // namespace quembra::studies
