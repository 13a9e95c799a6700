/*
 * Flattens Archicad's navigator trees into lists and picks storeys and master layouts from them.
 * navigator_tree fetches one map, and walk turns its nested nodes into items, parents before
 * children. storey_items searches the Project Map by storey number, while master_layouts filters
 * the Layout Book for choose_master, which passes a wanted name on to master_named. Choosing works
 * on the list alone and asks Archicad nothing; where no choice can be made it throws an
 * ArchicadError that says why.
 */
#include "archicad/navigator.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "archicad/answer_text.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::archicad {

namespace {

// A missing key or a value that is not text reads as empty, so an incomplete node does not stop
// the walk.
std::string text_of(const Json& node, const char* key) {
  return node.is_object() && node.contains(key) && node[key].is_string() ? node[key].get<std::string>() : "";
}

// A node without a GUID gives no item, but its children are still visited. Nodes nested deeper
// than NAVIGATOR_DEPTH_BOUND are left out without an error, which also limits the recursion.
void walk_into(const Json& node, int depth, const std::string& folder, std::vector<NavigatorItem>& out) {
  if (!node.is_object() || depth > NAVIGATOR_DEPTH_BOUND) return;
  if (node.contains("navigatorItemId") && node["navigatorItemId"].is_object()) {
    const std::string id = text_of(node["navigatorItemId"], "guid");
    if (!id.empty())
      out.emplace_back(id, text_of(node, "name"), text_of(node, "type"), text_of(node, "prefix"), folder);
  }
  if (!node.contains("children") || !node["children"].is_array()) return;
  // Each item carries the name of its nearest enclosing folder. A folder "Plans" inside "Old" is
  // itself listed under "Old", and its children under "Plans".
  const std::string inner = text_of(node, "type") == "FolderItem" ? text_of(node, "name") : folder;
  for (const Json& child : node["children"]) {
    // Children come wrapped as navigatorItem, or bare in some answers.
    const bool wrapped = child.is_object() && child.contains("navigatorItem");
    walk_into(wrapped ? child["navigatorItem"] : child, depth + 1, inner, out);
  }
}

}  // namespace

