/*
 * Draws a shadow series into an Archicad project as fills, hourly outlines, labels and layer
 * combinations, and puts the outcome into words. draw_shadow_series sets the order: layers are
 * ensured and cleared, the fills of every instant are gathered into one flat list, created,
 * stamped with ids and grouped, and then the layers are read back so that the combinations cover
 * those just made. Along that path a fill's colour, id and holes sit in lists parallel to its
 * record and are matched by position alone, so a step that drops a fill has to drop its id with
 * it. Fills go out through CreateFills where that command exists and no favourite is set,
 * otherwise through CreateHatches.
 */
#include "studies/shadows/shadow_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "studies/drawing/attributes.hpp"
#include "studies/drawing/drawing_layers.hpp"
#include "studies/drawing/element_creation.hpp"
#include "studies/drawing/placer.hpp"
#include "archicad/layers.hpp"
#include "archicad/room_labels.hpp"
#include "archicad/views.hpp"
#include "cli/naming.hpp"
#include "studies/shadows/shadow_legend.hpp"
#include "core/edges.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::studies {

namespace {

// Caps two lists: the refused fills spelled out in the report and the favourites named when the
// wanted one is missing.
inline constexpr std::size_t REFUSALS_LISTED = 12;

// Even-odd over every ring, so a hole in a shadow is outside it.
bool in_rings(const core::PlanPoint& p, const std::vector<core::Ring>& rings) {
  // Comparing two bools with != is an exclusive or: a point inside an outer ring and inside its
  // hole goes false, true, false.
  bool in = false;
  for (const auto& ring : rings) in = in != archicad::point_in_polygon(p, ring);
  return in;
}

// Corners keep the ring's order and the first one is not repeated at the end; without a transform
// the coordinates go out unchanged.
archicad::Json points_of(const core::Ring& ring, const std::optional<core::PlanTransform>& transform) {
  archicad::Json points = archicad::Json::array();
  for (const auto& p : ring) {
    const core::Point2 q = transform ? transform->apply(core::Point2{p[0], p[1]}) : core::Point2{p[0], p[1]};
    points.push_back({{"x", q[0]}, {"y", q[1]}});
  }
  return points;
}

// Channels counted from 0 to 255 become fractions from 0 to 1, so 51 becomes 0.2; the floating
// divisor keeps the fraction even for whole-number channels.
archicad::Json colour_json(const Rgb& rgb) {
  return {{"red", rgb[0] / 255.0}, {"green", rgb[1] / 255.0}, {"blue", rgb[2] / 255.0}};
}

// A region's outer rings, each with the holes whose first corner it holds (the
// smallest such outer): a hole drawn as a fill of its own would paint over it.
std::vector<std::pair<core::Ring, std::vector<core::Ring>>> outers_with_holes(const std::vector<core::Ring>& rings) {
  std::vector<std::pair<core::Ring, std::vector<core::Ring>>> outers;
  // The sign of the area tells the two kinds of ring apart: zero or more is an outer, below zero
  // is a hole.
  for (const auto& ring : rings)
    if (core::signed_area(ring) >= 0.0) outers.emplace_back(ring, std::vector<core::Ring>{});
  // Holes need a second pass because a hole may stand in the list before the outer that contains
  // it.
  for (const auto& ring : rings) {
    if (core::signed_area(ring) >= 0.0 || ring.empty()) continue;
    // An index one past the end means that no outer has been found yet.
    std::size_t best = outers.size();
    double best_area = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < outers.size(); ++i) {
      const double area = core::signed_area(outers[i].first);
      // With outers of 100 and 20 square metres both holding the hole's first corner, the 20 wins,
      // so a hole in an island goes to the island and not to the larger ring around it.
      if (area < best_area && archicad::point_in_polygon(ring.front(), outers[i].first)) best = i, best_area = area;
    }
    // A hole whose first corner lies in no outer is dropped, since there is nothing to cut it
    // from.
    if (best < outers.size()) outers[best].second.push_back(ring);
  }
  return outers;
}

// Builds the record in CreateHatches' terms; legend_fill later reads the same keys to translate it
// for CreateFills, so a key renamed here has to be renamed there too.
archicad::Json hatch_record(const archicad::Json& coordinates, int layer_index, const BandStyle& style,
                            const std::optional<std::string>& favourite, std::optional<int> storey) {
  archicad::Json hatch = {{"coordinates", coordinates},
                          {"layerIndex", layer_index},
                          {"fillPenIndex", style.fill_pen()},
                          {"showArea", false}};
  // With a favourite the contour and background pens are left out, so they do not compete with the
  // favourite's own settings; the fill pen is sent either way.
  if (favourite) {
    hatch["favoriteName"] = *favourite;
  } else {
    hatch["contourPenIndex"] = style.outline_pen();
    hatch["fillBackgroundPenIndex"] = style.background_pen();
  }
  if (storey) hatch["floorInd"] = *storey;
  return hatch;
}

