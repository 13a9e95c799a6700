/*
 * Turns JSON drawing requests into elements along two routes, the Quembra add-on and Tapir, and
 * reads the answers item by item. Requests are reshaped for the route taken, and what comes back
 * is a list of elementId references that later steps work on. Outlined fills go through Tapir and
 * bare fills through the add-on alone, while texts try the add-on first and fall back to Tapir.
 * Texts from the fallback carry no chosen layer, so placing them on one takes a second pass that
 * rewrites layerIndex and counts what reads back.
 */
#include "studies/drawing/element_creation.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/unmarked_elements.hpp"
#include "archicad/layers.hpp"
#include "core/contours.hpp"
#include "core/edges.hpp"

namespace quembra::studies {

namespace {

// A holder that is no object, an absent key or a value that is no number all read as zero instead
// of throwing.
double number_in(const archicad::Json& holder, const char* key) {
  return holder.is_object() && holder.contains(key) && holder[key].is_number() ? holder[key].get<double>() : 0.0;
}

// The result is a reference taken from the answer's list, so callers keep the answer in a named
// variable while they walk it.
const archicad::Json& elements_of(const archicad::Json& answer, const std::string& command) {
  const archicad::Json* elements = archicad::list_in(answer, "elements");
  if (!elements) throw archicad::ArchicadError(command + " returned no element list: " + archicad::answer_text(answer));
  return *elements;
}

// The last slice is simply shorter: 1200 requests give 500, 500 and 200 for from = 0, 500 and
// 1000. A start past the end gives an empty array.
archicad::Json batch_of(const archicad::Json& requests, std::size_t from) {
  archicad::Json batch = archicad::Json::array();
  for (std::size_t i = from; i < std::min(requests.size(), from + CREATE_BATCH); ++i) batch.push_back(requests[i]);
  return batch;
}

// With no current database known this answers false, so tapir_texts then passes heights on
// unconverted.
bool on_layout(const archicad::ArchicadConnection& connection) {
  const auto& db = connection.database();
  return db && (db->window_type() == "Layout" || db->window_type() == "MasterLayout");
}

// Builds a fresh object instead of editing a copy, so only the members named here travel; the z of
// a coordinate, for one, stays behind. Whatever unit came in, a numeric height leaves in
// millimetres.
archicad::Json addon_text(const archicad::Json& text, std::optional<int> layer_index, PaperUnit unit) {
  const archicad::Json coordinate = text.value("coordinate", archicad::Json::object());
  archicad::Json out = {{"coordinate", {{"x", number_in(coordinate, "x")}, {"y", number_in(coordinate, "y")}}},
                        {"text", text.value("text", "")}};
  // These keep their names in the add-on's shape. One that is absent stays absent and is not sent
  // as null.
  for (const char* key : {"height", "justification", "angle", "anchor", "elementId"})
    if (text.contains(key)) out[key] = text[key];
  // A height of 0.0025 m of paper becomes 2.5 mm. A height that is not a number is passed on as it
  // came.
  if (unit == PaperUnit::metres && out.contains("height") && out["height"].is_number())
    out["height"] = out["height"].get<double>() * 1000.0;
  // The cast cuts towards zero, so 2.7 goes out as 2, and a member that is present but not a
  // number goes out as 0.
  if (text.contains("floorIndex")) out["floorIndex"] = static_cast<long long>(number_in(text, "floorIndex"));
  if (text.contains("pen")) out["penIndex"] = static_cast<long long>(number_in(text, "pen"));
  // The layer comes from the argument alone; a layerIndex inside the text request is not carried
  // over.
  if (layer_index) out["layerIndex"] = *layer_index;
  return out;
}

// Tapir's schema takes neither anchor nor elementId; on a layout it reads
// heights in metres of paper.
archicad::Json tapir_text(const archicad::Json& text, bool layout, PaperUnit unit) {
  archicad::Json out = text;
  out.erase("anchor");
  out.erase("elementId");
  // Only millimetres on a layout need converting, 2.5 becoming 0.0025. Heights given in metres
  // already suit a layout, and off a layout the number goes out as given.
  if (layout && unit == PaperUnit::millimetres && out.contains("height") && out["height"].is_number())
    out["height"] = out["height"].get<double>() / 1000.0;
  return out;
}

// The wording of the message is the only sign used to tell a command the add-on lacks from one
// that ran and failed. The text fallback and the install hint in create_fills both hang on it, so
// a changed wording would turn them into plain rethrown errors.
bool not_registered(const archicad::ArchicadError& error) {
  return std::string_view(error.what()).find("not have the registered") != std::string_view::npos;
}

// Wraps the hatch's flat list of points as the single contour of the add-on's shape, which is a
// list of contours.
archicad::Json addon_fill(const archicad::Json& hatch) {
  archicad::Json fill = {
      {"contours", archicad::Json::array({{{"points", hatch.value("coordinates", archicad::Json::array())}}})},
      {"contourPen", 0}};
  // Left is the name in the hatch request, right the add-on's name for the same value. fillIndex
  // stays here, although tapir_hatches drops it on the other route.
  const std::pair<const char*, const char*> renamed[] = {
      {"layerIndex", "layerIndex"}, {"floorInd", "floorIndex"},
      {"fillPenIndex", "fillPen"},  {"fillBackgroundPenIndex", "backgroundPen"},
      {"fillIndex", "fillIndex"},   {"showArea", "showArea"}};
  for (const auto& [from, to] : renamed)
    if (hatch.contains(from)) fill[to] = hatch[from];
  return fill;
}

// Error rows and rows without a usable index give none, so the read-back in move_to_layer does not
// count them as moved.
std::optional<int> layer_of_row(const archicad::Json& row) {
  if (!row.is_object() || archicad::holds_error(row) || !row.contains("layerIndex") || !row["layerIndex"].is_number())
    return std::nullopt;
  const double value = row["layerIndex"].get<double>();
  // Tested before the cast, which would otherwise turn 3.5 into layer 3.
  if (value != std::floor(value)) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

// Entries that are not objects pass through untouched, so positions still match the requests and
// an answer's index can be traced back to its hatch.
archicad::Json tapir_hatches(const archicad::Json& hatches) {
  archicad::Json out = hatches;
  for (archicad::Json& hatch : out)
    if (hatch.is_object()) hatch.erase("fillIndex");
  return out;
}

archicad::Json text_request(double x, double y, const std::string& words, double height,
                            const std::string& justification, std::optional<long long> floor_index) {
  archicad::Json text = {{"coordinate", {{"x", x}, {"y", y}, {"z", 0.0}}},
                         {"text", words},
                         {"height", height},
                         {"justification", justification}};
  // Without a floor the member stays absent altogether, and placed_apart then keeps the row in the
  // group that has no storey.
  if (floor_index) text["floorIndex"] = *floor_index;
  return text;
}

// Serves error messages only: create_elements appends the result to the line of a refused request.
// A point that lacks a number is measured with zero in its place.
std::optional<std::string> refused_shape(const archicad::Json& request) {
  const archicad::Json* coordinates = archicad::list_in(request, "coordinates");
  if (!coordinates) return std::nullopt;
  core::Ring ring;
  for (const archicad::Json& p : *coordinates) ring.push_back({number_in(p, "x"), number_in(p, "y")});
  // The early return also protects the code below, which reads ring[0] and would have nothing to
  // read in an empty ring.
  if (ring.size() < 3) return fmt::format("{} vertices", ring.size());
  // Starting from the infinities lets the first vertex set all four bounds without a special case.
  double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
  double edge = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto& [x, y] = ring[i];
    lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
    // The modulo closes the ring: with four vertices, i = 3 is measured against vertex 0. A ring
    // that repeats its first vertex at the end therefore shows a shortest edge of 0.
    const auto& next = ring[(i + 1) % ring.size()];
    edge = std::min(edge, std::hypot(next[0] - x, next[1] - y));
  }
  // The area's sign follows the direction the ring runs in, so only its size is reported.
  return fmt::format(
      "{} vertices, {:.3f} x {:.3f} m, area {:.6g} m2, thickness {:.3g} m, shortest edge {:.3g} m, "
      "first vertex ({:.3f}, {:.3f})",
      ring.size(), hi_x - lo_x, hi_y - lo_y, std::abs(core::signed_area(ring)), core::thickness(ring), edge, ring[0][0],
      ring[0][1]);
}

archicad::Json created_elements(const archicad::Json& answer, const std::string& command) {
  const archicad::Json* elements = archicad::list_in(answer, "elements");
  if (!elements) throw archicad::ArchicadError(command + " returned no element list: " + archicad::answer_text(answer));
  // The set merges equal messages and sorts them, so 200 items refused for one reason take up one
  // line.
  std::set<std::string> messages;
  for (const archicad::Json& e : *elements)
    if (archicad::holds_error(e)) messages.insert(archicad::error_message(e, "unknown error"));
  if (!messages.empty()) {
    std::string text = command + " failed for some elements:";
    std::size_t listed = 0;
    for (const std::string& m : messages) {
      // The counter is compared before it grows, so five messages are written and the sixth ends
      // the loop.
      if (listed++ == 5) break;
      text += "\n  " + m;
    }
    throw archicad::ArchicadError(text);
  }
  archicad::Json out = archicad::Json::array();
  // Entries with neither member are left out, so the result can be shorter than the answer.
  for (const archicad::Json& e : *elements)
    if (e.is_object() && (e.contains("elementId") || e.contains("guid"))) out.push_back(e);
  return out;
}

// Everything goes out in one request, so index i in the answer is read as request i, which is how
// a refusal gets its figures. Nothing is deleted here on a throw; the text functions run this
// inside UnmarkedElements for that.
archicad::Json create_elements(archicad::ArchicadConnection& connection, const std::string& command,
                               const std::string& key, const archicad::Json& requests) {
  const archicad::Json answer = connection.run_tapir(
      command, {{key, command == "CreateHatches" ? tapir_hatches(requests) : requests}});
  const archicad::Json& elements = elements_of(answer, command);
  std::vector<std::string> lines;
  std::size_t refused = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!archicad::holds_error(elements[i])) continue;
    // Refusals after the fifth are still counted but not described: 12 refused out of 40 give a
    // headline of 12 of 40 above five lines.
    if (++refused > 5) continue;
    std::string line = fmt::format("  [{}] {}", i, archicad::error_message(elements[i], "unknown error"));
    // The bound keeps an answer with more entries than were sent from reading past the requests.
    if (i < requests.size())
      if (const auto shape = refused_shape(requests[i])) line += " -- " + *shape;
    lines.push_back(line);
  }
  if (refused) {
    std::string message = fmt::format("{} failed for {} of {} elements:", command, refused, requests.size());
    for (const std::string& line : lines) message += "\n" + line;
    throw archicad::ArchicadError(message);
  }
  archicad::Json made = archicad::Json::array();
  for (const archicad::Json& e : elements)
    if (e.is_object() && e.contains("elementId")) made.push_back(e);
  return made;
}

