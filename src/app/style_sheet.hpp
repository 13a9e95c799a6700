// One application style sheet, generated from the palette, the named styles and the
// faces whose pictures loaded. A dynamic property `look` on a widget holds its style
// name; a bare kind ("TEntry") styles its whole toolkit class.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/styles.hpp"

namespace quembra::app {

struct SheetInputs {
  std::string icons_folder;     // where the pictures are, with forward slashes
  std::set<std::string> faces;  // face pictures that loaded
  bool tick = false;            // tick_off and tick_on at 16 pixels both loaded
  std::string face_family;      // the chosen body typeface
  std::string log_family;       // the chosen log typeface
  bool drop = false;            // the drop-down arrow at 16 pixels loaded
};

// Face elements that may be worn: none when a group of ESSENTIAL_FACES is missing,
// else every element whose pictures all loaded.
std::vector<const FaceElement*> usable_faces(const std::set<std::string>& loaded);

// The toolkit classes a style dresses, each with its selector: "QToolButton[look=\"Tab.TButton\"]".
std::vector<std::string> selectors(std::string_view style);

std::string style_sheet(const SheetInputs& inputs);

}  // namespace quembra::app
