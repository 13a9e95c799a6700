/*
 * Keeps a simulated Archicad project as one JSON tree and answers commands against it.
 * Construction records which layers are hidden, enters the fixture's current database and fills
 * three tables from command name to handler; a caller looks a handler up and runs it with the
 * project and the request. Lookups return pointers into the tree, and handlers change it in place.
 * The current and the visible database are tracked apart, and moving the current one goes through
 * enter, which also rebuilds the layer state that a sheet lays over the project's own layers.
 */
#include "project.hpp"

#include <cstdio>
#include <stdexcept>

#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace {

// The survey point of a project whose georeference was never set.
Json unset_survey_point() {
  // Reading and setting the location share this shape, so a partial write to a project without a
  // survey point still leaves a complete one: sending only eastings 5.0 leaves northings and
  // elevation at 0.0.
  return {{"position", {{"eastings", 0.0}, {"northings", 0.0}, {"elevation", 0.0}}},
          {"geoReferencingParameters",
           {{"crsName", ""},
            {"description", ""},
            {"geodeticDatum", ""},
            {"verticalDatum", ""},
            {"mapProjection", ""},
            {"mapZone", ""}}}};
}

}  // namespace

Project::Project(Json fixture, std::filesystem::path sandbox) : f_(std::move(fixture)), sandbox_(std::move(sandbox)) {
  // This is a snapshot of the layers' own hidden flags, taken before any command runs, and it does
  // not follow later layer writes by itself.
  for (const auto& layer : f_["layers"]) rebuilt_[layer["guid"].get<std::string>()] = layer["isHidden"];
  // The tree must already hold the window and the databases here, because enter looks up the
  // database's type and, for a sheet, its layer combination.
  enter(f_["window"]["current"].get<std::string>());
  using P = Project;
  // Each handler receives the project as an argument and captures only the member pointer, so the
  // tables hold no pointer back to this object.
  auto bind = [](Json (P::*m)(const Json&)) { return Handler([m](P& p, const Json& j) { return (p.*m)(j); }); };
  // The captured names are bare pointers, which is fine for the string literals passed below since
  // those last for the whole run. A temporary string's buffer would dangle once the constructor
  // returned.
  auto creates = [](const char* list, const char* type) {
    return Handler([list, type](P& p, const Json& j) { return p.create_elements(j, list, type); });
  };
  auto plain = [](const char* list, const char* store) {
    return Handler([list, store](P& p, const Json& j) { return p.create_plain_attributes(j, list, store); });
  };
  tapir_ = {
      {"GetAddOnVersion",
       [](P& p, const Json&) {
         return Json{{"version", p.version()}};
       }},
      {"GetProjectInfo",
       [](P& p, const Json&) {
         const Json& pr = p.f_["project"];
         Json out = {{"isUntitled", pr.value("isUntitled", false)}, {"isTeamwork", pr.value("isTeamwork", false)}};
         const std::string path = pr.value("path", ""), name = pr.value("name", "");
         // Both keys carry the same path. An empty path or name is left out of the answer and not
         // sent as an empty string.
         if (!path.empty()) out["projectLocation"] = path, out["projectPath"] = path;
         if (!name.empty()) out["projectName"] = name;
         return out;
       }},
      {"GetGeoLocation",
       [](P& p, const Json&) {
         // A location that is not an object gives an empty answer, even if a survey point is
         // stored.
         if (!p.f_["location"].is_object()) return Json::object();
         return Json{{"projectLocation", p.f_["location"]},
                     {"surveyPoint", p.f_.value("surveyPoint", unset_survey_point())}};
       }},
      {"SetGeoLocation",
       [](P& p, const Json& j) {
         // Members not sent keep their values, as in the Project Location dialog.
         if (j.contains("projectLocation"))
           for (const auto& [k, v] : j["projectLocation"].items()) p.f_["location"][k] = v;
         if (j.contains("surveyPoint")) {
           // The defaults go in before the merge, so that parts and members the request leaves out
           // exist afterwards.
           if (!p.f_.contains("surveyPoint")) p.f_["surveyPoint"] = unset_survey_point();
           for (const auto& [part, members] : j["surveyPoint"].items())
             for (const auto& [k, v] : members.items()) p.f_["surveyPoint"][part][k] = v;
         }
         return ok();
       }},
      {"GetStories",
       [](P& p, const Json&) {
         Json stories = Json::array();
         const Json& all = p.f_["stories"];
         for (std::size_t i = 0; i < all.size(); ++i) {
           Json s = all[i];
           // A storey's height is the distance to the level above: levels 0.0 and 3.2 give the
           // lower one 3.2. The last storey has nothing above it and keeps whatever the fixture
           // says.
           if (i + 1 < all.size()) s["height"] = all[i + 1]["level"].get<double>() - s["level"].get<double>();
           stories.push_back(s);
         }
         const Json& db = p.current_database();
         // Only a current database with a storey of its own decides the active storey; for others
         // the lowest entry of the list stands in, which is why the list may not be empty.
         const long long act = db.contains("storey") ? db["storey"].get<long long>()
                                                     : all.front()["index"].get<long long>();
         return Json{{"firstStory", all.front()["index"]},
                     {"lastStory", all.back()["index"]},
                     {"actStory", act},
                     {"skipNullFloor", false},
                     {"stories", stories}};
       }},
      {"GetHotlinks",
       [](P& p, const Json&) {
         return Json{{"hotlinks", p.f_["hotlinks"]}};
       }},
      {"GetCurrentWindowType", bind(&P::current_window_type)},
      {"ChangeWindow", bind(&P::change_window)},
      {"GetDatabaseIdFromNavigatorItemId", bind(&P::database_of_items)},
      {"GetElementsByType", bind(&P::elements_by_type)},
      {"GetDetailsOfElements", bind(&P::details_of_elements)},
      {"SetDetailsOfElements", bind(&P::set_details_of_elements)},
      {"Get3DBoundingBoxes", bind(&P::bounding_boxes)},
      {"GetSelectedElements", bind(&P::selection)},
      {"ChangeSelectionOfElements", bind(&P::change_selection)},
      {"GetElementsByIFCIds", bind(&P::elements_by_ifc_ids)},
      {"GetIFCIdsOfElements", bind(&P::ifc_ids_of_elements)},
      {"GetGDLParametersOfElements", bind(&P::gdl_parameters)},
      {"GetClassificationsOfElements", bind(&P::classifications_of_elements)},
      {"GetAttributesByType", bind(&P::attributes_by_type)},
      {"GetLayers", bind(&P::layers)},
      {"GetLayerCombinations", bind(&P::layer_combinations)},
      {"GetPenTables", bind(&P::pen_tables)},
      {"GetFavoritesByType", bind(&P::favorites_by_type)},
      {"GetAllProperties", bind(&P::all_properties)},
      {"GetNavigatorItemTree", bind(&P::navigator_tree)},
      {"GetLayoutSettings", bind(&P::layout_settings)},
      {"GetViewSettings", bind(&P::view_settings)},
      {"CreateGroups", bind(&P::create_groups)},
      {"CreateHatches", creates("hatchesData", "Hatch")},
      {"CreateTexts", creates("textsData", "Text")},
      {"CreateWalls", bind(&P::create_walls)},
      {"CreatePolylines", creates("polylinesData", "PolyLine")},
      {"CreateSlabs", bind(&P::tapir_slabs)},
      {"CreateMeshes", bind(&P::tapir_meshes)},
      {"CreateWorksheets", bind(&P::create_worksheets)},
      {"CreateLayers", bind(&P::create_layers)},
      {"CreateLayerCombinations", bind(&P::create_layer_combinations)},
      {"CreateSurfaces", plain("surfaceDataArray", "surfaces")},
      {"CreateBuildingMaterials", plain("buildingMaterialDataArray", "buildingMaterials")},
      {"CreatePropertyGroups", bind(&P::create_property_groups)},
      {"CreatePropertyDefinitions", bind(&P::create_property_definitions)},
      {"CreateLayout", bind(&P::create_layout)},
      {"CreateDrawings", bind(&P::create_drawings)},
      {"CreateViewsInViewMap", bind(&P::create_views)},
      {"CreateViewMapFolder", bind(&P::create_view_map_folder)},
      {"SetPropertyValuesOfElements", bind(&P::set_property_values)},
      {"GetPropertyValuesOfElements", bind(&P::property_values)},
      {"SetViewSettings", bind(&P::set_view_settings)},
      {"DeleteElements", bind(&P::delete_elements)},
      {"DeletePropertyDefinitions", bind(&P::delete_property_definitions)},
      {"DeleteNavigatorItems", bind(&P::delete_navigator_items)},
      {"DeleteAttributes", bind(&P::delete_attributes)},
      {"SaveProject",
       [](P& p, const Json&) {
         // The refusal is thrown before anything is touched, so a refused command leaves the
         // project as it was. The check sits here and not in save, so a direct call to save does
         // not consult the flag.
         if (p.save_refused_) throw CommandRefusal{COMMAND_FAILED, "The project could not be saved."};
         return p.save();
       }},
      {"IFCFileOperation", bind(&P::ifc_file_operation)},
      {"MoveElements", bind(&P::move_elements)},
      {"RotateElements", bind(&P::rotate_elements)},
      {"ApplyFavoritesToElementDefaults", bind(&P::apply_favorites)},
      {"CloneProjectMapItemToViewMap", bind(&P::clone_to_view_map)},
      {"MoveNavigatorItem", bind(&P::move_navigator_item)},
      {"RenameNavigatorItem", bind(&P::rename_navigator_item)},
  };
  quembra_ = {
      {"ExportModel", bind(&P::export_model)},
      {"GetCurrentDatabase", bind(&P::current_database_info)},
      {"SetCurrentDatabase", bind(&P::set_current_database)},
      {"CreateWorksheet", bind(&P::addon_worksheet)},
      {"CreateFills", bind(&P::addon_fills)},
      {"CreateTexts", bind(&P::addon_texts)},
      {"PlaceFigures", [](P& p, const Json& j) { return p.place_pictures(j, "figures", "Picture"); }},
      {"PlaceDrawings", [](P& p, const Json& j) { return p.place_pictures(j, "drawings", "Drawing"); }},
      {"GetDrawings", bind(&P::addon_drawings)},
      {"ArrangeDrawings", bind(&P::arrange_drawings)},
      {"CreateSlabs", bind(&P::addon_slabs)},
      {"CreateMesh", bind(&P::addon_mesh)},
      {"CreateDocumentFrom3D", bind(&P::create_document_from_3d)},
      {"SetDocumentFrom3D", bind(&P::set_document_from_3d)},
      {"SetProjection", bind(&P::set_projection)},
      {"Set3DFilter", bind(&P::set_3d_filter)},
  };
  // An add-on older than the override list answers as unregistered.
  if (f_.contains("graphicOverrides")) {
    // The decision to register is made once, from the fixture as loaded. An empty override list
    // still registers the command and answers an empty array.
    quembra_["GetGraphicOverrideCombinations"] = [](P& p, const Json&) {
      Json out = Json::array();
      for (const auto& name : p.f_["graphicOverrides"]) out.push_back({{"name", name}});
      return Json{{"combinations", out}};
    };
  }
  archicad_ = {
      {"API.IsAlive",
       [](P&, const Json&) {
         return Json{{"isAlive", true}};
       }},
      {"API.GetProductInfo",
       [](P&, const Json&) {
         return Json{{"version", 26}, {"buildNumber", 4019}, {"languageCode", "INT"}};
       }},
      {"API.GetAllClassificationSystems", bind(&P::classification_systems)},
      {"API.GetAllClassificationsInSystem", bind(&P::classifications_in_system)},
      {"API.GetAllPropertyGroupIds", bind(&P::property_group_ids)},
      {"API.GetPropertyGroups", bind(&P::property_groups)},
      {"API.GetDetailsOfProperties", bind(&P::details_of_properties)},
      {"API.Get2DBoundingBoxes", bind(&P::bounding_boxes_2d)},
  };
}