// Requests are sent slice by slice and the references gathered across them. Since a refusal throws
// out of the loop, the slices after it are not sent.
archicad::Json create_batched(archicad::ArchicadConnection& connection, const std::string& command,
                              const std::string& key, const archicad::Json& requests) {
  archicad::Json made = archicad::Json::array();
  for (std::size_t from = 0; from < requests.size(); from += CREATE_BATCH) {
    const archicad::Json batch = batch_of(requests, from);
    const archicad::Json answer = connection.run_tapir(
        command, {{key, command == "CreateHatches" ? tapir_hatches(batch) : batch}});
    for (const archicad::Json& e : elements_of(answer, command)) {
      if (archicad::holds_error(e))
        throw archicad::ArchicadError(fmt::format("{} failed for one item: {} (code {})", command,
                                                  archicad::error_message(e, "no message"), archicad::error_code(e)));
      if (e.is_object() && e.contains("elementId")) made.push_back(e);
    }
  }
  return made;
}

archicad::Json create_fills(archicad::ArchicadConnection& connection, const archicad::Json& hatches, bool outline,
                            bool zone_plans) {
  // Returning before any call means that a drawing without fills does not need the add-on to have
  // CreateFills.
  if (hatches.empty()) return archicad::Json::array();
  if (outline) return create_batched(connection, "CreateHatches", "hatchesData", hatches);
  archicad::Json made = archicad::Json::array();
  for (std::size_t from = 0; from < hatches.size(); from += CREATE_BATCH) {
    archicad::Json fills = archicad::Json::array();
    for (const archicad::Json& hatch : batch_of(hatches, from)) fills.push_back(addon_fill(hatch));
    archicad::Json answer;
    try {
      answer = connection.run_quembra("CreateFills", {{"fills", fills}});
    } catch (const archicad::ArchicadError& error) {
      // Other failures keep their own type and message. Only a missing command is replaced by the
      // advice below, because Tapir offers no substitute for a fill without a contour.
      if (!not_registered(error)) throw;
      throw archicad::ArchicadError(
          std::string("The installed Quembra add-on has no CreateFills, and Tapir's CreateHatches cannot "
                      "draw a fill without a contour -- it has a contour pen and no switch. Install the "
                      "current add-on build") +
          (zone_plans ? ", or run with --zone-outline." : "."));
    }
    // A bare guid is wrapped so that callers meet one shape of reference. Entries with neither
    // member are skipped, so the size of the result, not that of the request, tells how many were
    // made.
    for (const archicad::Json& e : elements_of(answer, "CreateFills")) {
      if (!e.is_object()) continue;
      if (e.contains("elementId")) made.push_back({{"elementId", e["elementId"]}});
      else if (e.contains("guid") && e["guid"].is_string())
        made.push_back({{"elementId", archicad::guid_ref(e["guid"].get<std::string>())}});
    }
  }
  return made;
}

