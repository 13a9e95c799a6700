/*
 * Turns project records into text for display: a one-line summary of a zone kind, and the storey
 * names in their stored order.
 */
#include "app/project_options.hpp"

#include <fmt/format.h>

#include "core/text.hpp"

namespace quembra::app {

std::string ZoneKind::described() const {
  std::string text = label_;
  // Without a category the dash goes too, which leaves "label (15 x 75 m2)".
  if (!category_.empty()) text += " \xE2\x80\x94 " + category_;
  return text + fmt::format(" ({} x {} m2)", count_, core::fixed(area_m2_, 0));
}

std::vector<std::string> ProjectOptions::storey_names() const {
  std::vector<std::string> names;
  names.reserve(m_.storey_indices.size());
  for (const auto& [name, index] : m_.storey_indices) names.push_back(name);
  return names;
}

}  // namespace quembra::app
