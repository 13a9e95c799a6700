/*
 * Turns a list of zones that refused their result properties into advice to print.
 * diagnose_write_access follows a chain of queries, from the zones to layer indices, from those to
 * layer attributes and their lock states, then to the project's hotlinks, and
 * AccessDiagnosis::describe picks the advice from what was found. diagnose_unavailable stands
 * apart from that chain and reads classifications only. The helpers let query errors escape,
 * because the two public functions catch them.
 */
#include "archicad/write_access.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "archicad/answer_fields.hpp"
#include "archicad/classifications.hpp"
#include "core/text.hpp"

namespace quembra::archicad {

namespace {

// Capping n at the size keeps the end iterator in range: asking for 3 of 2 items gives both.
std::vector<std::string> first_items(const std::vector<std::string>& items, std::size_t n) {
  return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(n, items.size()))};
}

// Depth first, a parent before its children, which gives the tree order. Repeats are kept, so a
// module found twice is also counted twice in the advice.
void collect_locations(const Json& nodes, int depth, std::vector<std::string>& out) {
  // The top level is depth 0, so with a limit of 8 nodes at depth 8 are still read and those at 9
  // are not.
  if (!nodes.is_array() || depth > HOTLINK_DEPTH) return;
  for (const Json& node : nodes) {
    // A node with an empty location adds nothing, but its children are still visited.
    if (std::string location = text_in(node, "location"); !location.empty()) out.push_back(std::move(location));
    if (node.is_object() && node.contains("children")) collect_locations(node["children"], depth + 1, out);
  }
}

AccessDiagnosis diagnose(ArchicadConnection& connection, std::span<const std::string> refused) {
  Json elements = Json::array();
  for (const auto& guid : refused) elements.push_back({{"elementId", guid_ref(guid)}});
  const Json details = connection.run_tapir("GetDetailsOfElements", {{"elements", elements}});
  // A set, so zones that share a layer lead to one lookup of that layer.
  std::set<long long> wanted;
  if (const Json* rows = list_in(details, "detailsOfElements")) {
    for (const Json& row : *rows) {
      if (row.is_object() && row.contains("layerIndex") && row["layerIndex"].is_number()) {
        wanted.insert(row["layerIndex"].get<long long>());
      }
    }
  }

  std::vector<std::string> locked, unlocked;
  // Without a single numeric layer index there is nothing to look up; both layer lists stay empty
  // and only the hotlinks are asked for.
  if (!wanted.empty()) {
    std::vector<std::pair<std::string, std::string>> layers;  // name, attribute GUID, in attribute order
    const Json attributes = connection.run_tapir("GetAttributesByType", {{"attributeType", "Layer"}});
    if (const Json* listed = list_in(attributes, "attributes")) {
      for (const Json& a : *listed) {
        if (!a.is_object() || !a.contains("index") || !a["index"].is_number()) continue;
        const std::string guid = guid_in(a, "attributeId");
        if (wanted.count(a["index"].get<long long>()) && !guid.empty()) layers.emplace_back(text_in(a, "name"), guid);
      }
    }
    if (!layers.empty()) {
      Json ids = Json::array();
      for (const auto& [name, guid] : layers) ids.push_back({{"attributeId", guid_ref(guid)}});
      const Json states = connection.run_tapir("GetLayers", {{"attributeIds", ids}});
      if (const Json* rows = list_in(states, "layers")) {
        // State rows are paired with layers by position, so layers must keep the order in which
        // ids was built until this loop ends. The smaller size guards against an answer of another
        // length.
        for (std::size_t i = 0; i < std::min(rows->size(), layers.size()); ++i) {
          const Json& row = (*rows)[i];
          // A layer whose state could not be read goes in neither list, so the advice claims
          // nothing about it.
          if (!row.is_object() || holds_error(row)) continue;
          // The lock flag is read from a nested layerAttribute when there is one, else from the
          // row itself.
          const Json& layer = row.contains("layerAttribute") ? row["layerAttribute"] : row;
          (flag_in(layer, "isLocked") ? locked : unlocked).push_back(layers[i].first);
        }
      }
    }
  }
  // Sorted only after the pairing above, so that the names print in a steady order.
  std::sort(locked.begin(), locked.end());
  std::sort(unlocked.begin(), unlocked.end());

  std::vector<std::string> modules;
  const Json hotlinks = connection.run_tapir("GetHotlinks");
  if (const Json* tree = list_in(hotlinks, "hotlinks")) collect_locations(*tree, 0, modules);
  return AccessDiagnosis(std::move(locked), std::move(unlocked), std::move(modules));
}

}  // namespace

