/*
 * Works out the rotation and shift that carry the export's coordinates onto the project plan, and
 * throws when the two do not fit. The angle comes from the two north bearings alone; samples are
 * then paired with project elements, whose 3D boxes are fetched in batches, and the turned sample
 * points are compared with the box centres. Turning has to come before shifting, because the gaps
 * are measured between points that already share a direction. With no usable pair a frame is still
 * returned, turned but unshifted, with a NaN miss.
 */
#include "studies/shadows/shadow_frame.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "archicad/answer_fields.hpp"
#include "archicad/answer_text.hpp"
#include "archicad/georeferencing.hpp"
#include "archicad/ifc_ids.hpp"
#include "studies/shadows/shadow_legend.hpp"
#include "core/mesh.hpp"

namespace quembra::studies {

namespace {

// std::fmod keeps the sign of its dividend, so a negative remainder is lifted by one modulus; for
// a positive modulus the result lies in [0, modulus). For example, -190 against 360 leaves -190,
// which becomes 170.
double floor_mod(double value, double modulus) {
  const double r = std::fmod(value, modulus);
  return r < 0 ? r + modulus : r;
}

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty,
// since the even branch reads the element before the middle, and must hold no NaN, which std::sort
// cannot order. {20, 1, 10, 2} sorts to 1, 2, 10, 20 and gives (2 + 10) / 2 = 6.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A missing or non-numeric bound becomes NaN, which carries through the centre's sum, so
// project_frame needs only one finite test per axis.
double box_number(const archicad::Json& box, const char* key) {
  return box.contains(key) && box[key].is_number() ? box[key].get<double>() : std::numeric_limits<double>::quiet_NaN();
}

// An id Archicad could name an element by: 8-4-4-4-12 hexadecimal digits.
bool is_guid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // std::isxdigit is undefined for negative values, hence the cast to unsigned char.
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// (sample index, Archicad element guid) of every sample that found its element.
std::vector<std::pair<std::size_t, std::string>> paired(archicad::ArchicadConnection& connection,
                                                        std::span<const ingest::FrameSample> samples,
                                                        bool archicad_guids) {
  std::vector<std::pair<std::size_t, std::string>> pairs;
  // The add-on's file names an element by its GUID as it stands or, as Archicad
  // writes it, in the 22-character IFC form, which Archicad looks up as either.
  std::vector<std::size_t> asked;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (archicad_guids && is_guid(samples[i].global_id)) {
      pairs.emplace_back(i, samples[i].global_id);
    } else {
      // Keeps the sample's index beside its id, so samples that share an id each get a pair of
      // their own.
      asked.push_back(i);
      ids.push_back(samples[i].global_id);
    }
  }
  if (ids.empty()) return pairs;
  const auto found = elements_by_ifc_ids(connection, ids);
  for (const std::size_t i : asked) {
    const auto it = found.find(samples[i].global_id);
    // The first element found stands for the sample; a sample with none is dropped, so there can
    // be fewer pairs than samples.
    if (it != found.end() && !it->second.empty()) pairs.emplace_back(i, it->second.front());
  }
  // Direct pairs were added ahead of the looked-up ones; sorting by index restores sample order.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

// Adding 180 before the wrap and taking it off afterwards picks the shorter way round: project 10
// and export 350 make -160, wrapped to 200, hence +20 and not -340. A half turn comes out as -180.
double frame_turn_deg(double north_radians, double export_bearing_deg) {
  const double project = archicad::north_bearing_deg(north_radians);
  return floor_mod(project - export_bearing_deg + 180.0, 360.0) - 180.0;
}

// Both lists are read by the same index, so targets must be at least as long as turned. Medians
// keep a few wrong pairs from dragging the shift: x gaps of 2.0, 2.1 and 9.0 give 2.1, where a
// mean would give about 4.4.
FrameShift median_shift(std::span<const core::Point2> turned, std::span<const core::Point2> targets) {
  if (turned.empty()) return {{0.0, 0.0}, std::numeric_limits<double>::quiet_NaN()};
  std::vector<double> dx, dy;
  for (std::size_t i = 0; i < turned.size(); ++i) {
    dx.push_back(targets[i][0] - turned[i][0]);
    dy.push_back(targets[i][1] - turned[i][1]);
  }
  const core::Point2 shift{median(dx), median(dy)};
  std::vector<double> misses;
  for (std::size_t i = 0; i < dx.size(); ++i) misses.push_back(std::hypot(dx[i] - shift[0], dy[i] - shift[1]));
  return {shift, median(misses)};
}

DrawingFrame project_frame(archicad::ArchicadConnection& connection, std::span<const ingest::FrameSample> samples,
                           double north_radians, double export_bearing_deg, bool archicad_guids) {
  const double project_bearing = archicad::north_bearing_deg(north_radians);
  const double turn = frame_turn_deg(north_radians, export_bearing_deg);
  const core::Matrix3 r3 = core::rotation_about_z(turn);
  const core::Matrix2 rotation{{{r3[0][0], r3[0][1]}, {r3[1][0], r3[1][1]}}};
  // Turns without moving, so whatever gap remains to the box centres is the shift still to be
  // found.
  const core::PlanTransform turn_only(rotation, {0.0, 0.0}, 0.0);

  const auto pairs = paired(connection, samples, archicad_guids);
  std::vector<core::Point2> turned, targets;
  for (std::size_t from = 0; from < pairs.size(); from += BOX_BATCH) {
    const std::size_t to = std::min(pairs.size(), from + BOX_BATCH);
    archicad::Json elements = archicad::Json::array();
    for (std::size_t i = from; i < to; ++i) elements.push_back({{"elementId", archicad::guid_ref(pairs[i].second)}});
    const archicad::Json answer = connection.run_tapir("Get3DBoundingBoxes", {{"elements", elements}});
    const archicad::Json* boxes = archicad::list_in(answer, "boundingBoxes3D");
    // Boxes are matched to elements by position alone, so a list of another length would pair
    // points with the wrong boxes.
    if (boxes == nullptr || boxes->size() != to - from)
      throw archicad::ArchicadError(
          fmt::format("Get3DBoundingBoxes answered {} boxes for {} elements, so no box can be "
                      "matched to its element: {}",
                      boxes ? boxes->size() : 0, to - from, archicad::answer_text(answer).substr(0, 200)));
    for (std::size_t i = from; i < to; ++i) {
      const archicad::Json& entry = (*boxes)[i - from];
      if (!entry.is_object() || !entry.contains("boundingBox3D") || !entry["boundingBox3D"].is_object()) continue;
      const archicad::Json& box = entry["boundingBox3D"];
      const core::Point2 centre{(box_number(box, "xMin") + box_number(box, "xMax")) / 2.0,
                                (box_number(box, "yMin") + box_number(box, "yMax")) / 2.0};
      // An element without a usable box is left out of both lists together, which keeps them
      // parallel and free of NaN.
      if (!std::isfinite(centre[0]) || !std::isfinite(centre[1])) continue;
      const ingest::FrameSample& sample = samples[pairs[i].first];
      turned.push_back(turn_only.apply(core::Point2{sample.x, sample.y}));
      targets.push_back(centre);
    }
  }
  const FrameShift fitted = median_shift(turned, targets);
  std::string note = fmt::format(
      "  drawing frame: rotated {:+.2f} deg from the two norths (project +Y at {:.2f}, export at {:.2f}), shifted "
      "{:+.2f}, {:+.2f} m",
      turn, project_bearing, export_bearing_deg, fitted.shift[0], fitted.shift[1]);
  note += turned.empty()
              ? ", with nothing to check it against"
              : fmt::format(", checked against {} elements (typical miss {:.2f} m)", turned.size(), fitted.miss_m);
  // A miss of exactly the tolerance passes. With nothing checked the miss is NaN, and the note
  // alone reports it.
  if (!turned.empty() && fitted.miss_m > FRAME_CHECK_TOLERANCE_M)
    throw archicad::ArchicadError(fmt::format(
        "{}\nTurned by that angle, the export's elements land a typical {:.2f} m from their Archicad counterparts "
        "(checked against {} elements), more than the {:.1f} m a drawing may be out, so no shadow was drawn: it would "
        "stand beside the building. Check that the model was exported from this project and that its north and "
        "location match the project's (--ifc-in and --shadow-from-views files go stale), then run this again.",
        note, fitted.miss_m, turned.size(), FRAME_CHECK_TOLERANCE_M));
  return {core::PlanTransform(rotation, fitted.shift, 0.0), note, turned.size(), fitted.miss_m};
}

}  // namespace quembra::studies