// Translates a hatch record into a CreateFills record. The hatch must hold layerIndex and
// fillPenIndex, which are read without a check, while the other keys have fallbacks.
archicad::Json legend_fill(const archicad::Json& hatch, const std::optional<Rgb>& colour,
                           const std::optional<FillAttribute>& solid, const archicad::Json& holes) {
  // The outline has to be the first contour; the holes follow it in the same list.
  archicad::Json contours = archicad::Json::array({{{"points", hatch.value("coordinates", archicad::Json::array())}}});
  // The caller passes a null value where it has no holes for a fill, hence the array test.
  if (holes.is_array())
    for (const archicad::Json& hole : holes) contours.push_back({{"points", hole}});
  archicad::Json fill = {{"contours", contours},
                         {"layerIndex", hatch["layerIndex"]},
                         {"fillPen", hatch["fillPenIndex"]},
                         {"showArea", false}};
  if (hatch.contains("floorInd")) fill["floorIndex"] = hatch["floorInd"];
  // Foreground and background get the same colour, so the fill shows one even tone whatever
  // pattern it ends up with.
  if (colour) {
    fill["contourPen"] = 0;
    fill["foregroundColour"] = colour_json(*colour);
    fill["backgroundColour"] = colour_json(*colour);
    if (solid) fill["fillIndex"] = solid->index;
  } else {
    // A fill without a colour, such as the site boundary, is drawn with pens; its contour falls
    // back to the fill pen when the hatch names none.
    fill["contourPen"] = hatch.value("contourPenIndex", hatch["fillPenIndex"]);
    fill["backgroundPen"] = hatch.value("fillBackgroundPenIndex", archicad::Json(0));
  }
  return fill;
}

// Creates fills in batches and narrows a refused batch down to the single fills that Archicad will
// not take. Answers stay aligned with the input: position i holds the element made for fill i, or
// null if it was refused.
class FillSender {
 public:
  FillSender(archicad::ArchicadConnection& connection, const archicad::Json& fills)
      : connection_(connection), fills_(fills) {
    // The nulls give every fill its slot in advance, so that send can write by index and a refused
    // fill simply keeps its null.
    result_.answers = archicad::Json::array();
    for (std::size_t i = 0; i < fills.size(); ++i) result_.answers.push_back(nullptr);
  }

  // Handles the half-open range from start to stop and calls itself on halves after a refusal.
  // With 8 fills of which number 5 is bad, 0-8 is refused, 0-4 is made, 4-8 and 4-6 are refused,
  // 4-5 is made, 5-6 is recorded as refused and 6-8 is made.
  void send(std::size_t start, std::size_t stop) {
    archicad::Json batch = archicad::Json::array();
    for (std::size_t i = start; i < stop; ++i) batch.push_back(fills_[i]);
    archicad::Json answer;
    try {
      // A missing command is thrown on from here instead of being split, because create_fills
      // catches it and turns to CreateHatches.
      answer = connection_.run_quembra("CreateFills", {{"fills", batch}});
    } catch (const archicad::ArchicadError& error) {
      // Only a refusal proves nothing was made; after a time-out or a lost
      // connection Archicad may hold the batch already, and a resend doubles it.
      if (lacks_command(error) || !refused_by_add_on(error)) throw;
      // A refused batch made nothing, so its halves can go out again without doubling a fill. The
      // left half goes first, which keeps the fills in drawing order.
      if (stop - start > 1) {
        const std::size_t middle = (start + stop) / 2;
        send(start, middle);
        send(middle, stop);
        return;
      }
      // Only a fill refused on its own is counted; a refused batch that can still be split is not.
      ++refused_, ++in_a_row_;
      result_.refused.push_back(start);
      // Gives up when enough single fills were refused before any was made, or when too many in a
      // row were. The throw leaves a catch handler, so the enclosing send calls do not catch it
      // and the whole run stops.
      if ((refused_ >= REFUSED_BEFORE_ANY && made_ == 0) || in_a_row_ >= REFUSED_IN_A_ROW)
        throw archicad::ArchicadError(std::string("Archicad refuses every fill, not one in particular: ") +
                                      error.what());
      return;
    }
    // Any batch that goes through ends the run of refusals; the total in refused_ stays.
    in_a_row_ = 0;
    const archicad::Json* elements = archicad::list_in(answer, "elements");
    if (elements == nullptr)
      throw archicad::ArchicadError("CreateFills returned no element list: " + archicad::answer_text(answer));
    // Answers come either with an elementId object or with a bare guid string; both are brought to
    // the elementId form that the later steps are given. Entries with neither are skipped and so
    // show up in the count below.
    archicad::Json made = archicad::Json::array();
    for (const archicad::Json& e : *elements) {
      if (!e.is_object()) continue;
      if (e.contains("elementId")) made.push_back({{"elementId", e["elementId"]}});
      else if (e.contains("guid") && e["guid"].is_string())
        made.push_back({{"elementId", archicad::guid_ref(e["guid"].get<std::string>())}});
    }
    // Matching is by position, so one absent entry could shift each later id onto the wrong fill.
    // If 8 were sent and 7 came back, nothing tells which is absent, and the run stops.
    if (made.size() != stop - start)
      throw archicad::ArchicadError(
          fmt::format("CreateFills made {} fills of {} and did not say which, so none can be matched "
                      "to what it was drawn for",
                      made.size(), stop - start));
    for (std::size_t i = start; i < stop; ++i) result_.answers[i] = made[i - start];
    made_ += static_cast<long long>(made.size());
  }

