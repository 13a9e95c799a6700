#include "ingest/scene_errors.hpp"

#include <set>

#include "core/text.hpp"

namespace quembra::ingest {

std::string layers_matched_nothing(const std::string& label, std::span<const std::string> layers,
                                   const IfcModel& model) {
  std::set<std::string> present;
  for (const IfcElement& element : model.elements())
    if (!element.layer().empty()) present.insert(element.layer());
  std::string text = label + " " + core::quoted_list(layers) + " matched nothing in " +
                     model.path().filename().string() + ".\n  Layers present:";
  if (present.empty()) return text + "\n    (the export carried no layers at all)";
  for (const std::string& layer : present) text += "\n    " + layer;
  return text;
}

}  // namespace quembra::ingest
