// One legend row of a shadow study as the user asked for it.
#pragma once

#include <string>
#include <vector>

namespace quembra::ingest {

struct ShadowSourceRule {
  std::string key;
  std::string label;
  // Each a whole layer name or an Element ID prefix (a file path each when the
  // rows come from published views).
  std::vector<std::string> selectors;
  // "baseline" for something that stands, "scenario" for something that might.
  std::string role = "baseline";

  friend bool operator==(const ShadowSourceRule&, const ShadowSourceRule&) = default;
};

}  // namespace quembra::ingest
