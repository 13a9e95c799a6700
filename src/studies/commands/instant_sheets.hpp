// Study sheets for a set of drawn labels (instants such as 09:00, or whole-day
// plans such as "Bands"): a layer combination per label, a view per storey
// pinned to it, the layouts the sheet mode asks for, then either the study laid
// over the placed plans (the sheet route, from a paper sink) or the placed
// drawings straightened with their tables (the plan route); filed and saved.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/layouts.hpp"
#include "archicad/navigator.hpp"
#include "studies/drawing/paper_sink.hpp"
#include "studies/drawing/sheet_tables.hpp"
#include "archicad/views.hpp"
#include "cli/printer.hpp"

namespace quembra::studies {

struct InstantSheets {
  std::vector<std::string> labels = {};
  std::vector<int> storeys = {};
  std::string layer_prefix;
  std::optional<std::string> master_layout = std::nullopt;
  std::optional<archicad::Zoom> zoom = std::nullopt;
  // A label's own plan box, where its legend stands apart from the others' on the storey.
  std::map<std::string, archicad::Zoom> label_zooms = {};
  double scale = archicad::DEFAULT_LAYOUT_SCALE;
  std::map<std::string, std::string> layers = {};  // label to layer; absent: "{layer_prefix} {label}"
  std::map<std::string, std::vector<studies::TableRow>> tables = {};
  std::map<std::string, std::string> titles = {};
  bool table_beside = false;
  double table_height_mm = 2.2;
  std::string base_combination = {};
  std::string folder = {};
  std::vector<std::string> also_hide = {};
  std::string instant_subset = {};
  std::string analysis_subset = {};
  // The options that name them, for the advice when one is missing.
  std::string instant_subset_option = "--layout-subset";
  std::string analysis_subset_option = "--adg-subset";
  bool per_storey = false;
  std::vector<studies::TableRow> every_sheet_table = {};
  std::string every_sheet_title = {};
  std::string sheets = "each";
  const studies::PaperSink* paper = nullptr;
};

// One or two digits, a colon, two digits.
bool is_clock_label(const std::string& label);

// The storey item's name trimmed, else "Level {index}".
std::string storey_label(const archicad::NavigatorItem* item, int index);

// A view of one label on one storey.
struct LabelView {
  std::string label;
  archicad::StoreyView view;
};

// One layout to make: its sheet name, its views in reading order, its cell count.
struct PlannedSheet {
  std::string name;
  std::vector<std::string> labels;
  std::vector<LabelView> views;
  int cells = 0;
};

// The sheets of the sets: one set of every label, or one per storey (ascending)
// named by `storey_names`; each dealt by the mode and laid out for the fullest
// chunk's units times the most views a unit has.
std::vector<PlannedSheet> plan_sheets(const std::vector<std::string>& labels,
                                      const std::map<std::string, std::vector<archicad::StoreyView>>& views,
                                      const std::map<int, std::string>& storey_names, bool per_storey,
                                      const std::string& mode);

// The rows (none when there are none) and the title of one sheet.
std::pair<std::optional<std::vector<studies::TableRow>>, std::string> sheet_table(
    const std::vector<std::string>& labels, const InstantSheets& request, const std::string& sheet_name);

// What making the sheets had to say, line by line in the style each is shown
// in, and whether the study reached paper whole.
class SheetsReport {
 public:
  struct Line {
    std::string text;
    cli::Style style;
  };
  void add(std::string text, const cli::Style& style = {}) { lines_.push_back({std::move(text), style}); }
  void fall_short() { short_on_paper_ = true; }
  // False when the study reached paper short: on the sheet route a drawing whose
  // study was not, or not wholly, drawn over it.
  bool complete() const { return !short_on_paper_; }
  const std::vector<Line>& lines() const { return lines_; }
  // The lines, one per line.
  std::string describe() const;

 private:
  std::vector<Line> lines_;
  bool short_on_paper_ = false;
};

// Each line in its style.
void say(const SheetsReport& report, cli::Printer& out = cli::printer());

// Every failure is reported and skips only its label or sheet. A stop prints
// what was done so far on the process's printer, then ends the run.
SheetsReport sheet_per_instant(archicad::ArchicadConnection& connection, const InstantSheets& request);

// Pins the request's combinations again so that the layers of studies drawn
// after its sheets were made stay hidden there too: a new layer shows in every
// combination made before it. A failure is printed and changes nothing else.
void hide_later_layers(archicad::ArchicadConnection& connection, const InstantSheets& request,
                       cli::Printer& out = cli::printer());

}  // namespace quembra::studies