namespace {

// Through the add-on, onto the layer when one is given; none when the add-on
// has no CreateTexts.
std::optional<archicad::Json> addon_texts(archicad::ArchicadConnection& connection, const archicad::Json& texts,
                                          std::optional<int> layer_index, PaperUnit unit) {
  // The try spans all batches. An unavailable or unregistered command ends in none, which tells
  // the caller to take Tapir; other Archicad errors leave the function.
  try {
    archicad::Json made = archicad::Json::array();
    for (std::size_t from = 0; from < texts.size(); from += CREATE_BATCH) {
      archicad::Json batch = archicad::Json::array();
      for (const archicad::Json& text : batch_of(texts, from)) batch.push_back(addon_text(text, layer_index, unit));
      const archicad::Json answer = connection.run_quembra("CreateTexts", {{"texts", batch}});
      for (const archicad::Json& e : elements_of(answer, "CreateTexts")) {
        // Either spelling of the id is accepted, guid first. An entry with neither adds nothing,
        // so fewer references than texts can come back.
        std::string guid = archicad::text_in(e, "guid");
        if (guid.empty()) guid = archicad::guid_in(e, "elementId");
        if (!guid.empty()) made.push_back({{"elementId", archicad::guid_ref(guid)}});
      }
    }
    return made;
  } catch (const archicad::TapirUnavailableError&) {
  } catch (const archicad::ArchicadError& error) {
    if (!not_registered(error)) throw;
  }
  return std::nullopt;
}

// Through Tapir, which takes no layer: they land on the Text tool's.
archicad::Json tapir_texts(archicad::ArchicadConnection& connection, const archicad::Json& texts, PaperUnit unit) {
  // Each row is converted first and the whole list sent in one call, so a refusal reported by
  // create_elements carries the index of its text.
  archicad::Json tapir = archicad::Json::array();
  const bool layout = on_layout(connection);
  for (const archicad::Json& text : texts) tapir.push_back(tapir_text(text, layout, unit));
  return create_elements(connection, "CreateTexts", "textsData", tapir);
}

}  // namespace