  // Moves the result out, so call it once, after the last send.
  LegendFills result() { return std::move(result_); }

 private:
  archicad::ArchicadConnection& connection_;
  // Only a reference is kept: the array has to outlive the sender and must not change while
  // batches are sent.
  const archicad::Json& fills_;
  LegendFills result_;
  int refused_ = 0;
  int in_a_row_ = 0;
  long long made_ = 0;
};

// A layer whose name is the shown or the shared one is visible; every other
// study layer of the tool is hidden, so no other day, hour or study shows
// through; every other layer keeps its state.
archicad::VisibilityMap visibility(const std::vector<archicad::LayerState>& layers, const std::string& shown,
                                   const std::string& shared) {
  // Both names are folded like each layer's name below, so a difference in case alone does not
  // hide the layer to be shown.
  const std::string shown_folded = ingest::case_fold(shown), shared_folded = ingest::case_fold(shared);
  archicad::VisibilityMap map;
  for (const archicad::LayerState& layer : layers) {
    const std::string name = ingest::case_fold(layer.name());
    // The flag in the map means hidden, so false shows the layer. The shown and shared names have
    // to be tested first, because they may count as study layers themselves and would then be
    // hidden by the next branch.
    if (name == shown_folded || name == shared_folded) map.emplace_back(layer.identifier(), false);
    else if (cli::study_layer(layer.name())) map.emplace_back(layer.identifier(), true);
    else map.emplace_back(layer.identifier(), layer.hidden());
  }
  return map;
}

}  // namespace

// Throws unless the project lists a Fill favourite of exactly this name, case included; an answer
// without a list proves nothing and passes.
void require_hatch_favourite(archicad::ArchicadConnection& connection, const std::string& name) {
  const archicad::Json answer = connection.run_tapir("GetFavoritesByType", {{"elementType", "Hatch"}});
  const archicad::Json* listed = archicad::list_in(answer, "favorites");
  if (listed == nullptr) return;
  std::vector<std::string> names;
  for (const archicad::Json& entry : *listed) {
    // An entry may be a plain string or an object with a name.
    const std::string n = entry.is_string() ? entry.get<std::string>() : archicad::text_in(entry, "name");
    if (n == name) return;
    names.push_back(n);
  }
  // Sorted before the cut, so the names that remain are the first in order and not an arbitrary
  // handful.
  std::sort(names.begin(), names.end());
  if (names.size() > REFUSALS_LISTED) names.resize(REFUSALS_LISTED);
  throw archicad::ArchicadError(
      "No Fill favorite named " + core::quoted(name) +
      ". Make one in Archicad from a fill with its contour switched off and the fill type you want, "
      "name it " +
      core::quoted(name) + ", and run this again. The project has: " + core::join(names, ", "));
}

