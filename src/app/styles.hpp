// The named styles and the faces that dress them, as data. A style name is a word,
// a dot and the kind of control ("Tab.TButton"); a bare kind ("TEntry") is the
// default of its kind. Measures are kept in the order (left, top, right, bottom)
// and turned into style-sheet order by one converter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/palette.hpp"

namespace quembra::app {

struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend constexpr bool operator==(const Box&, const Box&) = default;
};

// "a by b": a across (left and right), b down (top and bottom).
constexpr Box by(int across, int down) { return {across, down, across, down}; }
constexpr Box even(int all) { return {all, all, all, all}; }

// Style sheets take top, right, bottom, left: {10, 10, 10, 7} is "10px 10px 7px 10px".
std::string css_box(Box box);
// The same order without units, for a border image's slices: "5 5 6 5".
std::string css_slices(Box box);

enum class FontRole { Body, Strong, Heading, Small, Link, Log };

// What a state changes; only what is set.
struct StateLook {
  std::string_view state;  // a pseudo-state such as ":hover", or a property test
  std::optional<Colour> text = {};
  std::optional<Colour> ground = {};
  std::optional<Colour> edge = {};
  bool disabled() const { return state == ":disabled"; }
};

struct NamedStyle {
  std::string_view name;
  std::optional<Colour> ground = {};  // SURFACE when unset
  std::optional<Colour> text = {};    // BODY when unset
  std::optional<FontRole> font = {};
  std::optional<Box> inset = {};
  std::optional<Colour> edge = {};  // a solid one-pixel edge
  bool flat = false;                // worn as a flat button: never a face
  std::string_view align = {};      // "left" or "center" when set
  std::vector<StateLook> states = {};
};

// Every named style, in the order they are configured.
const std::vector<NamedStyle>& named_styles();
// The style of that name, or nullptr.
const NamedStyle* find_style(std::string_view name);

// A nine-slice element: its pictures (the default first) by state, its corner
// slices, and the styles that wear it.
struct FaceState {
  std::string_view state;  // ":hover", ":pressed", ":focus", ":disabled"
  std::string_view picture;
};

struct FaceElement {
  std::string_view element;
  std::string_view picture;
  std::vector<FaceState> states;
  Box slices;
  std::vector<std::string_view> worn_by;
  Colour middle;  // the colour of the picture's flat middle, which text stands on

  std::vector<std::string_view> pictures() const;
};

const std::vector<FaceElement>& face_elements();
// The element a style wears, or nullptr.
const FaceElement* face_of_style(std::string_view style);

// What a faced style stands on: the colour that shows in the face's corners.
std::optional<Colour> stands_on(std::string_view style);

// The face groups without which no face is worn at all.
constexpr std::string_view ESSENTIAL_FACES[] = {"Quembra.button", "Quembra.run", "Quembra.field"};

// Fixed sizes of the bars' faces: the trough and fill are this tall, the thumb this wide.
constexpr int BAR_HEIGHT = 10;
constexpr int THUMB_WIDTH = 12;

}  // namespace quembra::app
