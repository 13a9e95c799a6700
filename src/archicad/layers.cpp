/*
 * Reads the project's layers, puts them in the state an export or a borrow needs, runs the
 * caller's body and then writes the former state back. One snapshot from read_layers supplies both
 * the change and its undo, and write_layers sends either. Layer combinations are a separate
 * record: they are read as a starting map or stored under a name, while the layers themselves are
 * switched one by one. Layers are neither read nor written while a database other than the model
 * is known to be current, so a caller that went to a layout has to return to a floor plan first.
 */
#include "archicad/layers.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "archicad/answer_text.hpp"
#include "archicad/http_transport.hpp"
#include "cli/naming.hpp"
#include "archicad/per_item.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::archicad {

namespace {

// Names are compared in this form on both sides, while the name as Archicad gave it is what gets
// sent back and shown in messages.
std::string tidied(const std::string& name) { return ingest::normalise_name(name); }

// Names that tidy to the same text become one entry. The order given is lost, which is harmless
// because the sets are used for membership tests.
std::set<std::string> tidied_set(const std::vector<std::string>& names) {
  std::set<std::string> out;
  for (const auto& n : names) out.insert(tidied(n));
  return out;
}

// A connection that holds no current database passes; the refusal needs a known database that is
// not the model. The text in `doing` completes the sentence that starts with "Cannot".
void floor_plan_guard(const ArchicadConnection& connection, const char* doing) {
  const auto& current = connection.database();
  if (!current || current->is_model()) return;
  throw ArchicadError(std::string("Cannot ") + doing + ": a " + current->window_type() +
                      " is the current database, and layer visibility there is that database's own -- a layout's "
                      "combination, reapplied on every switch. Reading it would report the layout's answer as the "
                      "project's, and writing it would be discarded. Put a floor plan back first with "
                      "ensure_model_database().");
}

// Empty stands for any shape other than an object holding a string guid, so callers test one value
// instead of catching a type error. The contains() tests come before the indexing because a const
// Json cannot insert a missing key.
std::string guid_of(const Json& entry, const char* key) {
  if (!entry.is_object() || !entry.contains(key) || !entry[key].is_object()) return "";
  const Json& id = entry[key];
  return id.contains("guid") && id["guid"].is_string() ? id["guid"].get<std::string>() : "";
}

// A missing or non-boolean field reads as false, so a row without isHidden counts as shown and one
// without isLocked as unlocked.
bool flag(const Json& row, const char* key) {
  return row.contains(key) && row[key].is_boolean() && row[key].get<bool>();
}

// The answer goes back unchecked, since its users differ on a missing list: read_layers throws,
// combination_states gives none, and ensure_combination goes on to try the create.
Json attributes_of(ArchicadConnection& connection, const char* type) {
  return connection.run_tapir("GetAttributesByType", {{"attributeType", type}});
}

// The whole layer, every field sent: CreateLayers resets what it is not given.
void write_layers(ArchicadConnection& connection, const std::vector<LayerState>& states) {
  // Returning before the guard means that an undo with nothing in it succeeds whatever database is
  // current.
  if (states.empty()) return;
  floor_plan_guard(connection, "set the project's layers");
  Json data = Json::array();
  for (const auto& s : states) {
    data.push_back({{"name", s.name()},
                    {"isHidden", s.hidden()},
                    {"isLocked", s.locked()},
                    {"isWireframe", s.wireframe()},
                    {"intersectionGroupNr", s.intersection_group()}});
  }
  // The rows carry a name and no identifier, so the name is what tells Archicad which layer to
  // overwrite. It has to be the name as read, not the tidied one.
  const Json answer = connection.run_tapir("CreateLayers", {{"layerDataArray", data}, {"overwriteExisting", true}});
  // An answer without an id list is not taken as a refusal here; export_state finds out what took
  // by reading the layers back.
  if (!answer.is_object() || !answer.contains("attributeIds") || !answer["attributeIds"].is_array()) return;
  const Json& ids = answer["attributeIds"];
  // Answer rows are matched to the states by position, within the shorter of the two lists. The
  // first error ends the loop, though other rows of the same request may have been applied, so
  // callers undo the whole list and not just the refused layer.
  for (std::size_t i = 0; i < ids.size() && i < states.size(); ++i) {
    if (ids[i].is_object() && ids[i].contains("error")) {
      const Json& error = ids[i]["error"];
      const std::string message = error.is_object() && error.contains("message") && error["message"].is_string()
                                      ? error["message"].get<std::string>()
                                      : "no message";
      throw ArchicadError("CreateLayers refused layer " + core::quoted(states[i].name()) + ": " + message + " (code " +
                          (error.is_object() && error.contains("code") ? answer_text(error["code"]) : "none") + ").");
    }
  }
}

// Shown or hidden as the map says, unlocked, wireframe off, group 1: the state an
// export or a borrow needs of a layer.
LayerState opened(const LayerState& layer, bool hidden) {
  // Wireframe off and group 1 come from the constructor's defaults. As write_layers sends both
  // fields, the layer's former values survive only in the copy the caller keeps for the undo.
  return LayerState(layer.identifier(), layer.name(), hidden, false, layer.index());
}

// Eight names give the first six followed by "and 2 more"; six or fewer are listed in full with no
// ending.
std::string first_six(const std::vector<std::string>& names) {
  const std::size_t shown = std::min<std::size_t>(names.size(), 6);
  std::string text = core::join(
      std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(shown)), ", ");
  if (names.size() > 6) text += " and " + std::to_string(names.size() - 6) + " more";
  return text;
}

