// The open project of the stand-in: the fixture as loaded, changed by the
// commands, with Archicad's habits: reads and creation follow the current
// database, layer state belongs to it, writes to hidden or locked layers do
// nothing, and exports follow the visible window.
#pragma once

#include <array>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quembra::archicad_sim {

using Json = nlohmann::ordered_json;

// A refusal inside the add-on's response (or, for Archicad's own commands, the outer answer).
struct CommandRefusal {
  long long code;
  std::string message;
};

// A request a real Archicad would not survive: the stand-in refuses it whole and records it.
struct FatalRequest {
  std::string reason;
};

// Archicad's codes, as the add-on reports them.
inline constexpr long long NO_ACCESS_RIGHT = -2130312909;
inline constexpr long long BAD_VALUE = -2130313104;
inline constexpr long long BAD_PARAMETERS = -2130313112;
inline constexpr long long BAD_DATABASE = -2130313110;
inline constexpr long long COMMAND_FAILED = -2130312308;
inline constexpr long long BAD_ID = -2130313111;

class Project {
 public:
  Project(Json fixture, std::filesystem::path sandbox);

  using Handler = std::function<Json(Project&, const Json&)>;
  // The handler of a command of that family, or nothing when the add-on does not register it.
  const Handler* tapir(const std::string& command) const;
  const Handler* quembra(const std::string& command) const;
  const Handler* archicad(const std::string& command) const;

  const Json& state() const { return f_; }
  Json files_written() const { return files_; }
  std::string version() const { return f_["addOn"]["version"].get<std::string>(); }
  std::vector<std::string> namespaces() const;

  // Faults the commands consult.
  void set_sticky_selection(bool on) { sticky_selection_ = on; }
  void set_window_follows(bool on) { window_follows_ = on; }
  void set_noop(std::set<std::string> commands) { noop_ = std::move(commands); }
  // 3D boxes answered moved in plan by `offset` metres, and each further by
  // `scatter` metres in a direction turning a quarter from one box to the next.
  void set_box_offset(std::array<double, 2> offset, double scatter) { box_offset_ = offset, box_scatter_ = scatter; }
  void set_root_item_form(bool on) { root_item_form_ = on; }
  void set_locked_layout(bool on) { locked_layout_ = on; }
  void set_save_refused(bool on) { save_refused_ = on; }
  void set_favorite_missing(bool on) { favorite_missing_ = on; }
  void set_ratio_refused(bool on) { ratio_refused_ = on; }
  // The add-on's CreateWorksheet makes the worksheet without making it current.
  void set_worksheet_not_current(bool on) { worksheet_not_current_ = on; }
  // A layout made since the last save answers its settings all the same.
  void set_new_layouts_described(bool on) { new_layouts_described_ = on; }
  // The positions of the next fill request that answer errors instead of fills.
  void set_item_errors(std::set<std::size_t> items) { item_errors_ = std::move(items); }
  const std::set<std::size_t>& item_errors() const { return item_errors_; }

  // A person's acts.
  void bring_to_front(const std::string& database);
  void open_by_hand(const std::string& database);
  Json save();
  // An SVG of each layout and worksheet, with its PNG when asked, under the sandbox's "renders"; the files written.
  Json render_layouts(bool png = false);

 private:
  // lookups
  Json* database(const std::string& guid);
  Json& current_database();
  Json& visible_database();
  Json& standing_database(const char* which);
  Json* element(const std::string& guid);
  Json* layer_by_index(long long index);
  Json* layer_by_guid(const std::string& guid);
  Json* node(const std::string& guid, Json** parent = nullptr);
  Json* property(const std::string& guid);
  bool holds_model(const Json& db) const;
  bool element_here(const Json& e);
  std::string element_database(const Json& e) const;
  // layer state of the current database
  Json layer_state(const Json& layer);
  bool layer_blocks(long long index);
  void enter(const std::string& database);
  // One row per requested element: `row` for an element that exists, else a
  // missing-element error as an error item, or as a failed execution result.
  Json per_element(const Json& items, bool execution_results, const std::function<Json(Json&, const Json&)>& row);
  std::string new_guid();