// The result keeps one answer per hatch, null where the fill was refused, and lists the refused
// positions. There must be at least as many colours as hatches, since they are read unchecked; the
// list of holes may be shorter.
LegendFills create_legend_fills(archicad::ArchicadConnection& connection, const archicad::Json& hatches,
                                const std::vector<std::optional<Rgb>>& colours,
                                const std::vector<archicad::Json>& holes) {
  const std::optional<FillAttribute> solid = solid_fill(connection);
  archicad::Json fills = archicad::Json::array();
  for (std::size_t i = 0; i < hatches.size(); ++i)
    fills.push_back(legend_fill(hatches[i], colours[i], solid, i < holes.size() ? holes[i] : archicad::Json()));
  FillSender sender(connection, fills);
  // The last batch ends at the end of the list, so it may be smaller than the others.
  for (std::size_t start = 0; start < fills.size(); start += FILL_BATCH)
    sender.send(start, std::min(fills.size(), start + FILL_BATCH));
  return sender.result();
}

// Describes a refused fill well enough to find it on the plan. The boundary is the fill that
// add_boundary enters without an id, so a missing id is read as the boundary.
std::string refused_fill(const archicad::Json& hatch, const std::optional<std::string>& element_id) {
  std::string text = element_id.value_or("the site boundary");
  const archicad::Json* corners = archicad::list_in(hatch, "coordinates");
  const std::size_t count = corners ? corners->size() : 0;
  text += ", " + std::to_string(count) + " corners";
  if (count == 0) return text;
  // The limits start inside out, so the first corner sets all four.
  double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
  for (const archicad::Json& p : *corners) {
    const double x = p.value("x", 0.0), y = p.value("y", 0.0);
    lo_x = std::min(lo_x, x), hi_x = std::max(hi_x, x), lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y);
  }
  // The place given is the middle of the bounding box: corners from x = 2 to x = 10 give 6.0.
  return text + " around (" + core::grouped((lo_x + hi_x) / 2.0, 1) + ", " + core::grouped((lo_y + hi_y) / 2.0, 1) +
         ")";
}

// Turns the outlines of one day's hours into closed polylines, and adds a label to each hour that
// has room for one. It only builds the records; draw_all_hours sends them.
AllHoursElements all_hours_elements(const std::vector<std::pair<std::string, std::vector<core::Ring>>>& hours,
                                    int layer_index, int pen, double height_mm, std::optional<int> storey_index,
                                    double drawing_scale) {
  AllHoursElements out;
  double sx = 0.0, sy = 0.0;
  std::size_t n = 0;
  // Indexed like hours, so an hour left without a usable ring keeps its slot and the labels
  // further down still match.
  std::vector<std::vector<core::Ring>> outlined(hours.size());
  for (std::size_t k = 0; k < hours.size(); ++k)
    for (const auto& ring : hours[k].second) {
      // Fewer than three corners enclose no area; such a ring is neither drawn nor counted in the
      // middle.
      if (ring.size() < 3) continue;
      outlined[k].push_back(ring);
      for (const auto& p : ring) sx += p[0], sy += p[1], ++n;
    }
  // Nothing to draw, and leaving here keeps the mean below from dividing by zero.
  if (n == 0) return out;
  // The mean of all corners of all hours, used as the middle from which labels are pushed
  // outwards.
  const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
  for (std::size_t k = 0; k < hours.size(); ++k)
    for (const auto& ring : outlined[k]) {
      archicad::Json coordinates = archicad::Json::array();
      for (const auto& p : ring) coordinates.push_back({{"x", p[0]}, {"y", p[1]}});
      // The first corner is repeated to close the line, so a triangle is sent as four points.
      coordinates.push_back({{"x", ring.front()[0]}, {"y", ring.front()[1]}});
      archicad::Json polyline = {{"coordinates", coordinates}, {"layerIndex", layer_index}, {"linePenIndex", pen}};
      if (storey_index) polyline["floorInd"] = *storey_index;
      out.polylines.push_back(polyline);
    }

  // Counts the hours that have an outline; the bool adds 0 or 1.
  std::size_t drawn = 0;
  for (const auto& rings : outlined) drawn += !rings.empty();
  // Dark at every hour: the building's own footprint, where no label can tell one hour from another.
  const auto footprint = [&](const core::PlanPoint& p) {
    // With a single outlined hour, the area common to every hour would be that hour's whole
    // shadow, and its label would be refused everywhere.
    if (drawn < 2) return false;
    for (const auto& rings : outlined)
      if (!rings.empty() && !in_rings(p, rings)) return false;
    return true;
  };
  Placer placer;
  for (std::size_t k = 0; k < hours.size(); ++k) {
    const auto& rings = outlined[k];
    if (rings.empty()) continue;
    const std::string& label = hours[k].first;
    const Lettering size = lettering(label, height_mm);
    // Turns paper millimetres into metres on the plan: a label 3 mm high at a scale of 100 is 3 *
    // 100 / 1000 = 0.3 m high.
    const double w = size.width_mm * drawing_scale / 1000.0, h = size.height_mm * drawing_scale / 1000.0;
    // Accepts a centre if it and the four corners of the label's box lie in this hour's shadow and
    // outside the shared footprint. A label 2.0 by 0.4 at (10, 5) is tested at x 9 and 11 and y
    // 4.8 and 5.2, besides its centre.
    const Placer::Allowed own = [&](const Point2& c) {
      for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, std::pair{-w / 2, -h / 2}, std::pair{w / 2, -h / 2},
                                   std::pair{w / 2, h / 2}, std::pair{-w / 2, h / 2}}) {
        const core::PlanPoint p{c[0] + dx, c[1] + dy};
        if (!in_rings(p, rings) || footprint(p)) return false;
      }
      return true;
    };
    // The hour's own room, sampled at half the label's height; its spots farthest from the middle first.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& ring : rings)
      for (const auto& p : ring)
        x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
    // A label 0.3 m high gives a step of 0.15 m, with the first sample 0.075 m in from the lower
    // left of the bounding box.
    const double step = h / 2.0;
    std::vector<Point2> room;
    // A step of zero would never move the loops on; here it leaves the room empty and the hour
    // without a label.
    if (step > 0.0 && std::isfinite(step))
      for (double x = x0 + step / 2; x < x1; x += step)
        for (double y = y0 + step / 2; y < y1; y += step)
          if (own({x, y})) room.push_back({x, y});
    std::sort(room.begin(), room.end(), [&](const Point2& a, const Point2& b) {
      return std::hypot(a[0] - mx, a[1] - my) > std::hypot(b[0] - mx, b[1] - my);
    });
    std::optional<Point2> spot;
    // The assignment inside the condition keeps the first spot that the placer finds, and own goes
    // along so that the placer has the same test for the spots it tries.
    for (const Point2& want : room)
      if ((spot = placer.place(want[0], want[1], w, h, step, 0.0, 0.0, own))) break;
    // An hour without a spot loses only its label; its outline is already in the polylines.
    if (!spot) continue;
    std::optional<long long> storey;
    if (storey_index) storey = *storey_index;
    out.texts.push_back(text_request((*spot)[0], (*spot)[1], label, height_mm, "Center", storey));
  }
  return out;
}