// None means that the map does not mention the layer, which differs from false, meaning shown.
// export_state relies on this to leave such a layer's visibility as it is.
std::optional<bool> lookup(const VisibilityMap& map, const std::string& id) {
  for (const auto& [key, hidden] : map)
    if (key == id) return hidden;
  return std::nullopt;
}

// Overwriting in place keeps the map's order and avoids a second entry for the same layer. An
// identifier the map lacks goes at the end, as when a stored combination does not list a layer.
void assign(VisibilityMap& map, const std::string& id, bool hidden) {
  for (auto& [key, value] : map) {
    if (key == id) {
      value = hidden;
      return;
    }
  }
  map.emplace_back(id, hidden);
}

// The base is taken by value, so the edits stay out of the caller's copy. If the base hides a
// layer, naming it in `show` turns its entry to false, and naming it in `hide` as well turns it
// back to true. Layers named in neither list keep the base's entry, and a name that fits no layer
// has no effect.
VisibilityMap composed(VisibilityMap base, const std::vector<LayerState>& layers, const std::vector<std::string>& show,
                       const std::vector<std::string>& hide) {
  const std::set<std::string> to_show = tidied_set(show), to_hide = tidied_set(hide);
  for (const auto& layer : layers) {
    const std::string name = tidied(layer.name());
    if (to_show.count(name)) assign(base, layer.identifier(), false);
    if (to_hide.count(name)) assign(base, layer.identifier(), true);  // hide wins
  }
  return base;
}

// How many of the layers read back differ from their state before; none when
// they cannot be read.
std::optional<int> still_changed(ArchicadConnection& connection, const std::vector<LayerState>& before) {
  try {
    const std::vector<LayerState> now = read_layers(connection);
    int changed = 0;
    for (const auto& was : before) {
      const auto found = std::find_if(now.begin(), now.end(),
                                      [&](const LayerState& layer) { return layer.identifier() == was.identifier(); });
      // A layer that is gone counts as changed, and testing for that first keeps the iterator from
      // being read past the end. Wireframe and intersection group are not compared.
      changed += found == now.end() || found->hidden() != was.hidden() || found->locked() != was.locked();
    }
    return changed;
  } catch (const ArchicadError&) {
    // A failed read is reported as unknown rather than as 0, which restore() would take for
    // nothing left to undo.
    return std::nullopt;
  }
}

// Puts the layers back; a failure is the one message that says what is left,
// counted from what Archicad reads back, not from what the export asked.
void restore(ArchicadConnection& connection, const std::vector<LayerState>& before, int total) {
  // Declared first so that it lives through both the write and the read back that follows a failed
  // write.
  const StopShield shield;
  std::string failure;
  try {
    write_layers(connection, before);
    return;
  } catch (const ArchicadError& error) {
    failure = error.what();
  }
  const std::optional<int> left = still_changed(connection, before);
  // An empty optional does not equal 0, so a state that could not be read goes on to the message.
  // With 3 left of 40 the text says "3 of 40"; without a count it gives the size of the undo list
  // as the upper bound.
  if (left == 0) return;  // the write failed, but nothing it was to undo had taken
  const std::string what = left ? std::to_string(*left) + " of " + std::to_string(total) +
                                      " layers are still as the export needed them rather than as they were."
                                : "The layers could not be read back either, so up to " +
                                      std::to_string(before.size()) + " of " + std::to_string(total) +
                                      " layers may still be as the export needed them rather than as they were.";
  throw ArchicadError("The layers were not put back: " + failure + " " + what +
                      " Reselect the project's own layer combination in Archicad before drawing from it -- nothing "
                      "has been deleted, but what is shown is the study's answer and not the office's.");
}

