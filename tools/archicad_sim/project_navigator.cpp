// Navigator maps, worksheets, layouts, drawings and views.
#include <functional>

#include "project.hpp"
#include "project_support.hpp"

namespace quembra::archicad_sim {

namespace {

// Returns the node itself bare but wraps each child in "navigatorItem", so navigator_tree can put
// the root under whichever key it needs. Internal fields such as "database", "view" and
// "projection" are left out of the answer.
Json answer_node(const Json& n) {
  Json children = Json::array();
  for (const auto& c : n.value("children", Json::array())) children.push_back({{"navigatorItem", answer_node(c)}});
  return {{"navigatorItemId", guid_ref(n["guid"].get<std::string>())},
          {"name", n.value("name", "")},
          {"type", n.value("type", "")},
          {"prefix", n.value("prefix", "")},
          {"children", children}};
}

Json* find_in(Json& n, const std::string& guid, Json** parent) {
  if (n["guid"] == guid) return &n;
  if (!n.contains("children")) return nullptr;
  for (auto& c : n["children"]) {
    if (Json* hit = find_in(c, guid, parent)) {
      if (parent && !*parent && hit == &c) *parent = &n;
      return hit;
    }
  }
  return nullptr;
}

// One node at any depth whose "view" equals the guid is enough. delete_navigator_items runs this
// over the LayoutBook to find the items that must outlive a successful answer.
bool any_drawing_shows(const Json& n, const std::string& view) {
  if (n.value("view", "") == view) return true;
  for (const auto& c : n.value("children", Json::array()))
    if (any_drawing_shows(c, view)) return true;
  return false;
}

Json navigator_ref(const std::string& guid) { return {{"navigatorItemId", guid_ref(guid)}}; }

}  // namespace

// Searches each navigator map and returns the first hit, or null. *parent is cleared first because
// find_in writes it only while it is null. A map's root is found with a null parent, and the
// delete and move methods rely on that to refuse roots.
Json* Project::node(const std::string& guid, Json** parent) {
  if (parent) *parent = nullptr;
  for (auto& [name, root] : f_["navigator"].items()) {
    (void)name;
    if (Json* hit = find_in(root, guid, parent)) return hit;
  }
  return nullptr;
}

Json Project::navigator_tree(const Json& p) {
  const std::string map = p["navigatorMapId"].get<std::string>();
  // Checked before the lookup below, because operator[] on a non-const Json would add a null entry
  // for an unknown map name.
  if (!f_["navigator"].contains(map)) throw CommandRefusal{BAD_PARAMETERS, "The project has no " + map + "."};
  Json root = answer_node(f_["navigator"][map]);
  if (root_item_form_) return {{"navigatorItemTree", {{"rootItem", root}}}};
  return {{"navigatorItemTree", root}};
}

// Items that are unknown or have no database, such as folders, are left out without an error, so
// rows do not line up with the request: three ids with a folder in the middle give two databases.
Json Project::database_of_items(const Json& p) {
  Json out = Json::array();
  for (const auto& item : list_in(p, "navigatorItemIds")) {
    const Json* n = node(guid_in(item, "navigatorItemId"));
    if (n && n->contains("database")) out.push_back({{"databaseId", guid_ref((*n)["database"].get<std::string>())}});
  }
  return {{"databases", out}};
}

// A View that a Drawing shows survives its deletion, though the answer says success;
// deleting the item of the current database or of the window in front takes Archicad down, so nothing of
// such a request is done.
Json Project::delete_navigator_items(const Json& p) {
  // The first pass only looks. FatalRequest has to be thrown before the second pass erases
  // anything: for [A, B] where B belongs to the current database, A is still in the tree after the
  // throw.
  for (const auto& item : list_in(p, "navigatorItemIds")) {
    const std::string guid = guid_in(item, "navigatorItemId");
    Json* parent = nullptr;
    const Json* n = node(guid, &parent);
    if (!n || !parent || find_in(f_["navigator"]["PublicViewMap"], guid, nullptr) != nullptr) continue;
    // Repeats the test by which the second pass keeps an item. The two must agree, or an item that
    // stays would be reported as fatal.
    if (any_drawing_shows(f_["navigator"]["LayoutBook"], guid) || n->value("type", "") == "DocumentFrom3DItem")
      continue;
    const std::string db = n->value("database", "");
    // The current database and the window in front are held as separate fields and can differ, so
    // each gets its own comparison.
    if (db == f_["window"]["current"].get<std::string>()) {
      throw FatalRequest{"deletes " + n->value("name", guid) + ", the " + n->value("type", "item") +
                         " of the current database, which closes Archicad with the project unsaved"};
    }
    if (db == f_["window"]["visible"].get<std::string>()) {
      throw FatalRequest{"deletes " + n->value("name", guid) + ", the " + n->value("type", "item") +
                         " of the window in front, which closes Archicad with the project unsaved"};
    }
  }
  // The second pass takes the items in request order, on the tree as earlier deletions left it. An
  // id already removed, by itself or along with its parent, is no longer found and gets BAD_ID;
  // the rest are still handled.
  Json results = Json::array();
  for (const auto& item : list_in(p, "navigatorItemIds")) {
    const std::string guid = guid_in(item, "navigatorItemId");
    Json* parent = nullptr;
    Json* n = node(guid, &parent);
    if (!n || !parent) {
      results.push_back(failed(BAD_ID, "There is no navigator item " + guid + "."));
      continue;
    }
    // create_views copies the type of its source, so a view can also be a DocumentFrom3DItem. This
    // flag tells that view, which may go, from the document itself, which stays.
    const bool view = find_in(f_["navigator"]["PublicViewMap"], guid, nullptr) != nullptr;
    // A View a Drawing shows, and a 3D Document itself, stay though the answer says success.
    if (any_drawing_shows(f_["navigator"]["LayoutBook"], guid) ||
        (!view && n->value("type", "") == "DocumentFrom3DItem")) {
      results.push_back(ok());
      continue;
    }
    // The database guid and the type are copied out before the erase below, which destroys the
    // node n points to together with its subtree.
    const std::string db = n->value("database", "");
    const bool owns_database = n->value("type", "") == "LayoutItem" || n->value("type", "") == "WorksheetDrawingItem";
    Json& siblings = (*parent)["children"];
    for (std::size_t i = 0; i < siblings.size(); ++i)
      if (siblings[i]["guid"] == guid) siblings.erase(i);
    if (owns_database) {
      Json& dbs = f_["databases"];
      for (std::size_t i = 0; i < dbs.size(); ++i)
        if (dbs[i]["guid"] == db) dbs.erase(i);
    }
    results.push_back(ok());
  }
  return {{"executionResults", results}};
}

Json Project::move_navigator_item(const Json& p) {
  // A command named in noop_ answers success and changes nothing. The test comes before the ids
  // are looked up, so even an unknown id succeeds.
  if (noop_.count("MoveNavigatorItem")) return ok();
  const std::string guid = guid_in(p, "navigatorItemIdToMove");
  Json* old_parent = nullptr;
  Json* n = node(guid, &old_parent);
  Json* new_parent = node(guid_in(p, "parentNavigatorItemId"));
  if (!n || !old_parent || !new_parent) return failed(BAD_ID, "There is no such navigator item.");
  // Copied whole, children included, because the erase below destroys the node that n points to.
  Json moved = *n;
  Json& siblings = (*old_parent)["children"];
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i]["guid"] == guid) siblings.erase(i);
  // Looked up again because the erase shifts later siblings down by one: a new parent among them
  // has moved, and the old pointer would name another node.
  new_parent = node(guid_in(p, "parentNavigatorItemId"));
  Json& target = (*new_parent)["children"];
  // The position is counted after the removal. Moving A behind B in A, B, C leaves B, C; B is at
  // 0, so at becomes 1 and the result is B, A, C. A previous id that is not among the children
  // appends the item.
  const std::string previous = guid_in(p, "previousNavigatorItemId");
  std::size_t at = target.size();
  for (std::size_t i = 0; i < target.size(); ++i)
    if (target[i]["guid"] == previous) at = i + 1;
  target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), moved);
  return ok();
}

