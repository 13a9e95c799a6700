#include "app/style_sheet.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace quembra::app {

namespace {

// What "every control" means: the kinds a person reads, presses or types in; a
// tool button only under one of the window's own styles (see named_only).
constexpr const char* CONTROLS =
    "QPushButton, QCheckBox, QRadioButton, QLabel, QLineEdit, QComboBox, QAbstractSpinBox, QSlider, QProgressBar, "
    "QTextEdit, QPlainTextEdit";

struct Kind {
  std::string_view name;
  std::vector<std::string_view> classes;
  bool faced_by_default;  // its bare kind wears a face, so other styles of it must undo it
  // A class only the kind's named styles select: the toolkit's own dialogs are
  // full of them (a file dialog's Back, Up and view buttons), and the window
  // names every one of its own.
  std::string_view named_only = {};
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> table{
      {"TButton", {"QPushButton", "QToolButton"}, true, "QToolButton"},
      {"TLabel", {"QLabel"}, false},
      {"TFrame", {"QFrame"}, false},
      {"TSeparator", {"QFrame"}, false},
      {"TEntry", {"QLineEdit"}, true},
      {"TCombobox", {"QComboBox"}, true},
      {"TSpinbox", {"QAbstractSpinBox"}, false},
      {"TCheckbutton", {"QCheckBox"}, false},
  };
  return table;
}

const Kind* kind_of(std::string_view style) {
  const auto dot = style.rfind('.');
  const auto kind = dot == std::string_view::npos ? style : style.substr(dot + 1);
  for (const auto& entry : kinds())
    if (entry.name == kind) return &entry;
  return nullptr;
}

bool is_bare(std::string_view style) { return style.find('.') == std::string_view::npos && style != "TSeparator"; }

std::string join_selectors(std::string_view style, std::string_view state) {
  std::string text;
  for (const auto& selector : selectors(style)) {
    if (!text.empty()) text += ", ";
    text += selector;
    text += state;
  }
  return text;
}

// A url() is always quoted; a quote or backslash in the folder is escaped.
std::string url(const SheetInputs& inputs, std::string_view file) {
  std::string path = inputs.icons_folder + "/" + std::string{file};
  std::string quoted = "url(\"";
  for (char c : path) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\")";
}

std::string border_image(const SheetInputs& inputs, std::string_view picture, Box slices) {
  return fmt::format("border-image: {} {} stretch stretch;", url(inputs, std::string{picture} + ".png"),
                     css_slices(slices));
}

std::string font(const SheetInputs& inputs, FontRole role) {
  const bool log = role == FontRole::Log;
  const int points = role == FontRole::Heading ? HEADING_POINTS
                     : role == FontRole::Small ? SMALL_POINTS
                     : log                     ? LOG_POINTS
                                               : BODY_POINTS;
  const bool bold = role == FontRole::Strong || role == FontRole::Heading;
  const std::string& family = log ? inputs.log_family : inputs.face_family;
  std::string text;
  if (!family.empty()) text += fmt::format(" font-family: \"{}\";", family);
  text += fmt::format(" font-size: {}pt; font-weight: {}; text-decoration: {};", points, bold ? 700 : 400,
                      role == FontRole::Link ? "underline" : "none");
  return text;
}

void rule(std::string& sheet, const std::string& selector, const std::string& body) {
  if (body.empty()) return;
  sheet += fmt::format("{} {{{} }}\n", selector, body);
}

bool is_label(std::string_view style) {
  const auto* kind = kind_of(style);
  return kind != nullptr && kind->name == "TLabel";
}

// Buttons and ticks show keyboard focus with a ring inside their face; tabs and
// tiles show what is open or on instead.
bool has_focus_ring(std::string_view style) {
  const auto* kind = kind_of(style);
  if (kind == nullptr || (kind->name != "TButton" && kind->name != "TCheckbutton")) return false;
  return !style.starts_with("Tab") && !style.starts_with("Tile");
}

struct Wearing {
  const FaceElement* face = nullptr;  // the face worn, or none
  std::optional<Colour> ground;       // what a faced style stands on
  bool undo_face = false;             // the bare kind wears a face that this style must not
};

void emit_style(std::string& sheet, const SheetInputs& inputs, const NamedStyle& style, const Wearing& wearing) {
  std::string body;
  if (wearing.face != nullptr) {
    body += fmt::format(" background-color: {};", wearing.ground.value_or(SURFACE).hex());
  } else if (wearing.ground) {
    body += fmt::format(" background-color: {};", wearing.ground->hex());
  } else if (style.ground) {
    body += fmt::format(" background-color: {};", style.ground->hex());
  }
  if (style.text) body += fmt::format(" color: {};", style.text->hex());
  if (style.font) body += font(inputs, *style.font);
  if (style.inset) body += fmt::format(" padding: {};", css_box(*style.inset));
  if (wearing.face != nullptr) {
    body += fmt::format(" {}", border_image(inputs, wearing.face->picture, wearing.face->slices));
    body += fmt::format(" border-width: {};", css_box(wearing.face->slices));
  } else {
    if (wearing.undo_face) body += " border-image: none;";
    if (style.edge) body += fmt::format(" border: 1px solid {};", style.edge->hex());
  }
  if (!style.align.empty()) {
    if (is_label(style.name))
      body += style.align == "left" ? " qproperty-alignment: 'AlignLeft | AlignVCenter';"
                                    : " qproperty-alignment: 'AlignCenter';";
    else body += fmt::format(" text-align: {};", style.align);
  }
  rule(sheet, join_selectors(style.name, ""), body);

  for (const auto& state : style.states) {
    std::string changes;
    if (state.text) changes += fmt::format(" color: {};", state.text->hex());
    // A faced style says its state with another picture, never with a colour.
    if (wearing.face == nullptr) {
      if (state.ground) changes += fmt::format(" background-color: {};", state.ground->hex());
      if (state.edge && style.edge) changes += fmt::format(" border-color: {};", state.edge->hex());
    }
    rule(sheet, join_selectors(style.name, state.state), changes);
  }
  if (wearing.face != nullptr)
    for (const auto& state : wearing.face->states)
      rule(sheet, join_selectors(style.name, state.state),
           fmt::format(" {}", border_image(inputs, state.picture, wearing.face->slices)));
  if (has_focus_ring(style.name))
    rule(sheet, join_selectors(style.name, ":focus"), fmt::format(" outline: 1px dotted {};", BLUE.hex()));
}

bool has_all(const std::set<std::string>& loaded, const FaceElement& face) {
  const auto pictures = face.pictures();
  return std::all_of(pictures.begin(), pictures.end(),
                     [&](std::string_view picture) { return loaded.count(std::string{picture}) > 0; });
}

const FaceElement* usable(const std::vector<const FaceElement*>& faces, std::string_view element) {
  for (const auto* face : faces)
    if (face->element == element) return face;
  return nullptr;
}

void emit_tick(std::string& sheet, const SheetInputs& inputs) {
  sheet += "QCheckBox { spacing: 6px; }\n";
  rule(sheet, "QCheckBox::indicator",
       fmt::format(" width: 16px; height: 16px; border: none; image: {};", url(inputs, "tick_off-16.png")));
  rule(sheet, "QCheckBox::indicator:checked", fmt::format(" image: {};", url(inputs, "tick_on-16.png")));
}

// The drop arrow stands flat inside the field's face: left to the drawn theme it
// gets a bevelled button of its own.
void emit_drop_down(std::string& sheet, const SheetInputs& inputs) {
  rule(sheet, "QComboBox::drop-down",
       " subcontrol-origin: padding; subcontrol-position: center right; width: 16px; border: none; "
       "background: transparent;");
  rule(sheet, "QComboBox::down-arrow",
       fmt::format(" image: {}; width: 16px; height: 16px;", url(inputs, "drop-16.png")));
}

void emit_slider(std::string& sheet) {
  rule(sheet, "QSlider:horizontal", fmt::format(" background-color: {}; min-height: 20px;", SURFACE.hex()));
  rule(sheet, "QSlider::groove:horizontal",
       fmt::format(" background-color: {}; border: 1px solid {}; height: 4px;", MUTED.hex(), EDGE.hex()));
  rule(sheet, "QSlider::handle:horizontal",
       fmt::format(" background-color: {}; border: 1px solid {}; width: 18px; margin: -7px 0px;", SURFACE.hex(),
                   EDGE.hex()));
  rule(sheet, "QSlider::handle:horizontal:hover",
       fmt::format(" background-color: {}; border-color: {};", BLUE_TINT.hex(), BLUE.hex()));
  rule(sheet, "QSlider::handle:horizontal:focus", fmt::format(" border-color: {};", BLUE.hex()));
}

void emit_scrollbar(std::string& sheet, const SheetInputs& inputs, const FaceElement* thumb) {
  rule(sheet, "QScrollBar:vertical",
       fmt::format(" background-color: {}; border: 1px solid {}; width: {}px; margin: 0px;", SURFACE.hex(),
                   SURFACE.hex(), THUMB_WIDTH));
  if (thumb != nullptr) {
    rule(sheet, "QScrollBar::handle:vertical",
         fmt::format(" background-color: transparent; {} border-width: {}; min-height: {}px;",
                     border_image(inputs, thumb->picture, thumb->slices), css_box(thumb->slices),
                     thumb->slices.top + thumb->slices.bottom + 1));
    for (const auto& state : thumb->states)
      rule(sheet, fmt::format("QScrollBar::handle:vertical{}", state.state),
           fmt::format(" {}", border_image(inputs, state.picture, thumb->slices)));
  } else {
    rule(sheet, "QScrollBar::handle:vertical", fmt::format(" background-color: {}; min-height: 24px;", MUTED.hex()));
    rule(sheet, "QScrollBar::handle:vertical:hover", fmt::format(" background-color: {};", THUMB_HOVER.hex()));
  }
  // A page wider than its card scrolls across on a plain bar of the same colours.
  rule(sheet, "QScrollBar:horizontal",
       fmt::format(" background-color: {}; border: 1px solid {}; height: {}px; margin: 0px;", SURFACE.hex(),
                   SURFACE.hex(), THUMB_WIDTH));
  rule(sheet, "QScrollBar::handle:horizontal", fmt::format(" background-color: {}; min-width: 24px;", MUTED.hex()));
  rule(sheet, "QScrollBar::handle:horizontal:hover", fmt::format(" background-color: {};", THUMB_HOVER.hex()));
  rule(sheet, "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal", " width: 0px; border: none;");
  rule(sheet, "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal", " background: none;");
  // Where the two bars meet nothing is drawn: the pane's own ground shows.
  rule(sheet, "QAbstractScrollArea::corner", " background: transparent; border: none;");
  // No arrows: the thumb alone moves the page.
  rule(sheet, "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical", " height: 0px; border: none;");
  rule(sheet, "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", " background: none;");
  rule(sheet, "QScrollBar[look=\"Dock.Vertical.TScrollbar\"]",
       fmt::format(" background-color: {}; border-color: {};", CHROME.hex(), CHROME.hex()));
}

}  // namespace