// Runs the body, then the restore whatever happened; a failed restore outranks
// the body's own failure, since it leaves the project changed.
template <class Body, class Restore>
void then_restore(Body&& body, Restore&& put_back) {
  try {
    body();
  } catch (...) {
    // The failure is held before put_back runs. If put_back throws, its exception leaves from here
    // and the held one is dropped, which is how a failed restore comes to outrank the body's own.
    const std::exception_ptr failure = std::current_exception();
    put_back();
    std::rethrow_exception(failure);
  }
  // This call stands outside the try block, so a restore that throws after a good body is not
  // caught above and run a second time.
  put_back();
}

// A layer write that answers success is believed only once the layers read back
// as written: otherwise the export would quietly take the office's screen.
void refuse_unapplied(const std::vector<LayerState>& now, const std::vector<LayerState>& applied) {
  // Names are gathered for the whole list before throwing, so the message covers all the layers
  // that did not take. A layer missing from the read back counts as one of them. export_state
  // calls this inside its try block, so the throw also leads to the undo.
  std::vector<std::string> untaken;
  for (const auto& wanted : applied) {
    const auto found = std::find_if(now.begin(), now.end(),
                                    [&](const LayerState& layer) { return layer.identifier() == wanted.identifier(); });
    if (found == now.end() || found->hidden() != wanted.hidden() || found->locked() != wanted.locked())
      untaken.push_back(wanted.name());
  }
  if (untaken.empty()) return;
  throw ArchicadError("The export's layer state did not take: Archicad answered success, but " +
                      core::quoted_list(untaken) +
                      " read back unchanged. Nothing was exported or written; show and unlock them in Archicad's "
                      "Layer Settings, or run again.");
}

}  // namespace

std::string LayerPlan::describe() const {
  // Tested before the count, because a plan for layers as shown also has 0 changes and would
  // otherwise claim that they already match a combination.
  if (combination_ == AS_SHOWN_COMBINATION) {
    return "  layers as shown in Archicad, untouched: the export takes whatever the screen shows";
  }
  if (changed_ == 0) {
    return "  layers already as " + core::quoted(combination_) +
           " wants them; the export does not depend on what was on screen";
  }
  // A layer that was both hidden and locked counts once in the number but is named under "switched
  // on" and "unlocked" alike, so the lists can add up to more than the count.
  std::string text = "  set " + std::to_string(changed_) + " of " + std::to_string(total_) + " layers to " +
                     core::quoted(combination_) + " for the export, and put every one of them back afterwards";
  const std::pair<const char*, const std::vector<std::string>*> lists[] = {
      {"switched on", &shown_}, {"unlocked", &unlocked_}, {"switched off", &hidden_}};
  for (const auto& [label, names] : lists) {
    if (!names->empty()) text += "\n    " + std::string(label) + ": " + first_six(*names);
  }
  return text;
}

std::string export_combination() { return cli::named(std::string(cli::GROUP_WORD) + " Export"); }