std::optional<int> NavigatorItem::storey_index() const {
  if (kind_ != "StoryItem") return std::nullopt;
  const auto first = prefix_.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const auto last = prefix_.find_last_not_of(" \t");
  std::string_view digits(prefix_.data() + first, last - first + 1);
  // from_chars does not accept a leading plus, so it is removed first: " +2 " gives 2 and "-1"
  // gives -1.
  if (digits.front() == '+') digits.remove_prefix(1);
  int index = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The number must fill the whole prefix. "2a", a lone "+" and a value too large for int all give
  // no index.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

std::vector<NavigatorItem> walk(const Json& node) {
  std::vector<NavigatorItem> out;
  // Accepts either a whole tree with a rootItem or a single node to start from.
  const bool rooted = node.is_object() && node.contains("rootItem") && node["rootItem"].is_object();
  walk_into(rooted ? node["rootItem"] : node, 0, "", out);
  return out;
}

namespace {

Json navigator_tree(ArchicadConnection& connection, const char* map, const std::string& missing) {
  const Json answer = connection.run_tapir("GetNavigatorItemTree", {{"navigatorMapId", map}});
  if (!answer.is_object() || !answer.contains("navigatorItemTree") || !answer["navigatorItemTree"].is_object()) {
    // The caller's text opens the message and Archicad's own answer completes it.
    throw ArchicadError(missing + answer_text(answer));
  }
  return answer["navigatorItemTree"];
}

// Case folded, split at every run of characters other than a to z and 0 to 9.
std::set<std::string> words_of(const std::string& name) {
  // "A1 Quer 1:100" gives a1, quer, 1 and 100; a repeated word counts once.
  std::set<std::string> words;
  std::string word;
  for (const char raw : ingest::case_fold(name)) {
    const auto c = static_cast<unsigned char>(raw);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += static_cast<char>(c);
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  // The last word has no separator after it to trigger the insert above.
  if (!word.empty()) words.insert(word);
  return words;
}

std::string listed(const std::vector<NavigatorItem>& items) {
  std::string text;
  for (const auto& i : items) text += "\n    " + i.name();
  return text;
}

}  // namespace

std::vector<NavigatorItem> project_map(ArchicadConnection& connection) {
  return walk(navigator_tree(connection, "ProjectMap", "GetNavigatorItemTree returned no tree: "));
}

std::pair<std::vector<NavigatorItem>, std::vector<int>> storey_items(ArchicadConnection& connection,
                                                                     const std::vector<int>& indexes) {
  std::map<int, NavigatorItem> by_index;
  for (const auto& item : project_map(connection)) {
    if (const auto index = item.storey_index()) by_index.insert_or_assign(*index, item);  // the last one wins
  }
  std::vector<NavigatorItem> found;
  std::vector<int> missing;
  // Both results follow the order asked for, repeats included: asking for 3, 0, 9 where 9 does not
  // exist finds 3 and 0 and reports 9 missing.
  for (const int index : indexes) {
    const auto hit = by_index.find(index);
    if (hit == by_index.end()) {
      missing.push_back(index);
    } else {
      found.push_back(hit->second);
    }
  }
  return {found, missing};
}

std::vector<NavigatorItem> master_layouts(ArchicadConnection& connection) {
  std::vector<NavigatorItem> masters;
  for (const auto& item :
       walk(navigator_tree(connection, "LayoutBook", "GetNavigatorItemTree returned no Layout Book: "))) {
    if (item.kind() == "MasterLayoutItem") masters.push_back(item);
  }
  return masters;
}

// A normalised match of the full name wins at once, the first if several share it. Otherwise a
// master must contain every word asked for, and the one with the fewest extra words is taken: "A1
// quer" prefers "A1 Quer 1:100" with 2 extra over "A1 Quer Plankopf 1:100" with 3.
NavigatorItem master_named(const std::vector<NavigatorItem>& masters, const std::string& wanted) {
  const std::string tidied = ingest::normalise_name(wanted);
  for (const auto& m : masters) {
    if (ingest::normalise_name(m.name()) == tidied) return m;
  }
  const std::set<std::string> asked = words_of(wanted);
  std::vector<NavigatorItem> closest;
  std::size_t fewest = 0;
  // An empty set of words is contained in every name, so without this check a wish such as "--"
  // would fit all masters.
  if (!asked.empty()) {
    for (const auto& m : masters) {
      const std::set<std::string> has = words_of(m.name());
      // std::includes needs sorted ranges, which std::set provides. Passing it also means has is
      // at least as large as asked, so the subtraction below cannot wrap.
      if (!std::includes(has.begin(), has.end(), asked.begin(), asked.end())) continue;
      const std::size_t extra = has.size() - asked.size();
      if (closest.empty() || extra < fewest) {
        closest = {m};
        fewest = extra;
      } else if (extra == fewest) {
        closest.push_back(m);
      }
    }
  }
  if (closest.size() == 1) return closest.front();
  if (closest.size() > 1) {
    // A tie is never resolved by the tool.
    throw ArchicadError(core::quoted(wanted) + " fits " + std::to_string(closest.size()) +
                        " master layouts equally well:" + listed(closest) + "\nName one of them in full.");
  }
  throw ArchicadError("No master layout is called " + core::quoted(wanted) + ". The project has:" + listed(masters));
}

NavigatorItem choose_master(const std::vector<NavigatorItem>& masters, const std::optional<std::string>& wanted,
                            double scale) {
  if (masters.empty()) {
    throw ArchicadError(
        "The project has no master layouts, and CreateLayout cannot make a Layout without one. Add a master in the "
        "Layout Book, or run without --sheet.");
  }
  // An empty wish counts as none. A wish that matches nothing throws and does not fall through to
  // the choice by scale.
  if (wanted && !wanted->empty()) return master_named(masters, *wanted);
  // A scale of 100 looks for "1:100" in the names, and the first master carrying it wins.
  const std::string marker = "1:" + core::general(scale);
  for (const auto& m : masters) {
    if (m.name().find(marker) != std::string::npos) return m;
  }
  // A master marked for another scale would print a wrong scale in its title block.
  const std::string unscaled = ingest::normalise_name(std::string(A1_MASTER));
  for (const auto& m : masters) {
    if (ingest::normalise_name(m.name()) == unscaled) return m;
  }
  // The list cannot be empty here, as that was refused at the start.
  return masters.front();
}

}  // namespace quembra::archicad