std::vector<std::string> selectors(std::string_view style) {
  std::vector<std::string> result;
  const auto* kind = kind_of(style);
  if (kind == nullptr) return result;
  for (const auto& cls : kind->classes) {
    if (!is_bare(style)) result.push_back(fmt::format("{}[look=\"{}\"]", cls, style));
    else if (cls != kind->named_only) result.push_back(std::string{cls});
  }
  return result;
}

std::vector<const FaceElement*> usable_faces(const std::set<std::string>& loaded) {
  std::vector<const FaceElement*> result;
  for (const auto& face : face_elements())
    if (has_all(loaded, face)) result.push_back(&face);
  for (std::string_view essential : ESSENTIAL_FACES)
    if (usable(result, essential) == nullptr) return {};
  return result;
}

std::string style_sheet(const SheetInputs& inputs) {
  const auto faces = usable_faces(inputs.faces);
  const bool faced = !faces.empty();
  const bool tabs_faced = usable(faces, "Quembra.tab") != nullptr;
  const bool open_tabs_faced = usable(faces, "Quembra.tabopen") != nullptr;

  std::string sheet;
  // Text takes the body colour everywhere, but only controls take the white ground:
  // a container shows what it stands on, so the surround and the card stay grey.
  rule(sheet, "QWidget", fmt::format(" color: {};", BODY.hex()));
  std::string controls = CONTROLS;
  for (const auto& style : named_styles())
    if (const auto* kind = kind_of(style.name); kind != nullptr && !kind->named_only.empty())
      controls += fmt::format(", {}[look=\"{}\"]", kind->named_only, style.name);
  rule(sheet, controls, fmt::format(" background-color: {};", SURFACE.hex()));
  for (const auto& style : named_styles()) {
    Wearing wearing;
    const auto* face = face_of_style(style.name);
    if (faced && face != nullptr && !style.flat && usable(faces, face->element) != nullptr) {
      wearing.face = face;
      wearing.ground = stands_on(style.name);
    }
    const auto* kind = kind_of(style.name);
    wearing.undo_face = faced && wearing.face == nullptr && !is_bare(style.name) && kind != nullptr &&
                        kind->faced_by_default;
    // Without tab faces the open tab stands on the white page it opens, the others on the strip.
    const bool tab = style.name.starts_with("Tab");
    if (faced && tab && wearing.face == nullptr) {
      const bool open = style.name.starts_with("TabOpen");
      if (open && !open_tabs_faced) wearing.ground = SURFACE;
      if (!open && !tabs_faced) wearing.ground = CHROME;
    }
    emit_style(sheet, inputs, style, wearing);
  }
  if (inputs.tick) emit_tick(sheet, inputs);
  if (inputs.drop) emit_drop_down(sheet, inputs);
  emit_slider(sheet);
  emit_scrollbar(sheet, inputs, faced ? usable(faces, "Quembra.thumb") : nullptr);
  return sheet;
}

}  // namespace quembra::app
