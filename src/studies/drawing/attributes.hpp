// Fill types, line types and pens are indices into one project's attribute
// tables, so nothing draws with a hard-coded one: each is found by name (several
// spellings, in order of preference) or, for a pen, by likeness of colour. A
// lookup never stops a run; what it cannot find is absent and drawn without.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "studies/drawing/pens.hpp"

namespace quembra::studies {

inline constexpr std::string_view FILL_KIND = "Fill";
inline constexpr std::string_view LINE_KIND = "Line";
inline const std::vector<std::string> SOLID_FILL_NAMES = {"Solid Fill", "Solid", "Foreground"};
inline const std::vector<std::string> DASHED_LINE_NAMES = {"Dashed", "Dashed Line", "Dash"};
inline const std::vector<std::string> WASH_FILL_NAMES = {"50%", "50 %", "Percent 50", "Percentage 50"};
inline const std::vector<std::string> EMPTY_FILL_NAMES = {"Empty Fill", "Empty"};

// The attribute of that kind whose name equals a wanted name (case folded), the
// earlier wanted name first; failing that, the first listed whose name contains
// one. An exact match of a later name so beats a partial match of an earlier one.
// None on any Archicad error or an answer without its list. `exact` skips the
// partial matches, for a name a person typed.
std::optional<int> attribute_index(archicad::ArchicadConnection& connection, std::string_view kind,
                                   std::span<const std::string> wanted, bool exact = false);

// A project attribute: the add-on names it by index, Tapir's CreateHatches by guid.
struct FillAttribute {
  int index = 0;
  std::string guid;
};

// The same lookup answering both, from one GetAttributesByType answer.
std::optional<FillAttribute> attribute_entry(archicad::ArchicadConnection& connection, std::string_view kind,
                                             std::span<const std::string> wanted, bool exact = false);

// Said once when a project has no solid fill: every fill below then shows
// whatever pattern the Fill tool was last set to.
inline constexpr std::string_view NO_SOLID_FILL_NOTE =
    "no fill attribute named 'Solid Fill'; fills take the Fill tool's current pattern.";

// The project's solid fill, which every fill whose colour is its meaning names:
// a fill naming none takes the Fill tool's current pattern, empty or hatched.
std::optional<FillAttribute> solid_fill(archicad::ArchicadConnection& connection);

// Names the fill on a request in Tapir's hatch shape that names none, by both
// roads' keys: `fillIndex` for the add-on, `fillId` for Tapir. Unchanged
// without one.
void name_fill(archicad::Json& hatch, const std::optional<FillAttribute>& fill);
void name_fills(archicad::Json& hatches, const std::optional<FillAttribute>& fill);

class Attributes {
 public:
  Attributes(std::optional<int> solid_fill, std::optional<int> dashed, std::vector<Pen> pens,
             std::optional<int> wash_fill = std::nullopt, std::optional<int> empty_fill = std::nullopt)
      : solid_fill_(solid_fill),
        dashed_(dashed),
        pens_(std::move(pens)),
        wash_fill_(wash_fill),
        empty_fill_(empty_fill) {}
  const std::optional<int>& solid_fill() const { return solid_fill_; }
  const std::optional<int>& dashed() const { return dashed_; }
  const std::vector<Pen>& pens() const { return pens_; }  // empty when the table could not be read
  const std::optional<int>& wash_fill() const { return wash_fill_; }
  const std::optional<int>& empty_fill() const { return empty_fill_; }
  // The pen that looks most like "#rrggbb", the first in table order on a tie;
  // none without pens. std::invalid_argument for text that is no colour.
  std::optional<int> pen(std::string_view colour) const;

 private:
  std::optional<int> solid_fill_;
  std::optional<int> dashed_;
  std::vector<Pen> pens_;
  std::optional<int> wash_fill_;
  std::optional<int> empty_fill_;
};

// The pen table and the four lookups, read once for a sheet to pass on.
Attributes attributes(archicad::ArchicadConnection& connection);

}  // namespace quembra::studies