// Takes two requests: the first lists identifiers, names and indices, the second gives the state
// of those identifiers, and the two are joined by position.
std::vector<LayerState> read_layers(ArchicadConnection& connection) {
  floor_plan_guard(connection, "read the project's layers");
  const Json listed = attributes_of(connection, "Layer");
  // Taken as a project without layers, such an answer would leave export_state nothing to change,
  // and the export would run on whatever the screen shows.
  if (!listed.is_object() || !listed.contains("attributes") || !listed["attributes"].is_array()) {
    throw ArchicadError("GetAttributesByType returned no layer list: " + answer_text(listed));
  }
  struct Listed {
    std::string guid, name;
    int index;
  };
  std::vector<Listed> layers;
  Json ids = Json::array();
  for (const Json& entry : listed["attributes"]) {
    const std::string guid = guid_of(entry, "attributeId");
    // An entry without a guid cannot be asked about. Skipping it before either push keeps `layers`
    // and `ids` parallel.
    if (guid.empty()) continue;
    const std::string name = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                                 : "";
    // -1 marks a layer listed without an index. borrowed() drops negative indices, so such a layer
    // can be reached there by identifier only.
    const int index = entry.contains("index") && entry["index"].is_number_integer() ? entry["index"].get<int>() : -1;
    layers.push_back({guid, name, index});
    ids.push_back({{"attributeId", {{"guid", guid}}}});
  }
  if (layers.empty()) return {};
  const Json answer = connection.run_tapir("GetLayers", {{"attributeIds", ids}});
  const bool listy = answer.is_object() && answer.contains("layers") && answer["layers"].is_array();
  const std::size_t rows = listy ? answer["layers"].size() : 0;
  // With 11 rows for 12 layers there is no telling which one is absent, and pairing by position
  // could give a layer its neighbour's state.
  if (rows != layers.size()) {
    throw ArchicadError("GetLayers answered for " + std::to_string(rows) + " of " + std::to_string(layers.size()) +
                        " layers; the lists must be parallel.");
  }
  // An error row says nothing of the layer: taken as shown, a hidden neighbour
  // would silently leave the export.
  std::vector<std::string> unread;
  std::string reason;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const Json& outer = answer["layers"][i];
    if (!outer.is_object() || !outer.contains("error")) continue;
    unread.push_back(layers[i].name);
    const Json& error = outer["error"];
    // The first error's text speaks for the rest, while the names of the unread layers are
    // collected in full.
    if (reason.empty())
      reason = error.is_object() && error.contains("message") && error["message"].is_string()
                   ? error["message"].get<std::string>()
                   : answer_text(error);
  }
  if (!unread.empty()) {
    throw ArchicadError("GetLayers answered an error instead of the state of " + core::quoted_list(unread) + " (" +
                        reason +
                        "), so what they show is unknown. Nothing was exported or written; check the "
                        "layers in Archicad's Layer Settings and run again.");
  }
  std::vector<LayerState> out;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const Json& outer = answer["layers"][i];
    // The fields are accepted either under layerAttribute or directly in the row.
    const Json row = outer.is_object() && outer.contains("layerAttribute") && outer["layerAttribute"].is_object()
                         ? outer["layerAttribute"]
                         : (outer.is_object() ? outer : Json::object());
    // The name in the state row is preferred, and the one from the list fills in when the row has
    // none.
    const std::string name = row.contains("name") && row["name"].is_string() ? row["name"].get<std::string>()
                                                                             : layers[i].name;
    const int group = row.contains("intersectionGroupNr") && row["intersectionGroupNr"].is_number_integer()
                          ? row["intersectionGroupNr"].get<int>()
                          : 1;
    out.emplace_back(layers[i].guid, name, flag(row, "isHidden"), flag(row, "isLocked"), layers[i].index,
                     flag(row, "isWireframe"), group);
  }
  return out;
}

// None covers both a combination that is not there and an answer of an unexpected shape. An
// ArchicadError from either request is not caught and reaches the caller.
std::optional<VisibilityMap> combination_states(ArchicadConnection& connection, const std::string& name) {
  const Json listed = attributes_of(connection, "LayerCombination");
  if (!listed.is_object() || !listed.contains("attributes") || !listed["attributes"].is_array()) return std::nullopt;
  const Json* match = nullptr;
  for (const Json& entry : listed["attributes"]) {
    if (entry.is_object() && entry.contains("name") && entry["name"].is_string() &&
        tidied(entry["name"].get<std::string>()) == tidied(name)) {
      // The pointer refers into `listed`, which therefore has to stay alive until the second
      // request is built. With two names that tidy alike, the first one listed is used.
      match = &entry;
      break;
    }
  }
  if (match == nullptr || !match->contains("attributeId")) return std::nullopt;
  const Json answer = connection.run_tapir("GetLayerCombinations",
                                           {{"attributes", Json::array({{{"attributeId", (*match)["attributeId"]}}})}});
  if (!answer.is_object() || !answer.contains("layerCombinations") || !answer["layerCombinations"].is_array() ||
      answer["layerCombinations"].empty()) {
    return std::nullopt;
  }
  const Json& first = answer["layerCombinations"][0];
  if (!first.is_object() || !first.contains("layerCombination") || !first["layerCombination"].is_object() ||
      !first["layerCombination"].contains("layers") || !first["layerCombination"]["layers"].is_array()) {
    return std::nullopt;
  }
  VisibilityMap map;
  for (const Json& entry : first["layerCombination"]["layers"]) {
    const std::string guid = guid_of(entry, "attributeId");
    // Visibility alone is kept. A lock stored in the combination is dropped, in line with
    // export_state, which unlocks the layers it holds.
    if (!guid.empty()) map.emplace_back(guid, flag(entry, "isHidden"));
  }
  return map;
}