// The flag is true after the add-on only when a layer was given to it, and false after Tapir even
// when none was asked for. An empty list answers true, since nothing is left to move.
MadeTexts create_texts(archicad::ArchicadConnection& connection, const archicad::Json& texts,
                       std::optional<int> layer_index, PaperUnit unit) {
  if (texts.empty()) return {archicad::Json::array(), true};
  if (auto made = addon_texts(connection, texts, layer_index, unit)) return {std::move(*made), layer_index.has_value()};
  UnmarkedElements fresh(connection, "Text", "text", "texts");
  return {fresh.run([&] { return tapir_texts(connection, texts, unit); }), false};
}

int place_texts(archicad::ArchicadConnection& connection, const archicad::Json& texts, int layer_index,
                PaperUnit unit) {
  if (texts.empty()) return 0;
  // The add-on sets the layer while creating, so no move follows. The count comes from the
  // references returned, capped at the number of texts asked for.
  if (const auto made = addon_texts(connection, texts, layer_index, unit))
    return static_cast<int>(std::min(made->size(), texts.size()));
  // Until they stand on the layer nothing tells them from the office's texts.
  UnmarkedElements fresh(connection, "Text", "text", "texts");
  // Creation and move share one run, so the guard is still in force while the texts are being
  // moved.
  return fresh.run([&] { return move_to_layer(connection, tapir_texts(connection, texts, unit), layer_index); });
}

