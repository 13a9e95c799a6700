// Where a study's drawers leave their elements for the paper route. A drawer
// finishes before there is a sheet, and which cell of which layout a storey's
// plan lands in is known only afterwards, so the elements wait here keyed the
// way the plan route tells drawings apart: the layer and the storey they name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "studies/drawing/paper.hpp"

namespace quembra::studies {

class PaperSink {
 public:
  // Each element into the entry of the layer and its own storey (`floorInd`,
  // else `floorIndex`, as a whole number, else none); an entry keeps the
  // outline flag of the call that made it.
  void add(const std::string& layer, const archicad::Json& fills = archicad::Json::array(),
           const archicad::Json& polylines = archicad::Json::array(),
           const archicad::Json& texts = archicad::Json::array(), bool outline = true);
  // The storey's elements, then (when a storey is asked) the layer's storey-less
  // ones. The outline flag is the storey entry's when it holds anything, else
  // the storey-less entry's; a missing entry is empty and outlined. Nothing is removed.
  StudyElements take(const std::string& layer, std::optional<int> storey) const;
  // The layer's storeys with an entry, ascending, none left out.
  std::vector<int> storeys(const std::string& layer) const;

 private:
  using Key = std::pair<std::string, std::optional<int>>;
  std::map<Key, StudyElements> entries_;
};

}  // namespace quembra::studies