// The order of the tests is the order of precedence: one locked layer together with two hotlinks
// yields only the locked layer advice. The last case argues by elimination and holds only because
// the first two were ruled out. With all three lists empty the text is empty.
std::string AccessDiagnosis::describe() const {
  if (!locked_layers_.empty()) {
    return "  those zones sit on locked layers: " + core::join(locked_layers_, ", ") +
           ". Unlock them in Layer Settings and re-run -- this is the whole cause.";
  }
  if (!hotlink_sources_.empty()) {
    // The count is the full one while at most three paths are named: 5 sources print as 5
    // module(s) and three paths.
    return "  their layers are unlocked, and the project hotlinks " + std::to_string(hotlink_sources_.size()) +
           " module(s): " + core::join(first_items(hotlink_sources_, 3), ", ") +
           ". Elements placed by a hotlink are read-only in the host and can only be changed in the module's own "
           "file, so the results cannot be written onto them here.\n"
           "  Either run orvant against the module file, or make those zones native to this project. Drawing is "
           "unaffected -- it creates new elements rather than editing hotlinked ones.";
  }
  if (!unlocked_layers_.empty()) {
    return "  their layers (" + core::join(first_items(unlocked_layers_, 3), ", ") +
           ") are unlocked and the project has no hotlinks, which leaves the elements themselves being locked. "
           "Select one and check its lock state.";
  }
  return "";
}

std::string diagnose_unavailable(ArchicadConnection& connection, std::span<const std::string> zones) {
  if (zones.empty()) return "";
  try {
    const ElementItems items = classification_items_of(connection, zones);
    std::size_t unclassified = 0;
    std::set<std::string> carried;
    for (const auto& zone : zones) {
      // A zone absent from the answer counts the same as one with an empty list.
      const auto it = items.find(zone);
      if (it == items.end() || it->second.empty()) ++unclassified;
      else carried.insert(it->second.begin(), it->second.end());
    }
    std::string text;
    if (unclassified > 0)
      text = "  " + std::to_string(unclassified) +
             " of those zones carry no classification, and the result "
             "properties are only available to classified elements. Classify them (select them, then Classification "
             "and Properties > Classification), run init-properties again and re-run -- nothing is locked.";
    // The names are queried only when some zone carries a classification. A mixed set of zones
    // gets both pieces of advice, on separate lines.
    if (!carried.empty()) {
      const auto names = classification_item_names(connection);
      std::vector<std::string> named;
      for (const auto& item : carried) {
        const auto it = names.find(item);
        // An item without a known name is listed by its id rather than dropped.
        named.push_back(it == names.end() ? item : it->second);
      }
      if (!text.empty()) text += "\n";
      // Each zone is counted as unclassified at most once, so the subtraction cannot wrap: 5 zones
      // with 2 unclassified give 3.
      text += "  " + std::to_string(zones.size() - unclassified) + " of those zones are classified as " +
              core::join(first_items(named, 3), ", ") + (named.size() > 3 ? " and more" : "") +
              ", which the result properties are not available to. Run init-properties again so they cover that "
              "classification, and re-run -- nothing is locked.";
    }
    return text;
  } catch (const ArchicadError&) {
    // A failure while the names are fetched also discards the unclassified advice already held in
    // text.
    return "";
  } catch (const Json::exception&) {
    return "";
  }
}

// The result is all or nothing: if the hotlink query fails, the lock states already read are
// dropped too.
std::optional<AccessDiagnosis> diagnose_write_access(ArchicadConnection& connection,
                                                     std::span<const std::string> refused_zones) {
  if (refused_zones.empty()) return std::nullopt;
  try {
    return diagnose(connection, refused_zones);
  } catch (const ArchicadError&) {
    return std::nullopt;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace quembra::archicad