namespace {

// The fills of a series in drawing order, each with its colour, its id and its
// holes, and the layers they go on.
struct SeriesHatches {
  // hatches, colours, ids and holes run in parallel: entry i of each belongs to the same fill, so
  // whoever adds a fill has to push to all four.
  archicad::Json hatches = archicad::Json::array();
  // Empty for a fill drawn with pens, as the boundary is.
  std::vector<std::optional<Rgb>> colours;
  std::vector<std::optional<std::string>> ids;
  std::vector<archicad::Json> holes;
  // layers has one name per instant, in the order of the series, including instants that got no
  // fill; below holds the labels of instants with the sun under the horizon.
  std::vector<std::string> layers, below;
  long long cleared = 0;
};

// What the fills' creation made, and what Archicad refused.
struct MadeFills {
  // made and ids stay aligned, since stamping and grouping pair them by position.
  archicad::Json made = archicad::Json::array();
  std::vector<std::optional<std::string>> ids;
  // Ready-worded descriptions for the report, not positions.
  std::vector<std::string> refused;
  std::string note;
};

// The defaults go in first and the caller's styles after them, so a style given in the options
// replaces the default of the same key.
std::map<std::string, BandStyle> palette_of(const core::ShadowSeries& series, const ShadowDrawOptions& options) {
  std::map<std::string, BandStyle> palette;
  for (auto& [key, style] : styles_for(series.sources)) palette.insert_or_assign(key, style);
  for (const auto& [key, style] : options.styles) palette.insert_or_assign(key, style);
  return palette;
}

// Each day once, in the order in which the series first reaches it.
std::vector<std::string> days_of(const core::ShadowSeries& series) {
  std::vector<std::string> days;
  for (const auto& instant : series.instants)
    if (std::find(days.begin(), days.end(), day_label(instant)) == days.end()) days.push_back(day_label(instant));
  return days;
}

// Each instant's layer made and cleared, and its shadow fills by source.
SeriesHatches instant_hatches(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                              const ShadowDrawOptions& options) {
  const std::map<std::string, BandStyle> palette = palette_of(series, options);
  const std::vector<std::string> order = drawing_order(series.sources);
  SeriesHatches out;
  for (const auto& instant : series.instants) {
    const std::string key = day_hour_key(instant);
    // The layer is noted even if the instant has no shadow, so a dark hour still gets its own
    // blank sheet and combination.
    out.layers.push_back(layer_name(key));
    if (instant.below_horizon) out.below.push_back(instant.label);
    const archicad::LayerState layer = ensure_layer(connection, out.layers.back());
    // Clearing comes before any fill of this run is created, so a rerun replaces the earlier
    // drawing instead of stacking on it.
    out.cleared += clear_layer(connection, layer.index());
    // The sequence set here is the sequence in which the fills are sent for creation.
    for (const std::string& source : order) {
      const auto style = palette.find(source);
      // A source with no style in the palette is not drawn.
      if (style == palette.end()) continue;
      for (const auto& [outer, inner] : outers_with_holes(instant.regions_of(source))) {
        out.hatches.push_back(hatch_record(points_of(outer, options.transform), layer.index(), style->second,
                                           options.favourite, options.storey_index));
        out.colours.push_back(style->second.rgb());
        out.ids.push_back(archicad::fill_id(archicad::SHADOW, {instant.caption(), core::ascii_upper(source)}));
        // Pushed even when empty, so that the holes stay in step with the hatches.
        archicad::Json cut = archicad::Json::array();
        for (const auto& hole : inner) cut.push_back(points_of(hole, options.transform));
        out.holes.push_back(cut);
      }
    }
  }
  return out;
}

// The site boundary on the shared layer, cleared first, as one more fill.
void add_boundary(archicad::ArchicadConnection& connection, const archicad::LayerState& shared_layer,
                  const ShadowDrawOptions& options, SeriesHatches& fills) {
  // options.boundary must be set, as it is dereferenced without a check; draw_shadow_series tests
  // it before calling.
  clear_layer(connection, shared_layer.index());
  archicad::Json hatch = {{"coordinates", points_of(*options.boundary, options.transform)},
                          {"layerIndex", shared_layer.index()},
                          {"fillPenIndex", options.boundary_pen},
                          {"fillBackgroundPenIndex", 0},
                          {"showArea", false}};
  if (!options.favourite) hatch["contourPenIndex"] = options.boundary_pen;
  else hatch["favoriteName"] = *options.favourite;
  if (options.storey_index) hatch["floorInd"] = *options.storey_index;
  fills.hatches.push_back(hatch);
  // No colour makes legend_fill use the pens, and no id lets refused_fill name the boundary.
  fills.colours.push_back(std::nullopt);
  fills.ids.push_back(std::nullopt);
  fills.holes.push_back(archicad::Json::array());
}

// The fills as legend fills where Archicad has the command, else as hatches.
MadeFills create_fills(archicad::ArchicadConnection& connection, const SeriesHatches& fills,
                       const ShadowDrawOptions& options) {
  MadeFills out;
  // A favourite rules this road out, because the record that legend_fill builds has no place for
  // its name.
  if (!options.favourite && !fills.hatches.empty()) {
    try {
      const LegendFills created = create_legend_fills(connection, fills.hatches, fills.colours, fills.holes);
      std::set<std::size_t> dropped(created.refused.begin(), created.refused.end());
      for (std::size_t i = 0; i < fills.hatches.size(); ++i) {
        // A refused fill is left out of made and ids alike, which keeps the two aligned.
        if (dropped.count(i)) out.refused.push_back(refused_fill(fills.hatches[i], fills.ids[i]));
        else out.made.push_back(created.answers[i]), out.ids.push_back(fills.ids[i]);
      }
    } catch (const archicad::ArchicadError& error) {
      // Only a missing command leads on to the hatches below; any other failure may have left
      // fills behind, and drawing again would double them.
      if (!lacks_command(error)) throw;
      out.note = NO_CREATE_FILLS_NOTE;
    }
  }
  // True when the first road was not taken or the command was missing. If every fill was refused
  // one by one, refused is not empty and nothing is sent a second time.
  if (out.made.empty() && out.refused.empty() && !fills.hatches.empty()) {
    // Pen colours on Tapir's road, still solid: the favourite's fill type where one is asked for.
    archicad::Json hatches = fills.hatches;
    // Fills with a colour are given the solid fill type; the boundary has none and is left as it
    // is.
    if (!options.favourite) {
      const std::optional<FillAttribute> solid = solid_fill(connection);
      for (std::size_t i = 0; i < hatches.size(); ++i)
        if (fills.colours[i]) name_fill(hatches[i], solid);
    }
    out.made = create_batched(connection, "CreateHatches", "hatchesData", hatches);
    out.ids = fills.ids;
  }
  return out;
}

archicad::GroupReport group_fills(archicad::ArchicadConnection& connection, const MadeFills& fills) {
  // With unequal lengths the pairing is unknown, and no group is better than fills grouped under
  // another fill's id.
  if (fills.made.size() != fills.ids.size()) return archicad::NOT_GROUPED;
  std::vector<archicad::IdAssignment> assignments;
  for (std::size_t i = 0; i < fills.made.size(); ++i) assignments.emplace_back(fills.made[i], fills.ids[i]);
  return group_by_value(connection, assignments);
}

// The day's instants' outlines of the `all_hours` source, moved onto the plan.
std::vector<std::pair<std::string, std::vector<core::Ring>>> hours_of_day(const core::ShadowSeries& series,
                                                                          const ShadowDrawOptions& options,
                                                                          const std::string& day) {
  // Needs options.all_hours to be set. Each instant of the day gets an entry, with an empty ring
  // list if it has no outline for that source; all_hours_elements passes over such an entry.
  std::vector<std::pair<std::string, std::vector<core::Ring>>> hours;
  for (const auto& instant : series.instants) {
    if (day_label(instant) != day) continue;
    std::vector<core::Ring> rings;
    for (const auto& [key, outline] : instant.outlines) {
      if (key != *options.all_hours) continue;
      for (const auto& ring : outline) {
        core::Ring moved;
        for (const auto& p : ring)
          moved.push_back(options.transform ? options.transform->apply(core::Point2{p[0], p[1]}) : p);
        rings.push_back(moved);
      }
    }
    hours.emplace_back(instant.label, rings);
  }
  return hours;
}

// Every hour's outline and label of each day on a layer of its own; the fills cleared.
long long draw_all_hours(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                         const ShadowDrawOptions& options, const std::vector<std::string>& days) {
  long long cleared = 0;
  for (const auto& day : days) {
    const archicad::LayerState layer = ensure_layer(connection, all_hours_layer_name(day));
    // Happens before the outlines are built, so a day that turns out to have none ends with an
    // empty layer and not with last time's lines.
    cleared += clear_layer(connection, layer.index());
    const AllHoursElements elements = all_hours_elements(hours_of_day(series, options, day), layer.index(),
                                                         options.all_hours_pen, options.label_height_mm,
                                                         options.storey_index, options.drawing_scale);
    // Empty lists are not sent, which spares a call with nothing to create.
    if (!elements.polylines.empty())
      create_elements(connection, "CreatePolylines", "polylinesData", elements.polylines);
    if (!elements.texts.empty()) place_texts(connection, elements.texts, layer.index());
  }
  return cleared;
}

// One combination per layer showing it and the shared layer alone; returns their names.
std::vector<std::string> pin_combinations(archicad::ArchicadConnection& connection,
                                          const std::vector<archicad::LayerState>& project_layers,
                                          const std::vector<std::pair<std::string, std::string>>& named_layers,
                                          const std::string& shared) {
  // project_layers has to be read after the last layer was made, as a layer absent from it gets no
  // entry in any combination written here.
  std::vector<std::string> combinations;
  for (const auto& [combination, layer] : named_layers) {
    combinations.push_back(combination);
    rewrite_combination(connection, combination, visibility(project_layers, layer, shared));
    keep_from_earlier_studies(connection, combination, {layer, shared});
  }
  return combinations;
}

}  // namespace

