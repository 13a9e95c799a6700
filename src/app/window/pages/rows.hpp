// The kinds of row a box is made of, and the two tables every control of the
// pages registers in: field key to its text face, tick key to its value. Each
// row kind lays one labelled control at the row given and moves the row on.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/fields.hpp"
#include "app/settings.hpp"
#include "app/window/chooser.hpp"
#include "app/window/info_band.hpp"
#include "app/window/pages/page_host.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace quembra::app::window {
class Chips;
class Ticks;
class Tiles;
class Toggles;
}  // namespace quembra::app::window

namespace quembra::app::window::pages {

class Panel;

struct Head {
  Panel* box;
  QCheckBox* tick;
  QLabel* count;
};

struct ZoneRow {
  QComboBox* layer;
  Chips* names;
};

class Rows {
 public:
  using Ask = std::function<std::optional<std::vector<std::string>>(QWidget* over, ChooserRequest)>;
  using AskFolder = std::function<std::optional<std::string>(QWidget* over, const std::string& title)>;

  explicit Rows(PageHost& host);
  ~Rows();

  // ---- boxes
  Panel* panel(QWidget* page, int row, std::string_view title = {});
  void head(Panel* box, std::string_view tick_key, std::string_view text, std::string_view icon, std::string_view job);
  void caption(Panel* box, int row, std::string_view text, int indent = 18);
  // A plain tick across both columns, indented; presses call sync.
  QCheckBox* tick(Panel* box, int& row, std::string_view key, std::string_view text, int indent, int above,
                  std::string_view title = {});

  // ---- rows
  QComboBox* combo(Panel* box, int& row, std::string_view key, std::string_view label, std::string_view hint,
                   bool syncs = false);
  QLineEdit* entry(Panel* box, int& row, std::string_view key, std::string_view label, std::string_view hint,
                   bool syncs = false, std::string_view title = {});
  Chips* picker(Panel* box, int& row, std::string_view key, std::string_view label, std::string_view hint);
  ZoneRow zone_row(Panel* box, int& row, std::string_view layer_key, std::string_view names_key, std::string_view label,
                   std::string_view hint);
  Tiles* tiles(Panel* box, int& row, std::string_view key, std::string_view label, std::string_view hint);
  Ticks* ticks_row(Panel* box, int& row, std::string_view key, std::string_view label, std::string_view hint,
                   bool clock, bool span);
  QLineEdit* folder_row(Panel* box, int& row, std::string_view key, std::string_view label, std::string_view hint);
  std::pair<QLineEdit*, QLineEdit*> mix_row(Panel* box, int& row, std::string_view name, std::string_view share_key,
                                            std::string_view size_key);
  // A toggle row's button for a tick key; the row joins the window's toggle rows.
  void toggle(Toggles* row, std::string_view key, std::string_view text, std::string_view icon, std::string_view title,
              std::string detail);
  Toggles* toggles(QWidget* parent);
  // A label in column 0 that explains itself.
  QWidget* label(Panel* box, int row, std::string_view text, std::string_view hint, std::string_view detail,
                 std::string_view title = {}, bool top = false, Said state = {});

  // ---- choosing
  void choose(TextLike& field, const std::string& label, const std::string& hint,
              std::optional<std::vector<std::string>> offered = std::nullopt,
              std::map<std::string, std::string> describe = {}, bool typed = false,
              std::string empty = "no layers chosen");
  void choose_zone_names(Chips& names, QComboBox& layer, const std::string& label);
  void browse(QLineEdit& field, const std::string& label);

  // ---- the tables
  Settings settings() const;
  void put(const Settings& values);
  // Shows every tick value again on its control.
  void paint();
  TextLike* field(std::string_view key) const;
  BoolVar* tick_value(std::string_view key) const;
  const std::map<std::string, Head, std::less<>>& heads() const { return heads_; }
  const std::vector<Toggles*>& toggle_rows() const { return toggle_rows_; }
  // The hint line of the first row of that label, as the band reads it.
  std::string hint(std::string_view label) const;
  // Rewrites the hint line of every row of that label.
  void set_hint(std::string_view label, std::string text);
  // Rewrites the hint line of the row that holds that field.
  void set_field_hint(std::string_view key, std::string text);
  // The drop-down of that field offers these values; its text stays as it is.
  void offer(std::string_view key, const std::vector<std::string>& values);
  QComboBox* combo_of(std::string_view key) const;
  // The band state of a layer picker: "{chosen} of {offered} chosen".
  std::string tally(const Chips& picker) const;

  void set_ask(Ask ask) { ask_ = std::move(ask); }
  void set_ask_folder(AskFolder ask) { ask_folder_ = std::move(ask); }
  PageHost& host() const { return host_; }

 private:
  // Lays a row's label with the row's gap and answers the holder of its control.
  QWidget* open_row(Panel* box, int row, std::string_view text, std::string_view hint, std::string_view detail, int gap,
                    bool top = false, Said state = {}, std::string_view title = {});
  void close_row(Panel* box, int& row, QWidget* frame);
  // An unstretched control that is its own text face, holding its initial text.
  void hold_fixed(QWidget* frame, std::string_view key, QWidget* control);
  void add_field(std::string_view key, TextLike* face);
  void add_line(std::string_view key, QLineEdit* edit, std::string_view initial);
  BoolVar& add_tick(std::string_view key);
  // The last label's hint line, read when shown.
  Said hint_said() const;
  void sync_on_keys(QWidget* widget);
  // Explains a control as the last label laid.
  void explain(QWidget* widget, Said state = {});

  PageHost& host_;
  Ask ask_;
  AskFolder ask_folder_;
  std::map<std::string, TextLike*, std::less<>> fields_;
  std::map<std::string, std::unique_ptr<BoolVar>, std::less<>> ticks_;
  std::vector<std::unique_ptr<TextLike>> faces_;  // adapters over line edits and combos
  std::vector<std::pair<QCheckBox*, BoolVar*>> boxes_;
  std::vector<Toggles*> toggle_rows_;
  std::map<std::string, Head, std::less<>> heads_;
  std::vector<std::pair<std::string, std::shared_ptr<std::string>>> hints_;
  std::map<std::string, std::shared_ptr<std::string>, std::less<>> field_hints_;
  std::map<std::string, QComboBox*, std::less<>> combos_;
  std::shared_ptr<std::string> last_hint_;
  std::string last_title_;
  std::string last_detail_;
  std::unique_ptr<QObject> key_watch_;
};

}  // namespace quembra::app::window::pages
