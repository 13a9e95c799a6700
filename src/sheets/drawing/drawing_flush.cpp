/*
 * Turns a finished Drawing into Archicad elements by building JSON requests and sending them
 * through the connection. For a site sheet, flush first settles an index for every layer, then
 * sends pictures, fills, polylines and texts in that order, since most requests need the index of
 * their layer. Fills go to the Quembra add-on in batches and fall back to Tapir hatches if the
 * add-on lacks the command. A paper drawing takes a shorter path with lines and texts only and no
 * layers. Attributes supply pens, fills and line types, and a pen that can't be found is left out
 * of the request.
 */
#include "sheets/drawing/drawing_flush.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"
#include "io/base64.hpp"
#include "site/categories.hpp"

namespace quembra::sheets {

namespace {

// An unknown justification gives no anchor, and text_row then leaves the key out of the request.
std::optional<std::string_view> anchor_of(std::string_view justification) {
  if (justification == "Center") return "MiddleMiddle";
  if (justification == "Left") return "LeftMiddle";
  if (justification == "Right") return "RightMiddle";
  return std::nullopt;
}

archicad::Json colour_channels(std::string_view colour) {
  const auto [r, g, b] = site::rgb(colour);
  return {{"red", r}, {"green", g}, {"blue", b}};
}

archicad::Json points_of(std::span<const Point2> points) {
  archicad::Json out = archicad::Json::array();
  for (const Point2& p : points) out.push_back({{"x", p[0]}, {"y", p[1]}});
  return out;
}

// Throws rather than letting an element land on a wrong layer. The indices must come from the same
// Drawing's layers().
int index_of(const LayerIndices& indices, const std::string& layer) {
  const auto it = indices.find(layer);
  if (it == indices.end()) throw archicad::ArchicadError("No layer index was settled for the layer '" + layer + "'.");
  return it->second;
}

// Nothing is returned when the file can't be opened or reading breaks off. An empty file is not a
// failure and gives an empty string.
std::optional<std::string> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// "site.PNG" gives "png", and a path without an extension is taken as "jpeg".
std::string picture_format(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  return extension.empty() ? "jpeg" : core::ascii_lower(extension);
}

// Hatches in Tapir's shape: the outer ring only, pens for colours.
archicad::Json hatch_item(const Fill& fill, int layer_index, const studies::Attributes& attributes) {
  // Takes the first ring as the outline, so the fill must have at least one; write_fills skips
  // those without.
  archicad::Json item = {
      {"coordinates", points_of(fill.rings.front())}, {"layerIndex", layer_index}, {"showArea", false}};
  if (const auto pen = attributes.pen(fill.colour)) {
    item["fillPenIndex"] = *pen;
    item["fillBackgroundPenIndex"] = fill.wash || fill.hatch ? 0 : *pen;
  }
  if (const auto pen = attributes.pen(fill.contour.value_or(fill.colour))) item["contourPenIndex"] = *pen;
  return item;
}

// Sends fills in batches and narrows down to single fills when a batch fails, so one bad fill
// doesn't cost its neighbours. It refers to the caller's items, which must outlive it, and its two
// counts are complete once write has returned.
class FillWriter {
 public:
  FillWriter(archicad::ArchicadConnection& connection, const archicad::Json& items)
      : connection_(connection), items_(items) {}