ShadowDrawReport draw_shadow_series(archicad::ArchicadConnection& connection, const core::ShadowSeries& series,
                                    const ShadowDrawOptions& options) {
  // The version, the favourite and the empty series are checked before the first layer is ensured
  // or cleared, so a call that fails here leaves the earlier drawing in place.
  connection.require_tapir_at_least(DRAWING_MINIMUM_TAPIR_VERSION, "CreateHatches, which draws the shadow,");
  if (options.favourite) require_hatch_favourite(connection, *options.favourite);
  if (series.instants.empty()) throw archicad::ArchicadError("No instants to draw.");

  const std::string shared = shared_layer_name();
  // Ensured even without a boundary, because every combination below is built to show it.
  const archicad::LayerState shared_layer = ensure_layer(connection, shared);
  const std::vector<std::string> days = days_of(series);
  SeriesHatches hatches = instant_hatches(connection, series, options);
  // Added after all instants, so the boundary is the last fill in the list.
  if (options.boundary) add_boundary(connection, shared_layer, options, hatches);
  const MadeFills made = create_fills(connection, hatches, options);
  // If every fill was refused there is nothing to stamp, and the report says so through
  // NOT_STAMPED.
  const archicad::StampReport stamped = made.made.empty() ? archicad::NOT_STAMPED
                                                          : stamp_in_order(connection, made.made, made.ids);
  const archicad::GroupReport grouped = group_fills(connection, made);
  long long cleared = hatches.cleared;
  if (options.all_hours) cleared += draw_all_hours(connection, series, options, days);

  // Read only now, after the instant, shared and all-hours layers exist; an earlier reading would
  // lack those made by this run.
  const std::vector<archicad::LayerState> project_layers = read_layers(connection);
  // The name of an instant's combination is built from the part of its layer name after the first
  // dot: "a.b.c" gives "b.c". Without a dot, find returns npos, adding 1 wraps to 0 and the whole
  // name is used.
  std::vector<std::pair<std::string, std::string>> per_instant, per_day;
  for (const auto& layer : hatches.layers)
    per_instant.emplace_back(combination_name(layer.substr(layer.find('.') + 1)), layer);
  if (options.all_hours)
    for (const auto& day : days) per_day.emplace_back(all_hours_combination_name(day), all_hours_layer_name(day));
  const std::vector<std::string> combinations = pin_combinations(connection, project_layers, per_instant, shared);
  const std::vector<std::string> all_hours_combinations = pin_combinations(connection, project_layers, per_day, shared);

  // The areas come from the series and not from the fills made, so a refused fill still counts in
  // them.
  std::vector<std::pair<std::string, core::Keyed<double>>> areas;
  for (const auto& instant : series.instants) areas.emplace_back(day_hour_key(instant), instant.areas_m2);
  return ShadowDrawReport(static_cast<long long>(made.made.size()), series.sources, hatches.layers, combinations,
                          cleared, hatches.below, series.permanently_dark_share, stamped, grouped, areas, made.note,
                          all_hours_combinations, made.refused);
}

