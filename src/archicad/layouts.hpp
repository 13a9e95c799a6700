// Layouts built from the tool's Views: a master always chosen (CreateLayout fails
// without one), a layout reused by name (CreateLayout makes a second of the same
// name when asked), one linked Drawing per View, arranged on the page.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/sheet_geometry.hpp"

namespace quembra::archicad {

inline const std::vector<int> LAYOUT_MINIMUM_TAPIR_VERSION = {1, 4, 0};
inline constexpr double DEFAULT_LAYOUT_SCALE = 200.0;
inline constexpr double DRAWING_MAGNIFICATION = 1.0;   // the scale lives on the View
inline const LayoutSheet DEFAULT_SHEET{841.0, 594.0};  // A1 landscape

class LayoutReport {
 public:
  LayoutReport(std::string layout_name, int drawings_placed, std::vector<int> storeys, double scale,
               std::vector<int> missing_storeys, std::string database_id = {}, std::string master_name = {},
               std::optional<LayoutSheet> sheet = std::nullopt, bool sheet_assumed = false, bool reused = false)
      : layout_name_(std::move(layout_name)),
        drawings_placed_(drawings_placed),
        storeys_(std::move(storeys)),
        scale_(scale),
        missing_storeys_(std::move(missing_storeys)),
        database_id_(std::move(database_id)),
        master_name_(std::move(master_name)),
        sheet_(std::move(sheet)),
        sheet_assumed_(sheet_assumed),
        reused_(reused) {}
  const std::string& layout_name() const { return layout_name_; }
  int drawings_placed() const { return drawings_placed_; }
  const std::vector<int>& storeys() const { return storeys_; }
  double scale() const { return scale_; }
  const std::vector<int>& missing_storeys() const { return missing_storeys_; }
  const std::string& database_id() const { return database_id_; }
  const std::string& master_name() const { return master_name_; }
  const std::optional<LayoutSheet>& sheet() const { return sheet_; }
  // The page the drawings were placed for; an A1 when none was read, as when there were none.
  LayoutSheet page() const { return sheet_.value_or(DEFAULT_SHEET); }
  bool sheet_assumed() const { return sheet_assumed_; }
  bool reused() const { return reused_; }
  bool complete() const { return missing_storeys_.empty(); }
  std::string describe() const;

 private:
  std::string layout_name_;
  int drawings_placed_;
  std::vector<int> storeys_;
  double scale_;
  std::vector<int> missing_storeys_;
  std::string database_id_;
  std::string master_name_;
  std::optional<LayoutSheet> sheet_;
  bool sheet_assumed_;
  bool reused_;
};

class Filing {
 public:
  Filing(std::string subset, std::vector<std::string> moved, std::vector<std::string> already,
         std::vector<std::string> missing, bool no_such_subset = false, std::string option = "--layout-subset")
      : subset_(std::move(subset)),
        moved_(std::move(moved)),
        already_(std::move(already)),
        missing_(std::move(missing)),
        no_such_subset_(no_such_subset),
        option_(std::move(option)) {}
  const std::string& subset() const { return subset_; }
  const std::vector<std::string>& moved() const { return moved_; }
  const std::vector<std::string>& already() const { return already_; }
  const std::vector<std::string>& missing() const { return missing_; }
  bool no_such_subset() const { return no_such_subset_; }
  std::string describe() const;

 private:
  std::string subset_;
  std::vector<std::string> moved_, already_, missing_;
  bool no_such_subset_;
  std::string option_;  // the option that named the subset, for the advice
};

// The page and whether it was assumed (A1) because Archicad would not say.
std::pair<LayoutSheet, bool> layout_sheet(ArchicadConnection& connection, const std::string& layout_database_id);
// A master layout's page, read through its navigator item; assumed (A1) when it cannot be.
std::pair<LayoutSheet, bool> master_sheet(ArchicadConnection& connection, const std::string& master_item_id);
// The page of a layout made on that master: its own, else its master's, which it
// takes and which can be read while a layout made since the last save cannot.
std::pair<LayoutSheet, bool> layout_sheet(ArchicadConnection& connection, const std::string& layout_database_id,
                                          const std::string& master_item_id);

// Each View's saved zoom as (width, height) in model metres; Views without a
// usable zoom are left out.
std::map<std::string, PaperPoint> view_extents(ArchicadConnection& connection,
                                               const std::vector<std::string>& view_ids);

// (View id, drawing name) pairs.
using ViewDrawing = std::pair<std::string, std::string>;

LayoutReport layout_from_views(ArchicadConnection& connection, const std::vector<ViewDrawing>& views,
                               const std::string& layout_name, double scale = DEFAULT_LAYOUT_SCALE,
                               const std::optional<std::string>& master_layout = std::nullopt, int cells = 0);

// Zoom box in model metres: xMin, yMin, xMax, yMax.
struct Zoom {
  double x_min, y_min, x_max, y_max;
};
// The box grown to hold (x, y); a missing box becomes that point.
void grow(std::optional<Zoom>& box, double x, double y);
// The box with `margin` on every side.
Zoom widened(const Zoom& box, double margin);

// The storeys' clones go into the View Map folder of that id, else its root;
// with a combination, each view shows the layers it shows.
LayoutReport layout_results(ArchicadConnection& connection, const std::vector<int>& floor_indexes,
                            const std::string& layout_name, double scale = DEFAULT_LAYOUT_SCALE,
                            const std::optional<std::string>& master_layout = std::nullopt,
                            const std::optional<Zoom>& zoom = std::nullopt,
                            const std::optional<std::string>& view_folder_id = std::nullopt,
                            const std::optional<std::string>& combination = std::nullopt);

// The database of the first layout named exactly `name`, or none.
std::optional<std::string> layout_named(ArchicadConnection& connection, const std::string& name);

std::string create_layout(ArchicadConnection& connection, const std::string& name, const std::string& master_item_id);

// The Drawings of a layout by name, as GUIDs: the add-on lists them without
// making the layout current (a layout made since the last save refuses that);
// an older add-on has them read through the layout.
std::map<std::string, std::string> drawing_ids(ArchicadConnection& connection, const std::string& layout);

// Makes the layout current and gives its Drawings keyed by custom name (each the
// Drawing's element entry).
std::map<std::string, Json> drawings_by_name(ArchicadConnection& connection, const std::string& layout_database_id);

// Deletes the tool's layouts whose name starts with `stem` and is not kept;
// the names deleted. A blank stem, or one that does not begin with the run's
// prefix, deletes nothing.
std::vector<std::string> remove_stale_layouts(ArchicadConnection& connection, const std::string& stem,
                                              const std::vector<std::string>& keep);
// The same for the layouts under the run's prefix that `stale` picks out.
std::vector<std::string> remove_stale_layouts(ArchicadConnection& connection, const std::vector<std::string>& keep,
                                              const std::function<bool(const std::string&)>& stale);

// `option` is the command-line option that named the subset.
Filing file_under_subset(ArchicadConnection& connection, const std::vector<std::string>& layout_names,
                         const std::string& subset, const std::string& option = "--layout-subset");

}  // namespace quembra::archicad
