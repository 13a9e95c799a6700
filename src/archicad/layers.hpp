// The project's layers and the layer state an export needs. The IFC translator
// and the add-on's export take only what the layers show, so the screen would
// otherwise be a silent input to every number: an export gets the tool's own
// state, written layer by layer, and the office's state always comes back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::archicad {

inline constexpr const char* AS_SHOWN_COMBINATION = "as shown in Archicad";

class LayerState {
 public:
  LayerState(std::string identifier, std::string name, bool hidden = false, bool locked = false, int index = -1,
             bool wireframe = false, int intersection_group = 1)
      : identifier_(std::move(identifier)),
        name_(std::move(name)),
        hidden_(hidden),
        locked_(locked),
        index_(index),
        wireframe_(wireframe),
        intersection_group_(intersection_group) {}
  const std::string& identifier() const { return identifier_; }
  const std::string& name() const { return name_; }  // trailing blanks kept
  bool hidden() const { return hidden_; }
  bool locked() const { return locked_; }
  int index() const { return index_; }
  bool wireframe() const { return wireframe_; }
  int intersection_group() const { return intersection_group_; }
  // Creating, deleting or moving on such a layer answers success and does nothing.
  bool invisible() const { return hidden_ || locked_; }

 private:
  std::string identifier_;
  std::string name_;
  bool hidden_;
  bool locked_;
  int index_;
  bool wireframe_;
  int intersection_group_;
};

// Layer identifier to hidden, in the order the layers were listed.
using VisibilityMap = std::vector<std::pair<std::string, bool>>;

class LayerPlan {
 public:
  LayerPlan(std::string combination, std::vector<std::string> shown, std::vector<std::string> unlocked,
            std::vector<std::string> hidden, int total = 0, int changed = 0)
      : combination_(std::move(combination)),
        shown_(std::move(shown)),
        unlocked_(std::move(unlocked)),
        hidden_(std::move(hidden)),
        total_(total),
        changed_(changed) {}
  const std::string& combination() const { return combination_; }
  const std::vector<std::string>& shown() const { return shown_; }
  const std::vector<std::string>& unlocked() const { return unlocked_; }
  const std::vector<std::string>& hidden() const { return hidden_; }
  int total() const { return total_; }
  int changed() const { return changed_; }
  std::string describe() const;

 private:
  std::string combination_;
  std::vector<std::string> shown_;
  std::vector<std::string> unlocked_;
  std::vector<std::string> hidden_;
  int total_;
  int changed_;
};

// "{prefix} Solar Analysis Export" with the day tag; formed at each call, since
// the prefix is chosen per run.
std::string export_combination();

std::vector<LayerState> read_layers(ArchicadConnection& connection);

// The visibility stored in the combination of that tidied name, or none.
std::optional<VisibilityMap> combination_states(ArchicadConnection& connection, const std::string& name);

// Records the map as a combination unless one of that tidied name exists; true
// when one was made. Never raises for a refused create.
bool ensure_combination(ArchicadConnection& connection, const std::string& name, const VisibilityMap& states);

// Records the map as the combination of that name, rewriting one there whole;
// true when Archicad then holds it as asked. Never raises for a refused write.
bool rewrite_combination(ArchicadConnection& connection, const std::string& name, const VisibilityMap& states);

struct ExportLayers {
  std::optional<std::string> combination = std::nullopt;  // a project combination to start from
  bool as_shown = false;                                  // take the layers as they are
  std::vector<std::string> only = {};
  std::vector<std::string> require = {};
  std::vector<std::string> hide = {};
  std::optional<std::string> record_as = std::nullopt;  // default: export_combination()
};

// Holds the layers at the export's state while `body` runs and puts them back
// afterwards, whatever the body did; the plan is what the body is given.
void export_state(ArchicadConnection& connection, const ExportLayers& wanted,
                  const std::function<void(const LayerPlan&)>& body);

// Shows and unlocks, for the body, the hidden or locked layers named by index
// (those from 0) or identifier; the body gets their names, sorted. They are put
// back afterwards, whatever the body did.
void borrowed(ArchicadConnection& connection, const std::vector<int>& indices,
              const std::vector<std::string>& identifiers,
              const std::function<void(const std::vector<std::string>&)>& body);

}  // namespace quembra::archicad