Json Project::rename_navigator_item(const Json& p) {
  if (noop_.count("RenameNavigatorItem")) return ok();
  Json* n = node(guid_in(p, "navigatorItemId"));
  if (!n) return failed(BAD_ID, "There is no such navigator item.");
  // Each field changes only when the request carries it, so one can be set while the other is
  // kept. "newId" lands in "prefix", the field navigator_tree reports.
  if (p.contains("newName")) (*n)["name"] = p["newName"];
  if (p.contains("newId")) (*n)["prefix"] = p["newId"];
  return ok();
}

Json Project::create_worksheets(const Json& p) {
  Json out = Json::array();
  Json& root = f_["navigator"]["ProjectMap"];
  for (const auto& item : list_in(p, "worksheetsData")) {
    // A worksheet is two records with separate guids: the database, and a ProjectMap item that
    // points to it through "database". The answer carries the database's guid.
    const std::string db = new_guid();
    f_["databases"].push_back({{"guid", db}, {"windowType", "Worksheet"}, {"name", item["name"]}, {"opened", false}});
    root["children"].push_back({{"guid", new_guid()},
                                {"name", item["name"]},
                                {"type", "WorksheetDrawingItem"},
                                {"prefix", item.value("referenceId", "")},
                                {"database", db},
                                {"children", Json::array()}});
    out.push_back({{"databaseId", guid_ref(db)}});
  }
  return {{"databases", out}};
}

