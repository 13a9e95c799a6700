// The navigator tree walk and storey indexes.
#include <gtest/gtest.h>

#include "archicad/navigator.hpp"

namespace quembra::archicad {
namespace {

Json item(const std::string& id, const std::string& type, const std::string& prefix, Json children = Json::array()) {
  Json wrapped = Json::array();
  for (const Json& c : children) wrapped.push_back({{"navigatorItem", c}});
  Json node = {{"name", id + " name"}, {"type", type}, {"prefix", prefix}, {"children", wrapped}};
  if (!id.empty()) node["navigatorItemId"] = {{"guid", id}};
  return node;
}

TEST(NavigatorWalk, DepthFirstInChildOrderThroughUnnamedNodes) {
  // The root has no id: it yields nothing, but its children are walked.
  const Json tree = item("", "ProjectMapRootItem", "",
                         {item("a", "FolderItem", "", {item("a1", "StoryItem", "0"), item("a2", "StoryItem", "1")}),
                          item("b", "StoryItem", "2"), Json{{"children", Json::array()}}});
  std::vector<std::string> ids;
  for (const auto& i : walk(tree)) ids.push_back(i.identifier());
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "a1", "a2", "b"}));
  const auto items = walk(tree);
  EXPECT_EQ(items[1].name(), "a1 name");
  EXPECT_EQ(items[1].kind(), "StoryItem");
  // Fields absent read as empty text; bare children and a rootItem are walked too.
  const auto bare = walk(
      Json{{"rootItem", {{"navigatorItemId", {{"guid", "x"}}}, {"children", Json::array({item("y", "", "")})}}}});
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_EQ(bare[0].name(), "");
  EXPECT_EQ(bare[0].prefix(), "");
  EXPECT_EQ(bare[1].identifier(), "y");
}

TEST(NavigatorWalk, StopsBelowTheDepthBound) {
  Json node = item("leaf", "StoryItem", "0");
  for (int depth = NAVIGATOR_DEPTH_BOUND + 1; depth > 0; --depth)
    node = item("n" + std::to_string(depth), "FolderItem", "", {node});
  // Root n1 at depth 0 ... n33 at depth 32; the leaf at depth 34 is not reached.
  const auto items = walk(item("root", "FolderItem", "", {node}));
  EXPECT_EQ(items.size(), static_cast<std::size_t>(NAVIGATOR_DEPTH_BOUND + 1));
  EXPECT_EQ(items.back().identifier(), "n32");
}

TEST(NavigatorWalk, StoreyIndexIsTheStoreysPrefixAsAWholeNumber) {
  const struct {
    const char* kind;
    const char* prefix;
    std::optional<int> index;
  } cases[] = {
      {"StoryItem", "-1", -1},
      {"StoryItem", " 3 ", 3},
      {"StoryItem", "+2", 2},
      {"StoryItem", "0", 0},
      {"StoryItem", "B1", std::nullopt},
      {"StoryItem", "", std::nullopt},
      {"StoryItem", "1.5", std::nullopt},
      {"LayoutItem", "3", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NavigatorItem("i", "n", c.kind, c.prefix).storey_index(), c.index) << c.kind << " '" << c.prefix << "'";
  }
}

}  // namespace
}  // namespace quembra::archicad