std::string ShadowDrawReport::describe() const {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("drew {} shadow fills across {} layers, {} layer combinations", fills_, layers_.size(),
                              combinations_.size()));
  if (!refused_.empty()) {
    lines.push_back(
        fmt::format("  Archicad refused {} fill(s), left out of the drawing -- the areas below still count "
                    "them, so compare the plan with the table:",
                    refused_.size()));
    // The shorter of the two lengths bounds the loop; with 15 refusals it prints 12 and the line
    // after it says "and 3 more".
    for (std::size_t i = 0; i < std::min(refused_.size(), REFUSALS_LISTED); ++i) lines.push_back("    " + refused_[i]);
    if (refused_.size() > REFUSALS_LISTED)
      lines.push_back(fmt::format("    and {} more", refused_.size() - REFUSALS_LISTED));
  }
  if (cleared_ > 0) lines.push_back(fmt::format("  cleared {} fills from an earlier run", cleared_));
  if (!below_horizon_.empty())
    lines.push_back(
        "  the sun is below the horizon at " + core::join(below_horizon_, ", ") +
        " -- those sheets are blank, which is the honest drawing of an hour before sunrise or after sunset");
  // Warns above one half, not at it: a share of 0.62 prints as 62%, while exactly 0.5 stays
  // silent.
  if (permanently_dark_share_ > 0.5)
    lines.push_back(
        "  WARNING: " + core::fixed(permanently_dark_share_ * 100.0, 0) +
        "% of the plane is shaded at every hour. That is what handing the site mesh in as context looks "
        "like -- the shadow is being cast onto a datum below the terrain. Take the terrain layer out of the "
        "context layers, or move the datum with --shadow-datum.");
  if (!all_hours_.empty())
    lines.push_back("  every hour of the design's own shadow on one drawing: " + core::join(all_hours_, ", "));
  if (!note_.empty()) lines.push_back("  " + note_);
  lines.push_back(stamped_.describe());
  // Grouping may have nothing to say, and an empty text would leave a blank line in the report.
  if (const std::string g = grouped_.describe(); !g.empty()) lines.push_back(g);
  for (const auto& [key, areas] : areas_m2_) {
    std::vector<std::string> parts;
    for (const auto& source : sources_) {
      // A source without an entry for this instant is printed as 0, so every row names the same
      // sources in the same order.
      double area = 0.0;
      for (const auto& [k, a] : areas)
        if (k == source.key) area = a;
      parts.push_back(source.key + " " + core::grouped(area, 0));
    }
    lines.push_back("  " + key + ": " + core::join(parts, ", ") + " m2");
  }
  return core::join(lines, "\n");
}

}  // namespace quembra::studies