// An unknown name yields null, which the caller must test. A found handler is a pointer into the
// table, so it lives no longer than the project.
const Project::Handler* Project::tapir(const std::string& command) const {
  auto it = tapir_.find(command);
  return it == tapir_.end() ? nullptr : &it->second;
}
const Project::Handler* Project::quembra(const std::string& command) const {
  auto it = quembra_.find(command);
  return it == quembra_.end() ? nullptr : &it->second;
}
const Project::Handler* Project::archicad(const std::string& command) const {
  auto it = archicad_.find(command);
  return it == archicad_.end() ? nullptr : &it->second;
}

std::vector<std::string> Project::namespaces() const {
  std::vector<std::string> out;
  for (const auto& n : f_["addOn"]["namespaces"]) out.push_back(n.get<std::string>());
  return out;
}

// Ids are built from a counter, so the same commands on the same fixture give the same ids. The
// first is 51A00000-0000-4000-8000-000000000001; its 36 characters and the terminator fit the
// buffer, and the twelve-digit field has room for the largest int.
std::string Project::new_guid() {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "51A0%04X-0000-4000-8000-%012d", 0, ++serial_);
  return buffer;
}

// The pointer leads into the databases array and may dangle once that array grows or shrinks, so
// look the database up again after adding or removing one. The other lookups below carry the same
// limit.
Json* Project::database(const std::string& guid) {
  for (auto& db : f_["databases"])
    if (db["guid"] == guid) return &db;
  return nullptr;
}

