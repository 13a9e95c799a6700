// The navigator's trees (Project Map, View Map, Layout Book) read as flat lists
// of items.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archicad/transport.hpp"

namespace quembra::archicad {

// Nodes deeper than this below the root are not walked: a tree that deep is
// malformed, not a project.
inline constexpr int NAVIGATOR_DEPTH_BOUND = 32;

class NavigatorItem {
 public:
  NavigatorItem(std::string identifier, std::string name, std::string kind, std::string prefix)
      : identifier_(std::move(identifier)), name_(std::move(name)), kind_(std::move(kind)), prefix_(std::move(prefix)) {}
  const std::string& identifier() const { return identifier_; }
  const std::string& name() const { return name_; }
  const std::string& kind() const { return kind_; }  // "StoryItem", "LayoutItem", ...
  const std::string& prefix() const { return prefix_; }
  // A storey's floor index: its prefix read as a whole number; storeys are
  // matched by this, never by name.
  std::optional<int> storey_index() const;

 private:
  std::string identifier_;
  std::string name_;
  std::string kind_;
  std::string prefix_;
};

// The node, then every descendant depth first in child order, through children
// wrapped as `navigatorItem`. A node without an id yields nothing itself, but
// its children are still walked.
std::vector<NavigatorItem> walk(const Json& node);

}  // namespace quembra::archicad