namespace {

// Creates the combination, or with `overwrite` rewrites the one of that name
// whole; false when Archicad refuses it, whole or the one item.
bool write_combination(ArchicadConnection& connection, const std::string& name, const VisibilityMap& states,
                       bool overwrite) {
  // The rows fix the same lock, wireframe and group values that opened() gives a layer, so a
  // stored combination and the layers set for an export agree on them.
  Json layers = Json::array();
  for (const auto& [id, hidden] : states) {
    layers.push_back({{"attributeId", {{"guid", id}}},
                      {"isHidden", hidden},
                      {"isLocked", false},
                      {"isWireframe", false},
                      {"intersectionGroupNr", 1}});
  }
  try {
    // The check sits inside the try block, so an error reported for the item gives false in the
    // same way as a refused request.
    check_results(
        connection.run_tapir("CreateLayerCombinations",
                             {{"layerCombinationDataArray", Json::array({{{"name", name}, {"layers", layers}}})},
                              {"overwriteExisting", overwrite}}),
        "CreateLayerCombinations");
  } catch (const ArchicadError&) {
    return false;
  }
  return true;
}

}  // namespace

bool ensure_combination(ArchicadConnection& connection, const std::string& name, const VisibilityMap& states) {
  const Json listed = attributes_of(connection, "LayerCombination");
  if (listed.is_object() && listed.contains("attributes") && listed["attributes"].is_array()) {
    for (const Json& entry : listed["attributes"]) {
      // An existing combination is never updated.
      if (entry.is_object() && entry.contains("name") && entry["name"].is_string() &&
          tidied(entry["name"].get<std::string>()) == tidied(name)) {
        // False says that nothing was made, not that the combination is absent.
        return false;
      }
    }
  }
  // With overwriting off, the request itself also asks for no replacement, which matters when the
  // list above could not be read.
  return write_combination(connection, name, states, false);
}

bool rewrite_combination(ArchicadConnection& connection, const std::string& name, const VisibilityMap& states) {
  if (!write_combination(connection, name, states, true)) return false;
  // An accepted write is not proof enough, so the combination is fetched again by name and
  // compared.
  const std::optional<VisibilityMap> stored = combination_states(connection, name);
  if (!stored) return false;
  // Maps make the comparison independent of the order in which Archicad returns the layers. The
  // loop goes over what was asked for, so stored layers beyond those do not make the result false.
  const std::map<std::string, bool> wanted(states.begin(), states.end()), got(stored->begin(), stored->end());
  for (const auto& [id, hidden] : wanted) {
    const auto it = got.find(id);
    if (it == got.end() || it->second != hidden) return false;
  }
  return true;
}

