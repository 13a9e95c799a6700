// What the sheet furniture reads of a context or site bundle.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "site/services/aerial.hpp"
#include "site/plane/frames.hpp"

namespace quembra::sheets {

struct SheetBundle {
  std::string address;               // as asked for
  std::vector<std::string> matched;  // the register's addresses, first preferred
  site::Extent extent;               // Web Mercator metres of the map field
  double scale = 3000.0;             // denominator
  std::optional<site::Aerial> aerial;
  std::vector<std::string> sources_used;  // publisher slugs
};

// The furniture's view of a context or site bundle.
template <class Bundle>
SheetBundle sheet_bundle_of(const Bundle& bundle) {
  return {bundle.address, bundle.matched, bundle.extent, bundle.scale, bundle.aerial, bundle.sources_used()};
}

}  // namespace quembra::sheets