// Works in three steps: read which layers the elements are on, write the new layer with the hidden
// sources opened, then read again and count.
int move_to_layer(archicad::ArchicadConnection& connection, const archicad::Json& elements, int layer_index) {
  if (elements.empty()) return 0;
  const archicad::Json first = connection.run_tapir("GetDetailsOfElements", {{"elements", elements}});
  std::set<int> sources;
  if (const archicad::Json* rows = archicad::list_in(first, "detailsOfElements"))
    for (const archicad::Json& row : *rows)
      if (const auto layer = layer_of_row(row)) sources.insert(*layer);
  // With the target as the only layer read, there is nothing to write: sources of {7} and a target
  // of 7 return here.
  if (sources.empty() || (sources.size() == 1 && *sources.begin() == layer_index))
    return static_cast<int>(elements.size());
  // Only layers that would swallow the move are borrowed: on a sheet the
  // project's layer table cannot be written, and visible ones need no help.
  std::vector<int> closed;
  for (const int source : sources)
    if (const auto layer = layer_at(connection, source); layer && layer->invisible()) closed.push_back(source);
  int on_layer = 0;
  // Both the write and the second read happen inside the callback, while the borrowed layers are
  // still open.
  borrowed(connection, closed, {}, [&](const std::vector<std::string>&) {
    archicad::Json moves = archicad::Json::array();
    for (const archicad::Json& e : elements)
      moves.push_back(
          {{"elementId", e.value("elementId", archicad::Json::object())}, {"details", {{"layerIndex", layer_index}}}});
    // The answer to the write is not examined; the count below rests on what the elements
    // themselves report afterwards.
    connection.run_tapir("SetDetailsOfElements", {{"elementsWithDetails", moves}});
    const archicad::Json second = connection.run_tapir("GetDetailsOfElements", {{"elements", elements}});
    // An empty optional never equals an index, so a row that cannot be read adds 0 and a row on
    // the target adds 1.
    if (const archicad::Json* rows = archicad::list_in(second, "detailsOfElements"))
      for (const archicad::Json& row : *rows) on_layer += layer_of_row(row) == layer_index;
  });
  return on_layer;
}

}  // namespace quembra::studies