  // commands
  Json change_window(const Json& p);
  Json current_window_type(const Json&);
  Json elements_by_type(const Json& p);
  Json details_of_elements(const Json& p);
  Json set_details_of_elements(const Json& p);
  Json create_elements(const Json& p, const std::string& list, const std::string& type);
  Json store_element(const std::string& type, const Json& item, long long layer);
  void check_create_cap(std::size_t count);
  Json addon_fills(const Json& p);
  // Pictures placed as Picture or Drawing elements (project_pictures.cpp).
  Json place_pictures(const Json& p, const char* list, const char* type);
  // slabs and meshes (project_slabs.cpp)
  void check_model_database(const std::string& what);
  double storey_level(long long floor) const;
  long long storey_of_level(double level) const;
  Json store_slab(const Json& outline, const Json& holes, double level, double thickness, long long floor,
                  long long layer, const std::string& id);
  Json store_mesh(const Json& outline, const Json& lines, double skirt, long long floor, long long layer,
                  const std::string& id);
  Json addon_slabs(const Json& p);
  Json addon_mesh(const Json& p);
  Json tapir_slabs(const Json& p);
  Json tapir_meshes(const Json& p);
  Json addon_texts(const Json& p);
  Json delete_elements(const Json& p);
  Json move_elements(const Json& p);
  Json rotate_elements(const Json& p);
  Json selection(const Json& p);
  Json change_selection(const Json& p);
  Json bounding_boxes(const Json& p);
  Json bounding_boxes_2d(const Json& p);
  Json favorites_by_type(const Json& p);
  // Walls: the Wall tool's layer and defaults, favourites per wall from Tapir 1.5.8.
  Json create_walls(const Json& p);
  Json apply_favorites(const Json& p);
  bool tapir_at_least(int major, int minor, int patch) const;
  Json elements_by_ifc_ids(const Json& p);
  Json ifc_ids_of_elements(const Json& p);
  Json gdl_parameters(const Json& p);
  Json classifications_of_elements(const Json& p);
  Json create_groups(const Json& p);
  Json attributes_by_type(const Json& p);
  Json layers(const Json& p);
  Json create_layers(const Json& p);
  Json layer_combinations(const Json& p);
  Json create_layer_combinations(const Json& p);
  Json delete_attributes(const Json& p);
  Json create_plain_attributes(const Json& p, const std::string& list, const std::string& store);
  Json pen_tables(const Json& p);
  Json all_properties(const Json&);
  Json create_property_groups(const Json& p);
  Json create_property_definitions(const Json& p);
  Json delete_property_definitions(const Json& p);
  Json set_property_values(const Json& p);
  Json property_values(const Json& p);
  Json navigator_tree(const Json& p);
  Json database_of_items(const Json& p);
  Json delete_navigator_items(const Json& p);
  Json move_navigator_item(const Json& p);
  Json rename_navigator_item(const Json& p);
  Json create_worksheets(const Json& p);
  Json addon_worksheet(const Json& p);
  Json create_layout(const Json& p);
  Json layout_settings(const Json& p);
  Json view_settings(const Json& p);
  Json set_view_settings(const Json& p);
  Json create_drawings(const Json& p);
  // Drawings: their rows, turns, moves and settings, and what a save regenerates.
  Json drawing_row(const Json& e);
  Json addon_drawings(const Json& p);
  Json arrange_drawings(const Json& p);
  // Each source element of the Drawing's worksheet put on the page, those outside its frame marked.
  void map_placed(Json& e);
  bool drawing_held(const Json& e);
  void turn_drawing(Json& e, const Json& rotation);
  void move_drawing(Json& e, const Json& vector);
  void set_drawing_details(Json& e, const Json& specific);
  void regenerate_drawings();
  Json clone_to_view_map(const Json& p);
  Json create_views(const Json& p);
  Json create_view_map_folder(const Json& p);
  // 3D Documents and the 3D window (project_documents.cpp)
  Json& window_3d();
  Json create_document_from_3d(const Json& p);
  Json set_document_from_3d(const Json& p);
  Json set_projection(const Json& p);
  Json set_3d_filter(const Json& p);
  std::string unknown_view_name(const Json& settings) const;
  Json ifc_file_operation(const Json& p);
  Json export_model(const Json& p);
  Json current_database_info(const Json&);
  Json set_current_database(const Json& p);
  // Archicad's own
  Json classification_systems(const Json&);
  Json classifications_in_system(const Json& p);
  Json property_group_ids(const Json& p);
  Json property_groups(const Json& p);
  Json details_of_properties(const Json& p);

  std::vector<const Json*> exported_elements(bool stale, bool selection_only);
  std::optional<std::filesystem::path> inside_sandbox(const std::string& path) const;
  void write_export(const std::filesystem::path& path, const std::string& bytes);
  void note_file(const std::filesystem::path& path);

  Json f_;
  std::filesystem::path sandbox_;
  Json files_ = Json::array();
  Json overlay_ = Json::object();  // layer guid -> state, while a sheet is current
  Json rebuilt_ = Json::object();  // layer guid -> hidden, when the 3D model was last rebuilt
  int serial_ = 0;
  bool sticky_selection_ = false;
  bool window_follows_ = false;
  bool root_item_form_ = false;
  bool locked_layout_ = false;
  bool save_refused_ = false;
  bool favorite_missing_ = false;  // favourites listed but gone when used
  bool ratio_refused_ = false;
  bool worksheet_not_current_ = false;
  bool new_layouts_described_ = false;
  std::set<std::size_t> item_errors_;
  std::set<std::string> noop_;
  std::array<double, 2> box_offset_{0.0, 0.0};
  double box_scatter_ = 0.0;
  std::map<std::string, Handler> tapir_, quembra_, archicad_;
};

}  // namespace quembra::archicad_sim