// The add-on's worksheet: made current at once, unless the fault says it is not.
Json Project::addon_worksheet(const Json& p) {
  const std::string name = p["name"].get<std::string>();
  const std::string db = new_guid();
  // One flag sets "opened", decides whether the window comes to the front and is returned as
  // isCurrent, so the caller learns when makeCurrent was not honoured.
  const bool current = p.value("makeCurrent", false) && !worksheet_not_current_;
  f_["databases"].push_back({{"guid", db}, {"windowType", "Worksheet"}, {"name", name}, {"opened", current}});
  f_["navigator"]["ProjectMap"]["children"].push_back({{"guid", new_guid()},
                                                       {"name", name},
                                                       {"type", "WorksheetDrawingItem"},
                                                       {"prefix", ""},
                                                       {"database", db},
                                                       {"children", Json::array()}});
  if (current) bring_to_front(db);
  return {{"databaseId", guid_ref(db)}, {"isCurrent", current}};
}

// A layout needs a master; a name already used gives a second layout of it; a
// new layout stays unreadable until the project is saved.
Json Project::create_layout(const Json& p) {
  Json out = Json::array();
  for (const auto& item : list_in(p, "layoutsData")) {
    const Json* master = nullptr;
    const std::string master_item = guid_in(item, "masterNavigatorItemId");
    // Visits the whole LayoutBook without stopping, so the last match wins. The name counts only
    // when no master guid is given; a wrong guid is not rescued by a right name.
    std::function<void(const Json&)> look = [&](const Json& n) {
      if (n.value("type", "") == "MasterLayoutItem" &&
          (n["guid"] == master_item || (master_item.empty() && n["name"] == item.value("masterLayoutName", ""))))
        master = &n;
      if (n.contains("children"))
        for (const auto& c : n["children"]) look(c);
    };
    look(f_["navigator"]["LayoutBook"]);
    if (!master) {
      out.push_back(error_item(BAD_PARAMETERS, "Invalid parameters: a layout needs a master layout."));
      continue;
    }
    const std::string db = new_guid();
    // The master's settings are copied, so later changes to the master do not reach this layout.
    // The copy is made before the push_back below, which may move the database records and leave
    // mdb stale.
    Json settings = Json::object();
    if (const Json* mdb = database(master->value("database", "")))
      settings = mdb->value("layoutSettings", Json::object());
    f_["databases"].push_back({{"guid", db},
                               {"windowType", "Layout"},
                               {"name", item["layoutName"]},
                               {"saved", false},
                               {"master", master->value("database", "")},
                               {"layoutSettings", settings}});
    // An unknown parent is no error: the layout then goes to the top level of the LayoutBook.
    Json* parent = node(guid_in(item, "parentNavigatorItemId"));
    Json& into = parent ? *parent : f_["navigator"]["LayoutBook"];
    into["children"].push_back({{"guid", new_guid()},
                                {"name", item["layoutName"]},
                                {"type", "LayoutItem"},
                                {"prefix", ""},
                                {"database", db},
                                {"children", Json::array()}});
    out.push_back({{"databaseId", guid_ref(db)}});
  }
  return {{"databases", out}};
}

