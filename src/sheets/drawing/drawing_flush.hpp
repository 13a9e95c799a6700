// Writing a composed Drawing into the current database: its layers, pictures,
// fills, polylines and texts, in that order, with the batches and retries each
// kind of element needs. Nothing already created on its layers is deleted on a
// failure; texts Tapir left on its Text tool's layer are.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "studies/drawing/attributes.hpp"
#include "archicad/connection.hpp"
#include "sheets/drawing/drawing.hpp"

namespace quembra::sheets {

// Add-on fills per request; a refused request is sent again one fill at a time.
inline constexpr std::size_t SHEET_FILL_BATCH = 300;
// Polylines per request.
inline constexpr std::size_t SHEET_POLYLINE_BATCH = 500;
// A text turned by less than this is sent unturned.
inline constexpr double LEAST_TEXT_ANGLE_RAD = 1e-9;

struct FlushCounts {
  int pictures = 0;
  int fills = 0;  // created
  int polylines = 0;
  int texts = 0;  // sent
  int texts_on_layer = 0;
  int fills_refused = 0;           // refused alone, and so left out
  std::vector<std::string> notes;  // what was drawn other than asked, for the run's closing lines
};

// Layer name to attribute index.
using LayerIndices = std::map<std::string, int, std::less<>>;

// The whole drawing: layers found or made shown and unlocked, pictures by the
// drawing's pictures_as, fills, polylines, texts.
FlushCounts flush(archicad::ArchicadConnection& connection, const Drawing& drawing,
                  const studies::Attributes& attributes);

// A paper drawing's rules and texts onto the current layout, on no layer of the
// tool's: no line type (dashed lines drawn solid), no angle, no fills, no pictures.
// Answers the polylines and the texts sent.
std::pair<int, int> flush_on_paper(archicad::ArchicadConnection& connection, const Drawing& drawing,
                                   const studies::Attributes& attributes);

// One picture a request, through "PlaceDrawings" for "drawing" and "PlaceFigures"
// otherwise; a file that cannot be read is skipped. Answers the pictures placed.
int place_pictures(archicad::ArchicadConnection& connection, std::span<const Figure> figures,
                   const LayerIndices& indices, std::string_view pictures_as = "figure");

// The texts grouped by layer, in the order the layers first appear; answers how
// many ended on their layer.
int place_drawing_texts(archicad::ArchicadConnection& connection, std::span<const Text> texts,
                        const LayerIndices& indices, const studies::Attributes& attributes);

// Add-on fill items, SHEET_FILL_BATCH to a request. A refused request is sent
// again a fill at a time, counting those refused alone; an answer with per-item
// errors keeps what it made and resends only the failed fills. `sent` is false
// when the add-on has no CreateFills and nothing was made.
struct SheetFills {
  int made = 0;
  int refused = 0;
  bool sent = true;
};
SheetFills create_sheet_fills(archicad::ArchicadConnection& connection, const archicad::Json& items);

// The items in consecutive runs of at most `size`, in order.
std::vector<archicad::Json> batched(const archicad::Json& items, std::size_t size);

// The row create_texts and place_texts take; `paper` leaves out the angle.
archicad::Json text_row(const Text& text, const studies::Attributes& attributes, bool paper = false);
// One add-on CreateFills item.
archicad::Json fill_item(const Fill& fill, int layer_index, const studies::Attributes& attributes);
// One Tapir CreatePolylines item; no layer and no line type on paper.
archicad::Json polyline_item(const Line& line, std::optional<int> layer_index, const studies::Attributes& attributes);

}  // namespace quembra::sheets
