// What every sheet rests on: the tool's own layer combination, one View per
// storey or 3D source pinned to it, and a View Map folder holding them. Views
// cannot be deleted reliably (one a Drawing uses survives the delete that
// answered success), so they are reused by name inside the run's folder.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"
#include "archicad/navigator.hpp"

namespace quembra::archicad {

class StoreyView {
 public:
  StoreyView(int storey_index, std::string name, std::string navigator_id)
      : storey_index_(storey_index), name_(std::move(name)), navigator_id_(std::move(navigator_id)) {}
  int storey_index() const { return storey_index_; }  // 0 for a 3D source
  const std::string& name() const { return name_; }
  const std::string& navigator_id() const { return navigator_id_; }

 private:
  int storey_index_;
  std::string name_;
  std::string navigator_id_;
};

class ModelSource {
 public:
  ModelSource(std::string identifier, std::string name, std::string kind)
      : identifier_(std::move(identifier)), name_(std::move(name)), kind_(std::move(kind)) {}
  const std::string& identifier() const { return identifier_; }
  const std::string& name() const { return name_; }
  const std::string& kind() const { return kind_; }  // "AxonometryItem", "PerspectiveItem", "DocumentFrom3DItem"

 private:
  std::string identifier_;
  std::string name_;
  std::string kind_;
};

// "{prefix} Solar Analysis": the default View Map folder, without the day tag.
std::string default_view_folder(const std::optional<std::string>& run_prefix = std::nullopt);

// Every layer whose name starts with `prefix`, case folded.
std::vector<std::string> tool_layers(ArchicadConnection& connection, const std::string& prefix);

// Creates or overwrites the combination: every layer as the base (or as it is)
// has it, those in `show` shown and unlocked, those in `hide` and every other
// study layer of the tool hidden, so no other study shows through; show wins.
std::string ensure_layer_combination(ArchicadConnection& connection, const std::string& name,
                                     const std::vector<std::string>& show, const std::vector<std::string>& hide,
                                     const std::string& base = {});

// A layer made after a combination shows in it, so the study layers this run
// made that its combination shows are hidden in every combination of the
// tool's that an earlier run made; each layer once a run.
void keep_from_earlier_studies(ArchicadConnection& connection, const std::string& combination,
                               const std::vector<std::string>& shown);

// Which of the layouts under the prefix a rerun may delete, by name; none: all.
using LayoutFilter = std::function<bool(const std::string& name)>;

// Deletes an earlier run's layouts, then its Views (never drawings or folders);
// (gone, left), both counted by reading the maps again.
std::pair<int, int> remove_previous(ArchicadConnection& connection,
                                    const std::optional<std::string>& run_prefix = std::nullopt,
                                    const LayoutFilter& layouts = nullptr);
// The same for the items `ours` picks out by map ("LayoutBook", "PublicViewMap")
// and item (its name and the folder it sits in).
using OwnItem = std::function<bool(const std::string& map, const NavigatorItem& item)>;
std::pair<int, int> remove_previous_where(ArchicadConnection& connection, const OwnItem& ours);

// "{stem} fix NN", one past the highest number in the View Map.
std::string next_view_folder(ArchicadConnection& connection, const std::optional<std::string>& stem = std::nullopt);

// The id of the View Map item of that name, a folder made when there is none.
std::string ensure_view_folder(ArchicadConnection& connection, const std::string& name);

std::vector<StoreyView> views_for_storeys(ArchicadConnection& connection, const std::vector<NavigatorItem>& storeys,
                                          const std::string& combination, const std::string& suffix,
                                          double drawing_scale, const std::optional<Zoom>& zoom = std::nullopt,
                                          const std::optional<std::string>& folder = std::nullopt,
                                          const std::optional<std::string>& run_prefix = std::nullopt);

// The project's 3D windows and 3D Documents, in Project Map order.
std::vector<ModelSource> three_d_sources(ArchicadConnection& connection);

// (source item id, View name) pairs; any source kind.
using SourceView = std::pair<std::string, std::string>;

std::vector<StoreyView> views_for_sources(ArchicadConnection& connection, const std::vector<SourceView>& sources,
                                          const std::string& combination, const std::string& folder,
                                          const std::optional<double>& drawing_scale = std::nullopt);

// A navigator map's items by name, the first in walk order winning; empty when
// the map cannot be read. `map` is "ProjectMap", "PublicViewMap" or "LayoutBook".
std::map<std::string, NavigatorItem> by_name(ArchicadConnection& connection, const std::string& map);

// The items directly inside the first folder so named, by name.
std::map<std::string, NavigatorItem> by_name_under(ArchicadConnection& connection, const std::string& map,
                                                   const std::string& folder);

}  // namespace quembra::archicad