  // False when the add-on has no CreateFills and nothing was sent.
  bool write() {
    for (std::size_t from = 0; from < items_.size(); from += SHEET_FILL_BATCH) {
      const std::size_t to = std::min(items_.size(), from + SHEET_FILL_BATCH);
      archicad::Json batch = archicad::Json::array();
      for (std::size_t i = from; i < to; ++i) batch.push_back(items_[i]);
      archicad::Json answer;
      try {
        answer = connection_.run_quembra("CreateFills", {{"fills", batch}});
      } catch (const archicad::ArchicadError& error) {
        if (lacks_command(error)) {
          // Falling back is possible only while nothing has been sent. From the second batch on,
          // fills already stand, and drawing everything again as hatches would double them, so the
          // error goes up instead.
          if (from == 0) return false;
          throw;
        }
        // After a time-out or a lost connection the batch may stand already.
        if (!refused_by_add_on(error)) throw;
        // A refusal of the whole batch doesn't say which fill caused it, so each is sent alone.
        one_by_one(from, to);
        continue;
      }
      const archicad::Json* rows = archicad::list_in(answer, "elements");
      if (!rows) {
        one_by_one(from, to);
        continue;
      }
      std::vector<std::size_t> failed;
      for (std::size_t i = 0; i < rows->size(); ++i)
        if (archicad::holds_error((*rows)[i])) failed.push_back(from + i);
      if (failed.empty()) {
        made_ += static_cast<int>(to - from);
        continue;
      }
      // That mapping holds only if there is one row per fill. With a different count, a retry
      // could duplicate a fill that was made, so it stops with the full answer in the message.
      if (rows->size() != to - from)
        throw archicad::ArchicadError(
            fmt::format("CreateFills answered {} rows for {} fills, some of them errors, so the fills "
                        "that failed cannot be told from those made: ",
                        rows->size(), to - from) +
            archicad::answer_text(answer));
      // Of 100 fills with 3 error rows, 97 are counted here; the 3 are sent once more and each
      // adds to made or refused.
      made_ += static_cast<int>(to - from - failed.size());
      for (const std::size_t i : failed) single(i);
    }
    return true;
  }

  int made() const { return made_; }
  int refused() const { return refused_; }

 private:
  void one_by_one(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) single(i);
  }

  // Ends in exactly one count, made or refused, unless the error isn't a refusal by the add-on.
  // Such an error is passed on, as the outcome of the fill is then unknown.
  void single(std::size_t i) {
    archicad::Json answer;
    try {
      answer = connection_.run_quembra("CreateFills", {{"fills", archicad::Json::array({items_[i]})}});
    } catch (const archicad::ArchicadError& error) {
      if (!refused_by_add_on(error)) throw;
      ++refused_;
      return;
    }
    try {
      studies::created_elements(answer, "CreateFills");
      ++made_;
    } catch (const archicad::ArchicadError&) {
      ++refused_;
    }
  }

  archicad::ArchicadConnection& connection_;
  const archicad::Json& items_;
  int made_ = 0;
  int refused_ = 0;
};

// Tries the add-on first, which keeps true colours and holes. If the command is missing, it builds
// the requests anew as hatches and leaves a note in the counts telling the user what was lost.
void write_fills(archicad::ArchicadConnection& connection, const Drawing& drawing, const LayerIndices& indices,
                 const studies::Attributes& attributes, FlushCounts& counts) {
  archicad::Json items = archicad::Json::array();
  for (const Fill& fill : drawing.fills())
    if (!fill.rings.empty()) items.push_back(fill_item(fill, index_of(indices, fill.layer), attributes));
  if (items.empty()) return;
  const SheetFills made = create_sheet_fills(connection, items);
  if (made.sent) {
    counts.fills = made.made;
    counts.fills_refused = made.refused;
    return;
  }
  // Without the add-on's fills: Tapir's hatches, in pens, without holes.
  archicad::Json hatches = archicad::Json::array();
  std::size_t holes = 0;
  for (const Fill& fill : drawing.fills()) {
    if (fill.rings.empty()) continue;
    hatches.push_back(hatch_item(fill, index_of(indices, fill.layer), attributes));
    // Everything after the first ring is a hole, so a fill of three rings adds 2 to the number
    // reported as left out.
    holes += fill.rings.size() - 1;
  }
  counts.fills = static_cast<int>(studies::create_batched(connection, "CreateHatches", "hatchesData", hatches).size());
  std::string note = fmt::format(
      "the installed Quembra add-on has no CreateFills, so the {} fills are Tapir hatches "
      "in the nearest pens, not their own colours",
      hatches.size());
  if (holes > 0) note += fmt::format(", and {} {} left out", holes, holes == 1 ? "hole is" : "holes are");
  counts.notes.push_back(note + ". Install the current build.");
}

int write_polylines(archicad::ArchicadConnection& connection, const archicad::Json& items) {
  int sent = 0;
  for (const archicad::Json& batch : batched(items, SHEET_POLYLINE_BATCH)) {
    studies::created_elements(connection.run_tapir("CreatePolylines", {{"polylinesData", batch}}), "CreatePolylines");
    // Counted only after created_elements has accepted the answer, so a batch that throws is never
    // included.
    sent += static_cast<int>(batch.size());
  }
  return sent;
}

}  // namespace