// Neither can go while it stands (deleting it is fatal), so a miss is the stand-in's own fault.
Json& Project::current_database() { return standing_database("current"); }
Json& Project::visible_database() { return standing_database("visible"); }

// The argument is a key of the window object, either current or visible. A miss raises a
// logic_error and not a CommandRefusal, so it stays distinct from an ordinary refused command.
Json& Project::standing_database(const char* which) {
  Json* db = database(f_["window"][which].get<std::string>());
  if (!db) throw std::logic_error(std::string("the ") + which + " database is gone from the project");
  return *db;
}

Json* Project::element(const std::string& guid) {
  for (auto& e : f_["elements"])
    if (e["guid"] == guid) return &e;
  return nullptr;
}

Json* Project::layer_by_index(long long index) {
  for (auto& l : f_["layers"])
    if (l["index"] == index) return &l;
  return nullptr;
}

Json* Project::layer_by_guid(const std::string& guid) {
  for (auto& l : f_["layers"])
    if (l["guid"] == guid) return &l;
  return nullptr;
}

Json* Project::property(const std::string& guid) {
  for (auto& p : f_["properties"])
    if (p["guid"] == guid) return &p;
  return nullptr;
}

// Model databases are defined by exclusion: a type not named here, and not a sheet, counts as one.
bool Project::holds_model(const Json& db) const {
  const std::string type = db["windowType"].get<std::string>();
  return type != "Worksheet" && !is_sheet(type) && type != "Details";
}