Json Project::layout_settings(const Json& p) {
  Json rows = Json::array();
  for (const auto& item : list_in(p, "layoutDatabaseIds")) {
    std::string guid = guid_in(item, "databaseId");
    if (guid.empty())
      if (const Json* n = node(guid_in(item, "navigatorItemId"))) guid = n->value("database", "");
    const Json* db = database(guid);
    // One bad id throws and discards the rows gathered so far, whereas view_settings answers an
    // error item and goes on.
    if (!db || ((*db)["windowType"] != "Layout" && (*db)["windowType"] != "MasterLayout")) {
      throw CommandRefusal{BAD_ID, "There is no layout " + guid + "."};
    }
    // A record without a "saved" flag counts as saved, so this holds back layouts from
    // create_layout, which stores false. new_layouts_described_ lifts the restriction.
    if (!db->value("saved", true) && !new_layouts_described_)
      throw CommandRefusal{BAD_DATABASE, "The layout cannot be read until the project is saved."};
    Json row = db->value("layoutSettings", Json::object());
    row["layoutName"] = (*db)["name"];
    rows.push_back(row);
  }
  return {{"layoutSettings", rows}};
}

Json Project::view_settings(const Json& p) {
  Json rows = Json::array();
  for (const auto& item : list_in(p, "navigatorItemIds")) {
    const std::string guid = guid_in(item, "navigatorItemId");
    if (!node(guid)) {
      rows.push_back(error_item(BAD_ID, "There is no navigator item " + guid + "."));
      continue;
    }
    rows.push_back(f_["viewSettings"].value(guid, Json::object()));
  }
  return {{"viewSettings", rows}};
}

Json Project::set_view_settings(const Json& p) {
  Json results = Json::array();
  for (const auto& item : list_in(p, "navigatorItemIdsWithViewSettings")) {
    const std::string guid = guid_in(item, "navigatorItemId");
    if (!node(guid)) {
      results.push_back(failed(BAD_ID, "There is no navigator item " + guid + "."));
      continue;
    }
    // The names are checked before the loop below writes, so a refused item keeps its old settings
    // untouched.
    if (const std::string unknown = unknown_view_name(item["viewSettings"]); !unknown.empty()) {
      results.push_back(failed(BAD_VALUE, unknown));
      continue;
    }
    // Merges key by key and keeps what is not sent: stored {a: 1, b: 2} and sent {b: 3} give {a:
    // 1, b: 3}.
    for (const auto& [k, v] : item["viewSettings"].items()) f_["viewSettings"][guid][k] = v;
    results.push_back(ok());
  }
  return {{"executionResults", results}};
}

Json Project::clone_to_view_map(const Json& p) { return create_views(p); }

Json Project::create_views(const Json& p) {
  Json out = Json::array();
  for (const auto& item : list_in(p, "viewsData")) {
    const Json* source = node(guid_in(item, "navigatorItemId"));
    if (!source) {
      out.push_back(error_item(BAD_ID, "There is no such navigator item."));
      continue;
    }
    // The view starts without children, so a folder as source gives an empty folder. What it needs
    // from source is copied before the push_back below, which may move the node source points to.
    Json view = {{"guid", new_guid()},
                 {"name", item.value("name", source->value("name", ""))},
                 {"type", source->value("type", "")},
                 {"prefix", source->value("prefix", "")},
                 {"children", Json::array()}};
    if (source->contains("database")) view["database"] = (*source)["database"];
    // A View of the 3D window keeps the aim and sun the window has now.
    if (source->value("type", "") == "AxonometryItem") view["projection"] = window_3d();
    Json* parent = node(guid_in(item, "parentNavigatorItemId"));
    (parent ? *parent : f_["navigator"]["PublicViewMap"])["children"].push_back(view);
    out.push_back(navigator_ref(view["guid"].get<std::string>()));
  }
  return {{"navigatorItems", out}};
}

Json Project::create_view_map_folder(const Json& p) {
  // The parent may lie in any map, since node searches them all; if it is not found, the folder
  // goes to the top level of PublicViewMap.
  Json* parent = node(guid_in(p, "parentNavigatorItemId"));
  const std::string guid = new_guid();
  (parent ? *parent : f_["navigator"]["PublicViewMap"])["children"].push_back(
      {{"guid", guid}, {"name", p["folderName"]}, {"type", "FolderItem"}, {"prefix", ""}, {"children", Json::array()}});
  return navigator_ref(guid);
}

}  // namespace quembra::archicad_sim