SheetFills create_sheet_fills(archicad::ArchicadConnection& connection, const archicad::Json& items) {
  FillWriter writer(connection, items);
  // Kept in a statement of its own: the braces below are evaluated left to right, and the counts
  // would otherwise be read before anything was sent.
  const bool sent = writer.write();
  return {writer.made(), writer.refused(), sent};
}

std::vector<archicad::Json> batched(const archicad::Json& items, std::size_t size) {
  std::vector<archicad::Json> out;
  // With a size of 0 the loop below would never advance. Otherwise five items in twos give batches
  // of 2, 2 and 1, and an empty list gives no batch and so no call.
  if (size == 0) throw std::invalid_argument("A batch holds at least one item.");
  for (std::size_t from = 0; from < items.size(); from += size) {
    archicad::Json batch = archicad::Json::array();
    for (std::size_t i = from; i < std::min(items.size(), from + size); ++i) batch.push_back(items[i]);
    out.push_back(std::move(batch));
  }
  return out;
}

archicad::Json text_row(const Text& text, const studies::Attributes& attributes, bool paper) {
  archicad::Json row = studies::text_request(text.at[0], text.at[1], text.text, text.height_mm, text.justification);
  if (const auto anchor = anchor_of(text.justification)) row["anchor"] = *anchor;
  // Angles too small to matter are left out, and on paper the angle is left out altogether.
  if (!paper && std::abs(text.angle_rad) > LEAST_TEXT_ANGLE_RAD) row["angle"] = text.angle_rad;
  if (const auto pen = attributes.pen(text.colour)) row["pen"] = *pen;
  return row;
}

archicad::Json fill_item(const Fill& fill, int layer_index, const studies::Attributes& attributes) {
  archicad::Json contours = archicad::Json::array();
  for (const PlaneRing& ring : fill.rings) contours.push_back({{"points", points_of(ring)}});
  const archicad::Json colour = colour_channels(fill.colour);
  archicad::Json item = {{"contours", contours}, {"layerIndex", layer_index},  {"determination", "drafting"},
                         {"showArea", false},    {"foregroundColour", colour}, {"backgroundColour", colour}};
  // The first match wins: hatch before wash, wash before solid. Each test also needs its fill
  // attribute to exist, so a wash without one drops through to the solid fill. Hatch and wash set
  // a background pen and must therefore remove the background colour put in above.
  if (fill.hatch && attributes.empty_fill()) {
    item["fillIndex"] = *attributes.empty_fill();
    item["backgroundPen"] = 0;
    item.erase("backgroundColour");
  } else if (fill.wash && attributes.wash_fill()) {
    item["fillIndex"] = *attributes.wash_fill();
    item["backgroundPen"] = 0;
    item.erase("backgroundColour");
  } else if (attributes.solid_fill()) {
    item["fillIndex"] = *attributes.solid_fill();
  }
  if (const auto pen = attributes.pen(fill.contour.value_or(fill.colour))) item["contourPen"] = *pen;
  if (fill.dashed && attributes.dashed()) item["lineTypeIndex"] = *attributes.dashed();
  if (fill.weight_mm) item["penWeight"] = *fill.weight_mm;
  // Cut by code points rather than bytes, so a long ID can't end in half a character.
  if (!fill.element_id.empty()) item["elementId"] = core::first_code_points(fill.element_id, studies::ELEMENT_ID_CHARS);
  return item;
}

// No layer index means a paper drawing: the request then names neither a layer nor a line type,
// even for a dashed line.
archicad::Json polyline_item(const Line& line, std::optional<int> layer_index, const studies::Attributes& attributes) {
  archicad::Json item = {{"coordinates", points_of(line.points)}};
  if (layer_index) item["layerIndex"] = *layer_index;
  if (const auto pen = attributes.pen(line.colour)) item["linePenIndex"] = *pen;
  if (layer_index && line.dashed && attributes.dashed()) item["lineTypeIndex"] = *attributes.dashed();
  if (line.weight_mm) item["penWeightMm"] = *line.weight_mm;
  return item;
}