void export_state(ArchicadConnection& connection, const ExportLayers& wanted,
                  const std::function<void(const LayerPlan&)>& body) {
  // The snapshot comes before any change, as the undo list is copied from it. The as-shown path
  // needs it too, for the total.
  const std::vector<LayerState> before = read_layers(connection);
  const int total = static_cast<int>(before.size());
  const std::string record = wanted.record_as.value_or(export_combination());
  // This returns before any write, so the combination and the three name lists have no effect when
  // the layers are taken as shown.
  if (wanted.as_shown) {
    body(LayerPlan(AS_SHOWN_COMBINATION, {}, {}, {}, total, 0));
    return;
  }
  if (wanted.combination && !wanted.only.empty()) {
    throw ArchicadError(
        "Both a layer combination and an explicit layer list were given, and they mean opposite things. Use one or "
        "the other.");
  }
  // There are three starting points: everything hidden for an explicit list, the stored map for a
  // named combination, and everything shown otherwise. The show and hide names are then laid over
  // it.
  VisibilityMap base;
  std::string source = record;
  if (!wanted.only.empty()) {
    std::set<std::string> present;
    for (const auto& layer : before) present.insert(tidied(layer.name()));
    std::vector<std::string> unmatched;
    for (const auto& name : wanted.only)
      if (!present.count(tidied(name))) unmatched.push_back(name);
    // The export stops only if no name fits. With three names given and two unknown, it goes on
    // with the one that was found.
    if (unmatched.size() == wanted.only.size()) {
      std::sort(unmatched.begin(), unmatched.end());
      throw ArchicadError(
          "None of " + core::quoted_list(unmatched) +
          " is a layer in this project, so the export would be empty. Run 'orvant archicad-info' to see "
          "the layer names.");
    }
    for (const auto& layer : before) base.emplace_back(layer.identifier(), true);
    source = "only the layers the study names";
  } else if (wanted.combination) {
    auto states = combination_states(connection, *wanted.combination);
    if (!states) {
      throw ArchicadError("The project has no layer combination called " + core::quoted(*wanted.combination) +
                          ". Leave --layer-combination off to use the tool's own, which is every layer on except those "
                          "named with --hide-layer.");
    }
    // A stored combination need not mention each layer of the project; the gaps are filled further
    // down from the layer's present state.
    base = std::move(*states);
    source = *wanted.combination + " + what the study needs";
  } else {
    for (const auto& layer : before) base.emplace_back(layer.identifier(), false);
  }
  // The required layers join the explicit list, so they are shown even when the chosen combination
  // hides them, unless they are also named to be hidden.
  std::vector<std::string> show = wanted.only;
  show.insert(show.end(), wanted.require.begin(), wanted.require.end());
  const VisibilityMap map = composed(base, before, show, wanted.hide);
  // The result is ignored because the combination is a record: the layers are set directly below,
  // so the export does not depend on its being made. A combination the caller named is left as it
  // is.
  if (!wanted.combination) ensure_combination(connection, record, map);

  std::vector<LayerState> applied, previous;
  std::vector<std::string> shown, unlocked, hidden;
  for (const auto& layer : before) {
    const bool now_hidden = lookup(map, layer.identifier()).value_or(layer.hidden());
    // A layer is skipped when its visibility is already right and it is not locked. One that is
    // hidden, locked and due to stay hidden is still written, and appears under `unlocked` alone.
    if (now_hidden == layer.hidden() && !layer.locked()) continue;
    applied.push_back(opened(layer, now_hidden));
    // Pushed together with the applied state, so that the undo covers exactly the layers the
    // export touches.
    previous.push_back(layer);
    if (layer.hidden() && !now_hidden) shown.push_back(layer.name());
    if (layer.locked()) unlocked.push_back(layer.name());
    if (!layer.hidden() && now_hidden) hidden.push_back(layer.name());
  }
  const int changed = static_cast<int>(applied.size());
  const LayerPlan plan(source, shown, unlocked, hidden, total, changed);
  try {
    write_layers(connection, applied);
    if (!applied.empty()) refuse_unapplied(read_layers(connection), applied);
  } catch (...) {
    // A half-applied state is never left behind.
    const std::exception_ptr failure = std::current_exception();
    // The undo list goes back even if the write failed part way. Should the restore throw, its
    // message replaces the failure held here.
    restore(connection, previous, total);
    std::rethrow_exception(failure);
  }
  // The body runs outside the try block above, so its failure leads to one restore and not two.
  then_restore([&] { body(plan); }, [&] { restore(connection, previous, total); });
}

void borrowed(ArchicadConnection& connection, const std::vector<int>& indices,
              const std::vector<std::string>& identifiers,
              const std::function<void(const std::vector<std::string>&)>& body) {
  std::set<int> by_index;
  // Negative indices are dropped because -1 is what a layer without an index carries: letting it
  // through would match all such layers.
  for (const int i : indices)
    if (i >= 0) by_index.insert(i);
  const std::set<std::string> by_id(identifiers.begin(), identifiers.end());
  // With nothing to look for, the body runs without a read, and so without the floor plan guard.
  if (by_index.empty() && by_id.empty()) {
    body({});
    return;
  }
  std::vector<LayerState> previous, opened_up;
  std::vector<std::string> names;
  for (const auto& layer : read_layers(connection)) {
    // A layer may match by index or by identifier. One that is already shown and unlocked is left
    // alone and is not among the names the body gets.
    if (!(by_index.count(layer.index()) || by_id.count(layer.identifier())) || !layer.invisible()) continue;
    previous.push_back(layer);
    opened_up.push_back(opened(layer, false));
    names.push_back(layer.name());
  }
  // Sorting breaks the pairing between `names` and the two state lists, which is fine as nothing
  // below matches them by position.
  std::sort(names.begin(), names.end());
  // A failed opening is put back too, so none is left half switched on.
  then_restore(
      [&] {
        write_layers(connection, opened_up);
        body(names);
      },
      [&] {
        const StopShield shield;
        write_layers(connection, previous);
      });
}

}  // namespace quembra::archicad
