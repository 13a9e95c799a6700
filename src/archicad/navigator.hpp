// The navigator's trees (Project Map, View Map, Layout Book) read as flat lists
// of items.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/transport.hpp"

namespace quembra::archicad {

// Nodes deeper than this below the root are not walked: a tree that deep is
// malformed, not a project.
inline constexpr int NAVIGATOR_DEPTH_BOUND = 32;

class NavigatorItem {
 public:
  NavigatorItem(std::string identifier, std::string name, std::string kind, std::string prefix, std::string folder = {})
      : identifier_(std::move(identifier)),
        name_(std::move(name)),
        kind_(std::move(kind)),
        prefix_(std::move(prefix)),
        folder_(std::move(folder)) {}
  const std::string& identifier() const { return identifier_; }
  const std::string& name() const { return name_; }
  const std::string& kind() const { return kind_; }  // "StoryItem", "LayoutItem", ...
  const std::string& prefix() const { return prefix_; }
  // The name of the nearest folder it sits in, as walked; empty at the top.
  const std::string& folder() const { return folder_; }
  // A storey's floor index: its prefix read as a whole number; storeys are
  // matched by this, never by name.
  std::optional<int> storey_index() const;

 private:
  std::string identifier_;
  std::string name_;
  std::string kind_;
  std::string prefix_;
  std::string folder_;
};

// The node, then every descendant depth first in child order, children wrapped
// as `navigatorItem` or bare, from `rootItem` when the node holds one. A node
// without an id yields nothing itself, but its children are still walked.
std::vector<NavigatorItem> walk(const Json& node);

// Every Project Map item in walk order.
std::vector<NavigatorItem> project_map(ArchicadConnection& connection);

// The Project Map storey of each floor index (the last in walk order when
// several carry one), and the indexes with none, both in the order asked.
std::pair<std::vector<NavigatorItem>, std::vector<int>> storey_items(ArchicadConnection& connection,
                                                                     const std::vector<int>& indexes);

// Every master layout of the Layout Book, in book order.
std::vector<NavigatorItem> master_layouts(ArchicadConnection& connection);

// The master every command names when none is asked for.
inline constexpr std::string_view A1_MASTER = "A1 no scale";

// The master a new layout is built on: the one named, else the first whose name
// holds "1:{scale}", else "A1 no scale", else the first.
NavigatorItem choose_master(const std::vector<NavigatorItem>& masters, const std::optional<std::string>& wanted,
                            double scale);

// The master a name asks for: the same tidied name, else the one carrying all its
// words with the fewest others; a tie or no match is an ArchicadError.
NavigatorItem master_named(const std::vector<NavigatorItem>& masters, const std::string& wanted);

}  // namespace quembra::archicad