int place_pictures(archicad::ArchicadConnection& connection, std::span<const Figure> figures,
                   const LayerIndices& indices, std::string_view pictures_as) {
  const bool as_drawing = pictures_as == "drawing";
  const std::string command = as_drawing ? "PlaceDrawings" : "PlaceFigures";
  int placed = 0;
  for (const Figure& figure : figures) {
    const auto bytes = read_bytes(figure.path);
    // A picture that can't be read is skipped without an error, so the returned count can be lower
    // than the number of figures.
    if (!bytes) continue;
    archicad::Json item = {
        {"data", io::base64_encode(*bytes)},
        {"format", picture_format(figure.path)},
        {"box",
         {{"xMin", figure.at[0]},
          {"yMin", figure.at[1]},
          {"xMax", figure.at[0] + figure.width_m},
          {"yMax", figure.at[1] + figure.height_m}}},
        {"angle", figure.angle_rad},
        {"layerIndex", index_of(indices, figure.layer)},
        {"name", figure.name.empty() ? std::filesystem::path(figure.path).filename().string() : figure.name}};
    if (!as_drawing) item["anchor"] = "LeftBottom";
    archicad::Json answer;
    try {
      answer = connection.run_quembra(command, {{as_drawing ? "drawings" : "figures", archicad::Json::array({item})}});
    } catch (const archicad::ArchicadError& error) {
      // Only a missing command is reworded into advice for the user; other errors keep their own
      // message.
      if (!lacks_command(error)) throw;
      throw archicad::ArchicadError("The installed Quembra add-on has no " + command +
                                    " command, so the aerial cannot be placed; install the current build.");
    }
    studies::created_elements(answer, command);
    ++placed;
  }
  return placed;
}

int place_drawing_texts(archicad::ArchicadConnection& connection, std::span<const Text> texts,
                        const LayerIndices& indices, const studies::Attributes& attributes) {
  // The map sorts layers by name, so this list remembers the order in which they first appeared,
  // and the texts are sent layer by layer in that order.
  std::vector<std::string> order;
  std::map<std::string, archicad::Json, std::less<>> rows;
  for (const Text& text : texts) {
    auto [it, fresh] = rows.try_emplace(text.layer, archicad::Json::array());
    if (fresh) order.push_back(text.layer);
    it->second.push_back(text_row(text, attributes));
  }
  int on_layer = 0;
  for (const std::string& layer : order)
    on_layer += studies::place_texts(connection, rows[layer], index_of(indices, layer));
  return on_layer;
}

FlushCounts flush(archicad::ArchicadConnection& connection, const Drawing& drawing,
                  const studies::Attributes& attributes) {
  FlushCounts counts;
  LayerIndices indices;
  // Has to finish before the first element is sent, as each later step looks its layers up here.
  for (const std::string& name : drawing.layers()) indices[name] = studies::ensure_layer(connection, name).index();
  counts.pictures = place_pictures(connection, drawing.figures(), indices, drawing.pictures_as());
  write_fills(connection, drawing, indices, attributes, counts);
  archicad::Json lines = archicad::Json::array();
  for (const Line& line : drawing.lines())
    lines.push_back(polyline_item(line, index_of(indices, line.layer), attributes));
  counts.polylines = write_polylines(connection, lines);
  // The number of texts in the drawing, whereas the next count is what place_texts reported, so a
  // gap between the two shows texts that didn't reach their layer.
  counts.texts = static_cast<int>(drawing.texts().size());
  counts.texts_on_layer = place_drawing_texts(connection, drawing.texts(), indices, attributes);
  return counts;
}

// Sends lines and texts only; fills and pictures in the drawing are not sent, though the strokes
// of a hatched fill are, being lines. Returns the number of polylines, then of texts.
std::pair<int, int> flush_on_paper(archicad::ArchicadConnection& connection, const Drawing& drawing,
                                   const studies::Attributes& attributes) {
  archicad::Json lines = archicad::Json::array();
  for (const Line& line : drawing.lines()) lines.push_back(polyline_item(line, std::nullopt, attributes));
  const int polylines = write_polylines(connection, lines);
  archicad::Json texts = archicad::Json::array();
  for (const Text& text : drawing.texts()) texts.push_back(text_row(text, attributes, true));
  studies::create_texts(connection, texts, std::nullopt);
  return {polylines, static_cast<int>(texts.size())};
}

}  // namespace quembra::sheets