std::string Project::element_database(const Json& e) const { return e.value("database", ""); }

// An element without a database belongs to the model and is found from any model database. One
// that names its database is found only while exactly that database is current.
bool Project::element_here(const Json& e) {
  const Json& db = current_database();
  const std::string own = element_database(e);
  return own.empty() ? holds_model(db) : own == db["guid"].get<std::string>();
}

// The result is a copy, with the sheet's members laid over the layer's own. A layer stored as
// visible but overlaid with isHidden true reads as hidden, while members missing from the overlay
// show through unchanged.
Json Project::layer_state(const Json& layer) {
  Json state = layer;
  const std::string guid = layer["guid"].get<std::string>();
  if (overlay_.contains(guid))
    for (const auto& [k, v] : overlay_[guid].items()) state[k] = v;
  return state;
}

// An index that matches no layer does not block, so callers that need the layer to exist must
// check that themselves.
bool Project::layer_blocks(long long index) {
  const Json* layer = layer_by_index(index);
  if (!layer) return false;
  const Json state = layer_state(*layer);
  return state.value("isHidden", false) || state.value("isLocked", false);
}

// Moving the current database: a sheet answers its own layer state, and the
// layer writes made on a sheet are dropped when it is left.
void Project::enter(const std::string& guid) {
  // The id is stored unchecked; current_database throws later if it names nothing, so command
  // handlers look the database up first.
  f_["window"]["current"] = guid;
  if (window_follows_) f_["window"]["visible"] = guid;
  // Clearing comes before the early return, so leaving a sheet for a model database drops its
  // state too. Entering the same sheet again also starts afresh.
  overlay_ = Json::object();
  const Json* db = database(guid);
  if (!db || !is_sheet((*db)["windowType"].get<std::string>())) return;
  // Every layer gets an entry, even an empty one, because create_layers tells by its presence that
  // a write belongs to the sheet. The combination's states then replace the empty entries; a sheet
  // without a combination keeps them empty.
  for (const auto& layer : f_["layers"]) overlay_[layer["guid"].get<std::string>()] = Json::object();
  const std::string combination = db->value("layerCombination", "");
  for (const auto& c : f_["layerCombinations"]) {
    if (c["guid"] != combination) continue;
    for (const auto& [g, s] : c["layers"].items()) overlay_[g] = s;
  }
}

