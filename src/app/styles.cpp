/*
 * Keeps the look of the application as data: a table of named styles, a table of picture faces,
 * and a table of the colours that faced styles stand on. The first two are built on first use and
 * then kept until the program ends, so pointers returned by the lookups stay good. Styles, faces
 * and grounds are joined by exact name alone, so renaming a style means renaming it in each table
 * that mentions it. Two converters turn a Box into the side order that style sheets read.
 */
#include "app/styles.hpp"

#include <fmt/format.h>

namespace quembra::app {

// The fields are picked by name, since Box starts at the left and the style sheet starts at the
// top. by(5, 2) is {5, 2, 5, 2} and comes out as "2px 5px 2px 5px".
std::string css_box(Box box) { return fmt::format("{}px {}px {}px {}px", box.top, box.right, box.bottom, box.left); }

// Slices of a border image are bare numbers counted in picture pixels, so the "px" of css_box
// would not do here. The panel slices {7, 33, 7, 7} give "33 7 7 7": a deep top band and narrow
// sides.
std::string css_slices(Box box) { return fmt::format("{} {} {} {}", box.top, box.right, box.bottom, box.left); }

namespace {

using F = FontRole;

// The values after the state are text, ground and edge, in that order. An empty one means the
// state leaves that colour as the style has it.
const StateLook DISABLED_HINT{":disabled", HINT, {}, {}};

// Designated initialisers must follow the order in which NamedStyle declares its members, so a new
// field goes in its declared place. Fields left out stay unset and fall back to the defaults noted
// there. The names are views of string literals, which outlive the table; a view of a temporary
// string would dangle. The flat styles, Fold.TButton and ChipDrop.TButton, must stay out of the
// worn_by lists in make_faces.
std::vector<NamedStyle> make_styles() {
  // Shared by the entry, combo box and spin box styles. A field can be in several of these states
  // at once, and Qt lets the later of two equally specific rules win, so the order matters
  // wherever they are written out as listed: focus after hover, disabled last.
  const std::vector<StateLook> field_states{
      {":hover", {}, {}, BLUE_EDGE},
      {":focus", {}, {}, BLUE},
      {"[readOnly=\"true\"]", {}, SURFACE, {}},
      {":disabled", HINT, MUTED, {}},
  };
  const std::vector<StateLook> tab_states{};
  std::vector<NamedStyle> styles{
      {.name = "TSeparator", .ground = LINE},
      {.name = "Page.TFrame", .ground = PAGE},
      {.name = "Rule.TFrame", .ground = LINE},
      {.name = "Hint.TLabel", .text = HINT},
      {.name = "Refused.TLabel", .text = RED},
      {.name = "Heading.TLabel", .text = INK, .font = F::Heading},
      {.name = "Strong.TLabel", .text = INK, .font = F::Strong},
      {.name = "Link.TLabel", .text = BLUE, .font = F::Link},
      {.name = "ChromeLink.TLabel", .ground = CHROME, .text = BLUE, .font = F::Link},
      {.name = "Chrome.TFrame", .ground = CHROME},
      {.name = "Chrome.TLabel", .ground = CHROME, .text = BODY},
      {.name = "ChromeHint.TLabel", .ground = CHROME, .text = HINT},
      {.name = "ChromeStrong.TLabel", .ground = CHROME, .text = INK, .font = F::Strong},
      {.name = "TEntry", .text = INK, .inset = by(5, 2), .edge = EDGE, .states = field_states},
      {.name = "TCombobox", .text = INK, .inset = by(5, 2), .edge = EDGE, .states = field_states},
      {.name = "TSpinbox", .text = INK, .inset = by(5, 2), .edge = EDGE, .states = field_states},
      {.name = "TCheckbutton", .text = INK, .inset = by(0, 3), .states = {DISABLED_HINT}},
      {.name = "TButton", .text = INK, .font = F::Body, .inset = by(10, 0), .edge = LINE, .states = {DISABLED_HINT}},
      {.name = "Chrome.TButton",
       .text = INK,
       .font = F::Body,
       .inset = by(10, 0),
       .edge = LINE,
       .states = {DISABLED_HINT}},
      {.name = "Chrome.TCombobox", .text = INK, .inset = by(5, 2), .edge = EDGE, .states = field_states},
      {.name = "Run.TButton",
       .text = BLUE_DEEP,
       .font = F::Strong,
       .inset = by(12, 0),
       .edge = LINE,
       .states = {DISABLED_HINT}},
      {.name = "Fold.TButton",
       .ground = CHROME,
       .text = HINT,
       .font = F::Strong,
       .inset = by(5, 0),
       .edge = CHROME,
       .flat = true,
       .states = {{":hover", BLUE_DEEP, {}, {}}}},
      {.name = "Tab.TButton",
       .text = BODY,
       .font = F::Body,
       .inset = Box{10, 10, 10, 7},
       .edge = LINE,
       .align = "center"},
      {.name = "TabOpen.TButton",
       .text = INK,
       .font = F::Strong,
       .inset = Box{10, 10, 10, 7},
       .edge = LINE,
       .align = "center"},
      {.name = "TabQueued.TButton",
       .text = BLUE_DEEP,
       .font = F::Body,
       .inset = Box{10, 10, 10, 7},
       .edge = LINE,
       .align = "center"},
      {.name = "TabOpenQueued.TButton",
       .text = BLUE_DEEP,
       .font = F::Strong,
       .inset = Box{10, 10, 10, 7},
       .edge = LINE,
       .align = "center"},
      {.name = "Note.TLabel", .ground = CHROME, .text = BODY, .font = F::Log, .align = "left"},
      {.name = "Tile.TButton", .inset = by(4, 1), .edge = LINE},
      {.name = "TileOn.TButton", .ground = BLUE_TINT, .inset = by(4, 1), .edge = BLUE_EDGE},
      {.name = "Chip.TFrame", .ground = BLUE_TINT, .edge = BLUE_EDGE},
      {.name = "Chip.TLabel", .ground = BLUE_TINT, .text = BLUE_DEEP, .inset = Box{7, 2, 3, 2}, .edge = LINE},
      {.name = "ChipDrop.TButton",
       .ground = BLUE_TINT,
       .text = BLUE_DEEP,
       .font = F::Body,
       .inset = even(0),
       .edge = BLUE_TINT,
       .flat = true,
       .states = {{":hover", {}, BLUE_EDGE, BLUE_EDGE}, {":pressed", {}, BLUE_EDGE, BLUE_EDGE}}},
      {.name = "Add.TButton",
       .text = BODY,
       .font = F::Body,
       .inset = by(7, 1),
       .edge = LINE,
       .states = {{":hover", BLUE_DEEP, {}, {}}}},
      {.name = "Info.TFrame", .ground = CHROME},
      {.name = "Info.TLabel", .ground = CHROME, .text = INK},
      {.name = "InfoTitle.TLabel", .ground = CHROME, .text = INK, .font = F::Strong},
      {.name = "InfoIdle.TLabel", .ground = CHROME, .text = HINT, .font = F::Strong},
      {.name = "InfoState.TLabel", .ground = CHROME, .text = BLUE_DEEP},
      {.name = "InfoHint.TLabel", .ground = CHROME, .text = HINT},
      {.name = "Dock.TFrame", .ground = CHROME},
      {.name = "DockTitle.TLabel", .ground = CHROME, .text = INK, .font = F::Strong},
      {.name = "DockStudy.TLabel", .ground = CHROME, .text = INK, .font = F::Strong},
      {.name = "DockCount.TLabel", .ground = CHROME, .text = BLUE_DEEP},
      {.name = "DockHint.TLabel", .ground = CHROME, .text = HINT, .font = F::Small},
      {.name = "DockDay.TLabel", .ground = CHROME, .text = HINT, .font = F::Small},
      {.name = "Study.TCheckbutton",
       .ground = BLUE_TINT,
       .text = INK,
       .font = F::Heading,
       .inset = by(7, 6),
       .states = {{":hover", {}, BLUE_TINT, {}}, DISABLED_HINT}},
      {.name = "StudyOff.TCheckbutton",
       .ground = HEAD_OFF,
       .text = BODY,
       .font = F::Heading,
       .inset = by(7, 6),
       .states = {{":hover", {}, HEAD_OFF, {}}, DISABLED_HINT}},
      {.name = "Box.TFrame", .ground = SURFACE, .edge = LINE},
      {.name = "BoxOff.TFrame", .ground = SURFACE, .edge = LINE},
      {.name = "BoxTitle.TLabel", .ground = HEAD_OFF, .text = INK, .font = F::Strong},
      {.name = "PanelSays.TLabel", .ground = BLUE_TINT, .text = BLUE_DEEP},
      {.name = "PanelSaysOff.TLabel", .ground = HEAD_OFF, .text = HINT},
      {.name = "PageCard.TFrame", .ground = PAGE, .edge = LINE},
  };
  return styles;
}

// The entries are positional: element, default picture, state pictures, slices, wearers, middle
// colour. One picture may serve several elements, as face_off does for the plain and the run
// button, and face_up for buttons and tiles. Quembra.pbar names no wearer, so face_of_style never
// returns it; it is found by going through face_elements.
std::vector<FaceElement> make_faces() {
  // Left, top, right, bottom: the bottom slice is one pixel deeper than the other three.
  const Box button = {5, 5, 5, 6};
  return {
      {"Quembra.button",
       "face_up",
       {{":hover", "face_hover"}, {":pressed", "face_down"}, {":disabled", "face_off"}},
       button,
       {"TButton", "Chrome.TButton"},
       SURFACE},
      {"Quembra.run",
       "face_run",
       {{":hover", "face_run_hover"}, {":pressed", "face_run_down"}, {":disabled", "face_off"}},
       button,
       {"Run.TButton"},
       BLUE_TINT},
      {"Quembra.field",
       "field",
       {{":focus", "field_focus"}, {":disabled", "field_off"}},
       even(5),
       {"TEntry", "TCombobox", "Chrome.TCombobox"},
       SURFACE},
      {"Quembra.add", "add", {{":hover", "add_hover"}, {":pressed", "add_down"}}, even(5), {"Add.TButton"}, SURFACE},
      {"Quembra.tile", "face_up", {{":hover", "face_hover"}}, button, {"Tile.TButton"}, SURFACE},
      {"Quembra.tileon", "face_run", {}, button, {"TileOn.TButton"}, BLUE_TINT},
      {"Quembra.tab", "tab_rest", {{":hover", "tab_hover"}}, even(5), {"Tab.TButton", "TabQueued.TButton"}, CHROME},
      {"Quembra.tabopen", "tab_open", {}, even(5), {"TabOpen.TButton", "TabOpenQueued.TButton"}, SURFACE},
      {"Quembra.chip", "chip", {}, even(5), {"Chip.TFrame"}, BLUE_TINT},
      {"Quembra.box", "panel_on", {}, Box{7, 33, 7, 7}, {"Box.TFrame"}, SURFACE},
      {"Quembra.boxoff", "panel_off", {}, Box{7, 33, 7, 7}, {"BoxOff.TFrame"}, SURFACE},
      {"Quembra.page", "page", {}, even(7), {"PageCard.TFrame"}, PAGE},
      {"Quembra.trough", "bar_trough", {}, Box{5, 0, 5, 0}, {"Horizontal.TProgressbar"}, SURFACE},
      {"Quembra.pbar", "bar_fill", {}, Box{5, 0, 5, 0}, {}, BLUE},
      {"Quembra.thumb", "thumb", {{":hover", "thumb_hover"}}, Box{0, 5, 0, 5}, {"Vertical.TScrollbar"}, MUTED},
  };
}

}  // namespace

// The default picture comes first and the states follow in table order, so Quembra.add gives add,
// add_hover, add_down. An element without states gives one name. Repeats would be kept.
std::vector<std::string_view> FaceElement::pictures() const {
  std::vector<std::string_view> names{picture};
  for (const auto& state : states) names.push_back(state.picture);
  return names;
}

// The local static is built once, by the first caller, even when several threads arrive together.
// The vector is never changed afterwards, which keeps the addresses from find_style valid.
const std::vector<NamedStyle>& named_styles() {
  static const std::vector<NamedStyle> styles = make_styles();
  return styles;
}

// A plain scan for an exact, case-sensitive match; the first one wins. A style can wear a face
// without having an entry here, as Horizontal.TProgressbar does, so a caller must be ready for
// nullptr.
const NamedStyle* find_style(std::string_view name) {
  for (const auto& style : named_styles())
    if (style.name == name) return &style;
  return nullptr;
}

// Built once and left unchanged, like the styles, so face_of_style can return addresses into it.
const std::vector<FaceElement>& face_elements() {
  static const std::vector<FaceElement> faces = make_faces();
  return faces;
}

// Looks through the wearers of each face and takes the first match, so a style should be listed
// under one face. The answer comes from the table alone and does not tell whether the pictures
// loaded; usable_faces deals with that. TSpinbox is in no list and gives nullptr.
const FaceElement* face_of_style(std::string_view style) {
  for (const auto& face : face_elements())
    for (const auto& wearer : face.worn_by)
      if (wearer == style) return &face;
  return nullptr;
}

// This is the colour around the face, not the one inside it: Run.TButton stands on CHROME, while
// the middle of its face is BLUE_TINT. TButton and Chrome.TButton share a face and differ here,
// SURFACE against CHROME. A style that is not listed gives nullopt.
std::optional<Colour> stands_on(std::string_view style) {
  struct Ground {
    std::string_view style;
    Colour colour;
  };
  static constexpr Ground grounds[] = {
      {"TButton", SURFACE},
      {"Add.TButton", SURFACE},
      {"Tile.TButton", SURFACE},
      {"TileOn.TButton", SURFACE},
      {"TEntry", SURFACE},
      {"TCombobox", SURFACE},
      {"Chip.TFrame", SURFACE},
      {"Chrome.TButton", CHROME},
      {"Run.TButton", CHROME},
      {"Tab.TButton", CHROME},
      {"TabOpen.TButton", CHROME},
      {"TabQueued.TButton", CHROME},
      {"TabOpenQueued.TButton", CHROME},
      {"Chrome.TCombobox", CHROME},
      {"PageCard.TFrame", CHROME},
      {"Horizontal.TProgressbar", CHROME},
      {"Box.TFrame", PAGE},
      {"BoxOff.TFrame", PAGE},
  };
  for (const auto& ground : grounds)
    if (ground.style == style) return ground.colour;
  return std::nullopt;
}

}  // namespace quembra::app
