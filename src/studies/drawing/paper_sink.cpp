/*
 * Files each element under its layer and the storey the element itself names, then hands back
 * copies for one plan. A single add can therefore feed several entries, while take and storeys
 * only read, so the same plan can be taken again.
 */
#include "studies/drawing/paper_sink.hpp"

#include <cmath>

namespace quembra::studies {

namespace {

// The number is truncated toward zero, so 2.9 gives storey 2 and -0.5 gives 0. A floorInd that is
// present but not a number falls through to floorIndex.
std::optional<int> storey_of(const archicad::Json& element) {
  if (!element.is_object()) return std::nullopt;
  for (const char* key : {"floorInd", "floorIndex"})
    if (element.contains(key) && element[key].is_number())
      return static_cast<int>(std::trunc(element[key].get<double>()));
  return std::nullopt;
}

void append(StudyElements& into, const StudyElements& from) {
  for (const auto list : {&StudyElements::fills, &StudyElements::polylines, &StudyElements::texts})
    for (const archicad::Json& e : from.*list) (into.*list).push_back(e);
}

}  // namespace

void PaperSink::add(const std::string& layer, const archicad::Json& fills, const archicad::Json& polylines,
                    const archicad::Json& texts, bool outline) {
  const auto into = [&](const archicad::Json& elements, archicad::Json StudyElements::*list) {
    for (const archicad::Json& e : elements) {
      // An entry comes into being with its first element, so a call with three empty lists creates
      // nothing and its outline flag is dropped.
      auto [at, made] = entries_.try_emplace({layer, storey_of(e)});
      if (made) at->second.outline = outline;
      (at->second.*list).push_back(e);
    }
  };
  into(fills, &StudyElements::fills);
  into(polylines, &StudyElements::polylines);
  into(texts, &StudyElements::texts);
}

StudyElements PaperSink::take(const std::string& layer, std::optional<int> storey) const {
  StudyElements out;
  const auto own = entries_.find({layer, storey});
  // With no storey asked, own already is the storey-less entry; looking it up a second time would
  // append its elements twice.
  const auto loose = storey ? entries_.find({layer, std::nullopt}) : entries_.end();
  if (own != entries_.end()) append(out, own->second);
  if (loose != entries_.end()) append(out, loose->second);
  if (own != entries_.end() && own->second.size() > 0) out.outline = own->second.outline;
  else if (loose != entries_.end()) out.outline = loose->second.outline;
  return out;
}

std::vector<int> PaperSink::storeys(const std::string& layer) const {
  std::vector<int> out;
  // The map orders each layer's keys with none first, then storeys ascending.
  for (auto at = entries_.lower_bound({layer, std::nullopt}); at != entries_.end() && at->first.first == layer; ++at)
    if (at->first.second) out.push_back(*at->first.second);
  return out;
}

}  // namespace quembra::studies