// Current and visible both end on this database, whatever window_follows_ says, whereas
// change_window may move the current one alone.
void Project::bring_to_front(const std::string& guid) {
  if (!database(guid)) throw CommandRefusal{BAD_ID, "There is no database " + guid + " to bring to the front."};
  f_["window"]["visible"] = guid;
  const bool follows = window_follows_;
  window_follows_ = false;
  enter(guid);
  window_follows_ = follows;
}

void Project::open_by_hand(const std::string& guid) {
  Json* db = database(guid);
  if (!db) throw CommandRefusal{BAD_ID, "There is no database " + guid + " to open."};
  (*db)["opened"] = true;
  bring_to_front(guid);
}

// The saved mark is what lets change_window activate a new layout. Drawings are regenerated before
// the layouts are rendered.
Json Project::save() {
  for (auto& db : f_["databases"])
    if (db["windowType"] == "Layout") db["saved"] = true;
  f_["project"]["isUntitled"] = false;
  regenerate_drawings();
  render_layouts();
  return ok();
}

// This answers for the visible window, which can differ from the current database that
// current_database_info reports.
Json Project::current_window_type(const Json&) { return {{"currentWindowType", visible_database()["windowType"]}}; }

Json Project::change_window(const Json& p) {
  // The target is sought in order: the database id, then the navigator item's database, then for a
  // floor plan the storey. Each later route runs only while the target is still empty.
  std::string target = guid_in(p, "databaseId");
  const std::string type = p.value("windowType", "");
  if (target.empty() && p.contains("navigatorItemId")) {
    if (const Json* n = node(guid_in(p, "navigatorItemId"))) target = n->value("database", "");
  }
  if (target.empty() && type == "FloorPlan") {
    const long long storey = p.contains("storyIndex") ? p["storyIndex"].get<long long>()
                                                      : f_["stories"][0]["index"].get<long long>();
    // A floor plan without a storey counts as storey 0. If several match, the last one wins.
    for (const auto& db : f_["databases"])
      if (db["windowType"] == "FloorPlan" && db.value("storey", 0LL) == storey) target = db["guid"].get<std::string>();
  }
  Json* db = database(target);
  if (!db) return failed(BAD_ID, "There is no database to change to.");
  // An unknown database fails even when the command is set to do nothing, but the type and
  // activation checks below are then skipped and success is reported.
  if (noop_.count("ChangeWindow")) return ok();
  const std::string kind = (*db)["windowType"].get<std::string>();
  if (!type.empty() && type != kind)
    return failed(BAD_PARAMETERS, "The database is a " + kind + ", not a " + type + ".");
  // A missing mark counts as opened, and likewise as saved for layouts, so only databases
  // explicitly marked false are refused.
  if (kind == "Worksheet" && !db->value("opened", true)) {
    return failed(BAD_DATABASE, "The worksheet has never been opened in this session.");
  }
  if (kind == "Layout" && !db->value("saved", true)) {
    return failed(BAD_DATABASE, "The layout cannot be activated until the project is saved.");
  }
  enter(target);
  // Archicad 26 brings an activated worksheet to the front, and no form of the
  // command brings a floor plan back over it.
  if (kind == "Worksheet") f_["window"]["visible"] = target;
  return ok();
}

Json Project::current_database_info(const Json&) {
  const Json& db = current_database();
  return {{"databaseId", guid_ref(db["guid"].get<std::string>())},
          {"windowType", db["windowType"]},
          {"name", db.value("name", "")}};
}

// The add-on enters a layout made since the last save, but no more than Tapir
// a worksheet made through the API that no person has opened.
Json Project::set_current_database(const Json& p) {
  const std::string target = guid_in(p, "databaseId");
  Json* db = database(target);
  if (!db) return failed(BAD_ID, "There is no database " + target + ".");
  // The request must carry windowType, and it has to match; change_window in contrast accepts a
  // request without it.
  if ((*db)["windowType"] != p["windowType"]) {
    return failed(BAD_PARAMETERS, "The database is a " + (*db)["windowType"].get<std::string>() + ".");
  }
  if ((*db)["windowType"] == "Worksheet" && !db->value("opened", true))
    return failed(BAD_DATABASE, "The worksheet has never been opened in this session.");
  // The visible window moves along only when window_follows_ is set, even for a worksheet, which
  // change_window always brings to the front.
  enter(target);
  return ok();
}

}  // namespace quembra::archicad_sim
