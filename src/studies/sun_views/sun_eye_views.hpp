// Sun-eye views: the 3D window aimed along the sun at each hour and saved as a
// View carrying that sun, a 3D Document per hour with a View of it, and sheets
// of those Views. Neither a saved View nor a document can be re-aimed through
// the API, so a rerun deletes its day's Views and reuses its documents.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "studies/drawing/cell_sheets.hpp"
#include "archicad/connection.hpp"
#include "studies/shadows/shadow_plans.hpp"
#include "studies/sun_views/sun_eyes.hpp"
#include "archicad/views.hpp"

namespace quembra::studies {

inline constexpr double DOCUMENT_SCALE = 500.0;
inline constexpr std::string_view SUN_VIEW_WORD = "Sun View";
inline constexpr std::string_view SUN_VIEW_SET_WORD = "Sun Views";
inline constexpr std::string_view SUN_EYE_OVERRIDE = "Sun Eye Views";
inline constexpr std::string_view SUN_EYE_MODEL_VIEW_OPTIONS = "DA General Arrangement";
inline constexpr std::string_view SUN_EYE_3D_STYLE = "OpenGL Shading with Contours with Shadows";

struct SunEyeSettings {
  std::string layer_combination;
  std::optional<std::string> graphic_override{std::string(SUN_EYE_OVERRIDE)};
  std::optional<std::string> renovation_filter_guid{};
  std::optional<std::string> model_view_options{std::string(SUN_EYE_MODEL_VIEW_OPTIONS)};
  std::optional<std::string> pen_set{};
  std::optional<std::string> d3_style{std::string(SUN_EYE_3D_STYLE)};
  double document_scale = DOCUMENT_SCALE;
  // A document's View: its scale, no style; a window's View: scale 1 and the style.
  archicad::Json for_view(bool document) const;
};

// "{P} Sun View {label}", "{P} Sun View Document {label}", and the set's names
// (the day tag on the folders, the combination and the stem only).
std::string sun_view_name(const SunEye& eye);
std::string sun_view_document_view_name(const SunEye& eye);
std::string sun_view_folder();
std::string sun_view_document_folder();
std::string sun_view_set_name();  // the combination and the sheet stem

// (combination name, the Zone layers it hides, sorted), made on `base`.
std::pair<std::string, std::vector<std::string>> sun_eye_layer_combination(
    archicad::ArchicadConnection& connection, const std::string& base,
    const std::optional<std::string>& name = std::nullopt);

struct MadeEye {
  SunEye eye;
  archicad::StoreyView view;
  bool reused = false;
};

std::vector<MadeEye> make_sun_eye_views(archicad::ArchicadConnection& connection, const std::vector<SunEye>& eyes,
                                        const SunEyeSettings& settings,
                                        const std::optional<std::string>& folder = std::nullopt);

std::vector<MadeEye> make_sun_eye_documents(archicad::ArchicadConnection& connection, const std::vector<SunEye>& eyes,
                                            const SunEyeSettings& settings,
                                            const std::optional<std::string>& folder = std::nullopt);

// Whether a sheet name belongs to the set under `stem`: the stem, or the stem,
// a blank and HH:MM or HH:MM-HH:MM.
bool is_sun_view_sheet(const std::string& name, const std::string& stem);

// The earlier Views and sheets of this run's day set; (gone, left).
std::pair<int, int> remove_sun_view_set(archicad::ArchicadConnection& connection, const std::string& day_label);

PlanSheets sheet_groups(const std::vector<MadeEye>& made, const std::optional<std::string>& mode,
                        const std::optional<std::string>& stem = std::nullopt);

PlacedSheets make_sun_eye_sheets(archicad::ArchicadConnection& connection, const std::vector<MadeEye>& made,
                                 double scale, const std::optional<std::string>& mode,
                                 const std::optional<std::string>& master,
                                 double title_block_mm = archicad::TITLE_BLOCK_MM);

}  // namespace quembra::studies
